#include "widgets/shape_item.h"

#include "widgets/app_shape.h"
#include "widgets/picture_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

ShapeItem::ShapeItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setAntialiasing(true);
    connect(this, &ShapeItem::shapeChanged, this, [this]() { update(); });
}

QSGNode *ShapeItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    return paintedPictureNode(this, old, [this](QPainter *painter) { paint(painter); });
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
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        update();
}

void ShapeItem::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit shapeChanged();
}

void ShapeItem::paint(QPainter *painter)
{
    auto corner = [this](double r) { return r < 0 ? m_radius : r; };
    const AppRadius radius{corner(m_tl), corner(m_tr), corner(m_br), corner(m_bl)};
    const double half = m_borderWidth / 2;
    const QRectF rect = boundingRect().adjusted(half, half, -half, -half);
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
        clip.addRect(boundingRect());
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
