#include "widgets/svg_icon.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

SvgIcon::SvgIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(24, 24);
    connect(this, &SvgIcon::iconChanged, this, [this]() { update(); });
}

QString SvgIcon::resolve(const QString &source)
{
    if (source.isEmpty() || source.contains(QLatin1Char('/')) || source.contains(QLatin1Char('.'))) {
        const QUrl url(source);
        if (url.scheme() == QLatin1String("qrc"))
            return QLatin1Char(':') + url.path();
        return url.isLocalFile() ? url.toLocalFile() : source;
    }
    return QStringLiteral(":/qt/qml/Dravik/Widgets/icons/%1.svg").arg(source);
}

void SvgIcon::paint(QPainter *painter)
{
    if (m_source.isEmpty())
        return;
    QSvgRenderer renderer(resolve(m_source));
    if (!renderer.isValid() || width() <= 0 || height() <= 0)
        return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image((QSizeF(width(), height()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        renderer.render(&p);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), m_color);
    }
    image.setDevicePixelRatio(dpr);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}
