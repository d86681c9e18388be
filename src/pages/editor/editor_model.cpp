/*
 * Backs the code editor: binds a highlighter and a CodeFolding to a text document, reports the
 * folds and gutter numbers, and loads text from a file or a URL. setDocument builds the folding
 * and then calls setLanguage, which makes the highlighter and hands it over. Both imports end in
 * replaceAll, whose edit makes the folding refresh, and leave the text as it was on failure. The
 * EditorRules functions keep no state, while the fetch function is shared by all models.
 */
#include "pages/editor/editor_model.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"
#include "pages/editor/code_highlighter.h"
#include "widgets/dialogs.h"

#include <QFile>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickTextDocument>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <qcoro/qcorosignal.h>

namespace {

// A plain GET; the app replaces it with the client that goes through the core.
QCoro::Task<QString> editorPlainFetch(QString url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Awaiting a signal that has already fired would wait forever.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP answer the status attribute is unset and reads 0, so a failed host lookup is
    // a connectionError. A 404 sets reply->error() too, but its status sends it on to badResponse.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        throwError(HttpError(HttpError::Kind::connectionError, reply->errorString()));
    if (status < 200 || status >= 300)
        throwError(HttpError(HttpError::Kind::badResponse, reply->errorString(), status));
    co_return QString::fromUtf8(reply->readAll());
}

// Returns a reference so that setFetch can assign through it; an empty function given there brings
// back the plain GET.
CodeEditorModel::Fetch &editorFetch()
{
    static CodeEditorModel::Fetch fetch = editorPlainFetch;
    return fetch;
}

} // namespace

// ---- rules ----

bool EditorRules::saveEnabled(const QString &text, const QString &content, const QString &title, const QString &initialTitle)
{
    return text != content || title != initialTitle;
}

// In a text of length 10, selection 2 to 5 gives copy, paste, cut, selectAll; 0 to 10 drops
// selectAll; no selection leaves paste alone.
QStringList EditorRules::contextEntries(int selectionStart, int selectionEnd, int length)
{
    const bool selected = selectionEnd > selectionStart;
    const bool all = selected && selectionStart <= 0 && selectionEnd >= length;
    QStringList entries;
    if (selected)
        entries << QStringLiteral("copy");
    entries << QStringLiteral("paste");
    if (selected)
        entries << QStringLiteral("cut");
    if (selected && !all)
        entries << QStringLiteral("selectAll");
    return entries;
}

int EditorRules::findBarHeight(bool active, bool mobile) { return active ? (mobile ? 112 : 56) + 8 : 0; }

QString EditorRules::urlError(const QString &text)
{
    const AppLocalizations &t = appLocalizations();
    if (text.isEmpty())
        return t.emptyTip(t.value());
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool known = scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
    if (!url.isValid() || !known || url.host().isEmpty())
        return t.urlTip(t.value());
    return {};
}

std::optional<QString> EditorRules::decodeImport(const QByteArray &bytes)
{
    if (bytes.size() > kMaxImportBytes)
        return std::nullopt;
    // Stateless, so a character cut off at the end of the bytes is an error instead of waiting for
    // more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a lazy object; storing it as a QString runs the conversion, so hasError has
    // to be asked after this.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QList<int> EditorRules::foldLines(const QString &text, const QString &language)
{
    QList<int> lines;
    for (const FoldRange &range : foldRanges(text, language))
        lines.append(range.start);
    return lines;
}

// ---- model ----

void CodeEditorModel::setFetch(Fetch fetch) { editorFetch() = fetch ? std::move(fetch) : Fetch(editorPlainFetch); }

CodeEditorModel::CodeEditorModel(QObject *parent) : QObject(parent) {}

CodeEditorModel::~CodeEditorModel() = default;

void CodeEditorModel::setDocument(QQuickTextDocument *document)
{
    if (document == m_document)
        return;
    m_document = document;
    // The code below counts on m_folding reading as null once its object is deleted, since a null
    // document sets no new one.
    delete m_folding.data();
    if (m_document && m_document->textDocument()) {
        m_folding = new CodeFolding(m_document->textDocument(), m_language, this);
        connect(m_folding, &CodeFolding::changed, this, &CodeEditorModel::foldsChanged);
    }
    // Needed though the language is the same: it replaces the old document's highlighter and gives
    // the new folding its own.
    setLanguage(m_language);
    emit documentChanged();
    // The folding's constructor emitted changed() before the connect, so its first folds are
    // announced here.
    emit foldsChanged();
}

void CodeEditorModel::setLanguage(const QString &language)
{
    const bool changed = language != m_language;
    m_language = language;
    delete m_highlighter.data();
    if (m_document && m_document->textDocument())
        m_highlighter = new CodeHighlighter(m_document->textDocument(), m_language);
    if (m_folding) {
        // Comes before setLanguage, whose refresh redraws hidden lines through this highlighter.
        m_folding->setHighlighter(m_highlighter);
        m_folding->setLanguage(m_language);
    }
    if (changed)
        emit documentChanged();
}

QString CodeEditorModel::lineNumbers(int count) const
{
    QStringList numbers;
    for (int i = 1; i <= std::max(1, count); ++i)
        numbers << QString::number(i);
    return numbers.join(QLatin1Char('\n'));
}

QFont CodeEditorModel::codeFont(const QFont &base, double textScale) const
{
    static const bool hasJetBrains = QFontDatabase::families().contains(QStringLiteral("JetBrains Mono"));
    QFont font = hasJetBrains ? QFont(QStringLiteral("JetBrains Mono")) : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    // Code grows at half the rate of the text scale: 1.4 gives 1.2, so 14 pixels become 16.8 and
    // round to 17.
    const double factor = (textScale - 1) * 0.5 + 1;
    // pixelSize() is -1 for a font sized in points.
    if (base.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(base.pixelSize() * factor))));
    else if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    return font;
}

