/*
 * Checks the logic behind a code editor without opening a window. The functions of EditorRules
 * come first, mostly as tables of input and expected answer. CodeFolding and CodeHighlighter then
 * share one QTextDocument, where a fold is judged by the laid-out height of its lines and has to
 * survive edits. The search tests change text, pattern and options and follow the current match,
 * once on the engine and once through a controller that sends signals. The last tests colour
 * single lines, passing the open-comment state by hand, and import files from a temporary folder.
 */
#include "pages/editor/code_folding.h"
#include "pages/editor/code_highlighter.h"
#include "pages/editor/editor_model.h"
#include "pages/editor/find_engine.h"

#include <QFile>
#include <QSignalSpy>
#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

TEST(EditorRulesTest, SaveIsEnabledByATextOrTitleChange)
{
    struct Row {
        const char *text;
        const char *title;
        bool enabled;
    };
    // Opened with the text "abc" and the title "t".
    const Row rows[] = {
        {"abc", "t", false}, {"abcd", "t", true}, {"abc", "t2", true}, {"ab", "", true}, {"abc", "", true},
    };
    // The arguments go in pairs: the current text and the opened one, then the current title and
    // the opened one. An emptied title counts as a change like any other and does not block
    // saving.
    for (const Row &row : rows)
        EXPECT_EQ(EditorRules::saveEnabled(QString::fromUtf8(row.text), QStringLiteral("abc"), QString::fromUtf8(row.title),
                                           QStringLiteral("t")),
                  row.enabled)
            << row.text << " / " << row.title;
}

