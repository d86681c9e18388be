/*
 * Pins the rules behind the code editor, mostly as tables of inputs and expected answers. The pure
 * rules for saving, menus, URLs, imports and folding are called directly, without any window. The
 * find tests keep one object through a series of calls, so each expected position depends on the
 * steps before it. The highlighter works line by line and hands a state number from one line to
 * the next. The model test uses real files in a temporary directory.
 */
#include "views/editor/code_highlighter.h"
#include "views/editor/editor_model.h"
#include "views/editor/find_engine.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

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
    // Either difference from the opened text or title is enough, and an emptied title counts as a
    // change too. The row is printed on failure, since the loop hides which one it was.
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
    // Copy and cut need a non-empty selection, so 3-3 offers only paste. Select all appears for
    // 2-5 of 10 but not for 0-10, where everything is selected already.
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
    // The first flag gives the bar its 64, and the second adds 56 to make 120. Without the first
    // the height is 0 whatever the second says.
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
    // A leading byte order mark is dropped, not kept as a character.
    EXPECT_EQ(EditorRules::decodeImport("\xEF\xBB\xBFx"), QStringLiteral("x"));
    // Empty input is a valid empty text, distinct from the missing value that marks a refusal.
    EXPECT_EQ(EditorRules::decodeImport(QByteArray()), QString());
    EXPECT_FALSE(EditorRules::decodeImport("abc\xFF\xFE").has_value());
    // 0xC3 starts a two-byte sequence, so a text that ends there is cut off and refused.
    EXPECT_FALSE(EditorRules::decodeImport("\xC3").has_value());
    // The limit is inclusive and counted in bytes: exactly kMaxImportBytes passes, one more does
    // not.
    EXPECT_TRUE(EditorRules::decodeImport(QByteArray(EditorRules::kMaxImportBytes, 'a')).has_value());
    EXPECT_FALSE(EditorRules::decodeImport(QByteArray(EditorRules::kMaxImportBytes + 1, 'a')).has_value());
}

TEST(EditorRulesTest, FoldLinesOpenBlocks)
{
    EXPECT_EQ(EditorRules::foldLines(QStringLiteral("const main = (c) => {\n  return c;\n}\nf([1,\n2])"), QStringLiteral("javascript")),
              (QList<int>{0, 3}));
    EXPECT_EQ(EditorRules::foldLines(QStringLiteral("a:\n  b: 1\nc: 2\nd:\n- x\n# e:\n"), QStringLiteral("yaml")), (QList<int>{0, 3}));
}

TEST(FindEngineTest, CountsMovesAndReportsMatches)
{
    FindEngine find;
    find.setText(QStringLiteral("aXa xa AA a"));
    EXPECT_EQ(find.matchText(), QStringLiteral("none"));
    find.setPattern(QStringLiteral("a"));
    // Ignoring case, the matches start at 0, 2, 5, 7, 8 and 10. With case the two capitals at 7
    // and 8 drop out, which leaves 4.
    EXPECT_EQ(find.matches().size(), 6);
    EXPECT_EQ(find.matchText(), QStringLiteral("1/6"));
    find.setCaseSensitive(true);
    EXPECT_EQ(find.matches().size(), 4);
    find.next();
    find.next();
    EXPECT_EQ(find.matchText(), QStringLiteral("3/4"));
    // From 3/4 the first step reaches 4/4 and the second goes round to 1/4.
    find.next();
    find.next();
    EXPECT_EQ(find.matchText(), QStringLiteral("1/4")) << "next wraps";
    find.previous();
    EXPECT_EQ(find.matchText(), QStringLiteral("4/4")) << "previous wraps";

    // Regular expressions; an invalid one or only empty matches find nothing.
    find.setRegex(true);
    find.setCaseSensitive(false);
    find.setPattern(QStringLiteral("x?a"));
    // A Match is a start and a length. The optional x is taken where there is one, so the second
    // match is "Xa" at 1 with length 2.
    EXPECT_EQ(find.matches().first(), (FindEngine::Match{0, 1}));
    EXPECT_EQ(find.matches()[1], (FindEngine::Match{1, 2}));
    EXPECT_EQ(find.matches().size(), 6);
    find.setPattern(QStringLiteral("("));
    EXPECT_FALSE(find.hasResult());
    EXPECT_EQ(find.matchText(), QStringLiteral("none"));
    // "^" is a valid pattern but matches only an empty stretch, which could not be shown or
    // stepped through.
    find.setPattern(QStringLiteral("^"));
    EXPECT_FALSE(find.hasResult());
    // Plain text is taken literally.
    find.setRegex(false);
    // As a regular expression "a.b" would also match "axb" and give 3.
    find.setText(QStringLiteral("a.b a.b axb"));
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
    // The letters stand at 0, 2, 4 and so on, so the third starts at 4.
    EXPECT_EQ(controller.currentStart(), 4);
    EXPECT_EQ(controller.currentLength(), 1);
    // A lower bound, one for each of the four calls above; further signals are allowed.
    EXPECT_GE(changed.count(), 4);
    // Editing keeps the position near the current match.
    controller.setText(QStringLiteral("k k k k k k k k"));
    // The match at 4 is still the third after the append; only the total grows.
    EXPECT_EQ(controller.matchText(), QStringLiteral("3/8"));
}

