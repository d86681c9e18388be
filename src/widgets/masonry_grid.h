#pragma once
// The masonry grid of QML ("MasonryGrid"): its children, each spanning
// GridItem.crossAxisCellCount columns and, when GridItem.mainAxisCellCount is
// set, that many column strides in height (else their own implicit height),
// are placed by packGridSlots. The grid's implicit height is the packed
// height; a grid forced smaller clips its children.

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class GridItemAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int crossAxisCellCount READ crossAxisCellCount WRITE setCrossAxisCellCount NOTIFY changed)
    Q_PROPERTY(int mainAxisCellCount READ mainAxisCellCount WRITE setMainAxisCellCount NOTIFY changed)
public:
    using QObject::QObject;
    int crossAxisCellCount() const { return m_cross; }
    void setCrossAxisCellCount(int count);
    // 0: the child's own height.
    int mainAxisCellCount() const { return m_main; }
    void setMainAxisCellCount(int count);

signals:
    void changed();

private:
    int m_cross = 1;
    int m_main = 0;
};

class GridItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("GridItem is an attached property")
    QML_ATTACHED(GridItemAttached)
public:
    static GridItemAttached *qmlAttachedProperties(QObject *object) { return new GridItemAttached(object); }
};

class MasonryGrid : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int crossAxisCount READ crossAxisCount WRITE setCrossAxisCount NOTIFY layoutChanged)
    Q_PROPERTY(double crossAxisSpacing READ crossAxisSpacing WRITE setCrossAxisSpacing NOTIFY layoutChanged)
    Q_PROPERTY(double mainAxisSpacing READ mainAxisSpacing WRITE setMainAxisSpacing NOTIFY layoutChanged)
public:
    explicit MasonryGrid(QQuickItem *parent = nullptr);

    int crossAxisCount() const { return m_columns; }
    void setCrossAxisCount(int count);
    double crossAxisSpacing() const { return m_crossSpacing; }
    void setCrossAxisSpacing(double spacing);
    double mainAxisSpacing() const { return m_mainSpacing; }
    void setMainAxisSpacing(double spacing);

signals:
    void layoutChanged();

protected:
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    int m_columns = 1;
    double m_crossSpacing = 0;
    double m_mainSpacing = 0;
};
