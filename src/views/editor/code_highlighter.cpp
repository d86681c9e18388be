/*
 * Colours source text line by line with regular expressions. For each line highlightBlock calls
 * spansOf, which collects the matches of the language's rules, orders them by start and keeps
 * those that do not overlap an earlier one. The block state links the lines: 1 means that a
 * JavaScript block comment is still open at the line's end, 0 that none is.
 */
#include "views/editor/code_highlighter.h"

#include <QTextCharFormat>

namespace {

struct HighlightRule {
    QRegularExpression pattern;
    CodeHighlighter::Kind kind;
    // The capture group to colour, 0 being the whole match. A rule can thus require text around
    // the token without colouring it.
    int group = 0;
};

// The patterns are built once and reused for each line. Order within a list matters: of two
// matches with the same start, the rule listed first wins. An unknown language gets no rules and
// so no spans.
const QList<HighlightRule> &rulesOf(const QString &language)
{
    using K = CodeHighlighter::Kind;
    static const QList<HighlightRule> javascript{
        {QRegularExpression(QStringLiteral(R"(//[^\n]*)")), K::comment},
        {QRegularExpression(QStringLiteral(R"("(?:[^"\\]|\\.)*"?|'(?:[^'\\]|\\.)*'?|`(?:[^`\\]|\\.)*`?)")), K::string},
        {QRegularExpression(QStringLiteral(
             R"(\b(?:const|let|var|function|return|if|else|for|while|do|break|continue|new|this|class|extends|import|export|from|default|switch|case|try|catch|finally|throw|typeof|instanceof|in|of|async|await|yield|delete|void)\b)")),
         K::keyword},
        {QRegularExpression(QStringLiteral(R"(\b(?:true|false|null|undefined|NaN|Infinity)\b)")), K::literal},
        {QRegularExpression(QStringLiteral(R"(\b(?:0[xX][0-9a-fA-F]+|\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)\b)")), K::number},
        {QRegularExpression(QStringLiteral(R"(\b([A-Za-z_$][\w$]*)(?=\s*\())")), K::name, 1},
    };
    static const QList<HighlightRule> json{
        {QRegularExpression(QStringLiteral(R"("(?:[^"\\]|\\.)*"(?=\s*:))")), K::attribute},
        {QRegularExpression(QStringLiteral(R"("(?:[^"\\]|\\.)*"?(?!\s*:))")), K::string},
        {QRegularExpression(QStringLiteral(R"(\b(?:true|false|null)\b)")), K::literal},
        {QRegularExpression(QStringLiteral(R"(-?\b\d+(?:\.\d+)?(?:[eE][+-]?\d+)?\b)")), K::number},
    };
    static const QList<HighlightRule> yaml{
        {QRegularExpression(QStringLiteral(R"((?:^|\s)(#.*))")), K::comment, 1},
        {QRegularExpression(QStringLiteral(R"(^\s*(?:-\s+)?([^\s#:'"][^#:]*?)(?=\s*:(?:\s|$)))")), K::attribute, 1},
        {QRegularExpression(QStringLiteral(R"("(?:[^"\\]|\\.)*"?|'(?:[^']|'')*'?)")), K::string},
        {QRegularExpression(QStringLiteral(R"(\b(?:true|false|null|yes|no|on|off|True|False|Null|TRUE|FALSE|NULL|~)\b)")), K::literal},
        {QRegularExpression(QStringLiteral(R"((?<![\w.])-?\d+(?:\.\d+)?(?![\w.]))")), K::number},
        {QRegularExpression(QStringLiteral(R"(^(?:---|\.\.\.)\s*$|[&*][\w-]+|!![\w]+)")), K::meta},
    };
    static const QList<HighlightRule> none;
    if (language == QLatin1String("javascript"))
        return javascript;
    if (language == QLatin1String("json"))
        return json;
    if (language == QLatin1String("yaml"))
        return yaml;
    return none;
}

} // namespace

CodeHighlighter::CodeHighlighter(QTextDocument *document, const QString &language)
    : QSyntaxHighlighter(document), m_language(language)
{
}

QColor CodeHighlighter::color(Kind kind)
{
    switch (kind) {
    case Kind::comment:
        return QColor(0xA0, 0xA1, 0xA7);
    case Kind::keyword:
        return QColor(0xA6, 0x26, 0xA4);
    case Kind::string:
        return QColor(0x50, 0xA1, 0x4F);
    case Kind::number:
    case Kind::attribute:
        return QColor(0x98, 0x68, 0x01);
    case Kind::literal:
        return QColor(0x01, 0x84, 0xBB);
    case Kind::meta:
        return QColor(0x40, 0x78, 0xF2);
    case Kind::name:
        return QColor(0xE4, 0x56, 0x49);
    }
    return foreground();
}

// Returns spans that do not overlap, in order of start. stateIn matters only for JavaScript, and
// only the value 1 does; Qt's -1 for a first line counts as no open comment. stateOut may be null.
QList<CodeHighlighter::Span> CodeHighlighter::spansOf(const QString &language, const QString &line, int stateIn, int *stateOut)
{
    QList<Span> spans;
    // Marks which characters are taken, so that a string inside a comment
    // (or the reverse) is coloured once, by what starts first.
    QList<bool> taken(line.size(), false);
    // All or nothing: a span that meets even one taken character is dropped whole, not trimmed.
    const auto take = [&](int start, int length, Kind kind) {
        for (int i = start; i < start + length; ++i)
            if (taken[i])
                return;
        for (int i = start; i < start + length; ++i)
            taken[i] = true;
        spans.append({start, length, kind});
    };
    int state = 0;
    int from = 0;
    if (language == QLatin1String("javascript")) {
        // Block comments carry over lines.
        if (stateIn == 1) {
            const int end = int(line.indexOf(QStringLiteral("*/")));
            if (end < 0) {
                take(0, int(line.size()), Kind::comment);
                if (stateOut)
                    *stateOut = 1;
                return spans;
            }
            take(0, end + 2, Kind::comment);
            from = end + 2;
        }
    }
    // Line rules in order: earlier kinds win over later ones where they meet,
    // except that a string or comment starting first wins.
    struct Found {
        int start;
        int length;
        Kind kind;
    };
    QList<Found> found;
    for (const HighlightRule &rule : rulesOf(language)) {
        auto it = rule.pattern.globalMatch(line, from);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength(rule.group) > 0)
                found.append({int(m.capturedStart(rule.group)), int(m.capturedLength(rule.group)), rule.kind});
        }
    }
    if (language == QLatin1String("javascript")) {
        int searchFrom = from;
        while (true) {
            const int open = int(line.indexOf(QStringLiteral("/*"), searchFrom));
            if (open < 0)
                break;
            const int close = int(line.indexOf(QStringLiteral("*/"), open + 2));
            if (close < 0) {
                found.append({open, int(line.size()) - open, Kind::comment});
                // Provisional, since this scan knows nothing of strings or line comments; the
                // check after the spans are taken confirms or withdraws it.
                state = 1;
                break;
            }
            found.append({open, close + 2 - open, Kind::comment});
            searchFrom = close + 2;
        }
    }
    // The sort has to be stable to keep rule order on equal starts. In "if (x)" both the keyword
    // and the name rule match 0 to 2; the keyword is listed first, so it takes the characters and
    // the name is dropped.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.start < b.start; });
    // What starts first wins: a "/*" inside a string is no comment.
    for (const Found &f : found)
        take(f.start, f.length, f.kind);
    // The open block comment counts only when it was coloured.
    if (state == 1) {
        bool opened = false;
        for (const Span &span : spans)
            if (span.kind == Kind::comment && span.start + span.length == line.size() &&
                line.mid(span.start, 2) == QLatin1String("/*"))
                opened = true;
        state = opened ? 1 : 0;
    }
    if (stateOut)
        *stateOut = state;
    return spans;
}

void CodeHighlighter::highlightBlock(const QString &text)
{
    int state = 0;
    const QList<Span> spans = spansOf(m_language, text, previousBlockState(), &state);
    for (const Span &span : spans) {
        QTextCharFormat format;
        format.setForeground(color(span.kind));
        if (span.kind == Kind::comment)
            format.setFontItalic(true);
        setFormat(span.start, span.length, format);
    }
    // Qt highlights the next line again when this value changes, so opening or closing a block
    // comment recolours the lines below it.
    setCurrentBlockState(state);
}
