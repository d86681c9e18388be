// Panel rich text in QTextDocument: tables, anchors, images split out with
// their alt texts, boxes as tables, hidden script and style contents; the
// image cache's limits; images loaded from a real local server.
#include "common/notice/notice_content.h"
#include "common/user_agent.h"
#include "panel_sim.h"
#include "views/richtext/rich_html.h"
#include "views/richtext/rich_image.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Documents are made for the Html segments alone, in order, so an index into one list doesn't fit
// the other once there are images. The pointers own the documents, as a QTextDocument can't be
// copied.
struct Rendered {
    QList<richtext::Segment> segments;
    std::vector<std::unique_ptr<QTextDocument>> documents;
};

Rendered render(const QString &html)
{
    Rendered out;
    const richtext::StyleColors colors;
    out.segments = richtext::prepareSegments(html, colors);
    for (const richtext::Segment &s : out.segments) {
        if (s.kind != richtext::Segment::Html)
            continue;
        auto doc = std::make_unique<QTextDocument>();
        // The default style sheet applies only to HTML set after it, so it has to come before
        // setHtml.
        doc->setDefaultStyleSheet(richtext::noticeStyleSheet(colors));
        doc->setHtml(s.html);
        out.documents.push_back(std::move(doc));
    }
    return out;
}

// Looks only at direct children of the root frame. A table nested in another isn't counted, so a
// box built from an outer and an inner table counts as one.
int tableCount(const QTextDocument &doc)
{
    int n = 0;
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (qobject_cast<QTextTable *>(frame))
            ++n;
    return n;
}

// Walks every block, those inside table cells included, and adds one entry per anchor fragment. A
// link whose text changes format midway is therefore listed more than once, and an anchor without
// an address adds an empty string.
QStringList anchors(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                out.append(it.fragment().charFormat().anchorHref());
    return out;
}

} // namespace

TEST(RichHtml, MarkdownNoticeBecomesTablesAnchorsAndImages)
{
    const QString html = notices::prepareNoticeHtml(QStringLiteral(
        "## Plans\n\n| Plan | Price |\n|---|---|\n| Pro | 9 |\n\nSee [the site](https://a.example).\n\n"
        "![Banner](http://127.0.0.1:9/b.png)\n\n![](http://127.0.0.1:9/c.png)\n\n> quoted\n\n```\ncode\n```\n"));
    const Rendered r = render(html);
    QList<richtext::Segment> images;
    for (const auto &s : r.segments)
        if (s.kind == richtext::Segment::Image)
            images.append(s);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].src, QStringLiteral("http://127.0.0.1:9/b.png"));
    EXPECT_EQ(images[0].alt, QStringLiteral("Banner"));
    // An image without alt text still gets its own segment; the comparison holds for a null as
    // well as an empty string.
    EXPECT_EQ(images[1].alt, QString());

    // The text is cut at each image and so spreads over several documents; tables, links and text
    // are summed over all of them.
    int tables = 0;
    QStringList links;
    QString text;
    for (const auto &doc : r.documents) {
        tables += tableCount(*doc);
        links += anchors(*doc);
        text += doc->toPlainText();
    }
    // The Markdown table, the quotation and the code block.
    EXPECT_EQ(tables, 3);
    EXPECT_EQ(links, QStringList{QStringLiteral("https://a.example")});
    EXPECT_TRUE(text.contains(QStringLiteral("quoted")));
    EXPECT_TRUE(text.contains(QStringLiteral("code")));
    // A tag that was escaped or cut in half would turn up in the plain text as a literal bracket.
    EXPECT_FALSE(text.contains(QStringLiteral("<")));
}

