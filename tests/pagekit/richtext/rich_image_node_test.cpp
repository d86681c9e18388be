// What reaches the window of a rich image must be what painting it gives,
// pixel for pixel, whether the scene graph draws the decoded image itself
// (no rounded corners) or a picture painted with its clip (rounded corners).
#include "pagekit/richtext/rich_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A picture with detail in every direction (so that any shift or scaling
// shows), as a data address of a PNG, with or without transparency.
QString pictureAddress(QSize size, bool alpha)
{
    // With alpha the opacity climbs from 0 at the left edge to just under 255 at the right: at
    // width 180, column 90 gets 90 * 255 / 180 = 127. The colour terms wrap at 256, so
    // neighbouring pixels differ along both axes and a shift of one pixel changes the result.
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba((x * 7) & 0xff, (y * 5) & 0xff, ((x + y) * 3) & 0xff, alpha ? (x * 255 / size.width()) : 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The item painted into one picture of its size, laid on the window's
// colour at pos.
QImage paintedPicture(RichImage &item, QSize windowSize, QPointF pos)
{
    // The picture starts transparent and has the item's own size, so parts the item leaves
    // unpainted, such as the margins of a fitted image or clipped corners, let the white
    // background through later.
    QImage picture(item.boundingRect().toRect().size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the picture is read below. The render hints
        // matter because the result is compared pixel by pixel: other smoothing would change
        // scaled pixels and rounded edges.
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        item.paint(&painter);
    }
    QImage out(windowSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(pos, picture);
    return out;
}

// The radius chooses which of the two drawing paths a case exercises, and it defaults to 0, the
// path without a clip.
struct NodeCase {
    const char *what;
    RichImage::Mode mode;
    QSizeF itemSize;
    QSize imageSize;
    double radius = 0;
    bool alpha = false;
};

} // namespace

TEST(RichImageNode, WindowShowsWhatPaintingGives)
{
    // The sizes make each mode do visible work. Fit leaves a 180 wide image unscaled in a 300 wide
    // item, with 60 free on either side, but halves 400x200 to 200x100. Crop has 300 columns for a
    // 200 wide item, so 100 are lost. Stretch doubles the width of 120x90 while shrinking its
    // height to 60.
    const NodeCase cases[] = {
        {"fit, narrower than the item: natural size, centred", RichImage::Fit, {300, 90}, {180, 90}},
        {"fit, wider than the item: scaled down", RichImage::Fit, {200, 100}, {400, 200}},
        {"fit, with transparency", RichImage::Fit, {300, 90}, {180, 90}, 0, true},
        {"fill width: scaled up", RichImage::FillWidth, {320, 160}, {160, 80}},
        {"crop: cut at the sides", RichImage::Crop, {200, 120}, {300, 120}},
        {"stretch: out of proportion", RichImage::Stretch, {240, 60}, {120, 90}},
        {"rounded corners: painted with the clip", RichImage::FillWidth, {320, 160}, {160, 80}, 8},
        {"rounded crop", RichImage::Crop, {200, 120}, {300, 120}, 12, true},
    };
    // The graphics API has to be chosen before the first window sets up its scene graph; a later
    // call has no effect on it.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    for (const NodeCase &c : cases) {
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(400, 260);
        RichImage item(window.contentItem());
        const QPointF pos(14, 22);
        item.setPosition(pos);
        item.setSize(c.itemSize);
        item.setMode(c.mode);
        item.setRadius(c.radius);
        item.setUrl(pictureAddress(c.imageSize, c.alpha));
        // Decoding finishes asynchronously even for a data address, so the window may only be
        // grabbed once the item reports Ready.
        QTRY_COMPARE_WITH_TIMEOUT(item.status(), RichImage::Ready, 5000);
        ASSERT_EQ(item.imageSize(), c.imageSize) << c.what;
        window.show();
        // Both sides of the comparison are brought to the same premultiplied format, so a
        // difference in pixels is a difference in drawing and not in storage.
        const QImage drawn = window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The renderer really in use is asked for after the grab, when the scene graph exists,
        // because the request above can be overridden by the environment.
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            GTEST_SKIP() << "needs the software renderer";
        // A grab is measured in device pixels, so a display scale other than 1 stops the test here
        // instead of producing a misleading pixel count.
        ASSERT_EQ(drawn.size(), QSize(400, 260)) << c.what;
        const QImage expected = paintedPicture(item, drawn.size(), pos);
        // Differences are counted over the whole window, background included, so drawing outside
        // the item fails too and the message tells how far off the result is.
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.what;
    }
}

TEST(RichImageNode, NothingIsDrawnBeforeTheImageComes)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Radius 0 and radius 8 take the two drawing paths, and both must cope with an item that has a
    // size but no image.
    for (const double radius : {0.0, 8.0}) {
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(200, 120);
        RichImage item(window.contentItem());
        item.setSize(QSizeF(160, 80));
        item.setRadius(radius);
        window.show();
        const QImage drawn = window.grabWindow().convertToFormat(QImage::Format_RGB32);
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            GTEST_SKIP() << "needs the software renderer";
        // The reference takes its size from the grab, so this comparison holds at whatever scale
        // the window is shown.
        QImage white(drawn.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(drawn, white) << "radius " << radius;
    }
}
