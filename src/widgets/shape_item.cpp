#include "widgets/shape_item.h"

#include "widgets/app_shape.h"
#include "widgets/picture_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <memory>

ShapeItem::ShapeItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setAntialiasing(true);
    connect(this, &ShapeItem::shapeChanged, this, [this]() { update(); });
}

namespace {

// A shape drawn from one small picture: its corners as they are, its sides
// and its middle stretched from one-pixel strips of it. The picture keeps
// a straight band between the corners, so the strips are the sides as a
// picture of the whole shape would have them.
class PatchedShapeNode : public QSGNode {
public:
    ~PatchedShapeNode() override
    {
        while (QSGNode *piece = firstChild()) {
            removeChildNode(piece);
            delete piece;
        }
    }
    std::unique_ptr<QSGTexture> texture;
};

// The straight band between the corners of the small picture, in pixels.
constexpr int kBand = 4;

// Shapes of fewer pixels than this (about a 256 x 256 card) keep one
// picture: their memory is small, and a list's many cards would each draw
// nine pieces, stretched ones among them, on every frame of the software
// renderer. The big ones (the dashboard's cards, sheets, dialogs) are cut.
constexpr qint64 kPatchedMinPixels = 256 * 256;

// Pixel columns (or rows) of the whole shape: the first corner, the band and
// the last corner; source in the small picture, target in the shape.
struct Cuts {
    int first = 0, last = 0, whole = 0;
    int small() const { return first + kBand + last; }
    // Piece i (0, 1, 2) as [start, end) in the small picture and in the shape.
    std::pair<int, int> source(int i) const
    {
        return i == 0 ? std::pair{0, first} : i == 1 ? std::pair{first + kBand / 2, first + kBand / 2 + 1} : std::pair{first + kBand, small()};
    }
    std::pair<int, int> target(int i) const
    {
        return i == 0 ? std::pair{0, first} : i == 1 ? std::pair{first, whole - last} : std::pair{whole - last, whole};
    }
};

} // namespace

QSGNode *ShapeItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // Nothing to draw (a highlight at rest, an outline without colour) or not
    // shown (a focus ring, a hidden bar): no node and no picture, rather than
    // a transparent one kept for the item's life. Shown again, the item paints
    // in the same frame.
    const bool blank = m_color.alpha() == 0 && (m_borderWidth <= 0 || m_borderColor.alpha() == 0);
    if (blank || !isVisible()) {
        delete old;
        return nullptr;
    }
    QQuickWindow *win = window();
    const qreal ratio = win ? win->effectiveDevicePixelRatio() : 1.0;
    const QSize size = boundingRect().toRect().size() * ratio;
    const bool gap = outlineGap(m_gapStart < 0 ? std::nullopt : std::optional<double>(m_gapStart), m_gapExtent,
                                m_gapPercentage, m_gapPadding, m_rightToLeft)
                         .has_value();
    auto corner = [this](double r) { return AppShape::cornerReach(r < 0 ? m_radius : r); };
    const double tl = corner(m_tl), tr = corner(m_tr), bl = corner(m_bl), br = corner(m_br);
    const double border = std::max(0.0, m_borderWidth);
    const double reach = std::max({tl, tr, bl, br});
    // Every corner piece as large as the largest corner: the small picture
    // then has room for each corner unclamped, as the whole one has.
    const int cut = int(std::ceil((reach + border) * ratio)) + 2;
    const Cuts columns{cut, cut, size.width()};
    const Cuts rows{cut, cut, size.height()};
    // The small picture's shape: the same distance from each picture edge
    // to the outline as in the whole one.
    const QSizeF smallBounds(width() - double(columns.whole - columns.small()) / ratio,
                             height() - double(rows.whole - rows.small()) / ratio);
    // Drawn whole: a shape of few pixels, an input's label gap, a shape not
    // much larger than its corners, or corners the clamp to half a side would
    // change.
    const bool patched = win && !size.isEmpty() && qint64(size.width()) * size.height() >= kPatchedMinPixels && !gap
                         && columns.whole > columns.small() && rows.whole > rows.small()
                         && std::min(width(), height()) - border >= 2 * reach
                         && std::min(smallBounds.width(), smallBounds.height()) - border >= 2 * reach;
    if (!patched) {
        if (old && old->type() == QSGNode::BasicNodeType) {
            delete old;
            old = nullptr;
        }
        return paintedPictureNode(this, old, [this](QPainter *painter) { paint(painter, boundingRect()); });
    }
    if (old && old->type() != QSGNode::BasicNodeType) {
        delete old;
        old = nullptr;
    }
    QImage picture(QSize(columns.small(), rows.small()), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        if (smooth())
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        paint(&painter, QRectF(QPointF(0, 0), smallBounds));
    }
    auto *node = static_cast<PatchedShapeNode *>(old);
    if (!node) {
        node = new PatchedShapeNode;
        for (int i = 0; i < 9; ++i)
            node->appendChildNode(win->createImageNode());
    }
    std::unique_ptr<QSGTexture> texture(win->createTextureFromImage(picture));
    QSGNode *piece = node->firstChild();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column, piece = piece->nextSibling()) {
            auto *image = static_cast<QSGImageNode *>(piece);
            const auto [sx0, sx1] = columns.source(column);
            const auto [sy0, sy1] = rows.source(row);
            const auto [tx0, tx1] = columns.target(column);
            const auto [ty0, ty1] = rows.target(row);
            image->setTexture(texture.get());
            image->setOwnsTexture(false);
            image->setSourceRect(QRectF(sx0, sy0, sx1 - sx0, sy1 - sy0));
            image->setRect(QRectF(tx0 / ratio, ty0 / ratio, (tx1 - tx0) / ratio, (ty1 - ty0) / ratio));
            // Stretched strips repeat their one pixel; corners as painted.
            const bool stretched = column == 1 || row == 1;
            image->setFiltering(stretched || !smooth() ? QSGTexture::Nearest : QSGTexture::Linear);
        }
    }
    node->texture = std::move(texture);
    return node;
}

void ShapeItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void ShapeItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange || change == ItemVisibleHasChanged)
        update();
}

void ShapeItem::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit shapeChanged();
}

void ShapeItem::paint(QPainter *painter, const QRectF &bounds)
{
    auto corner = [this](double r) { return r < 0 ? m_radius : r; };
    const AppRadius radius{corner(m_tl), corner(m_tr), corner(m_br), corner(m_bl)};
    const double half = m_borderWidth / 2;
    const QRectF rect = bounds.adjusted(half, half, -half, -half);
    const QPainterPath path = AppShape::path(rect, radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, m_color);
    if (m_borderWidth <= 0 || m_borderColor.alpha() == 0)
        return;
    painter->save();
    const auto gap = outlineGap(m_gapStart < 0 ? std::nullopt : std::optional<double>(m_gapStart), m_gapExtent,
                                m_gapPercentage, m_gapPadding, m_rightToLeft);
    if (gap) {
        QPainterPath clip;
        clip.addRect(bounds);
        QPainterPath hole;
        hole.addRect(QRectF(QPointF(rect.left() + gap->start, rect.top() - m_borderWidth),
                            QPointF(rect.left() + gap->start + gap->extent,
                                    rect.top() + std::max(radius.topLeft, radius.topRight) + m_borderWidth)));
        painter->setClipPath(clip.subtracted(hole));
    }
    painter->strokePath(path, QPen(m_borderColor, m_borderWidth));
    painter->restore();
}

SchemeSwatch::SchemeSwatch(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SchemeSwatch::setColors(ColorScheme *colors)
{
    if (colors == m_colors)
        return;
    if (m_colors)
        disconnect(m_colors, nullptr, this, nullptr);
    m_colors = colors;
    if (m_colors)
        connect(m_colors, &ColorScheme::changed, this, [this]() { update(); });
    emit colorsChanged();
    update();
}

void SchemeSwatch::paint(QPainter *painter)
{
    if (!m_colors)
        return;
    const QRectF r = boundingRect();
    QPainterPath circle;
    circle.addEllipse(r);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(circle);
    const QPointF mid = r.center();
    painter->fillRect(QRectF(r.topLeft(), QPointF(mid.x(), r.bottom())), m_colors->primary());
    painter->fillRect(QRectF(QPointF(mid.x(), r.top()), QPointF(r.right(), mid.y())), m_colors->secondary());
    painter->fillRect(QRectF(QPointF(mid.x(), mid.y()), r.bottomRight()), m_colors->tertiary());
}