TEST(RichHtml, ScriptAndStyleContentsNeverShow)
{
    // Covers a plain and an upper-case script tag, one with attributes, a comment and an iframe
    // with fallback text. The unclosed script stands last because everything after it counts as
    // its content; "After" has to come before it to be seen.
    const Rendered r = render(QStringLiteral(
        "<style>p { color: red }</style><p onclick=\"x()\">Shown</p><script>alert('hidden')</script>"
        "<SCRIPT type=\"text/javascript\">var a = 1;</SCRIPT><!-- note --><iframe src=\"https://x\">frame text</iframe>"
        "<p>After</p><script>never closed"));
    QString text;
    for (const auto &doc : r.documents)
        text += doc->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Shown")));
    EXPECT_TRUE(text.contains(QStringLiteral("After")));
    for (const char *hidden : {"color", "alert", "var a", "note", "frame text", "never closed"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden;
}

TEST(RichHtml, ImagesWithoutSourceLeaveNoGapAndEmptyRunsAreDropped)
{
    // An empty source and a missing one both make no image, so the text around them stays in one
    // Html segment. The last image is split out with its alt text decoded from "A &amp; B" to "A &
    // B", and the closing paragraph tag left behind it makes no segment: two in all.
    const QList<richtext::Segment> segments =
        richtext::splitSegments(QStringLiteral("<p><img src=\"\"></p><p>Text</p><p><img alt='x'></p><p><img src='a.png' alt=\"A &amp; B\"></p>"));
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0].kind, richtext::Segment::Html);
    EXPECT_FALSE(segments[0].html.contains(QStringLiteral("img")));
    EXPECT_EQ(segments[1], (richtext::Segment{richtext::Segment::Image, {}, QStringLiteral("a.png"), QStringLiteral("A & B")}));
}

TEST(RichHtml, StyleSheetFollowsTheColours)
{
    richtext::StyleColors c;
    c.base = QColor(QStringLiteral("#ffffff"));
    c.primary = QColor(QStringLiteral("#336699"));
    c.onSurface = QColor(QStringLiteral("#111111"));
    c.outline = QColor(QStringLiteral("#000000"));
    const QString css = richtext::noticeStyleSheet(c);
    EXPECT_TRUE(css.contains(QStringLiteral("a { color: #336699")));
    EXPECT_TRUE(css.contains(QStringLiteral("color: #111111")));
    // Table borders: the outline at 30 % over white, as attributes the renderer draws.
    const QString table = richtext::boxesAsTables(QStringLiteral("<table><tr><th>a</th></tr></table>"), c);
    EXPECT_TRUE(table.contains(QStringLiteral("border=\"1\"")));
    // Black at 30 % over white leaves 255 x 0.7 = 178.5 per channel, rounded to 179, which is b3
    // in hex.
    EXPECT_TRUE(table.contains(QStringLiteral("border-color: #b3b3b3")));
    EXPECT_TRUE(table.contains(QStringLiteral("<th bgcolor=")));
    EXPECT_FALSE(css.contains(QStringLiteral("img {")));
    // Image margins are added only when the second argument asks for them; by default the sheet
    // has no image rule.
    EXPECT_TRUE(richtext::noticeStyleSheet(c, true).contains(QStringLiteral("img { margin-top: 8px; margin-bottom: 8px; }")));
}

TEST(RichImageCacheLimits, CountAndBytes)
{
    RichImageCache cache;
    QImage small(4, 4, QImage::Format_ARGB32);
    // One more than the limit: 101 inserts leave 100 images, and the one dropped is the oldest,
    // "0".
    for (int i = 0; i < 101; ++i)
        cache.insert(QString::number(i), small);
    EXPECT_EQ(cache.count(), RichImageCache::kMaxImages);
    EXPECT_FALSE(cache.find(QStringLiteral("0")));
    EXPECT_TRUE(cache.find(QStringLiteral("1")));

    // 36 MiB each: the second pushes out the least recently used.
    cache.clear();
    // 3072 x 3072 pixels of 4 bytes are 36 MiB. Two together are over the byte limit while the
    // count is only 2, so here it's the bytes that force "a" out. The pixels are never set, since
    // only the size matters.
    QImage big(3072, 3072, QImage::Format_ARGB32);
    cache.insert(QStringLiteral("a"), big);
    cache.insert(QStringLiteral("b"), big);
    EXPECT_LE(cache.bytes(), RichImageCache::kMaxBytes);
    EXPECT_FALSE(cache.find(QStringLiteral("a")));
    EXPECT_TRUE(cache.find(QStringLiteral("b")));
}

