/*
 * Paints a filled shape with an SVG drawing over it, both centred in the item, with the drawing
 * recoloured to the current scheme. The recoloured SVG is cached with the scheme and illustration
 * it was made for, so repainting the same picture reads no file. Changes only request a repaint;
 * whether the cache is stale is found out when painting.
 */
#include "widgets/empty_illustration.h"

#include "widgets/theme.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

EmptyIllustration::EmptyIllustration(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(160, 160);
    setAntialiasing(true);
    // Theme changes matter only while no scheme is set; a set scheme has its own connection, made
    // in setColors.
    connect(Theme::instance(), &Theme::colorsChanged, this, [this]() {
        if (!m_colors)
            update();
    });
    connect(this, &EmptyIllustration::illustrationChanged, this, [this]() { update(); });
    connect(this, &EmptyIllustration::colorsChanged, this, [this]() { update(); });
}

void EmptyIllustration::setIllustration(int illustration)
{
    // Wifi is the upper bound, so an enumerator placed after it would be refused here.
    if (illustration == int(m_illustration) || illustration < 0 || illustration > int(NullStatusIllustration::Wifi))
        return;
    m_illustration = NullStatusIllustration(illustration);
    emit illustrationChanged();
}

// m_colors is a QPointer, so a scheme destroyed elsewhere reads as null and the theme's is used
// again.
ColorScheme *EmptyIllustration::colors() const { return m_colors ? m_colors.data() : Theme::instance()->colors(); }

void EmptyIllustration::setColors(ColorScheme *colors)
{
    if (m_colors == colors)
        return;
    if (m_colors)
        disconnect(m_colors, nullptr, this, nullptr);
    m_colors = colors;
    if (m_colors)
        connect(m_colors, &ColorScheme::changed, this, [this]() { update(); });
    emit colorsChanged();
}

QByteArray EmptyIllustration::mappedDrawing()
{
    const SchemeColors &scheme = colors()->colors();
    if (m_mappedIllustration != int(m_illustration) || !(m_mappedFor == scheme)) {
        QFile file(illustrationLook(m_illustration).drawing);
        // A drawing that cannot be opened is cached as empty, and paint then shows the shape
        // alone.
        m_mapped = file.open(QIODevice::ReadOnly) ? mapIllustrationPalette(file.readAll(), scheme) : QByteArray();
        m_mappedFor = scheme;
        m_mappedIllustration = int(m_illustration);
    }
    return m_mapped;
}

void EmptyIllustration::paint(QPainter *painter)
{
    const IllustrationLook look = illustrationLook(m_illustration);
    const double side = std::min(width(), height());
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // An item of 200 by 160 gives a side of 160 and an origin of (20, 0).
    const QPointF origin((width() - side) / 2, (height() - side) / 2);
    painter->translate(origin);
    painter->fillPath(MaterialShapes::path(look.shape, side), QColor(colors()->colors()[look.shapeColor]));
    QSvgRenderer renderer(mappedDrawing());
    if (renderer.isValid())
        renderer.render(painter, QRectF(0, 0, side, side));
}