TEST(EditorRulesTest, ContextMenuEntriesFollowTheSelection)
{
    struct Row {
        int start, end, length;
        QStringList entries;
    };
    // An empty selection offers paste alone. A selection of the whole text, 0 to 10 of 10, leaves
    // out selectAll, since it would change nothing.
    const Row rows[] = {
        {3, 3, 10, {"paste"}},
        {0, 10, 10, {"copy", "paste", "cut"}},
        {2, 5, 10, {"copy", "paste", "cut", "selectAll"}},
        {0, 0, 0, {"paste"}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(EditorRules::contextEntries(row.start, row.end, row.length), row.entries) << row.start << "-" << row.end;
}

TEST(EditorRulesTest, FindBarHeightAndUrlCheck)
{
    // The second flag raises the open bar from 64 to 120 and has no effect while the first one is
    // false.
    EXPECT_EQ(EditorRules::findBarHeight(true, false), 64);
    EXPECT_EQ(EditorRules::findBarHeight(true, true), 120);
    EXPECT_EQ(EditorRules::findBarHeight(false, true), 0);

    const std::pair<const char *, const char *> rows[] = {
        {"https://example.com/a.js", ""},
        {"ftp://files.example.com/x", ""},
        {"http://127.0.0.1:8080/s.js", ""},
        {"", "Value cannot be empty"},
        {"file:///etc/passwd", "Value must be a url"},
        {"example.com/a.js", "Value must be a url"},
        {"javascript:alert(1)", "Value must be a url"},
        {"http://", "Value must be a url"},
    };
    for (const auto &[text, error] : rows)
        EXPECT_EQ(EditorRules::urlError(QString::fromUtf8(text)), QString::fromUtf8(error)) << text;
}

TEST(EditorRulesTest, ImportsOnlyUtf8TextUpToTheLimit)
{
    EXPECT_EQ(EditorRules::decodeImport("const a = '字';"), QStringLiteral("const a = '字';"));
    // A leading byte order mark is removed and does not become part of the text.
    EXPECT_EQ(EditorRules::decodeImport("\xEF\xBB\xBFx"), QStringLiteral("x"));
    // An empty file is a valid import that yields an empty text, unlike the refusals below, which
    // yield no value.
    EXPECT_EQ(EditorRules::decodeImport(QByteArray()), QString());
    EXPECT_FALSE(EditorRules::decodeImport("abc\xFF\xFE").has_value());
    // 0xC3 opens a two-byte sequence, so on its own at the end of the data it is an incomplete
    // character.
    EXPECT_FALSE(EditorRules::decodeImport("\xC3").has_value());
    // The limit is counted in bytes and is inclusive: exactly kMaxImportBytes passes, one more is
    // refused.
    EXPECT_TRUE(EditorRules::decodeImport(QByteArray(EditorRules::kMaxImportBytes, 'a')).has_value());
    EXPECT_FALSE(EditorRules::decodeImport(QByteArray(EditorRules::kMaxImportBytes + 1, 'a')).has_value());
}

TEST(EditorRulesTest, FoldLinesOpenBlocks)
{
    EXPECT_EQ(EditorRules::foldLines(QStringLiteral("const main = (c) => {\n  return c;\n}\nf([1,\n2])"), QStringLiteral("javascript")),
              (QList<int>{0, 3}));
    EXPECT_EQ(EditorRules::foldLines(QStringLiteral("a:\n  b: 1\nc: 2\nd:\n- x\n# e:\n"), QStringLiteral("yaml")), (QList<int>{0, 3}));
}

TEST(EditorRulesTest, FoldRangesByBracketsAndIndentation)
{
    using R = EditorRules::FoldRange;
    const struct {
        const char *language;
        const char *text;
        QList<R> ranges;
    } cases[] = {
        // The closing line stays shown when it starts with the bracket.
        {"javascript", "function main(c) {\n  if (c) {\n    return 1;\n  }\n  return c;\n}", {{0, 4}, {1, 2}}},
        // Closed within text: the closing line is part of the block.
        {"javascript", "f([1,\n2])", {{0, 1}}},
        // Brackets inside strings and comments count for nothing.
        {"javascript", "const s = \"{\";\n// (\n/* [\n*/\nx", {}},
        // "} else {" closes one block and opens the next.
        {"javascript", "if (a) {\n  b();\n} else {\n  c();\n}", {{0, 1}, {2, 3}}},
        // A block never closed folds to the end; a block on one line never.
        {"javascript", "const o = {\n  a: 1,\n  b: [1, 2],", {{0, 2}}},
        {"javascript", "const o = {a: 1};\nf();", {}},
        // Nothing inside: nothing to hide.
        {"javascript", "function f() {\n}", {}},
        {"json", "{\n  \"a{\": [\n    1\n  ]\n}", {{0, 3}, {1, 2}}},
        {"yaml", "a:\n  b: 1\n\n  c:\n    - x\nd: 2\ne:\n- y\n- z\n# f:\ng:\nh: 1", {{0, 4}, {3, 4}, {6, 8}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EditorRules::foldRanges(QString::fromUtf8(c.text), QString::fromLatin1(c.language)), c.ranges) << c.text;
}

// Folding over a real document drawn by the highlighter: the hidden lines
// take no height, the gutter skips their numbers, the mark follows its line
// through edits, and moving into a fold opens it.
TEST(CodeFoldingTest, FoldedLinesTakeNoHeightAndTheGutterSkipsThem)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("const a = 1;\nfunction main(c) {\n  c.x = 1;\n\n  return c;\n}\nmain({});"));
    CodeHighlighter *highlighter = new CodeHighlighter(&document, QStringLiteral("javascript"));
    CodeFolding folding(&document, QStringLiteral("javascript"));
    folding.setHighlighter(highlighter);
    // Asks the layout anew on each call, so the same helper serves before and after a fold.
    const auto height = [&document](int line) {
        return document.documentLayout()->blockBoundingRect(document.findBlockByNumber(line)).height();
    };
    // Measured while nothing is folded, as the reference for lines that are shown. It must be
    // above zero, or the later checks for height 0 would prove nothing.
    const double lineHeight = height(0);
    ASSERT_GT(lineHeight, 0);

    EXPECT_EQ(folding.marks(), (QList<CodeFolding::Mark>{{1, 1, false, 31}}));
    EXPECT_FALSE(folding.toggle(0));
    EXPECT_TRUE(folding.toggle(1));
    EXPECT_EQ(folding.lineNumbers(), QStringLiteral("1\n2\n6\n7"));
    EXPECT_EQ(folding.marks(), (QList<CodeFolding::Mark>{{1, 1, true, 31}}));
    for (int line : {2, 3, 4})
        EXPECT_EQ(height(line), 0) << line;
    EXPECT_EQ(height(5), lineHeight);
    EXPECT_TRUE(folding.isHiddenAt(document.findBlockByNumber(3).position()));

    // A line added above moves the fold with its block.
    QTextCursor(&document).insertText(QStringLiteral("// top\n"));
    EXPECT_EQ(folding.lineNumbers(), QStringLiteral("1\n2\n3\n7\n8"));
    EXPECT_EQ(folding.marks().value(0).line, 2);
    EXPECT_TRUE(folding.marks().value(0).folded);

    // Text arriving in the hidden empty line (an undo, a paste) never stays
    // in an invisible block.
    QTextCursor(document.findBlockByNumber(4)).insertText(QStringLiteral("  c.y = 2;"));
    // The fold is still closed here, yet its lines with text must be visible blocks; they are
    // hidden by having no height. Only an empty block, whose length is 1 for the break alone, may
    // be invisible, so the line that has just received text has to become visible again.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        EXPECT_TRUE(block.isVisible() || block.length() <= 1) << block.blockNumber();

    // The cursor (or a match) inside the fold opens it.
    EXPECT_TRUE(folding.reveal(document.findBlockByNumber(4).position()));
    EXPECT_EQ(folding.lineNumbers(), QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    EXPECT_EQ(height(4), lineHeight);
    // Position 0 lies outside any fold, so there is nothing to open.
    EXPECT_FALSE(folding.reveal(0));

    // A fold whose brace goes away is forgotten.
    EXPECT_TRUE(folding.toggle(2));
    // Removes the "{" at the end of the line while its block is folded. No mark may remain, and
    // the 7 breaks in the gutter text stand for 8 numbers, so every line is shown again.
    QTextCursor brace(document.findBlockByNumber(2));
    brace.movePosition(QTextCursor::EndOfBlock);
    brace.deletePreviousChar();
    EXPECT_TRUE(folding.marks().isEmpty());
    EXPECT_EQ(folding.lineNumbers().count(QLatin1Char('\n')), 7);
}

TEST(FindEngineTest, CountsMovesAndReportsMatches)
{
    FindEngine find;
    find.setText(QStringLiteral("aXa xa AA a"));
    EXPECT_EQ(find.matchText(), QStringLiteral("none"));
    find.setPattern(QStringLiteral("a"));
    // Case is ignored at first, so the two capitals in "AA" count with the four small letters.
    EXPECT_EQ(find.matches().size(), 6);
    EXPECT_EQ(find.matchText(), QStringLiteral("1/6"));
    // The search stands on the first match again after this change, so two steps forward read 3/4
    // below.
    find.setCaseSensitive(true);
    EXPECT_EQ(find.matches().size(), 4);
    find.next();
    find.next();
    EXPECT_EQ(find.matchText(), QStringLiteral("3/4"));
    find.next();
    find.next();
    EXPECT_EQ(find.matchText(), QStringLiteral("1/4")) << "next wraps";
    find.previous();
    EXPECT_EQ(find.matchText(), QStringLiteral("4/4")) << "previous wraps";

    // Regular expressions; an invalid one or only empty matches find nothing.
    find.setRegex(true);
    find.setCaseSensitive(false);
    find.setPattern(QStringLiteral("x?a"));
    EXPECT_EQ(find.matches().first(), (FindEngine::Match{0, 1}));
    // A match is a start and a length: "Xa" begins at 1 and is 2 long. The optional x joins the
    // letter after it, so the total stays at 6.
    EXPECT_EQ(find.matches()[1], (FindEngine::Match{1, 2}));
    EXPECT_EQ(find.matches().size(), 6);
    find.setPattern(QStringLiteral("("));
    EXPECT_FALSE(find.hasResult());
    EXPECT_EQ(find.matchText(), QStringLiteral("none"));
    // A valid expression, but it matches only an empty place, and such matches are dropped.
    find.setPattern(QStringLiteral("^"));
    EXPECT_FALSE(find.hasResult());
    // Plain text is taken literally.
    find.setRegex(false);
    find.setText(QStringLiteral("a.b a.b axb"));
    // As an expression the dot would also match "axb" and give 3; taken literally it gives 2.
    find.setPattern(QStringLiteral("a.b"));
    EXPECT_EQ(find.matches().size(), 2);
}

TEST(FindEngineTest, ThirdOfSevenReadsThreeSlashSeven)
{
    FindController controller;
    QSignalSpy changed(&controller, &FindController::resultChanged);
    controller.setText(QStringLiteral("k k k k k k k"));
    controller.setPattern(QStringLiteral("k"));
    controller.next();
    controller.next();
    EXPECT_EQ(controller.matchText(), QStringLiteral("3/7"));
    // The letters stand at 0, 2, 4 and so on, so the third one begins at 4.
    EXPECT_EQ(controller.currentStart(), 4);
    EXPECT_EQ(controller.currentLength(), 1);
    // Four calls were made before this: the text, the pattern and two steps. The bound is a
    // minimum, so extra signals do no harm.
    EXPECT_GE(changed.count(), 4);
    // Editing keeps the position near the current match.
    controller.setText(QStringLiteral("k k k k k k k k"));
    EXPECT_EQ(controller.matchText(), QStringLiteral("3/8"));
}

TEST(CodeHighlighterTest, ColoursTokensAndCarriesBlockComments)
{
    using K = CodeHighlighter::Kind;
    // Receives the state at the end of a line: 1 when a block comment is still open, 0 otherwise.
    // The state at the start is passed separately, so each call stands alone and the test does the
    // carrying.
    int state = 0;
    const auto kinds = [&](const QString &language, const QString &line, int in) {
        QList<std::pair<QString, K>> out;
        for (const auto &span : CodeHighlighter::spansOf(language, line, in, &state))
            out.append({line.mid(span.start, span.length), span.kind});
        return out;
    };
    // The "//" inside the quotes must not begin a comment, so the string has to come out in one
    // piece and only the later "//" starts one.
    const auto js = kinds(QStringLiteral("javascript"), QStringLiteral("const s = \"a // b\"; // note"), 0);
    EXPECT_TRUE(js.contains(std::pair(QStringLiteral("const"), K::keyword)));
    EXPECT_TRUE(js.contains(std::pair(QStringLiteral("\"a // b\""), K::string)));
    EXPECT_TRUE(js.contains(std::pair(QStringLiteral("// note"), K::comment)));
    EXPECT_EQ(state, 0);
    kinds(QStringLiteral("javascript"), QStringLiteral("x = 1; /* open"), 0);
    EXPECT_EQ(state, 1);
    const auto inside = kinds(QStringLiteral("javascript"), QStringLiteral("still */ return 2"), 1);
    EXPECT_EQ(inside.first(), std::pair(QStringLiteral("still */"), K::comment));
    EXPECT_TRUE(inside.contains(std::pair(QStringLiteral("return"), K::keyword)));
    EXPECT_EQ(state, 0);

    const auto json = kinds(QStringLiteral("json"), QStringLiteral(R"({"port": 7890, "on": true, "n": "x"})"), 0);
    // Keys and text values are both quoted in JSON; the key is an attribute while the value "x"
    // below is a string.
    EXPECT_TRUE(json.contains(std::pair(QStringLiteral("\"port\""), K::attribute)));
    EXPECT_TRUE(json.contains(std::pair(QStringLiteral("7890"), K::number)));
    EXPECT_TRUE(json.contains(std::pair(QStringLiteral("true"), K::literal)));
    EXPECT_TRUE(json.contains(std::pair(QStringLiteral("\"x\""), K::string)));

    const auto yaml = kinds(QStringLiteral("yaml"), QStringLiteral("mixed-port: 7890 # local"), 0);
    EXPECT_TRUE(yaml.contains(std::pair(QStringLiteral("mixed-port"), K::attribute)));
    EXPECT_TRUE(yaml.contains(std::pair(QStringLiteral("7890"), K::number)));
    EXPECT_TRUE(yaml.contains(std::pair(QStringLiteral("# local"), K::comment)));
    EXPECT_EQ(CodeHighlighter::color(K::keyword), QColor(0xA6, 0x26, 0xA4));
}

TEST(CodeEditorModelTest, RefusesFilesThatAreNotUtf8Text)
{
    CodeEditorModel model;
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.js"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // This overload writes up to the first null byte, so the file holds 0xFF and 0xFE, neither of
    // which can occur in UTF-8.
    file.write("\xFF\xFE\x00");
    // Closing flushes the bytes to disk before the model opens the same path.
    file.close();
    QSignalSpy imported(&model, &CodeEditorModel::imported);
    EXPECT_FALSE(model.importFile(bad));
    EXPECT_FALSE(model.importFile(dir.filePath(QStringLiteral("missing.js"))));
    // Neither the unreadable content nor the missing file may send the signal.
    EXPECT_EQ(imported.count(), 0);
    EXPECT_EQ(model.lineNumbers(3), QStringLiteral("1\n2\n3"));
    // A count of 0 still gives one number, so the gutter is never blank.
    EXPECT_EQ(model.lineNumbers(0), QStringLiteral("1"));
}
