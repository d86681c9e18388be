/*
 * Lays out the visible children of a QML item as a masonry of equal columns. Setters, child
 * changes and size changes all end in relayout(), which only requests a polish; updatePolish()
 * then does the work in one pass. It sizes each child from its span, lets packGridSlots choose the
 * places, and moves the children there. The attached GridItem values are read during that pass and
 * their changes request another.
 */
#include "widgets/masonry_grid.h"

#include "widgets/grid_packing.h"

#include <QtQml/qqml.h>

void GridItemAttached::setCrossAxisCellCount(int count)
{
    // Clamped before the comparison, so setting 0 while the value is 1 emits nothing.
    count = std::max(1, count);
    if (count == m_cross)
        return;
    m_cross = count;
    emit changed();
}

void GridItemAttached::setMainAxisCellCount(int count)
{
    count = std::max(0, count);
    if (count == m_main)
        return;
    m_main = count;
    emit changed();
}

MasonryGrid::MasonryGrid(QQuickItem *parent) : QQuickItem(parent) {}

void MasonryGrid::setCrossAxisCount(int count)
{
    count = std::max(1, count);
    if (count == m_columns)
        return;
    m_columns = count;
    emit layoutChanged();
    relayout();
}

void MasonryGrid::setCrossAxisSpacing(double spacing)
{
    // The 1 is added because qFuzzyCompare does not work against 0, the default spacing.
    if (qFuzzyCompare(spacing + 1, m_crossSpacing + 1))
        return;
    m_crossSpacing = spacing;
    emit layoutChanged();
    relayout();
}

void MasonryGrid::setMainAxisSpacing(double spacing)
{
    if (qFuzzyCompare(spacing + 1, m_mainSpacing + 1))
        return;
    m_mainSpacing = spacing;
    emit layoutChanged();
    relayout();
}

void MasonryGrid::relayout()
{
    // Qt runs updatePolish() once before the next frame, however many changes asked for it.
    polish();
}

void MasonryGrid::itemChange(ItemChange change, const ItemChangeData &data)
{
    if (change == ItemChildAddedChange && data.item) {
        QQuickItem *child = data.item;
        connect(child, &QQuickItem::implicitHeightChanged, this, &MasonryGrid::relayout);
        connect(child, &QQuickItem::visibleChanged, this, &MasonryGrid::relayout);
        // With false no attached object is created, so a child without GridItem values yields null
        // here.
        if (auto *attached = qobject_cast<GridItemAttached *>(qmlAttachedPropertiesObject<GridItem>(child, false)))
            connect(attached, &GridItemAttached::changed, this, &MasonryGrid::relayout);
        relayout();
    } else if (change == ItemChildRemovedChange && data.item) {
        disconnect(data.item, nullptr, this, nullptr);
        relayout();
    }
    QQuickItem::itemChange(change, data);
}

void MasonryGrid::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void MasonryGrid::updatePolish()
{
    const double width = this->width();
    // Column plus gap: width 320, spacing 10 and 3 columns give 110, so a span of 1 is 100 wide
    // and a span of 2 is 210.
    const double stride = (width + m_crossSpacing) / m_columns;
    QList<QQuickItem *> children;
    QList<int> spans;
    QList<double> heights;
    for (QQuickItem *child : childItems()) {
        if (!child->isVisible())
            continue;
        auto *attached = qobject_cast<GridItemAttached *>(qmlAttachedPropertiesObject<GridItem>(child, false));
        // Attached objects made after the child was added are watched here.
        if (attached)
            connect(attached, &GridItemAttached::changed, this, &MasonryGrid::relayout, Qt::UniqueConnection);
        const int span = std::min(attached ? attached->crossAxisCellCount() : 1, m_columns);
        const int cells = attached ? attached->mainAxisCellCount() : 0;
        // The width is set before the implicit height is read, since wrapped content gets its
        // height from its width.
        child->setWidth(span * stride - m_crossSpacing);
        const double height = cells > 0 ? cells * stride - m_mainSpacing : child->implicitHeight();
        child->setHeight(height);
        // The three lists grow together, so place i belongs to child i even when hidden children
        // were skipped.
        children.append(child);
        spans.append(span);
        heights.append(height);
    }
    const GridGeometry geometry = packGridSlots(spans, m_columns, heights, width, m_crossSpacing, m_mainSpacing);
    for (qsizetype i = 0; i < children.size(); ++i)
        children[i]->setPosition(QPointF(geometry.places[i].column * geometry.stride, geometry.places[i].offset));
    setImplicitHeight(geometry.height);
    // Half a pixel of slack keeps rounding from switching the clip on.
    setClip(height() + 0.5 < geometry.height);
}