QVariantList CodeEditorModel::foldLines(const QString &text) const
{
    QVariantList list;
    for (const int line : EditorRules::foldLines(text, m_language))
        list.append(line);
    return list;
}

QString CodeEditorModel::gutterNumbers() const
{
    return m_folding ? m_folding->lineNumbers() : QStringLiteral("1");
}

QVariantList CodeEditorModel::foldMarks() const
{
    QVariantList marks;
    if (m_folding)
        for (const CodeFolding::Mark &mark : m_folding->marks())
            marks.append(QVariantMap{{QStringLiteral("line"), mark.line},
                                     {QStringLiteral("row"), mark.row},
                                     {QStringLiteral("folded"), mark.folded},
                                     {QStringLiteral("lineEnd"), mark.lineEnd}});
    return marks;
}

bool CodeEditorModel::toggleFold(int line) { return m_folding && m_folding->toggle(line); }

bool CodeEditorModel::revealPosition(int position) { return m_folding && m_folding->reveal(position); }

bool CodeEditorModel::isHiddenAt(int position) const { return m_folding && m_folding->isHiddenAt(position); }

int CodeEditorModel::lineEnd(int line) const
{
    if (!m_document || !m_document->textDocument())
        return 0;
    const QTextBlock block = m_document->textDocument()->findBlockByNumber(line);
    return block.isValid() ? block.position() + block.length() - 1 : 0;
}

void CodeEditorModel::replaceAll(const QString &text)
{
    if (!m_document || !m_document->textDocument())
        return;
    // Editing through a cursor keeps the undo history, which setPlainText would clear, and the
    // edit block makes the replacement one undo step.
    QTextCursor cursor(m_document->textDocument());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
}

bool CodeEditorModel::importFile(const QString &path)
{
    const QUrl url(path);
    QFile file(url.isLocalFile() ? url.toLocalFile() : path);
    std::optional<QString> text;
    // Reads one byte over the limit, so that decodeImport still refuses a file that grew after the
    // size check.
    if (file.open(QIODevice::ReadOnly) && file.size() <= EditorRules::kMaxImportBytes)
        text = EditorRules::decodeImport(file.read(EditorRules::kMaxImportBytes + 1));
    if (!text) {
        Dialogs::showNotifier(appLocalizations().importFileInvalid(), MessageLevel::error);
        return false;
    }
    replaceAll(*text);
    emit imported();
    return true;
}

void CodeEditorModel::importUrl(const QString &url) { fireAndForget(importUrlTask(url), QStringLiteral("editor import")); }

QCoro::Task<bool> CodeEditorModel::importUrlTask(QString url)
{
    QPointer<CodeEditorModel> self(this);
    m_loading = true;
    emit loadingChanged();
    std::optional<QString> body;
    std::exception_ptr failure;
    try {
        // A copy, so that the function outlives the wait even if setFetch replaces it meanwhile.
        Fetch fetch = editorFetch();
        body = co_await fetch(url);
    } catch (...) {
        failure = std::current_exception();
    }
    // The model may have been deleted during the wait, so no member may be touched before this
    // check. That is why a failure is stored above and handled below.
    if (!self)
        co_return false;
    m_loading = false;
    emit loadingChanged();
    if (failure) {
        // Rethrown just to read its text for the log; an exception of another type skips the log
        // but still leads to the notifier.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("getTextResponseForUrl error ") + compactError(e),
                              LogLevel::warning);
        } catch (...) {
        }
        const AppLocalizations &t = appLocalizations();
        Dialogs::showNotifier(networkErrorMessage(failure, t).value_or(t.unknownNetworkError()), MessageLevel::error);
        co_return false;
    }
    replaceAll(body.value_or(QString()));
    emit imported();
    co_return true;
}
