// Panel rich text in QTextDocument: tables, anchors, images split out with
// their alt texts, boxes as tables, hidden script and style contents; the
// image cache's limits; images loaded from a real local server.
#include "common/html_content/html_content.h"
#include "common/notice/notice_content.h"
#include "common/user_agent.h"
#include "panel_sim.h"
#include "pagekit/richtext/rich_html.h"
#include "pagekit/richtext/rich_image.h"

#include <QAbstractTextDocumentLayout>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextTable>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The segments list holds text and pictures in page order, while documents has one entry per Html
// segment. With a picture between two texts there are three segments and two documents, so an
// index into one list does not fit the other.
struct Rendered {
    QList<richtext::Segment> segments;
    std::vector<std::unique_ptr<QTextDocument>> documents;
};

// Runs notice HTML through prepareSegments with the default colours and parses each text segment
// into its own document. Image segments are passed over, so no picture is loaded here and the
// tests can name addresses where nothing answers.
Rendered render(const QString &html)
{
    Rendered out;
    const richtext::StyleColors colors;
    out.segments = richtext::prepareSegments(html, colors);
    for (const richtext::Segment &s : out.segments) {
        if (s.kind != richtext::Segment::Html)
            continue;
        // A QTextDocument is a QObject and can be neither copied nor moved, so the list holds it
        // through a pointer.
        auto doc = std::make_unique<QTextDocument>();
        // The style sheet has to be in place before setHtml: QTextDocument applies it while
        // parsing and does not restyle content that is already there.
        doc->setDefaultStyleSheet(richtext::noticeStyleSheet(colors));
        doc->setHtml(s.html);
        out.documents.push_back(std::move(doc));
    }
    return out;
}

// Counts the tables directly under the root frame. A table nested in another table's cell is left
// out, so a box built from an outer and an inner table counts as one.
int tableCount(const QTextDocument &doc)
{
    int n = 0;
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (qobject_cast<QTextTable *>(frame))
            ++n;
    return n;
}

// Collects addresses fragment by fragment in document order, table cells included. A link whose
// text changes format part way spans several fragments and is listed once for each, and an anchor
// without an address adds an empty string.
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

// Follows Markdown through prepareNoticeHtml and render. The pictures cut the notice into several
// text runs, so tables, links and text are added up over all documents before they are compared.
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
    // Stops the test on a wrong count, because the lines below index both images.
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[0].src, QStringLiteral("http://127.0.0.1:9/b.png"));
    EXPECT_EQ(images[0].alt, QStringLiteral("Banner"));
    // A picture without alt text still becomes a segment. QString compares null and empty as
    // equal, so this accepts either.
    EXPECT_EQ(images[1].alt, QString());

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
    // The comparison is exact: the link text has one format and so forms a single fragment, which
    // gives one entry.
    EXPECT_EQ(links, QStringList{QStringLiteral("https://a.example")});
    EXPECT_TRUE(text.contains(QStringLiteral("quoted")));
    EXPECT_TRUE(text.contains(QStringLiteral("code")));
    // The source has no less-than sign of its own, so one in the plain text would mean that markup
    // was shown as text.
    EXPECT_FALSE(text.contains(QStringLiteral("<")));
}

