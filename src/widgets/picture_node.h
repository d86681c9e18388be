#pragma once
// Items that paint themselves with QPainter, drawn into one picture that goes
// to the scene graph as the texture of an image node and is not kept beside
// it. QQuickPaintedItem keeps its picture for repainting and, under the
// software renderer, a second never-drawn one of the full size as its
// texture; an item that paints again only when it changes needs neither.

#include <QImage>
#include <QSize>

#include <functional>

class QPainter;
class QQuickItem;
class QSGNode;

// For updatePaintNode: paints into a transparent picture of the item's
// bounding rectangle rounded to whole pixels, in device pixels (smooth
// hints when the item is smooth), as QQuickPaintedItem paints, and returns
// the image node that shows it (old reused; none when the item has no size
// or no window). The item calls update() when it changes, its size or its
// device pixel ratio does.
QSGNode *paintedPictureNode(QQuickItem *item, QSGNode *old, const std::function<void(QPainter *)> &paint);

// A transparent ARGB32 premultiplied picture of pixelSize at ratio, painted
// by paint, that holds no paint engine afterwards: a QImage keeps the engine
// (and its rasteriser's buffers) that painting on it made for as long as it
// lives, while the pictures kept (cached icons, textures) are painted once.
// Null for an empty or too large size.
QImage paintedOnce(const QSize &pixelSize, qreal ratio, const std::function<void(QPainter *)> &paint);
