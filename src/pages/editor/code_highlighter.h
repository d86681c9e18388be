#pragma once
// Highlighting of YAML, JavaScript and JSON in the Atom One Light colours,
// over the document of a QML text area.

#include <QColor>
#include <QList>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class CodeHighlighter : public QSyntaxHighlighter {
public:
    enum class Kind { comment, keyword, string, number, attribute, literal, meta, name };
    // "yaml", "javascript" or "json"; another name highlights nothing.
    CodeHighlighter(QTextDocument *document, const QString &language);

    static QColor color(Kind kind);
    static QColor background() { return QColor(0xFA, 0xFA, 0xFA); }
    static QColor foreground() { return QColor(0x38, 0x3A, 0x42); }
    // The text of a line inside a folded block: transparent, at a size that
    // gives the line no height.
    static QTextCharFormat hiddenFormat();

    struct Span {
        int start = 0;
        int length = 0;
        Kind kind = Kind::comment;
    };
    // The spans of one line; state in and out as for the highlighter
    // (1: inside a block comment).
    static QList<Span> spansOf(const QString &language, const QString &line, int stateIn, int *stateOut);

protected:
    void highlightBlock(const QString &text) override;

private:
    QString m_language;
};
