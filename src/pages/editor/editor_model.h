#pragma once
// The code editor page's rules and its document work: the save rule, the
// context-menu entries, the find bar's height, the URL check, imports from a
// file or an address as one undo step, line numbers and fold marks.

#include <QFont>
#include <QObject>
#include <QQuickTextDocument>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "pages/editor/code_folding.h"
#include "pages/editor/code_highlighter.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>


namespace EditorRules {
inline constexpr qint64 kMaxImportBytes = 8 * 1024 * 1024;
bool saveEnabled(const QString &text, const QString &content, const QString &title, const QString &initialTitle);
// "copy", "paste", "cut", "selectAll" in that order, as they apply.
QStringList contextEntries(int selectionStart, int selectionEnd, int length);
// The find bar's height while shown: (112 mobile, 56 wide) + 8; 0 while hidden.
int findBarHeight(bool active, bool mobile);
// The URL field's message: "" when the text is an http, https or ftp address with a host.
QString urlError(const QString &text);
// The bytes as text: none when not UTF-8 or larger than 8 MiB.
std::optional<QString> decodeImport(const QByteArray &bytes);
// Lines (from 0) that open a block that folds (see foldRanges).
QList<int> foldLines(const QString &text, const QString &language);
} // namespace EditorRules

class CodeEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY documentChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The gutter: the numbers of the lines shown, one a line, and a mark per
    // block that folds ({line, row, folded, lineEnd}).
    Q_PROPERTY(QString gutterNumbers READ gutterNumbers NOTIFY foldsChanged)
    Q_PROPERTY(QVariantList foldMarks READ foldMarks NOTIFY foldsChanged)
public:
    // The text behind an address; throws (HttpError and the like) on failure.
    using Fetch = std::function<QCoro::Task<QString>(QString url)>;
    static void setFetch(Fetch fetch);

    explicit CodeEditorModel(QObject *parent = nullptr);
    ~CodeEditorModel() override;

    QQuickTextDocument *document() const { return m_document; }
    void setDocument(QQuickTextDocument *document);
    QString language() const { return m_language; }
    void setLanguage(const QString &language);
    bool loading() const { return m_loading; }

    Q_INVOKABLE bool saveEnabled(const QString &text, const QString &content, const QString &title, const QString &initialTitle) const
    {
        return EditorRules::saveEnabled(text, content, title, initialTitle);
    }
    Q_INVOKABLE QStringList contextEntries(int selectionStart, int selectionEnd, int length) const
    {
        return EditorRules::contextEntries(selectionStart, selectionEnd, length);
    }
    Q_INVOKABLE int findBarHeight(bool active, bool mobile) const { return EditorRules::findBarHeight(active, mobile); }
    Q_INVOKABLE QString urlError(const QString &text) const { return EditorRules::urlError(text); }
    Q_INVOKABLE QString lineNumbers(int count) const;
    // The code font: "JetBrains Mono" when installed, else the system's
    // fixed-pitch font, at the size of base scaled for the text scale.
    Q_INVOKABLE QFont codeFont(const QFont &base, double textScale) const;
    Q_INVOKABLE QVariantList foldLines(const QString &text) const;

    QString gutterNumbers() const;
    QVariantList foldMarks() const;
    // Folds or unfolds the block opening on line; false when none opens there.
    Q_INVOKABLE bool toggleFold(int line);
    // Unfolds what hides the line at position (the cursor or a match went there).
    Q_INVOKABLE bool revealPosition(int position);
    Q_INVOKABLE bool isHiddenAt(int position) const;
    // The position at the end of line (from 0).
    Q_INVOKABLE int lineEnd(int line) const;

    // Replaces the whole text as one undo step.
    Q_INVOKABLE void replaceAll(const QString &text);
    // Reads a picked file (a path or a file URL); an error notice when it is
    // not UTF-8 text of at most 8 MiB.
    Q_INVOKABLE bool importFile(const QString &path);
    // Downloads the address's text; an error notice on failure.
    Q_INVOKABLE void importUrl(const QString &url);
    QCoro::Task<bool> importUrlTask(QString url);

signals:
    void documentChanged();
    void loadingChanged();
    void imported();
    void foldsChanged();

private:
    QPointer<QQuickTextDocument> m_document;
    QString m_language;
    QPointer<CodeHighlighter> m_highlighter;
    QPointer<CodeFolding> m_folding;
    bool m_loading = false;
};
