#pragma once
// "SvgIcon" in QML: an SVG icon drawn in one colour (its shapes filled with
// color, transparency kept), at any size.
//
// An icon's file is read and parsed once per source for the whole run, and
// its drawing is kept per size and colour, so a repaint (a hover, a theme
// change back and forth, the same icon in many rows) only copies an image.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QSize>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class SvgIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A kit icon name ("check", "close", "expand_more", "palette",
    // "colorize", "info") or a file or resource URL.
    Q_PROPERTY(QString source MEMBER m_source NOTIFY iconChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY iconChanged)
public:
    explicit SvgIcon(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    // The file a source names (kit names map into the module's icons).
    static QString resolve(const QString &source);

    // The icon of source drawn at pixelSize in color (a null image when the
    // source is no valid SVG or the size is empty), from the caches.
    static QImage drawn(const QString &source, const QSize &pixelSize, const QColor &color);
    // What the caches did so far (tests): files parsed, drawings made.
    static int parseCount();
    static int drawCount();
    // Empties both caches (tests; a run keeps them).
    static void clearCaches();

signals:
    void iconChanged();

private:
    QString m_source;
    QColor m_color = Qt::black;
};