// Covers lower and upper case tags, a comment, a frame with fallback text and a script that is
// never closed. The unclosed script stands last, since everything after it counts as its content.
TEST(RichHtml, ScriptAndStyleContentsNeverShow)
{
    const Rendered r = render(QStringLiteral(
        "<style>p { color: red }</style><p onclick=\"x()\">Shown</p><script>alert('hidden')</script>"
        "<SCRIPT type=\"text/javascript\">var a = 1;</SCRIPT><!-- note --><iframe src=\"https://x\">frame text</iframe>"
        "<p>After</p><script>never closed"));
    QString text;
    for (const auto &doc : r.documents)
        text += doc->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Shown")));
    EXPECT_TRUE(text.contains(QStringLiteral("After")));
    // None of these words occurs in the visible paragraphs, so a match can only come from content
    // that should be hidden.
    for (const char *hidden : {"color", "alert", "var a", "note", "frame text", "never closed"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden;
}

// Calls splitSegments directly, without the rest of the preparation. The empty src and the missing
// src each drop their picture, so the text around them stays one Html segment. The a.png picture
// follows, and the closing tag left after it holds nothing to show and makes no third segment.
TEST(RichHtml, ImagesWithoutSourceLeaveNoGapAndEmptyRunsAreDropped)
{
    const QList<richtext::Segment> segments =
        richtext::splitSegments(QStringLiteral("<p><img src=\"\"></p><p>Text</p><p><img alt='x'></p><p><img src='a.png' alt=\"A &amp; B\"></p>"));
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0].kind, richtext::Segment::Html);
    EXPECT_FALSE(segments[0].html.contains(QStringLiteral("img")));
    // The fields are kind, html, src and alt, and an image leaves html empty. The entity in the
    // alt text is expected decoded, and both quoting styles of the attributes are read.
    EXPECT_EQ(segments[1], (richtext::Segment{richtext::Segment::Image, {}, QStringLiteral("a.png"), QStringLiteral("A & B")}));
}

// Uses plain colours so that the blended border can be worked out by hand: black at 30 % over
// white leaves 255 x 0.7 = 178.5 in each channel, rounded to 179, which is b3 in hex.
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
    EXPECT_TRUE(table.contains(QStringLiteral("border-color: #b3b3b3")));
    // Head cells hold a table in the tint, so the tint fills the cell.
    EXPECT_TRUE(table.contains(QStringLiteral("<table class=\"rt-head\"")));
    EXPECT_FALSE(table.contains(QStringLiteral("<th bgcolor=")));
    EXPECT_FALSE(css.contains(QStringLiteral("img {")));
    // The second argument adds the margins around pictures. Without it the sheet has no img rule
    // at all, as the line above checks.
    EXPECT_TRUE(richtext::noticeStyleSheet(c, true).contains(QStringLiteral("img { margin-top: 8px; margin-bottom: 8px; }")));
}

// Works on a cache of its own, not on the shared instance, so the other tests neither fill nor
// empty it.
TEST(RichImageCacheLimits, CountAndBytes)
{
    RichImageCache cache;
    // The pixels are never set, because the limits depend on the number and size of the images and
    // not on what they show.
    QImage small(4, 4, QImage::Format_ARGB32);
    for (int i = 0; i < 101; ++i)
        cache.insert(QString::number(i), small);
    // The keys run from 0 to 100, one more than fits. The last insert therefore pushes out key 0,
    // the oldest, and key 1 is still found.
    EXPECT_EQ(cache.count(), RichImageCache::kMaxImages);
    EXPECT_FALSE(cache.find(QStringLiteral("0")));
    EXPECT_TRUE(cache.find(QStringLiteral("1")));

    // 36 MiB each: the second pushes out the least recently used.
    cache.clear();
    // 3072 x 3072 pixels at 4 bytes each are 37,748,736 bytes. Both entries share one QImage's
    // pixels but count in full, so together they come to 72 MiB and go over the limit, while one
    // alone fits.
    QImage big(3072, 3072, QImage::Format_ARGB32);
    cache.insert(QStringLiteral("a"), big);
    cache.insert(QStringLiteral("b"), big);
    EXPECT_LE(cache.bytes(), RichImageCache::kMaxBytes);
    EXPECT_FALSE(cache.find(QStringLiteral("a")));
    EXPECT_TRUE(cache.find(QStringLiteral("b")));
}

