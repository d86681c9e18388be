#pragma once
// Painted shapes of QML: "AppShape" fills and outlines a rounded superellipse
// (with the input border's label gap when asked), "SchemeSwatch" previews a
// scheme's three key colours in a circle: primary on the left half,
// secondary top right, tertiary bottom right.

#include "color/color_scheme.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Drawn into a picture that goes to the scene graph as a texture, and not
// kept beside it: QQuickPaintedItem holds its picture for repainting, and
// under the software renderer a second, never-drawn picture of the full size
// as its texture (the largest shapes are cards and sheets). A shape well
// larger than its corners is drawn from a picture of its corners and a
// narrow straight band between them, its sides and middle stretched from
// that band, which is how the whole picture would have them.
class ShapeItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppShape)
    Q_PROPERTY(double radius MEMBER m_radius WRITE setRadius NOTIFY shapeChanged)
    // Corners of their own; below 0 they take radius.
    Q_PROPERTY(double topLeftRadius MEMBER m_tl NOTIFY shapeChanged)
    Q_PROPERTY(double topRightRadius MEMBER m_tr NOTIFY shapeChanged)
    Q_PROPERTY(double bottomLeftRadius MEMBER m_bl NOTIFY shapeChanged)
    Q_PROPERTY(double bottomRightRadius MEMBER m_br NOTIFY shapeChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY shapeChanged)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor NOTIFY shapeChanged)
    Q_PROPERTY(double borderWidth MEMBER m_borderWidth NOTIFY shapeChanged)
    // The label gap of an outlined input: start below 0 means none.
    Q_PROPERTY(double gapStart MEMBER m_gapStart NOTIFY shapeChanged)
    Q_PROPERTY(double gapExtent MEMBER m_gapExtent NOTIFY shapeChanged)
    Q_PROPERTY(double gapPercentage MEMBER m_gapPercentage NOTIFY shapeChanged)
    Q_PROPERTY(double gapPadding MEMBER m_gapPadding NOTIFY shapeChanged)
    Q_PROPERTY(bool rightToLeft MEMBER m_rightToLeft NOTIFY shapeChanged)
public:
    explicit ShapeItem(QQuickItem *parent = nullptr);
    void setRadius(double radius);
    // Paints the shape filling bounds (the item's bounding rectangle, or the
    // smaller one of the picture its corners and sides are drawn from).
    void paint(QPainter *painter, const QRectF &bounds);

signals:
    void shapeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    double m_radius = 16, m_tl = -1, m_tr = -1, m_bl = -1, m_br = -1;
    QColor m_color = Qt::transparent, m_borderColor = Qt::transparent;
    double m_borderWidth = 0;
    double m_gapStart = -1, m_gapExtent = 0, m_gapPercentage = 0, m_gapPadding = 4;
    bool m_rightToLeft = false;
};

class SchemeSwatch : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ColorScheme *colors READ colors WRITE setColors NOTIFY colorsChanged)
public:
    explicit SchemeSwatch(QQuickItem *parent = nullptr);
    ColorScheme *colors() const { return m_colors; }
    void setColors(ColorScheme *colors);
    void paint(QPainter *painter) override;

signals:
    void colorsChanged();

private:
    QPointer<ColorScheme> m_colors;
};
