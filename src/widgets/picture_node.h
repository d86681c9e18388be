#pragma once
// Items that paint themselves with QPainter, drawn into one picture that goes
// to the scene graph as the texture of an image node and is not kept beside
// it. QQuickPaintedItem keeps its picture for repainting and, under the
// software renderer, a second never-drawn one of the full size as its
// texture; an item that paints again only when it changes needs neither.

#include <QtGlobal>

#include <functional>

class QImage;
class QPainter;
class QQuickItem;
class QQuickWindow;
class QSGImageNode;
class QSGNode;

// For updatePaintNode: paints into a transparent picture of the item's
// bounding rectangle rounded to whole pixels, in device pixels (smooth
// hints when the item is smooth), as QQuickPaintedItem paints, and returns
// the image node that shows it (old reused; none when the item has no size
// or no window). The item calls update() when it changes, its size or its
// device pixel ratio does.
QSGNode *paintedPictureNode(QQuickItem *item, QSGNode *old, const std::function<void(QPainter *)> &paint);

// For updatePaintNode of an item that shows an image as it is: the image
// node (old reused, else made) whose texture shares image's pixels, no copy
// painted. The texture is made again only for another image than the one
// shown, whose cache key shownKey holds (kept up to date; 0 makes it anew).
// Rectangles and filtering are the caller's.
QSGImageNode *imageNodeShowing(QQuickWindow *window, QSGNode *old, const QImage &image, qint64 &shownKey);
