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

#include "views/editor/code_highlighter.h"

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
// Lines (from 0) that open a block: "{", "[" or "(" left open, or a YAML key
// whose value follows on indented lines.
QList<int> foldLines(const QString &text, const QString &language);
} // namespace EditorRules

class CodeEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY documentChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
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

private:
    QPointer<QQuickTextDocument> m_document;
    QString m_language;
    QPointer<CodeHighlighter> m_highlighter;
    bool m_loading = false;
};
