// Panel rich text in QTextDocument: tables, anchors, images split out with
// their alt texts, boxes as tables, hidden script and style contents; the
// image cache's limits; images loaded from a real local server.
#include "common/notice/notice_content.h"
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
        doc->setDefaultStyleSheet(richtext::noticeStyleSheet(colors));
        doc->setHtml(s.html);
        out.documents.push_back(std::move(doc));
    }
    return out;
}

int tableCount(const QTextDocument &doc)
{
    int n = 0;
    for (QTextFrame *frame : doc.rootFrame()->childFrames())
        if (qobject_cast<QTextTable *>(frame))
            ++n;
    return n;
}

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
    EXPECT_EQ(links, QStringList{QStringLiteral("https://a.example")});
    EXPECT_TRUE(text.contains(QStringLiteral("quoted")));
    EXPECT_TRUE(text.contains(QStringLiteral("code")));
    EXPECT_FALSE(text.contains(QStringLiteral("<")));
}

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
    for (const char *hidden : {"color", "alert", "var a", "note", "frame text", "never closed"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden;
}

TEST(RichHtml, ImagesWithoutSourceLeaveNoGapAndEmptyRunsAreDropped)
{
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
    EXPECT_TRUE(table.contains(QStringLiteral("border-color: #b3b3b3")));
    EXPECT_TRUE(table.contains(QStringLiteral("<th bgcolor=")));
    EXPECT_FALSE(css.contains(QStringLiteral("img {")));
    EXPECT_TRUE(richtext::noticeStyleSheet(c, true).contains(QStringLiteral("img { margin-top: 8px; margin-bottom: 8px; }")));
}

TEST(RichImageCacheLimits, CountAndBytes)
{
    RichImageCache cache;
    QImage small(4, 4, QImage::Format_ARGB32);
    for (int i = 0; i < 101; ++i)
        cache.insert(QString::number(i), small);
    EXPECT_EQ(cache.count(), RichImageCache::kMaxImages);
    EXPECT_FALSE(cache.find(QStringLiteral("0")));
    EXPECT_TRUE(cache.find(QStringLiteral("1")));

    // 36 MiB each: the second pushes out the least recently used.
    cache.clear();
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
    RichImageCache::instance().clear();

    RichImage ok;
    ok.setWidth(240);
    QSignalSpy okStatus(&ok, &RichImage::statusChanged);
    ok.setUrl(sim.httpBase() + QStringLiteral("/assets/notice-banner.png"));
    EXPECT_EQ(ok.status(), RichImage::Loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(ok.status(), RichImage::Ready);
    // 480 x 180 shown 240 wide.
    EXPECT_DOUBLE_EQ(ok.fittedHeight(), 90);

    // A second item takes the cached image at once.
    RichImage again;
    again.setUrl(sim.httpBase() + QStringLiteral("/assets/notice-banner.png"));
    EXPECT_EQ(again.status(), RichImage::Ready);

    RichImage missing;
    missing.setUrl(sim.httpBase() + QStringLiteral("/assets/missing.png"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.status() != RichImage::Loading; }, 10000));
    EXPECT_EQ(missing.status(), RichImage::Error);

    RichImage local;
    local.setUrl(QStringLiteral("file:///etc/hostname"));
    EXPECT_EQ(local.status(), RichImage::Error);
    local.setUrl(QString());
    EXPECT_EQ(local.status(), RichImage::Null);
}
