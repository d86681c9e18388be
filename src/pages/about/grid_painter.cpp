/*
 * Paints a grid of straight lines in one colour and width. A setter that changes a value emits
 * changed(), which the constructor ties to update(), so a repaint follows without further calls.
 */
#include "pages/about/grid_painter.h"

#include <QPainter>
#include <QPen>

GridPainter::GridPainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &GridPainter::changed, this, [this] { update(); });
}

void GridPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
}

void GridPainter::setStrokeWidth(qreal width)
{
    // The comparison is relative, so a difference of rounding size causes no repaint.
    if (qFuzzyCompare(width, m_strokeWidth))
        return;
    m_strokeWidth = width;
    emit changed();
}

void GridPainter::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(spacing, m_spacing))
        return;
    m_spacing = spacing;
    emit changed();
}

QList<QLineF> GridPainter::lines(const QSizeF &size, qreal spacing)
{
    QList<QLineF> out;
    // A step of zero or less would never reach the far edge, and the loops below would not end.
    if (spacing <= 0)
        return out;
    // The far edge is excluded: height 60 with spacing 20 gives lines at 0, 20 and 40.
    for (qreal y = 0; y < size.height(); y += spacing)
        out.append(QLineF(0, y, size.width(), y));
    for (qreal x = 0; x < size.width(); x += spacing)
        out.append(QLineF(x, 0, x, size.height()));
    return out;
}

void GridPainter::paint(QPainter *painter)
{
    QPen pen(m_color);
    pen.setWidthF(m_strokeWidth);
    painter->setPen(pen);
    const QList<QLineF> all = lines(size(), m_spacing);
    painter->drawLines(all.constData(), int(all.size()));
}
