// A large shape is drawn from a small picture of its corners and a straight
// band (its sides and middle stretched from that band); what reaches the
// window must be what a picture of the whole shape gives, pixel for pixel.
#include "widgets/shape_item.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>

#include <functional>
#include <QSGRendererInterface>

#include <gtest/gtest.h>

namespace {

struct ShapeCase {
    const char *what;
    QSizeF size;
    double radius;
    double topLeft = -1, topRight = -1; // -1: the radius
    double borderWidth = 0;
    double gapStart = -1;               // an input's label gap: drawn whole
};

// The shape as one picture of its whole size, laid on the window's colour
// at pos (how the item drew before it was cut in pieces).
QImage wholePicture(ShapeItem &item, QSize windowSize, QPointF pos)
{
    QImage picture(item.boundingRect().toRect().size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        item.paint(&painter, item.boundingRect());
    }
    QImage out(windowSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(pos, picture);
    return out;
}

} // namespace

TEST(ShapeItem, PiecesDrawTheWholePictureExactly)
{
    const ShapeCase cases[] = {
        {"card", {300, 240}, 16, -1, -1, 1},
        {"wide card, no border", {640, 110}, 16},
        {"fractional size", {280.5, 240.5}, 16, -1, -1, 1},
        {"list card, drawn whole", {300, 120}, 16, -1, -1, 1},
        {"sheet: top corners only", {500, 300}, 0, 28, 28},
        {"dialog", {420, 260}, 28, -1, -1, 2},
        {"small chip, drawn whole", {60, 32}, 8, -1, -1, 1},
        {"round ends, drawn whole", {200, 40}, 1000},
        {"input with a label gap", {300, 56}, 16, -1, -1, 1, 20},
    };
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    for (const ShapeCase &c : cases) {
        QQuickWindow window;
        window.setColor(Qt::white);
        window.resize(700, 400);
        ShapeItem item(window.contentItem());
        const QPointF pos(12, 20);
        item.setPosition(pos);
        item.setSize(c.size);
        item.setProperty("radius", c.radius);
        item.setProperty("topLeftRadius", c.topLeft);
        item.setProperty("topRightRadius", c.topRight);
        item.setProperty("color", QColor(0x3a, 0x6e, 0xa5));
        item.setProperty("borderColor", QColor(0xc0, 0x30, 0x30, 0x90));
        item.setProperty("borderWidth", c.borderWidth);
        item.setProperty("gapStart", c.gapStart);
        item.setProperty("gapExtent", 40.0);
        item.setProperty("gapPercentage", 1.0);
        window.show();
        const QImage drawn = window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            GTEST_SKIP() << "needs the software renderer";
        ASSERT_EQ(drawn.size(), QSize(700, 400)) << c.what;
        const QImage expected = wholePicture(item, drawn.size(), pos);
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << c.what;
    }
}

// A shape with nothing to draw, or not shown, has no picture; it draws the
// moment it has a colour or is shown again, in the frame of that change.
TEST(ShapeItem, BlankOrHiddenShapesHoldNoPictureAndDrawWhenTheyChange)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(400, 300);
    // Keeps the node the shape hands to the scene graph.
    struct WatchedShape : ShapeItem {
        using ShapeItem::ShapeItem;
        QSGNode *node = nullptr;
        QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override
        {
            node = ShapeItem::updatePaintNode(old, data);
            return node;
        }
    };
    WatchedShape item(window.contentItem());
    const QPointF pos(10, 14);
    item.setPosition(pos);
    item.setSize(QSizeF(320, 240));
    item.setProperty("radius", 16.0);
    item.setProperty("borderColor", QColor(0xc0, 0x30, 0x30));
    window.show();
    QImage white(400, 300, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    const auto grab = [&window]() { return window.grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    const QImage first = grab();
    EXPECT_EQ(first, white);
    if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        GTEST_SKIP() << "needs the software renderer";
    struct Step {
        const char *what;
        std::function<void()> change;
        bool drawn;
    };
    const Step steps[] = {
        {"transparent, a border colour but no width", [] {}, false},
        {"a border width", [&item] { item.setProperty("borderWidth", 2.0); }, true},
        {"a fill colour", [&item] { item.setProperty("color", QColor(0x3a, 0x6e, 0xa5)); }, true},
        {"hidden", [&item] { item.setVisible(false); }, false},
        {"shown again", [&item] { item.setVisible(true); }, true},
        {"its parent hidden", [&window] { window.contentItem()->setVisible(false); }, false},
        {"its parent shown", [&window] { window.contentItem()->setVisible(true); }, true},
        {"transparent again", [&item] {
             item.setProperty("color", QColor(Qt::transparent));
             item.setProperty("borderWidth", 0.0);
         }, false},
    };
    for (const Step &step : steps) {
        step.change();
        const QImage drawn = grab();
        EXPECT_EQ(item.node != nullptr, step.drawn) << step.what;
        if (step.drawn)
            EXPECT_EQ(drawn, wholePicture(item, drawn.size(), pos)) << step.what;
        else
            EXPECT_EQ(drawn, white) << step.what;
    }
}