// Takes RichImage through its four states: Loading and Ready from a real server, Error for a
// missing file and for a scheme that is not loaded, and Null without an address.
TEST(RichImageLoading, ReadyFromTheServerErrorFor404AndBadSchemes)
{
    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    // The cache is shared by the whole process. A banner left there by another test could make the
    // first item Ready at once, and the Loading check below would fail.
    RichImageCache::instance().clear();

    RichImage ok;
    ok.setWidth(240);
    QSignalSpy okStatus(&ok, &RichImage::statusChanged);
    ok.setUrl(sim.httpBase() + QStringLiteral("/assets/notice-banner.png"));
    // Setting the address only starts the load. The answer arrives through the event loop, which
    // qWaitFor keeps running until the status changes or ten seconds have passed.
    EXPECT_EQ(ok.status(), RichImage::Loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(ok.status(), RichImage::Ready);
    // 480 x 180 shown 240 wide.
    EXPECT_DOUBLE_EQ(ok.fittedHeight(), 90);

    // A second item takes the cached image at once.
    RichImage again;
    // No waiting here: the status has to be Ready as soon as setUrl returns, which a new network
    // load could not manage.
    again.setUrl(sim.httpBase() + QStringLiteral("/assets/notice-banner.png"));
    EXPECT_EQ(again.status(), RichImage::Ready);

    RichImage missing;
    missing.setUrl(sim.httpBase() + QStringLiteral("/assets/missing.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(missing.status(), RichImage::Error);

    // A file address is turned down inside setUrl, so Error is there without running the event
    // loop. Clearing the address then takes the item from Error back to Null.
    RichImage local;
    local.setUrl(QStringLiteral("file:///etc/hostname"));
    EXPECT_EQ(local.status(), RichImage::Error);
    local.setUrl(QString());
    EXPECT_EQ(local.status(), RichImage::Null);
}

// Puts one article with each kind of box through prepareArticleSegments and reads the resulting
// tables from the parsed document. The picture at the end has a blank src and is dropped, which is
// why the whole article stays a single segment.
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
    // Every frame directly under the root has to be a table of one column; the article's own table
    // fits this because it has just one cell per row.
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->columns(), 1);
        // The left padding of the outer cell is the width of the bar, since that strip is where
        // the outer table's colour stays visible beside the inner table. Widths of 4 and 3 count
        // as bars.
        const double bar = table->cellAt(0, 0).format().toTableCellFormat().leftPadding();
        if (!frame->childFrames().isEmpty() && (bar == 4 || bar == 3)) {
            ++barred;
            // If both tables had the same colour, the bar could not be told from the box.
            EXPECT_NE(table->format().background(), qobject_cast<QTextTable *>(frame->childFrames().first())->format().background());
        }
    }
    EXPECT_EQ(barred, 3);
    const QStringList links = anchors(doc);
    EXPECT_TRUE(links.contains(QStringLiteral("https://x.test/dl")));
    // An anchor that has only a name still becomes a link, with this placeholder as its address.
    // RichHtml's linkAddress further down turns the placeholder into null and passes real
    // addresses through unchanged.
    EXPECT_TRUE(links.contains(QString::fromLatin1(richtext::kNoAddressLink)));
    const QString text = doc.toPlainText();
    for (const char *shown : {"Guide", "Keep", "One click", "Why?", "Download", "Copy", "Quoted", "code", "no address"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
    EXPECT_FALSE(text.contains(QLatin1String("alert")));

    RichHtml html;
    EXPECT_TRUE(html.linkAddress(QString::fromLatin1(richtext::kNoAddressLink)).isNull());
    EXPECT_EQ(html.linkAddress(QStringLiteral("https://x.test")).toString(), QStringLiteral("https://x.test"));
}

// Changes two values and leaves the rest at their defaults: primary has to appear in the link
// rule, and titleMedium as the font size of h3.
TEST(RichArticle, StyleTableFollowsTheThemeWithHeadingFallbacks)
{
    richtext::StyleColors colors;
    colors.primary = QColor(QStringLiteral("#123456"));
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

// Loads the banner under the article rules, then checks what was sent, what size was decoded and
// how a retry is told apart from the first load.
TEST(RichArticleImages, BrowserHeadersDecodeWidthAndReloadIdentities)
{
    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    RichImageCache::instance().clear();
    const QString path = QStringLiteral("/assets/notice-banner.png");

    RichImage image;
    image.setWidth(120);
    // The rules, the pixel ratio and the width are set before the address, so the one request
    // counted below already uses them.
    image.setArticleRules(true);
    image.setDevicePixelRatio(2);
    image.setMaxWidth(120);
    // The spaces around the address have to be trimmed and the entity decoded. Left as it is, the
    // second parameter would be called amp;b, and the lookup of b below would find nothing.
    image.setUrl(QStringLiteral("  ") + sim.httpBase() + path + QStringLiteral("?a=1&amp;b=2 "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return image.status() != RichImage::Loading; }, 10000));
    ASSERT_EQ(image.status(), RichImage::Ready);
    // 480 wide at the source, decoded 120 x 2 = 240 wide.
    EXPECT_EQ(image.imageSize(), QSize(240, 90));
    // This has to hold before the next line, because back() on an empty list is undefined.
    ASSERT_EQ(sim.countOf(path), 1);
    const panelsim::Request request = sim.requestsTo(path).back().request;
    EXPECT_EQ(request.query.queryItemValue(QStringLiteral("b")), QStringLiteral("2"));
    EXPECT_EQ(request.header("user-agent"), browserUserAgent().toUtf8());
    EXPECT_EQ(request.header("accept"), QByteArray("image/avif,image/webp,image/apng,image/*,*/*;q=0.8"));
    EXPECT_EQ(request.header("referer"), QByteArray("http://127.0.0.1/"));
    // The identity is the cleaned address followed by a hash sign and the reload count, here 0.
    EXPECT_TRUE(image.identity().endsWith(QStringLiteral("b=2#0")));

    // Each retry is a new identity and a new load, past the cache.
    image.setReloadCount(1);
    EXPECT_TRUE(image.identity().endsWith(QStringLiteral("#1")));
    // If the reload left the status at Ready, this wait would end at once. The request count of 2
    // below is what proves that the picture was fetched again and not taken from the cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return image.status() == RichImage::Ready; }, 10000));
    EXPECT_EQ(sim.countOf(path), 2);

    RichImage missing;
    missing.setArticleRules(true);
    missing.setMaxWidth(200);
    missing.setUrl(sim.httpBase() + QStringLiteral("/assets/missing.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(missing.status(), RichImage::Error);
    // A retry after an error goes back to Loading straight away and asks the server again, so a
    // failed address is not remembered as failed.
    missing.setReloadCount(1);
    EXPECT_TRUE(missing.identity().endsWith(QStringLiteral("missing.png#1")));
    EXPECT_EQ(missing.status(), RichImage::Loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(missing.status(), RichImage::Error);
    EXPECT_EQ(sim.countOf(QStringLiteral("/assets/missing.png")), 2);

    // No usable address: nothing at all.
    RichImage blank;
    blank.setArticleRules(true);
    blank.setMaxWidth(200);
    blank.setUrl(QStringLiteral("   "));
    EXPECT_EQ(blank.status(), RichImage::Null);
}

namespace {

// Panel text drawn as the view draws it: RichHtml's segments, each text run
// in its own QML TextEdit document through RichHtml::render, each image
// through the image loader.
struct DrawnAsTheApp {
    // Members are destroyed in reverse order, so with the engine declared first, the QML items in
    // runs are gone before the engine that created them.
    QQmlEngine engine;
    RichHtml rich;
    std::vector<std::unique_ptr<QQuickItem>> runs;
    std::vector<std::unique_ptr<RichImage>> images;

    // raw: the whole text straight into one document, past the sanitiser.
    DrawnAsTheApp(const QString &text, bool article, qreal width = 320, bool raw = false)
    {
        // The mode is set before the text, so the segments are prepared under the right rules. The
        // same object later fills the documents.
        rich.setArticle(article);
        rich.setHtml(text);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nTextEdit { textFormat: TextEdit.RichText; wrapMode: TextEdit.Wrap; readOnly: true }", QUrl());
        // The raw text is wrapped in a row of the same shape as those from segments(), so the loop
        // below treats both alike.
        const QVariantList segments = raw ? QVariantList{QVariantMap{{QStringLiteral("kind"), QStringLiteral("html")}, {QStringLiteral("html"), text}}}
                                          : rich.segments();
        for (const QVariant &row : segments) {
            const QVariantMap segment = row.toMap();
            if (segment.value(QStringLiteral("kind")) == QLatin1String("image")) {
                // Setting the address starts the load, and the constructor does not wait for it. A
                // test that looks at the picture has to run the event loop first.
                auto image = std::make_unique<RichImage>();
                image->setWidth(width);
                image->setUrl(segment.value(QStringLiteral("src")).toString());
                images.push_back(std::move(image));
                continue;
            }
            std::unique_ptr<QQuickItem> run(qobject_cast<QQuickItem *>(component.create()));
            // Fatal assertions return from the function and cannot be used in a constructor. A
            // failure is recorded here, and the run is skipped so that the null pointer is not
            // used.
            EXPECT_TRUE(run) << component.errorString().toStdString();
            if (!run)
                continue;
            // The item is in no window and would otherwise have no fixed width; this is what makes
            // its text wrap.
            run->setWidth(width);
            rich.render(document(run.get()), segment.value(QStringLiteral("html")).toString());
            runs.push_back(std::move(run));
        }
    }

    // The document belongs to the text item, so the pointer is valid only as long as the run is.
    static QQuickTextDocument *document(QQuickItem *run) { return run->property("textDocument").value<QQuickTextDocument *>(); }

    // The line break after each run keeps the last word of one from joining the first word of the
    // next, which could produce a match that no reader sees.
    QString text() const
    {
        QString out;
        for (const auto &run : runs)
            out += document(run.get())->textDocument()->toPlainText() + QLatin1Char('\n');
        return out;
    }

    // A background picture anywhere in the documents (a loaded one is a
    // texture brush).
    bool anyPictureBrush() const
    {
        // allFormats covers characters, blocks, tables, cells and frames alike, so a background is
        // found wherever the HTML put it.
        for (const auto &run : runs) {
            QTextDocument *doc = document(run.get())->textDocument();
            for (const QTextFormat &format : doc->allFormats())
                if (format.background().style() == Qt::TexturePattern || !format.background().textureImage().isNull())
                    return true;
        }
        return false;
    }
};

// The lines of the first block that wraps, as distances between line tops.
QList<qreal> lineDistances(QTextDocument *doc)
{
    // Asking for the size forces the layout to finish. Before that, the blocks may have no lines
    // to measure.
    doc->documentLayout()->documentSize();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        // Blocks of one or two lines are passed over, so a result holds at least two distances.
        // Line tops at 0, 22.4 and 44.8 give 22.4 twice. If no block is long enough the list is
        // empty, and callers have to check for that.
        if (!layout || layout->lineCount() < 3)
            continue;
        QList<qreal> out;
        for (int i = 1; i < layout->lineCount(); ++i)
            out.append(layout->lineAt(i).y() - layout->lineAt(i - 1).y());
        return out;
    }
    return {};
}

} // namespace

// Hostile panel text in notices and articles: nothing in it makes a request
// by itself; only the image loader fetches (the control row's picture).
TEST(RichHtmlRequests, OnlyTheImageLoaderFetches)
{
    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    // The picture really exists on disk, so a document that did open the file address would end up
    // with a picture brush. The server's log cannot show file reads, which makes the brush the
    // only sign of one.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString localPicture = dir.filePath(QStringLiteral("local.png"));
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(localPicture));
    }
    const QString fileUrl = QUrl::fromLocalFile(localPicture).toString();
    const QString base = sim.httpBase();
    const QString banner = QStringLiteral("/assets/notice-banner.png");

    // Each row pairs a way to name a picture or style sheet with the text that must survive. The
    // spellings vary on purpose: quoted and bare attributes, upper case, parentheses written as
    // entities, and a CSS escape in which \72 stands for the r of url.
    const struct {
        const char *name;
        QString html;
        QStringList shown;
    } rows[] = {
        {"table background", QStringLiteral("<p>Prices</p><table background=\"%1/t/table.png\"><tr><td>Pro</td></tr></table>").arg(base),
         {QStringLiteral("Pro")}},
        {"cell background", QStringLiteral("<table><tr><td background='%1/t/cell.png'>Cell</td><th BACKGROUND=%1/t/head.png>Head</th></tr></table>").arg(base),
         {QStringLiteral("Cell"), QStringLiteral("Head")}},
        {"body background", QStringLiteral("<html><body background=\"%1/t/body.png\"><p>Body text</p><div>and more</div></body></html>").arg(base),
         {QStringLiteral("Body text")}},
        {"css backgrounds", QStringLiteral("<p style=\"color: red; background-image: url(%1/t/css1.png)\">One</p>"
                                           "<div style=\"background: #fff url('%1/t/css2.png') no-repeat\">Two</div>"
                                           "<span style=\"background-image: url&#40;%1/t/css3.png&#41;\">Three</span>"
                                           "<table style=\"background-image:URL(%1/t/css4.png)\"><tr><td style=\"background-image: u\\72l(%1/t/css5.png)\">Four</td></tr></table>")
                                .arg(base),
         {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")}},
        {"style sheet link", QStringLiteral("<p>Before</p><link rel=\"stylesheet\" href=\"%1/t/style.css\"><p>After the link</p>"
                                            "<link rel=stylesheet href=\"%2\"><p>After the file</p>")
                                 .arg(base, fileUrl),
         {QStringLiteral("Before"), QStringLiteral("After the link"), QStringLiteral("After the file")}},
        {"file backgrounds", QStringLiteral("<table background=\"%1\"><tr><td background=\"%1\">Local</td></tr></table>"
                                            "<p style=\"background-image: url(%1)\">Also local</p>")
                                 .arg(fileUrl),
         {QStringLiteral("Local"), QStringLiteral("Also local")}},
        {"control", QStringLiteral("<p>Plain <b>text</b> and <a href=\"https://x.test\">a link</a></p><img src=\"%1%2\" alt=\"Banner\"><p>Below</p>").arg(base, banner),
         {QStringLiteral("Plain text and a link"), QStringLiteral("Below")}},
    };
    for (const bool article : {false, true}) {
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(row.name) + (article ? " (article)" : " (notice)"));
            // The control row's banner would otherwise come from the cache in the second mode and
            // leave no request to compare.
            RichImageCache::instance().clear();
            sim.clearLog();
            DrawnAsTheApp drawn(row.html, article);
            // Long enough for a fetch started by the documents to arrive.
            QTest::qWait(300);
            for (const auto &image : drawn.images)
                ASSERT_TRUE(QTest::qWaitFor([&] { return image->status() != RichImage::Loading; }, 10000));
            QStringList requested;
            for (const auto &logged : sim.log())
                requested.append(logged.request.path);
            // The whole list is compared, so a second request for the banner would fail as much as
            // one for another path.
            const QStringList expected = drawn.images.empty() ? QStringList() : QStringList{banner};
            EXPECT_EQ(requested, expected);
            EXPECT_FALSE(drawn.anyPictureBrush());
            const QString text = drawn.text();
            for (const QString &shown : row.shown)
                EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " in " << text.toStdString();
        }
    }
    // Past the sanitiser, the document itself refuses to load anything (the
    // control row's picture aside, which never reaches a document).
    for (const auto &row : rows) {
        // Unprepared HTML would carry its img tag into the document, so the control row has no
        // place in this part.
        if (row.html.contains(QStringLiteral("<img")))
            continue;
        SCOPED_TRACE(std::string(row.name) + " (raw)");
        sim.clearLog();
        // Uses the same render call as before, but with the text as written. Only requests and
        // brushes are compared, not the text shown.
        DrawnAsTheApp drawn(row.html, false, 320, true);
        QTest::qWait(300);
        QStringList requested;
        for (const auto &logged : sim.log())
            requested.append(logged.request.path);
        EXPECT_EQ(requested, QStringList());
        EXPECT_FALSE(drawn.anyPictureBrush());
    }
}

// Checks that hiding ends exactly where the hidden element does, and that tags without content of
// their own do not take the following text with them.
TEST(RichHtmlRequests, HiddenContentAndSwallowingTagsAsDrawn)
{
    // The third hidden block has a div inside, so its text after the inner closing tag stays
    // hidden only if nested tags are counted. The link, meta and img tags never close, and the
    // head is left open, yet what follows each of them has to show.
    const QString html = QStringLiteral(
        "<p>Start</p><div hidden><p>NOT FOR USERS 1</p></div>"
        "<p style=\"display:none\">NOT FOR USERS 2</p>"
        "<div style=\"color: red; DISPLAY : None\"><div>NOT FOR USERS 3</div><p>still hidden</p></div>"
        "<span hidden=\"hidden\">NOT FOR USERS 4</span><img hidden src=\"http://127.0.0.1:9/pixel.gif\">"
        "<p>Middle</p><link href=\"https://fonts.example/css\" rel=\"stylesheet\"><p>After link</p>"
        "<meta charset=\"utf-8\"><title>Page title</title><p>After title</p><head><p>After a lone head</p>"
        "<ul><li>one</li><li hidden>NOT FOR USERS 5</li><li>two</li></ul><p>End</p>");
    for (const bool article : {false, true}) {
        SCOPED_TRACE(article ? "article" : "notice");
        DrawnAsTheApp drawn(html, article);
        const QString text = drawn.text();
        for (const char *shown : {"Start", "Middle", "After link", "After title", "After a lone head", "one", "two", "End"})
            EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown << " in " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("NOT FOR USERS"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("still hidden")));
        EXPECT_FALSE(text.contains(QStringLiteral("Page title")));
        // The hidden picture must not even become a segment, since creating its RichImage would
        // start a load.
        EXPECT_TRUE(drawn.images.empty());
    }
}

// Wrapped body lines are 1.6 (notices) and 1.65 (articles) times the 14-px
// text apart, not that much of the font's own line spacing.
TEST(RichHtmlRequests, WrappedLinesAreSpacedByTheTextSize)
{
    QString words;
    // Sixty words make 300 characters, which at a width of 240 fill well over the three lines that
    // lineDistances needs.
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("word ");
    const struct {
        bool article;
        QString html;
        qreal intended;
    } rows[] = {
        {false, QStringLiteral("<p>%1</p>").arg(words), 1.6 * 14},
        {false, QStringLiteral("<ul><li>%1</li></ul>").arg(words), 1.6 * 14},
        {false, words, 1.6 * 14},
        {true, QStringLiteral("<p>%1</p>").arg(words), 1.65 * 14},
        {true, QStringLiteral("<ol><li>%1</li></ol>").arg(words), 1.65 * 14},
    };
    for (const auto &row : rows) {
        DrawnAsTheApp drawn(row.html, row.article, 240);
        ASSERT_EQ(drawn.runs.size(), 1u);
        const QList<qreal> distances = lineDistances(DrawnAsTheApp::document(drawn.runs.front().get())->textDocument());
        ASSERT_FALSE(distances.isEmpty()) << row.html.left(12).toStdString();
        // The aim is 22.4 px for notices and 23.1 px for articles, each within a tenth.
        // Multiplying a font's own line height, say 17 px, by 1.6 would give 27.2 and fall
        // outside.
        for (qreal d : distances)
            EXPECT_NEAR(d, row.intended, row.intended * 0.1) << row.html.left(12).toStdString() << (row.article ? " article" : " notice");
    }
}

// Head cells: the tint is a table's colour (which the text item paints over
// the whole table), not the cell's (painted behind the characters only).
TEST(RichHtmlRequests, HeadCellsAreTintedWhole)
{
    for (const bool article : {false, true}) {
        DrawnAsTheApp drawn(QStringLiteral("<table><tr><th>Plan</th><th colspan=\"2\" style=\"color: red\">Price</th></tr><tr><td>Pro</td><td>9</td><td>x</td></tr></table>"),
                            article);
        ASSERT_EQ(drawn.runs.size(), 1u);
        QTextDocument *doc = DrawnAsTheApp::document(drawn.runs.front().get())->textDocument();
        int tinted = 0;
        QStringList tintedText;
        // The head tables sit inside the cells of the outer table, so the frames are searched at
        // every depth. A lambda cannot call itself by name without help, hence the std::function.
        std::function<void(QTextFrame *)> walk = [&](QTextFrame *frame) {
            for (QTextFrame *child : frame->childFrames()) {
                auto *table = qobject_cast<QTextTable *>(child);
                // The outer table has two rows and three columns and is ruled out by its size,
                // which leaves the single-cell tables that carry a colour.
                if (table && table->format().hasProperty(QTextFormat::BackgroundBrush) && table->rows() == 1 && table->columns() == 1) {
                    ++tinted;
                    QTextCursor cursor(table->cellAt(0, 0).firstCursorPosition());
                    // Moving the position while keeping the anchor selects the cell from its first
                    // to its last position, which gives its whole text.
                    cursor.setPosition(table->cellAt(0, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    tintedText.append(cursor.selectedText());
                }
                walk(child);
            }
        };
        walk(doc->rootFrame());
        EXPECT_EQ(tinted, 2) << (article ? "article" : "notice");
        // The order is that of the document. The second head cell spans two columns and has its
        // own style, and still counts once with its text intact.
        EXPECT_EQ(tintedText, (QStringList{QStringLiteral("Plan"), QStringLiteral("Price")}));
        // The body cells keep their own text, untinted.
        EXPECT_TRUE(doc->toPlainText().contains(QStringLiteral("Pro")));
    }
}

// A rich label outside RichHtml (the plan description is one) shows panel
// text only after the sanitiser, pictures as their alt text: nothing in it
// is fetched.
TEST(RichHtmlRequests, SanitisedRichLabelsFetchNothing)
{
    panelsim::PanelSim sim;
    ASSERT_TRUE(sim.start());
    const QString hostile = QStringLiteral(
        "<html><head><link rel=\"stylesheet\" href=\"%1/t/label.css\"></head>"
        "<body background=\"%1/t/label-body.png\"><table background=\"%1/t/label-table.png\"><tr><td>Fast</td></tr></table>"
        "<p style=\"background-image: url(%1/t/label-css.png)\">lines</p><img src=\"%1/t/label-img.png\" alt=\"Map\">"
        "<p hidden>NOT FOR USERS</p></body></html>")
                                .arg(sim.httpBase());
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nText { width: 300; textFormat: Text.RichText; wrapMode: Text.Wrap }", QUrl());
    std::unique_ptr<QQuickItem> label(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(label) << component.errorString().toStdString();
    // The label gets the text only after both steps. With false as the second argument the picture
    // is not kept, and its alt text Map stands in for it.
    const QString shown = htmlcontent::sanitizeRichHtml(htmlcontent::resolveRichHtmlData(hostile), false);
    EXPECT_TRUE(shown.contains(QStringLiteral("Map")));
    EXPECT_FALSE(shown.contains(QStringLiteral("NOT FOR USERS")));
    label->setProperty("text", shown);
    // A height above zero shows that the label really laid out some text, so an empty request log
    // is not just the result of an empty label.
    EXPECT_GT(label->property("implicitHeight").toReal(), 0);
    // Gives a fetch started by the label time to reach the server before the log is read.
    QTest::qWait(300);
    QStringList requested;
    for (const auto &logged : sim.log())
        requested.append(logged.request.path);
    EXPECT_EQ(requested, QStringList());
}
