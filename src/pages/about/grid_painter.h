#pragma once
// The faint grid behind the about page's header: horizontal lines across the
// whole width at y = 0, spacing, 2 × spacing, … below the height, then
// vertical lines over the whole height at x = 0, spacing, … left of the width.

#include <QColor>
#include <QLineF>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class GridPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY changed)
public:
    explicit GridPainter(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);

    // The lines in painting order (none for a spacing of 0 or less).
    static QList<QLineF> lines(const QSizeF &size, qreal spacing);
    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QColor m_color;
    qreal m_strokeWidth = 1;
    qreal m_spacing = 20;
};
