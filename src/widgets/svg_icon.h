#pragma once
// "SvgIcon" in QML: an SVG icon drawn in one colour (its shapes filled with
// color, transparency kept), at any size.

#include <QColor>
#include <QQuickPaintedItem>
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

signals:
    void iconChanged();

private:
    QString m_source;
    QColor m_color = Qt::black;
};
