/*
 * Makes scene graph image nodes for an item's updatePaintNode, from a paint callback or from a
 * finished image. The old node is cast without a check, so it must be null or an image node. Each
 * node owns its texture.
 */
#include "widgets/picture_node.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

QSGNode *paintedPictureNode(QQuickItem *item, QSGNode *old, const std::function<void(QPainter *)> &paint)
{
    QQuickWindow *win = item->window();
    const qreal ratio = win ? win->effectiveDevicePixelRatio() : 1.0;
    // QQuickPaintedItem's size: the bounding rectangle rounded to whole
    // pixels, drawn at its own size (not stretched to the item's).
    const QSize size = item->boundingRect().toRect().size() * ratio;
    if (!win || size.isEmpty()) {
        delete old;
        return nullptr;
    }
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the callback paints in item units: a 100x50 item at ratio 1.5 gets a
    // 150x75 picture.
    picture.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels.
    picture.fill(Qt::transparent);
    {
        // The scope ends the painter before the picture becomes a texture.
        QPainter painter(&picture);
        if (item->smooth())
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        paint(&painter);
    }
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node)
        node = win->createImageNode();
    // The texture takes the picture; nothing here keeps it.
    node->setTexture(win->createTextureFromImage(picture));
    node->setOwnsTexture(true);
    node->setRect(QRectF(QPointF(0, 0), QSizeF(size) / ratio));
    node->setFiltering(item->smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}

QSGImageNode *imageNodeShowing(QQuickWindow *window, QSGNode *old, const QImage &image, qint64 &shownKey)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node)
        node = window->createImageNode();
    // A new node has no texture yet, whatever shownKey says.
    if (!old || shownKey != image.cacheKey()) {
        node->setTexture(window->createTextureFromImage(image));
        node->setOwnsTexture(true);
        shownKey = image.cacheKey();
    }
    return node;
}