TEST(RichImageLoading, ReadyFromTheServerErrorFor404AndBadSchemes)
{
    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    // The cache is shared by the whole process; an image left by another test would make the first
    // load skip the server.
    RichImageCache::instance().clear();

    RichImage ok;
    ok.setWidth(240);
    QSignalSpy okStatus(&ok, &RichImage::statusChanged);
    ok.setUrl(sim.httpBase() + QStringLiteral("/assets/notice-banner.png"));
    // The reply can only arrive once the event loop runs, which happens in the wait below, so the
    // status is still Loading here.
    EXPECT_EQ(ok.status(), RichImage::Loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(ok.status(), RichImage::Ready);
    // 480 x 180 shown 240 wide.
    EXPECT_DOUBLE_EQ(ok.fittedHeight(), 90);

    // A second item takes the cached image at once.
    RichImage again;
    again.setUrl(sim.httpBase() + QStringLiteral("/assets/notice-banner.png"));
    // No event loop runs between setting the address and this check, so Ready can't have come from
    // a new download.
    EXPECT_EQ(again.status(), RichImage::Ready);

    RichImage missing;
    missing.setUrl(sim.httpBase() + QStringLiteral("/assets/missing.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(missing.status(), RichImage::Error);

    RichImage local;
    // A scheme other than the web ones is refused within setUrl, so there is nothing to wait for.
    // Clearing the address afterwards gives Null, which is distinct from a failed load.
    local.setUrl(QStringLiteral("file:///etc/hostname"));
    EXPECT_EQ(local.status(), RichImage::Error);
    local.setUrl(QString());
    EXPECT_EQ(local.status(), RichImage::Null);
}

TEST(RichArticle, BoxesButtonsAndRulesBecomeTablesAndEveryLinkReportsItsAddress)
{
    const richtext::StyleColors colors;
    const QString content = QStringLiteral(
        "<div class=\"custom-html-style\"><h2>Guide</h2>"
        "<div class=\"info-box\"><div><p>Keep <b>it</b> running</p></div></div>"
        "<div class=\"oneclick-block\"><p>One click</p></div>"
        "<div class=\"faq-item\"><p class=\"faq-question\">Why?</p></div>"
        "<a href=\"https://x.test/dl\"><button>Download</button></a><button id=\"c\">Copy</button>"
        "<hr><blockquote>Quoted</blockquote><pre>code</pre>"
        "<table><tr><th>A</th></tr><tr><td>1</td></tr></table>"
        "<p><a name=\"top\">no address</a><script>alert(1)</script><img src=\" \"></p></div>");
    const QList<richtext::Segment> segments = richtext::prepareArticleSegments(content, colors);
    // The only image has a blank source, so nothing splits the content and the whole article is
    // one segment.
    ASSERT_EQ(segments.size(), 1);
    QTextDocument doc;
    doc.setDefaultStyleSheet(richtext::articleStyleSheet(colors));
    doc.setHtml(segments[0].html);
    // info box, one-click block, faq item, two buttons, rule, quote, pre, the text's table
    EXPECT_EQ(tableCount(doc), 9);
    // The bars down the left of the info box, the faq item and the quote are
    // the colour of a table holding the box, never a cell of their own: the
    // text item paints a cell's colour only as high as the cell's text.
    int barred = 0;
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        ASSERT_TRUE(table);
        // A bar drawn as a cell of its own would make a second column. The text's own table has
        // one column too, so the check holds for all nine.
        EXPECT_EQ(table->columns(), 1);
        // The bar is the strip of the outer table left free by the first cell's left padding, 4 or
        // 3 wide. Requiring a nested frame as well keeps ordinary cell padding from counting as a
        // bar.
        const double bar = table->cellAt(0, 0).format().toTableCellFormat().leftPadding();
        if (!frame->childFrames().isEmpty() && (bar == 4 || bar == 3)) {
            ++barred;
            // With equal backgrounds the strip would blend into the box and no bar could be seen.
            EXPECT_NE(table->format().background(), qobject_cast<QTextTable *>(frame->childFrames().first())->format().background());
        }
    }
    EXPECT_EQ(barred, 3);
    const QStringList links = anchors(doc);
    EXPECT_TRUE(links.contains(QStringLiteral("https://x.test/dl")));
    // The anchor that has only a name is given this placeholder as its address, so that activating
    // it is still reported; linkAddress below turns the placeholder back into a null value, while
    // a real address passes through unchanged.
    EXPECT_TRUE(links.contains(QString::fromLatin1(richtext::kNoAddressLink)));
    const QString text = doc.toPlainText();
    for (const char *shown : {"Guide", "Keep", "One click", "Why?", "Download", "Copy", "Quoted", "code", "no address"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
    EXPECT_FALSE(text.contains(QLatin1String("alert")));

    RichHtml html;
    EXPECT_TRUE(html.linkAddress(QString::fromLatin1(richtext::kNoAddressLink)).isNull());
    EXPECT_EQ(html.linkAddress(QStringLiteral("https://x.test")).toString(), QStringLiteral("https://x.test"));
}

TEST(RichArticle, StyleTableFollowsTheThemeWithHeadingFallbacks)
{
    richtext::StyleColors colors;
    colors.primary = QColor(QStringLiteral("#123456"));
    // An odd size that stands out: it has to reappear as the font size of the h3 rule.
    colors.titleMedium = 17;
    const QString css = richtext::articleStyleSheet(colors);
    for (const char *selector : {"body {", "div {", "span {", "a {", ".html-import-btn {", ".html-btn {", ".container {", ".custom-html-style {",
                                 ".info-box {", ".oneclick-block {", ".faq-item {", ".faq-question {", ".faq-answer {", ".tutorial-image {",
                                 ".step-text {", ".step-image {", "p {", "strong {", "b {", "h1 {", "h2 {", "h3 {", "h4 {", "ul {", "ol {",
                                 "li {", "hr {", "table {", "th {", "td {", "code {", "pre {", "blockquote {", "img {"})
        EXPECT_TRUE(css.contains(QLatin1String(selector))) << selector;
    EXPECT_TRUE(css.contains(QStringLiteral("a { color: #123456;")));
    EXPECT_TRUE(css.contains(QStringLiteral("h3 { font-size: 17px;")));
}

TEST(RichArticleImages, BrowserHeadersDecodeWidthAndReloadIdentities)
{
    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    RichImageCache::instance().clear();
    const QString path = QStringLiteral("/assets/notice-banner.png");

    RichImage image;
    // The width limit, pixel ratio and article rules are set before the address, because setting
    // the address starts the load that uses them.
    image.setWidth(120);
    image.setArticleRules(true);
    image.setDevicePixelRatio(2);
    image.setMaxWidth(120);
    // Surrounding spaces are trimmed and the escaped ampersand is decoded before the request.
    // Undecoded, the server would see a parameter called "amp;b" and the check for b would fail.
    image.setUrl(QStringLiteral("  ") + sim.httpBase() + path + QStringLiteral("?a=1&amp;b=2 "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return image.status() != RichImage::Loading; }, 10000));
    ASSERT_EQ(image.status(), RichImage::Ready);
    // 480 wide at the source, decoded 120 x 2 = 240 wide.
    EXPECT_EQ(image.imageSize(), QSize(240, 90));
    ASSERT_EQ(sim.countOf(path), 1);
    const panelsim::Request request = sim.requestsTo(path).back().request;
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_EQ(request.header("user-agent"), browserUserAgent().toUtf8());
    EXPECT_EQ(request.header("accept"), QByteArray("image/avif,image/webp,image/apng,image/*,*/*;q=0.8"));
    // The referer is just scheme and host with a closing slash, without port, path or query.
    EXPECT_EQ(request.header("referer"), QByteArray("http://127.0.0.1/"));
    // The identity is the cleaned address followed by # and the reload count, which starts at 0.
    EXPECT_TRUE(image.identity().endsWith(QStringLiteral("b=2#0")));

    // Each retry is a new identity and a new load, past the cache.
    image.setReloadCount(1);
    EXPECT_TRUE(image.identity().endsWith(QStringLiteral("#1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return image.status() == RichImage::Ready; }, 10000));
    // The image was already in the cache under this address, so a second request shows that the
    // retry went round it.
    EXPECT_EQ(sim.countOf(path), 2);

    RichImage missing;
    missing.setArticleRules(true);
    missing.setMaxWidth(200);
    missing.setUrl(sim.httpBase() + QStringLiteral("/assets/missing.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(missing.status(), RichImage::Error);
    missing.setReloadCount(1);
    EXPECT_TRUE(missing.identity().endsWith(QStringLiteral("missing.png#1")));
    // A new count takes a failed image straight back to Loading, before any event loop runs.
    EXPECT_EQ(missing.status(), RichImage::Loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(missing.status(), RichImage::Error);
    // One request for the first try and one for the retry: a failure doesn't ask again by itself.
    EXPECT_EQ(sim.countOf(QStringLiteral("/assets/missing.png")), 2);

    // No usable address: nothing at all.
    RichImage blank;
    blank.setArticleRules(true);
    blank.setMaxWidth(200);
    // Only spaces are left to trim, so the address is empty and the status is Null rather than
    // Error, with no load started.
    blank.setUrl(QStringLiteral("   "));
    EXPECT_EQ(blank.status(), RichImage::Null);
}
