/*
 * Exercises SvgIcon in two ways: through its static drawing call, which takes a source, size and
 * colour and returns an image, and as items placed in a window. A small SVG written to a temporary
 * directory serves as the known source. The parse and draw counters show when kept work is reused
 * and when new work is done. Those counters and the caches behind them are shared by the whole
 * process, so each test starts from cleared ones. The window test compares a grabbed frame with a
 * picture painted from the same kept drawings.
 */
#include "widgets/svg_icon.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QUrl>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A 4x4 view with its left half filled: drawn in a colour, the left half
// takes the colour and the right half stays transparent.
const QByteArray kHalfSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><rect width="2" height="4" fill="#123456"/></svg>)";

// Clears the caches both before and after a test, because the tests compare absolute counts: a
// drawing left over from an earlier test would make the first expected 1 come out wrong.
struct SvgIconFixture : ::testing::Test {
    QTemporaryDir dir;
    QString file;
    void SetUp() override
    {
        SvgIcon::clearCaches();
        file = dir.filePath(QStringLiteral("half.svg"));
        // The stream is local, so its destructor closes the file and flushes the bytes before the
        // test body reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kHalfSvg);
    }
    void TearDown() override { SvgIcon::clearCaches(); }
};

TEST_F(SvgIconFixture, DrawsTheShapesInTheColourAndKeepsTransparency)
{
    const QImage image = SvgIcon::drawn(QUrl::fromLocalFile(file).toString(), QSize(8, 8), QColor(200, 10, 20));
    ASSERT_EQ(image.size(), QSize(8, 8));
    // At 8x8 each unit of the 4x4 view covers two pixels, so the filled half spans x 0 to 3. Pixel
    // 1 lies inside it and pixel 6 outside; the fill written in the file must not show.
    EXPECT_EQ(image.pixelColor(1, 4), QColor(200, 10, 20));
    EXPECT_EQ(image.pixelColor(6, 4).alpha(), 0);
}

TEST_F(SvgIconFixture, ParsesEachSourceOnceAndDrawsEachSizeAndColourOnce)
{
    const QString source = QUrl::fromLocalFile(file).toString();
    struct Step {
        const char *what;
        QString source;
        QSize size;
        QColor color;
        // Running totals since the fixture cleared the caches, not the cost of the one step, so
        // the order of the steps matters.
        int parses;
        int draws;
    };
    const Step steps[] = {
        {"first drawing", source, {24, 24}, Qt::red, 1, 1},
        {"same size and colour: the kept drawing", source, {24, 24}, Qt::red, 1, 1},
        {"same file by its path: the kept drawing", file, {24, 24}, Qt::red, 1, 1},
        {"another size: drawn, not parsed", source, {48, 48}, Qt::red, 1, 2},
        {"another colour: drawn, not parsed", source, {24, 24}, Qt::blue, 1, 3},
        {"a kit icon: parsed and drawn", QStringLiteral("check"), {24, 24}, Qt::red, 2, 4},
        {"the kit icon again", QStringLiteral("check"), {24, 24}, Qt::red, 2, 4},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // The drawing has to come first, as the counts below include this step. For example, 48x48
        // in red raises the draws from 1 to 2 while the parses stay at 1.
        EXPECT_FALSE(SvgIcon::drawn(step.source, step.size, step.color).isNull());
        EXPECT_EQ(SvgIcon::parseCount(), step.parses);
        EXPECT_EQ(SvgIcon::drawCount(), step.draws);
    }
}

TEST_F(SvgIconFixture, DrawsNothingForAnEmptySourceSizeOrAnInvalidFile)
{
    const QString missing = dir.filePath(QStringLiteral("missing.svg"));
    struct Case {
        const char *what;
        QString source;
        QSize size;
    };
    const Case cases[] = {
        {"empty source", QString(), {24, 24}},
        {"empty size", file, {0, 24}},
        {"missing file", missing, {24, 24}},
        {"unknown kit icon", QStringLiteral("no_such_icon"), {24, 24}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SvgIcon::drawn(c.source, c.size, Qt::red).isNull());
    }
    // None of the refused cases may count as a drawing.
    EXPECT_EQ(SvgIcon::drawCount(), 0);
}

// A failed read must not be remembered as the answer for that path. The count of 2 is the failed
// attempt plus the one that succeeds after the file is written.
TEST_F(SvgIconFixture, AFileThatWasInvalidIsReadAgainOnceItIsAnIcon)
{
    const QString later = dir.filePath(QStringLiteral("later.svg"));
    EXPECT_TRUE(SvgIcon::drawn(later, QSize(8, 8), Qt::red).isNull());
    QFile out(later);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kHalfSvg);
    // Closed by hand because the next call reads the file while this object is still alive, and
    // buffered bytes would be missing from it.
    out.close();
    EXPECT_FALSE(SvgIcon::drawn(later, QSize(8, 8), Qt::red).isNull());
    EXPECT_EQ(SvgIcon::parseCount(), 2);
}

// In a window, icons show their kept drawing as it is, pixel for pixel, at
// their place; icons of one source, size and colour share one drawing, and a
// change of colour shows the new drawing.
TEST_F(SvgIconFixture, WindowShowsTheKeptDrawingAndIconsShareIt)
{
    // The graphics API has to be chosen before the first window sets up its scene graph.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(120, 80);
    const QString source = QUrl::fromLocalFile(file).toString();
    SvgIcon first(window.contentItem());
    SvgIcon second(window.contentItem());
    // Has no source and no size; it stays in the window throughout and must add nothing to any of
    // the grabs.
    SvgIcon empty(window.contentItem());
    const QPointF firstAt(6, 10), secondAt(50, 30);
    for (auto [icon, at] : {std::pair{&first, firstAt}, std::pair{&second, secondAt}}) {
        icon->setPosition(at);
        icon->setSize(QSizeF(24, 24));
        icon->setProperty("source", source);
        icon->setProperty("color", QColor(200, 10, 20));
    }
    empty.setPosition(QPointF(90, 10));
    window.show();
    const auto expected = [](const std::vector<std::pair<QPointF, QImage>> &icons) {
        QImage out(120, 80, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::white);
        QPainter painter(&out);
        for (const auto &[at, image] : icons)
            painter.drawImage(at, image);
        return out;
    };
    QImage drawn = window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        GTEST_SKIP() << "needs the software renderer";
    // Two icons with equal source, size and colour cost one drawing. The direct call below reuses
    // it too, which is why the later total is 2, red plus blue, and not 3.
    EXPECT_EQ(SvgIcon::drawCount(), 1);
    const QImage red = SvgIcon::drawn(source, QSize(24, 24), QColor(200, 10, 20));
    EXPECT_EQ(drawn, expected({{firstAt, red}, {secondAt, red}}));

    second.setProperty("color", QColor(10, 20, 200));
    drawn = window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(SvgIcon::drawCount(), 2);
    const QImage blue = SvgIcon::drawn(source, QSize(24, 24), QColor(10, 20, 200));
    EXPECT_EQ(drawn, expected({{firstAt, red}, {secondAt, blue}}));

    // A width of 0 must remove the picture already on screen, leaving just the second icon.
    first.setSize(QSizeF(0, 24));
    drawn = window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(drawn, expected({{secondAt, blue}}));
}

} // namespace