TEST(CodeHighlighterTest, ColoursTokensAndCarriesBlockComments)
{
    using K = CodeHighlighter::Kind;
    // Written by each call of kinds: 1 means the line ended inside a block comment, 0 that it did
    // not. The caller passes it as the next line's input.
    int state = 0;
    // Turns spans into pairs of text and kind, so the checks below can name tokens instead of
    // offsets.
    const auto kinds = [&](const QString &language, const QString &line, int in) {
        QList<std::pair<QString, K>> out;
        for (const auto &span : CodeHighlighter::spansOf(language, line, in, &state))
            out.append({line.mid(span.start, span.length), span.kind});
        return out;
    };
    // The // within the quotes must stay part of the string; only the later one starts a comment.
    const auto js = kinds(QStringLiteral("javascript"), QStringLiteral("const s = \"a // b\"; // note"), 0);
    EXPECT_TRUE(js.contains(std::pair(QStringLiteral("const"), K::keyword)));
    EXPECT_TRUE(js.contains(std::pair(QStringLiteral("\"a // b\""), K::string)));
    EXPECT_TRUE(js.contains(std::pair(QStringLiteral("// note"), K::comment)));
    EXPECT_EQ(state, 0);
    // The spans are ignored here, as only the state left behind matters.
    kinds(QStringLiteral("javascript"), QStringLiteral("x = 1; /* open"), 0);
    EXPECT_EQ(state, 1);
    const auto inside = kinds(QStringLiteral("javascript"), QStringLiteral("still */ return 2"), 1);
    EXPECT_EQ(inside.first(), std::pair(QStringLiteral("still */"), K::comment));
    EXPECT_TRUE(inside.contains(std::pair(QStringLiteral("return"), K::keyword)));
    EXPECT_EQ(state, 0);

    const auto json = kinds(QStringLiteral("json"), QStringLiteral(R"({"port": 7890, "on": true, "n": "x"})"), 0);
    // A quoted key is an attribute while a quoted value is a string, although both look alike.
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
    file.write("\xFF\xFE\x00");
    // Close first, so that the bytes are on disk when the model opens the file by its path.
    file.close();
    QSignalSpy imported(&model, &CodeEditorModel::imported);
    EXPECT_FALSE(model.importFile(bad));
    EXPECT_FALSE(model.importFile(dir.filePath(QStringLiteral("missing.js"))));
    // Neither the undecodable file nor the missing one may announce an import.
    EXPECT_EQ(imported.count(), 0);
    EXPECT_EQ(model.lineNumbers(3), QStringLiteral("1\n2\n3"));
    // An empty text still shows one line, so a count of 0 is numbered like 1.
    EXPECT_EQ(model.lineNumbers(0), QStringLiteral("1"));
}
