/*
 * Finds the blocks of a text that can fold and keeps one document's folded and hidden lines in
 * step with it. foldRanges works on plain text, by indentation for YAML and by brackets otherwise.
 * CodeFolding keeps its fold marks in the blocks' user data; toggle, reveal and unfoldAll change
 * those marks and then call refresh, which works out anew which lines are hidden. marks and
 * lineNumbers read what the last refresh left, so a mark changed without a refresh leaves them out
 * of date.
 */
#include "pages/editor/code_folding.h"

#include "pages/editor/code_highlighter.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace {

// A tab counts as one character, so tabs and spaces compare by count and not by width.
int indentOf(const QString &line)
{
    int n = 0;
    while (n < line.size() && (line[n] == QLatin1Char(' ') || line[n] == QLatin1Char('\t')))
        ++n;
    return n;
}

// Looks ahead from each key line to the first line that does not belong to it, so nested keys give
// nested ranges: "a:", "  b:", "    c: 1", "d: 2" give {0,2} and {1,2}.
QList<EditorRules::FoldRange> yamlRanges(const QStringList &lines)
{
    QList<EditorRules::FoldRange> ranges;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || !line.endsWith(QLatin1Char(':')))
            continue;
        const int indent = indentOf(lines[i]);
        int last = -1;
        // A list may sit at the key's own indentation ("key:" then "- item").
        bool sameIndentList = false;
        for (int j = i + 1; j < lines.size(); ++j) {
            const QString next = lines[j].trimmed();
            // Blank lines neither end the block nor extend it: last moves on at the next line
            // inside, so blanks after the block stay shown.
            if (next.isEmpty())
                continue;
            const int deeper = indentOf(lines[j]);
            // Decided by the first line after the key that is not blank, while last is still -1; a
            // dash further down cannot turn the block into a list.
            if (last < 0 && deeper == indent && next.startsWith(QLatin1Char('-')))
                sameIndentList = true;
            const bool inside = deeper > indent || (sameIndentList && deeper == indent && next.startsWith(QLatin1Char('-')));
            if (!inside)
                break;
            last = j;
        }
        if (last > i)
            ranges.append({i, last});
    }
    return ranges;
}

// Matches brackets with one stack over the whole text. A closing bracket pops the top entry
// whatever its kind, and is ignored when nothing is open, so half-typed text still gives ranges.
QList<EditorRules::FoldRange> bracketRanges(const QStringList &lines, const QString &language)
{
    struct Open {
        int line;
        bool foldStart; // the outermost bracket its line leaves open
    };
    QList<Open> stack;
    QList<EditorRules::FoldRange> ranges;
    int state = 0;
    const auto isOpen = [](QChar c) { return c == QLatin1Char('{') || c == QLatin1Char('[') || c == QLatin1Char('('); };
    const auto isClose = [](QChar c) { return c == QLatin1Char('}') || c == QLatin1Char(']') || c == QLatin1Char(')'); };
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        int stateOut = 0;
        // Brackets in comments, strings and JSON keys are masked out. state carries an open block
        // comment to the next line, so the lines must be visited in order.
        QList<bool> quoted(line.size(), false);
        for (const CodeHighlighter::Span &span : CodeHighlighter::spansOf(language, line, state, &stateOut))
            if (span.kind == CodeHighlighter::Kind::comment || span.kind == CodeHighlighter::Kind::string ||
                span.kind == CodeHighlighter::Kind::attribute)
                for (int k = span.start; k < span.start + span.length && k < line.size(); ++k)
                    quoted[k] = true;
        state = stateOut;
        const int firstChar = indentOf(line);
        for (int k = 0; k < line.size(); ++k) {
            if (quoted[k])
                continue;
            if (isOpen(line[k])) {
                stack.append({i, false});
            } else if (isClose(line[k]) && !stack.isEmpty()) {
                const Open open = stack.takeLast();
                if (open.foldStart) {
                    const int last = k == firstChar ? i - 1 : i;
                    if (last > open.line)
                        ranges.append({open.line, last});
                }
            }
        }
        // The line's outermost bracket still open starts a block.
        int first = int(stack.size());
        // Entries of this line sit on top of the stack, so walking down ends at the outermost one.
        // In "f([" the "(" gets the flag, which keeps it to one range per line; refresh relies on
        // that when it looks ranges up by first line.
        while (first > 0 && stack[first - 1].line == i)
            --first;
        if (first < stack.size())
            stack[first].foldStart = true;
    }
    // Never closed: to the end.
    for (const Open &open : stack)
        if (open.foldStart && int(lines.size()) - 1 > open.line)
            ranges.append({open.line, int(lines.size()) - 1});
    // Inner blocks close first and so are appended first, while marks() returns its folds in the
    // order of this list.
    std::sort(ranges.begin(), ranges.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    return ranges;
}

// The cast is unchecked: user data set on this document's blocks must be a FoldBlockData.
FoldBlockData *dataOf(const QTextBlock &block) { return static_cast<FoldBlockData *>(block.userData()); }

} // namespace

