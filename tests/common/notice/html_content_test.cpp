// Panel rich text as HTML: which shape a text has (plain, Markdown, HTML,
// whole page), the clean-up steps, the styling shell, hybrid headings, the
// web-flavoured Markdown extras and the request rules of its images.
#include "common/html_content/html_content.h"
#include "common/user_agent.h"

#include <gtest/gtest.h>

using namespace htmlcontent;

namespace {
// Reads the literal as UTF-8, so the three bytes EF BB BF become the single byte order mark
// character and the emoji compares as one symbol.
QString u8(const char *text) { return QString::fromUtf8(text); }
} // namespace

TEST(RichHtmlResolveTest, ShapesGiveTheirHtml)
{
    struct Case {
        const char *name;
        const char *text;
        const char *html;
    };
    // The expected text shows which path was taken. Plain text is trimmed, escaped and wrapped in
    // one paragraph with no line break after it, while Markdown output ends in a line break and
    // gives its headings an id. A "##" line inside HTML becomes a heading without an id. The
    // ampersand has to be escaped first: done last, it would turn the fresh "&gt;" into
    // "&amp;gt;".
    const Case cases[] = {
        {"empty", "", "<p></p>"},
        {"blank", " \t\n ", "<p></p>"},
        {"bom and blanks", "\xEF\xBB\xBF  \n", "<p></p>"},
        {"bracket then space", "< x", "<p>&lt; x</p>"},
        {"escaped in order", " a & b > c ", "<p>a &amp; b &gt; c</p>"},
        {"one tag stays as written", "<word>", "<word>"},
        {"bold start is Markdown", "**Bold** text", "<p><strong>Bold</strong> text</p>\n"},
        {"three lines stay plain", "one\ntwo\nthree", "<p>one\ntwo\nthree</p>"},
        {"four lines are Markdown", "one\ntwo\nthree\nfour", "<p>one\ntwo\nthree\nfour</p>\n"},
        {"CRLF four lines", "one\r\ntwo\r\nthree\r\nfour", "<p>one\ntwo\nthree\nfour</p>\n"},
        {"CRLF heading", "## Steps\r\ntext", "<h2 id=\"steps\">Steps</h2>\n<p>text</p>\n"},
        {"leading BOM before Markdown", "\xEF\xBB\xBF# Title", "<h1 id=\"title\">Title</h1>\n"},
        {"paragraph then heading line", "<p>Intro</p>\n## Setup", "<p>Intro</p>\n<h2>Setup</h2>"},
        {"hash glued to word", "#word", "<p>#word</p>"},
        {"seven hashes", "####### text", "<p>####### text</p>"},
        {"table with pipes", "<table><tr><td>a | b</td></tr></table>", "<table><tr><td>a | b</td></tr></table>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolveRichHtmlData(u8(c.text)), u8(c.html)) << c.name;
}

TEST(RichHtmlResolveTest, ClassificationEdges)
{
    struct Case {
        const char *text;
        // Both answers can be false, and such text is neither a document nor Markdown; no row has
        // both true.
        bool document;
        bool markdown;
    };
    // One block tag, or a pair of them, makes a document, but inline tags never do in these rows.
    // Markers such as a list dash, a numbered item, a code fence, a table row or an image decide
    // for Markdown only while there is at most one inline tag. Bold has to close on the line it
    // opened on, and the rule of four lines is off as soon as a "<" appears.
    const Case cases[] = {
        {"  <!DOCTYPE html><p>x", true, false},
        {"\n<HTML><p>x</p></HTML>", true, false},
        {"text <body>x</body>", true, false},
        {"<p>one</p>", true, false},          // two tags
        {"<span>x", false, false},            // one inline tag, no marker
        {"<b>x</b> <i>y</i> **z**", false, false}, // two tags rule Markdown out
        {"<em>x **y**", false, true},         // a single inline tag lets the markers decide
        {"<div>- item</div>", true, false},
        {"x\n<img src=a>\n- item", false, false}, // a block tag
        {"- item", false, true},
        {"  3. third", false, true},
        {"```\ncode\n```", false, true},
        {"| a | b |", false, true},
        {"![pic](a.png)", false, true},
        {"**open\nclose**", false, false},
        {"a\nb\nc\nd <", false, false},       // four lines, but a "<"
        {"", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(looksLikeHtmlDocument(u8(c.text)), c.document) << c.text;
        EXPECT_EQ(looksLikeMarkdown(u8(c.text)), c.markdown) << c.text;
    }
}

TEST(RichHtmlPrepareTest, WholePageKeepsTheTrimmedBodyOnly)
{
    // Title, style, script, meta and link occur in the head or inside the body, since cutting out
    // the body alone would leave the inner ones behind.
    const QString page = u8("<!DOCTYPE html>\n<html><head><title>T</title><style>p{color:red}</style>"
                            "<meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"a.css\"></head>\n"
                            "<body class=\"x\">\n  <h1>Guide</h1><script type=\"text/javascript\">alert(1)</script>"
                            "<p>Text<meta name=\"a\"><link href=\"b\"/></p><title>inner</title>\n</body></html>");
    EXPECT_EQ(resolveRichHtmlData(page), u8("<h1>Guide</h1><p>Text</p>"));
    // Preparing blank input gives an empty text, whereas resolveRichHtmlData turns blank input
    // into an empty paragraph.
    EXPECT_EQ(prepareHtmlForRenderer(QString()), QString());
    EXPECT_EQ(prepareHtmlForRenderer(u8("  \n")), QString());
    // Without a body element only the html tags go.
    EXPECT_EQ(prepareHtmlForRenderer(u8("<html lang=\"en\"><p>a</p><style>x</style></html>")), u8("<p>a</p>"));
}

TEST(RichHtmlPrepareTest, ButtonsIconsAndShell)
{
    struct Case {
        const char *name;
        const char *html;
        const char *prepared;
    };
    // A button inside a link becomes a span and loses its own attributes and the blanks around it,
    // while the link gets the import class after whatever attributes it had. A button on its own
    // keeps its attributes, placed after the new class. An icon element is removed only when it is
    // empty. The outer shell is removed only if its matching end tag closes the text, so nested
    // divs have to be counted: the first "</div>" is not the shell's.
    const Case cases[] = {
        {"link around a button", "<a href=\"https://x.test/a?b=1\" target=\"_blank\">\n <button class=\"b\">Import</button> </a>",
         "<a href=\"https://x.test/a?b=1\" target=\"_blank\" class=\"html-import-btn\"><span class=\"html-btn\">Import</span></a>"},
        {"link with its own class", "<a class=\"k\" href=\"u\"><button>Go</button></a>",
         "<a class=\"k\" href=\"u\" class=\"html-import-btn\"><span class=\"html-btn\">Go</span></a>"},
        {"lone button keeps its attributes", "<p>x</p><BUTTON id=\"b\" onclick=\"f()\">Copy</BUTTON>",
         "<p>x</p><span class=\"html-btn\" id=\"b\" onclick=\"f()\">Copy</span>"},
        {"empty fa icon goes", "<p><i class=\"fa fa-check\"></i> Done</p>", "<p> Done</p>"},
        {"fa icon with text stays", "<p><i class=\"fa-solid\">!</i> Done</p>", "<p><i class=\"fa-solid\">!</i> Done</p>"},
        {"shell with nested divs", "<div class=\"custom-html-style v2\"><div class=\"info-box\"><div>x</div></div></div>\n",
         "<div class=\"info-box\"><div>x</div></div>"},
        {"shell with text after it", "<div class=\"custom-html-style\"><p>a</p></div><p>after</p>",
         "<div class=\"custom-html-style\"><p>a</p></div><p>after</p>"},
        {"hybrid heading inside HTML", "<div><p>a</p>\n  ### Third  \n<p>b</p></div>", "<div><p>a</p>\n<h3>Third</h3>\n<p>b</p></div>"},
        {"leading BOM", "\xEF\xBB\xBF<p>a</p><p>b</p>", "<p>a</p><p>b</p>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(prepareHtmlForRenderer(u8(c.html)), u8(c.prepared)) << c.name;
    // A shell that does not close the text comes back unchanged, untrimmed.
    EXPECT_EQ(unwrapCustomHtmlStyleShell(u8(" <div class=\"custom-html-style\">a</div>x ")), u8(" <div class=\"custom-html-style\">a</div>x "));
    // The tag name may be in upper case and the class need not be the first attribute. Once the
    // shell is removed, its content is trimmed.
    EXPECT_EQ(unwrapCustomHtmlStyleShell(u8(" <DIV id=\"s\" class=\"custom-html-style\">\n a \n</div> ")), u8("a"));
}

TEST(RichHtmlPrepareTest, HybridHeadingLines)
{
    // A heading needs one to six hashes followed by a blank, and may be indented. Seven hashes, a
    // hash glued to its word and a hash inside a tag leave the line as it was, and so do the outer
    // blanks of "  plain  ".
    EXPECT_EQ(preprocessHybridMarkdownHeaders(u8("# One\n  ## Two\n###### Six\n####### Seven\n#glued\n<h2># not</h2>\n  plain  ")),
              u8("<h1>One</h1>\n<h2>Two</h2>\n<h6>Six</h6>\n####### Seven\n#glued\n<h2># not</h2>\n  plain  "));
}

TEST(RichHtmlMarkdownTest, WebExtensionsAndExtras)
{
    // All the extras share one document because some depend on each other: the second "Setup" must
    // get a different id from the first, and the short code must be treated differently inside and
    // outside of code.
    const QString html = resolveRichHtmlData(u8("## Setup\n\n"
                                                 "| A | B |\n|---|---|\n| 1 | 2 |\n\n"
                                                 "- [x] done\n- [ ] open\n\n"
                                                 "> [!WARNING]\n> Mind the gap\n\n"
                                                 "~~old~~ :rocket: and `:rocket:` and `#ff0000`\n\n"
                                                 "Mail help@x.test or www.x.test, raw <kbd>K</kbd>[^1]\n\n"
                                                 "[^1]: Note.\n\n## Setup\n"));
    EXPECT_TRUE(html.contains(u8("<h2 id=\"setup\">Setup</h2>"))) << html.toStdString();
    // A repeated heading gets a number after its id, so links to either one stay distinct.
    EXPECT_TRUE(html.contains(u8("<h2 id=\"setup-1\">Setup</h2>")));
    EXPECT_TRUE(html.contains(u8("<table>")));
    EXPECT_TRUE(html.contains(u8("type=\"checkbox\"")));
    EXPECT_TRUE(html.contains(u8("checked=")));
    EXPECT_TRUE(html.contains(u8("<blockquote class=\"markdown-alert markdown-alert-warning\">")));
    EXPECT_TRUE(html.contains(u8("<p class=\"markdown-alert-title\"><b>Warning</b></p>\n<p>Mind the gap</p>")));
    // Short codes are replaced in running text only; the one written as code stays readable as
    // code.
    EXPECT_TRUE(html.contains(u8("<del>old</del> 🚀 and <code>:rocket:</code>")));
    // A hex colour gets its swatch inside the code element, after the text.
    EXPECT_TRUE(html.contains(u8("<code>#ff0000 <span class=\"color-swatch\" style=\"background-color: #ff0000\">")));
    EXPECT_TRUE(html.contains(u8("href=\"mailto:help@x.test\"")));
    EXPECT_TRUE(html.contains(u8("href=\"http://www.x.test\"")));
    EXPECT_TRUE(html.contains(u8("<kbd>K</kbd>")));
    EXPECT_TRUE(html.contains(u8("footnote")));
    // Unknown short codes stay as written.
    EXPECT_EQ(markdownToRichHtml(u8("a :nothing_here: b")), u8("<p>a :nothing_here: b</p>\n"));
}

TEST(RichHtmlImageTest, AddressesHeadersAndDecodeWidths)
{
    struct UrlCase {
        const char *src;
        const char *url;
    };
    // The order of the replacements shows in "a&amp;quot;b": "&amp;" goes first and leaves
    // "a&quot;b", then the quote entity gives a plain quote. In the reverse order "&quot;" would
    // remain. An address starting with "//" gets https, and blanks around an address are dropped.
    const UrlCase urls[] = {
        {"  ", ""},
        {"//cdn.x.test/a.png", "https://cdn.x.test/a.png"},
        {" https://x.test/i?a=1&amp;b=2 ", "https://x.test/i?a=1&b=2"},
        {"https:&#47;&#47;x.test&#47;a.png", "https://x.test/a.png"},
        {"a&amp;quot;b", "a\"b"}, // one pass each, in order
        {"x&quot;y", "x\"y"},
    };
    for (const UrlCase &c : urls)
        EXPECT_EQ(normalizeRichHtmlImageUrl(u8(c.src)), u8(c.url)) << c.src;

    const auto headers = httpHeadersForRichHtmlImage(u8("http://img.x.test:8443/path/to/a.png?x=1"));
    // The checks below index into the list, so a wrong count has to stop the test here.
    ASSERT_EQ(headers.size(), 3);
    EXPECT_EQ(headers[0].first, "User-Agent");
    EXPECT_EQ(headers[0].second, browserUserAgent().toUtf8());
    EXPECT_FALSE(headers[0].second.isEmpty());
    EXPECT_EQ(headers[1], std::make_pair(QByteArray("Accept"), QByteArray("image/avif,image/webp,image/apng,image/*,*/*;q=0.8")));
    // The referer is scheme and host with a bare slash; port 8443, the path and the query are left
    // out.
    EXPECT_EQ(headers[2], std::make_pair(QByteArray("Referer"), QByteArray("http://img.x.test/")));
    // Neither a relative address nor a local file names a host, so no referer is sent and only the
    // first two headers remain.
    EXPECT_EQ(httpHeadersForRichHtmlImage(u8("relative/a.png")).size(), 2);
    EXPECT_EQ(httpHeadersForRichHtmlImage(u8("file:///tmp/a.png")).size(), 2);

    struct WidthCase {
        double maxWidth;
        double ratio;
        int width;
    };
    // The width is the product brought to a whole number and held between 1 and 4096. So 100.25 x
    // 2 = 200.5 gives 201, 3000 x 2 = 6000 is cut to 4096, and zero or negative widths give 1 so
    // that a decoder is never asked for nothing.
    const WidthCase widths[] = {{300, 2, 600}, {3000, 2, 4096}, {100.25, 2, 201}, {0.2, 1, 1}, {0, 2, 1}, {-5, 2, 1}, {2048, 2, 4096}, {333.5, 1, 334}};
    for (const WidthCase &c : widths)
        EXPECT_EQ(richHtmlDecodeWidth(c.maxWidth, c.ratio), c.width) << c.maxWidth << " x " << c.ratio;
    // The number after the hash is part of the identity, so the same address with another number
    // counts as a different image.
    EXPECT_EQ(richHtmlImageIdentity(u8("https://x.test/a.png"), 2), u8("https://x.test/a.png#2"));
}

// The one sanitiser every outside HTML passes before a text document draws
// it: nothing that loads, swallows or was hidden is left; the rest stays as
// written.
TEST(RichHtmlSanitizeTest, NothingLoadsSwallowsOrShowsHidden)
{
    struct Case {
        const char *name;
        const char *html;
        const char *clean;
    };
    // Style declarations are judged after entities and CSS escapes are resolved: "u\72l(" reads as
    // "url(" because 72 is the hex code of "r". Only the offending declaration goes, and the style
    // attribute goes with it when nothing is left. An unclosed script or comment swallows the rest
    // of the text, but a lone head or title loses just its tag. A hidden element ends at its
    // matching end tag, counting nested ones of the same name, or where its parent closes. A ">"
    // inside quotes does not end a tag.
    const Case cases[] = {
        {"plain markup stays as written", "<p class=\"a\">Hi <b>there</b><br/><img src=\"x.png\" alt=\"X\"></p>",
         "<p class=\"a\">Hi <b>there</b><br/><img src=\"x.png\" alt=\"X\"></p>"},
        {"background attributes", "<table background=\"http://t/a.png\" width=\"100%\"><tr><td BACKGROUND='file:///etc/x'>c</td></tr></table>",
         "<table width=\"100%\"><tr><td>c</td></tr></table>"},
        {"body background", "<body background=http://t/b.png bgcolor=\"#fff\">x</body>", "<body bgcolor=\"#fff\">x</body>"},
        {"css url dropped, colour kept", "<p style=\"color: red; background-image: url(http://t/c.png)\">x</p>", "<p style=\"color: red\">x</p>"},
        {"css shorthand with url", "<div style=\"background: #fff url('http://t/d.png') no-repeat\">x</div>", "<div>x</div>"},
        {"css url behind entities", "<span style=\"background-image: url&#40;http://t/e.png&#41;\">x</span>", "<span>x</span>"},
        {"css escapes and comments", "<span style=\"background: u\\72l(http://t/f.png); color: blue\">x</span><i style=\"b/**/ackground: x\">y</i>",
         "<span style=\"color: blue\">x</span><i>y</i>"},
        {"css import and image-set", "<p style=\"@import 'http://t/g.css'; background-image: image-set('h.png' 1x)\">x</p>", "<p>x</p>"},
        {"link, meta and base go", "a<link rel=\"stylesheet\" href=\"http://t/s.css\">b<meta charset=utf-8><base href=\"http://t/\">c<LINK href=x />d",
         "abcd"},
        {"swallowing elements", "a<title>T</title>b<head><style>p{}</style></head>c<script>x()</script>d<template><p>t</p></template>e", "abcde"},
        {"a lone head or title", "a<head>b<title>c", "abc"},
        {"unclosed script", "a<script>never closed<p>b</p>", "a"},
        {"comments", "a<!-- hidden -->b<!-- unclosed", "ab"},
        {"hidden attribute", "a<div hidden><p>NOT FOR USERS</p><div>x</div></div>b<span hidden=\"hidden\">c</span>d", "abd"},
        {"display none", "a<p style=\"color: red; DISPLAY : None\">NOT FOR USERS</p>b<div style='display:none'><div>x</div>y</div>c", "abc"},
        {"hidden void elements", "a<img hidden src=\"http://t/pixel.gif\">b<br hidden>c", "abc"},
        {"hidden without its end tag", "<div><p>a</p><p hidden>NOT FOR USERS</div><p>b</p>", "<div><p>a</p></div><p>b</p>"},
        {"hidden nested same names", "<div hidden><div>x</div><div>y</div></div><div>z</div>", "<div>z</div>"},
        {"quoted > in attributes", "<a title=\"a > b\" href=\"https://x.test\">l</a><p hidden title=\">\">h</p>",
         "<a title=\"a > b\" href=\"https://x.test\">l</a>"},
        {"the word hidden in a value", "<p title=\"hidden\" class=\"display:none\">shown</p>", "<p title=\"hidden\" class=\"display:none\">shown</p>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sanitizeRichHtml(u8(c.html)), u8(c.clean)) << c.name;
}

TEST(RichHtmlSanitizeTest, WithoutImagesPicturesBecomeTheirAltText)
{
    // With false as the second argument, an image leaves only its alt text. The raw "<" is
    // escaped, while the "&amp;" already there is not escaped a second time. The second image has
    // no alt text and leaves nothing between "b" and "c".
    EXPECT_EQ(sanitizeRichHtml(u8("<p>a<img src=\"http://t/x.png\" alt=\"Fast &amp; <safe>\">b<IMG SRC=y.png>c</p>"), false),
              u8("<p>aFast &amp; &lt;safe&gt;bc</p>"));
}
