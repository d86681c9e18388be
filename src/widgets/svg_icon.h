#pragma once
// "SvgIcon" in QML: an SVG icon drawn in one colour (its shapes filled with
// color, transparency kept), at any size.
//
// An icon's file is read and parsed once per source for the whole run, and
// its drawing is kept per size and colour, so a repaint (a hover, a theme
// change back and forth, the same icon in many rows) only looks it up. The
// item shows the kept drawing itself as the texture of an image node (whose
// texture shares its pixels): no picture of its own, as a
// QQuickPaintedItem would keep (two under the software renderer).

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class SvgIcon : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A kit icon name ("check", "close", "expand_more", "palette",
    // "colorize", "info") or a file or resource URL.
    Q_PROPERTY(QString source MEMBER m_source NOTIFY iconChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY iconChanged)
public:
    explicit SvgIcon(QQuickItem *parent = nullptr);

    // The file a source names (kit names map into the module's icons).
    static QString resolve(const QString &source);

    // The icon of source drawn at pixelSize in color (a null image when the
    // source is no valid SVG or the size is empty), from the caches.
    static QImage drawn(const QString &source, const QSize &pixelSize, const QColor &color);
    // Reads and parses the icons of sources into the cache, so their first
    // drawing only draws (any thread, e.g. beside the start).
    static void prepare(const QStringList &sources);
    // What the caches did so far (tests): files parsed, drawings made.
    static int parseCount();
    static int drawCount();
    // Empties both caches (tests; a run keeps them).
    static void clearCaches();

signals:
    void iconChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QString m_source;
    QColor m_color = Qt::black;
    // The drawing whose texture the node holds (its cache key; 0 for none).
    qint64 m_nodeImage = 0;
};