QList<EditorRules::FoldRange> EditorRules::foldRanges(const QString &text, const QString &language)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (language == QLatin1String("yaml"))
        return yamlRanges(lines);
    return bracketRanges(lines, language);
}

bool isFoldHidden(const QTextBlock &block)
{
    const FoldBlockData *data = block.isValid() ? dataOf(block) : nullptr;
    return data && data->hidden;
}

CodeFolding::CodeFolding(QTextDocument *document, const QString &language, QObject *parent)
    : QObject(parent), m_document(document), m_language(language)
{
    // Straight after every edit, before the text is drawn again: a line typed
    // into an empty hidden line must not stay an invisible block.
    connect(document, &QTextDocument::contentsChange, this, [this]() { refresh(); });
    // Emits changed() before a caller can connect to it, so the owner has to announce the first
    // folds itself.
    refresh();
}

void CodeFolding::setHighlighter(QSyntaxHighlighter *highlighter) { m_highlighter = highlighter; }

void CodeFolding::setLanguage(const QString &language)
{
    if (language == m_language)
        return;
    m_language = language;
    refresh();
}

bool CodeFolding::toggle(int line)
{
    if (!m_document)
        return false;
    const auto found = std::find_if(m_ranges.cbegin(), m_ranges.cend(), [line](const auto &r) { return r.start == line; });
    if (found == m_ranges.cend())
        return false;
    QTextBlock block = m_document->findBlockByNumber(line);
    FoldBlockData *data = dataOf(block);
    if (!data) {
        data = new FoldBlockData;
        block.setUserData(data);
    }
    data->folded = !data->folded;
    refresh();
    return true;
}

bool CodeFolding::reveal(int position)
{
    if (!m_document)
        return false;
    const QTextBlock block = m_document->findBlock(position);
    if (!isFoldHidden(block))
        return false;
    const int line = block.blockNumber();
    for (const EditorRules::FoldRange &range : std::as_const(m_ranges)) {
        if (range.start < line && line <= range.last)
            if (FoldBlockData *data = dataOf(m_document->findBlockByNumber(range.start)))
                data->folded = false;
    }
    refresh();
    return true;
}

void CodeFolding::unfoldAll()
{
    if (!m_document)
        return;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        if (FoldBlockData *data = dataOf(block))
            data->folded = false;
    refresh();
}

bool CodeFolding::isHiddenAt(int position) const
{
    return m_document && isFoldHidden(m_document->findBlock(position));
}

void CodeFolding::refresh()
{
    // Calls that arrive during a pass return at once. The guard holds to the end of the function,
    // so it also covers slots run by changed().
    if (!m_document || m_refreshing)
        return;
    QScopedValueRollback guard(m_refreshing, true);
    m_ranges = EditorRules::foldRanges(m_document->toPlainText(), m_language);
    QHash<int, int> lastOf;
    for (const EditorRules::FoldRange &range : std::as_const(m_ranges))
        lastOf.insert(range.start, range.last);

    int hideUntil = -1;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const int line = block.blockNumber();
        FoldBlockData *data = dataOf(block);
        // A mark whose line no longer opens a block goes.
        if (data && data->folded && !lastOf.contains(line))
            data->folded = false;
        // Tested before hideUntil grows, so a fold's own first line stays shown.
        const bool hidden = line <= hideUntil;
        if (data && data->folded)
            hideUntil = std::max(hideUntil, lastOf.value(line));

        bool dirty = false;
        if ((data && data->hidden) != hidden) {
            if (!data) {
                data = new FoldBlockData;
                block.setUserData(data);
            }
            // Set before the rehighlight, because highlightBlock reads this flag through
            // isFoldHidden.
            data->hidden = hidden;
            if (m_highlighter)
                m_highlighter->rehighlightBlock(block);
            dirty = true;
        }
        // length() counts the block's separator, so 1 means an empty line. Checked on each pass,
        // since an edit can fill a line that stays hidden.
        const bool visible = !(hidden && block.length() <= 1);
        if (block.isVisible() != visible) {
            block.setVisible(visible);
            dirty = true;
        }
        if (dirty)
            m_document->markContentsDirty(block.position(), block.length());
    }
    emit changed();
}

QList<CodeFolding::Mark> CodeFolding::marks() const
{
    QList<Mark> marks;
    if (!m_document)
        return marks;
    QHash<int, int> rows;
    int row = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        if (!isFoldHidden(block))
            rows.insert(block.blockNumber(), row++);
    for (const EditorRules::FoldRange &range : m_ranges) {
        const QTextBlock block = m_document->findBlockByNumber(range.start);
        if (!rows.contains(range.start))
            continue;
        const FoldBlockData *data = dataOf(block);
        marks.append({range.start, rows.value(range.start), data && data->folded, block.position() + block.length() - 1});
    }
    return marks;
}

QString CodeFolding::lineNumbers() const
{
    QStringList numbers;
    if (m_document)
        for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
            if (!isFoldHidden(block))
                numbers << QString::number(block.blockNumber() + 1);
    if (numbers.isEmpty())
        numbers << QStringLiteral("1");
    return numbers.join(QLatin1Char('\n'));
}
