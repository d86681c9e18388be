// Notice text: the Markdown test and its near misses, the preparation into
// HTML, the notice bar's one line, the marquee timing and the link rule.
#include "common/notice/notice_content.h"

#include <QDateTime>

#include <gtest/gtest.h>

using notices::isMarkdownContent;

// Feeds literal inputs to the notice functions and compares what comes back with literal
// expectations; the tests share no state and can run in whatever order. Inputs are kept as plain
// char strings and converted with fromUtf8 at the call, so rows with full-width text or a byte
// order mark need this source to be read as UTF-8. The checks are EXPECT, so a failing row prints
// its input and the later rows still run.
TEST(NoticeMarkdownTest, PatternsAndNearMisses)
{
    struct Case {
        const char *text;
        bool markdown;
    };
    // A pattern and its near miss can differ by a single character: "- item" is a list and "-item"
    // is not, six heading marks count and seven do not. Keep both sides of such a pair when a
    // pattern changes, since a looser pattern shows up as a failure on the false side.
    const Case cases[] = {
        {"# Title", true},
        {"text\n###### six", true},
        {"####### seven\n", false},
        {" # after a blank", false},
        {"#no blank", false},
        {"a **bold** word", true},
        {"**open\nclose**", false},
        {"one * star", false},
        {"two *single* stars", true},
        {"a*b", false},
        {"see [site](https://a.b)", true},
        {"![pic](a.png)", true},
        {"[not a link] (x)", false},
        {"- item", true},
        {"+ item", true},
        {"-item", false},
        {"1. first", true},
        {"1.first", false},
        {"---", true},
        {"--", false},
        {"```\ncode", true},
        {"a `code` b", true},
        {"a `` b", false},
        {"> quote", true},
        {">quote", false},
        {"| a | b |", true},
        {"| a | b", false},
        {"", false},
        {"   \n\t ", false},
        {"\ufeff", false},
        {"plain text only", false},
        {"<p>html</p>", false},
        // CRLF line ends keep "^" and "$" working.
        {"intro\r\n---\r\nrest", true},
        {"intro\r\n| a |\r\nrest", true},
        {"intro\r\n# head\r\n", true},
        // Unicode white space after the heading marks counts as "\s".
        {"#\u3000全角", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isMarkdownContent(QString::fromUtf8(c.text)), c.markdown) << c.text;
}

TEST(NoticeHtml, PreparationByKind)
{
    // Markdown with the GitHub extensions and raw HTML passed through.
    const QString md = notices::prepareNoticeHtml(QStringLiteral(
        "## Plans\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\n~~old~~ https://a.example\n\n- [x] done\n\nNote[^1]\n\n[^1]: foot\n\n<span class=\"x\">raw</span>\n"));
    EXPECT_TRUE(md.contains(QStringLiteral("<h2>Plans</h2>")));
    EXPECT_TRUE(md.contains(QStringLiteral("<table>")));
    EXPECT_TRUE(md.contains(QStringLiteral("<del>old</del>")));
    EXPECT_TRUE(md.contains(QStringLiteral("<a href=\"https://a.example\">")));
    // Task lists and footnotes are looked up by one word of their markup, so the attributes the
    // renderer puts around them may differ without failing the test.
    EXPECT_TRUE(md.contains(QStringLiteral("checkbox")));
    EXPECT_TRUE(md.contains(QStringLiteral("footnote")));
    EXPECT_TRUE(md.contains(QStringLiteral("<span class=\"x\">raw</span>")));

    // HTML without Markdown stays as it is.
    const QString html = QStringLiteral("<div>Hello <b>you</b></div>");
    EXPECT_EQ(notices::prepareNoticeHtml(html), html);
    // The capital tag has to be recognised as HTML as well. Taken for plain text, it would come
    // back escaped inside a paragraph.
    EXPECT_EQ(notices::prepareNoticeHtml(QStringLiteral("<P>upper</P>")), QStringLiteral("<P>upper</P>"));

    // Plain text: one paragraph, escaped so it shows as written.
    EXPECT_EQ(notices::prepareNoticeHtml(QStringLiteral("1 < 2 & 3 &lt;")), QStringLiteral("<p>1 &lt; 2 &amp; 3 &amp;lt;</p>"));
    // A null string still gives a paragraph, so a caller cannot tell an empty notice by testing
    // the result for emptiness.
    EXPECT_EQ(notices::prepareNoticeHtml(QString()), QStringLiteral("<p></p>"));
}

TEST(NoticeBarLine, StripsTagsDecodesEntitiesAndCollapsesSpace)
{
    struct Case {
        const char *html;
        const char *line;
    };
    // The last row fixes the order of work: tags go first, entities are decoded afterwards.
    // Decoding first would turn "&lt;b&gt;" into a tag and leave just "shown". The "a b" row shows
    // that a removed tag still separates words, and an entity that is not known stays as written.
    const Case cases[] = {
        {"<p>First paragraph</p>\n<p>Second</p>", "First paragraph Second"},
        {"<p>a</p><br/><p>b</p>", "a b"},
        {"Tom &amp; Jerry&nbsp;&lt;3&gt;", "Tom & Jerry <3>"},
        {"&#20844;&#x544A; &quot;x&quot; &unknown;", "公告 \"x\" &unknown;"},
        {"<b></b>  <i> </i>", ""},
        {"\ufeff <span>x</span>\u3000\r\n y \u2028", "x y"},
        {"&lt;b&gt;shown&lt;/b&gt;", "<b>shown</b>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(notices::stripHtml(QString::fromUtf8(c.html)), QString::fromUtf8(c.line)) << c.html;
}

// The expected numbers follow (width + 48) x 35, held between 45,000 and 180,000 ms. Width 2000
// lies inside the range: 2048 x 35 = 71,680.
TEST(NoticeBarLine, MarqueeDuration)
{
    // 148 x 35 is 5,180, far below the lower limit, so the result is raised to 45,000.
    EXPECT_EQ(notices::marqueeDurationMs(100), 45'000);
    EXPECT_EQ(notices::marqueeDurationMs(2000), 71'680);
    EXPECT_EQ(notices::marqueeDurationMs(6000), 180'000);
    EXPECT_EQ(notices::marqueeDurationMs(0), 45'000);
    // Halves round away from zero: (1300.5 + 48) x 35 = 47197.5.
    EXPECT_EQ(notices::marqueeDurationMs(1300.5), 47'198);
    // 5143 x 35 = 180,005, five above the upper limit, which tests the cut right at its edge.
    EXPECT_EQ(notices::marqueeDurationMs(5095), 180'000);
}

TEST(NoticeLinks, OnlyWebAndMailAddressesOpen)
{
    struct Case {
        const char *address;
        bool opens;
    };
    const Case cases[] = {
        {"https://a.example/x?y=1", true},
        {"http://a.example", true},
        {"HTTPS://A.EXAMPLE", true},
        {"mailto:help@a.example", true},
        {" https://a.example ", true},
        {"", false},
        {"   ", false},
        {"/relative/path", false},
        {"page.html", false},
        {"#anchor", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"dravik://open", false},
        {"ftp://a.example", false},
        {"http://", false},
        {"mailto:", false},
        {"https://a b.example", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(notices::isOpenableLink(QString::fromUtf8(c.address)), c.opens) << c.address;
}

TEST(NoticeDates, SecondsAndMillisecondsGiveTheSameDay)
{
    // Local noon is twelve hours from either midnight, so the expected day does not hang on the
    // exact time. Both calls below pass a bare integer, about 1.74 billion and 1.74 trillion, and
    // the unit has to be told from its size.
    const qint64 seconds = QDateTime(QDate(2025, 3, 7), QTime(12, 0)).toSecsSinceEpoch();
    EXPECT_EQ(notices::noticeDateText(Json(seconds)), QStringLiteral("2025-03-07"));
    EXPECT_EQ(notices::noticeDateText(Json(seconds * 1000)), QStringLiteral("2025-03-07"));
    EXPECT_EQ(notices::noticeDateText(Json()), QString());
    EXPECT_EQ(notices::noticeDateText(Json("2025-03-07")), QString());
}
