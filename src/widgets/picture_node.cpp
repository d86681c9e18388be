#include "widgets/picture_node.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cstdlib>
#include <limits>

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
    const bool smooth = item->smooth();
    const QImage picture = paintedOnce(size, ratio, [&paint, smooth](QPainter *painter) {
        if (smooth)
            painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        paint(painter);
    });
    if (picture.isNull()) {
        delete old;
        return nullptr;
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

QImage paintedOnce(const QSize &pixelSize, qreal ratio, const std::function<void(QPainter *)> &paint)
{
    if (pixelSize.isEmpty())
        return {};
    const qsizetype bytesPerLine = qsizetype(pixelSize.width()) * 4;
    if (bytesPerLine > std::numeric_limits<int>::max() / 2 || bytesPerLine * pixelSize.height() > std::numeric_limits<int>::max())
        return {};
    auto *pixels = static_cast<uchar *>(std::malloc(size_t(bytesPerLine) * size_t(pixelSize.height())));
    if (!pixels)
        return {};
    {
        // Painted through a view of the pixels: the view, and with it the
        // paint engine it made, goes when the painting ends.
        QImage canvas(pixels, pixelSize.width(), pixelSize.height(), bytesPerLine, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        paint(&painter);
    }
    QImage picture(pixels, pixelSize.width(), pixelSize.height(), bytesPerLine, QImage::Format_ARGB32_Premultiplied,
                   [](void *data) { std::free(data); }, pixels);
    picture.setDevicePixelRatio(ratio);
    return picture;
}
