/*
 * Splits a line of JavaScript, JSON or YAML into coloured spans and applies them to the document's
 * blocks. spansOf does the splitting without an object or a document, so the folding code uses it
 * too; for JavaScript and JSON it scans strings and comments by hand first, then lets the patterns
 * from rulesOf fill what is left. highlightBlock feeds it the previous line's state, which tells
 * whether a block comment is still open, and covers lines hidden by a fold with hiddenFormat.
 */
#include "pages/editor/code_highlighter.h"

#include "pages/editor/code_folding.h"

#include <QTextCharFormat>

#include <algorithm>

namespace {

struct HighlightRule {
    QRegularExpression pattern;
    CodeHighlighter::Kind kind;
    int group = 0;
};

// The lists are built once and shared. Their order matters: of two rules matching at the same
// start the earlier one wins, so "if (" is a keyword and not a name. A new rule goes before those
// it must beat.
const QList<HighlightRule> &rulesOf(const QString &language)
{
    using K = CodeHighlighter::Kind;
    static const QList<HighlightRule> javascript{
        {QRegularExpression(QStringLiteral(
             R"(\b(?:const|let|var|function|return|if|else|for|while|do|break|continue|new|this|class|extends|import|export|from|default|switch|case|try|catch|finally|throw|typeof|instanceof|in|of|async|await|yield|delete|void)\b)")),
         K::keyword},
        {QRegularExpression(QStringLiteral(R"(\b(?:true|false|null|undefined|NaN|Infinity)\b)")), K::literal},
        {QRegularExpression(QStringLiteral(R"(\b(?:0[xX][0-9a-fA-F]+|\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)\b)")), K::number},
        {QRegularExpression(QStringLiteral(R"(\b([A-Za-z_$][\w$]*)(?=\s*\())")), K::name, 1},
    };
    static const QList<HighlightRule> json{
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

QList<CodeHighlighter::Span> CodeHighlighter::spansOf(const QString &language, const QString &line, int stateIn, int *stateOut)
{
    QList<Span> spans;
    // Marks which characters are taken, so that a string inside a comment
    // (or the reverse) is coloured once, by what starts first.
    QList<bool> taken(line.size(), false);
    // All or nothing: a span that touches a taken character is dropped whole, not shortened. The
    // range must lie inside the line, as it indexes taken directly.
    const auto take = [&](int start, int length, Kind kind) {
        for (int i = start; i < start + length; ++i)
            if (taken[i])
                return;
        for (int i = start; i < start + length; ++i)
            taken[i] = true;
        spans.append({start, length, kind});
    };
    int state = 0;
    // Strings and comments are scanned left to right, so that a quote inside
    // a comment or a "//" inside a string is taken for what it is.
    const bool script = language == QLatin1String("javascript");
    if (script || language == QLatin1String("json")) {
        int i = 0;
        const int n = int(line.size());
        // Just 1 means an open comment; the -1 that Qt gives for the first block counts as none.
        if (script && stateIn == 1) {
            const int end = int(line.indexOf(QStringLiteral("*/")));
            take(0, end < 0 ? n : end + 2, Kind::comment);
            if (end < 0) {
                if (stateOut)
                    *stateOut = 1;
                return spans;
            }
            i = end + 2;
        }
        while (i < n) {
            const QChar c = line[i];
            if (script && c == QLatin1Char('/') && i + 1 < n && line[i + 1] == QLatin1Char('/')) {
                take(i, n - i, Kind::comment);
                break;
            }
            if (script && c == QLatin1Char('/') && i + 1 < n && line[i + 1] == QLatin1Char('*')) {
                const int end = int(line.indexOf(QStringLiteral("*/"), i + 2));
                if (end < 0) {
                    take(i, n - i, Kind::comment);
                    state = 1;
                    break;
                }
                take(i, end + 2 - i, Kind::comment);
                i = end + 2;
                continue;
            }
            if (c == QLatin1Char('"') || (script && (c == QLatin1Char('\'') || c == QLatin1Char('`')))) {
                int j = i + 1;
                // A backslash skips the character after it, so an escaped quote does not end the
                // string. When the backslash is the line's last character j passes n, which is why
                // end is capped; an unclosed string is taken up to the line's end.
                while (j < n && line[j] != c)
                    j += line[j] == QLatin1Char('\\') ? 2 : 1;
                const int end = std::min(j + 1, n);
                // A JSON key is a string followed by ":".
                int k = end;
                while (k < n && line[k].isSpace())
                    ++k;
                const bool key = !script && k < n && line[k] == QLatin1Char(':');
                take(i, end - i, key ? Kind::attribute : Kind::string);
                i = end;
                continue;
            }
            ++i;
        }
    }
    // Then the token rules, outside the strings and comments: where two meet,
    // the one that starts first wins.
    struct Found {
        int start;
        int length;
        Kind kind;
    };
    QList<Found> found;
    for (const HighlightRule &rule : rulesOf(language)) {
        auto it = rule.pattern.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // Group 1 leaves out what a pattern needs only as context, such as the space before a
            // YAML "#"; an empty capture gives no span.
            if (m.capturedLength(rule.group) > 0)
                found.append({int(m.capturedStart(rule.group)), int(m.capturedLength(rule.group)), rule.kind});
        }
    }
    // Stable, to keep the order of rulesOf for equal starts. In key: "a # b" the string starts at
    // 5 and the "#" at 8, so the string is taken and the comment refused.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.start < b.start; });
    for (const Found &f : found)
        take(f.start, f.length, f.kind);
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
    // Comes after the spans, because setFormat replaces what they set. The state is passed on for
    // hidden lines too, so a comment opened inside a fold still colours the lines after it.
    if (isFoldHidden(currentBlock()))
        setFormat(0, int(text.size()), hiddenFormat());
    // Qt goes on to the next block when this value changes, so opening a comment recolours the
    // lines below.
    setCurrentBlockState(state);
}

QTextCharFormat CodeHighlighter::hiddenFormat()
{
    QTextCharFormat format;
    QFont font;
    // QFont refuses a size of zero or less, so this has to stay above zero.
    font.setPointSizeF(0.01);
    // Without merging: a size this small would otherwise send the font
    // matching through every installed family first.
    font.setStyleStrategy(QFont::NoFontMerging);
    format.setFont(font);
    format.setForeground(Qt::transparent);
    return format;
}
