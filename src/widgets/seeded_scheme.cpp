/*
 * Keeps one ColorScheme filled for the chosen colour and brightness. A setter that changes
 * something rebinds before it emits, so handlers already find the new colours. With colour cells
 * in the theme a subscription carries later changes over; without them the scheme is computed once
 * per rebind.
 */
#include "widgets/seeded_scheme.h"

#include "color/material_color.h"
#include "widgets/theme.h"

SeededScheme::SeededScheme(QObject *parent) : QObject(parent)
{
    rebind();
}

void SeededScheme::setPrimaryColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    rebind();
    emit primaryColorChanged();
}

void SeededScheme::setHasPrimaryColor(bool has)
{
    if (has == m_hasColor)
        return;
    m_hasColor = has;
    rebind();
    emit primaryColorChanged();
}

void SeededScheme::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    rebind();
    emit darkChanged();
}

void SeededScheme::rebind()
{
    const Brightness brightness = m_dark ? Brightness::dark : Brightness::light;
    // An unset and an invalid colour both become nullopt, which the fallback below replaces with
    // its fixed seed.
    const std::optional<qint64> color = m_hasColor && m_color.isValid() ? std::optional<qint64>(m_color.rgba()) : std::nullopt;
    Theme *theme = Theme::instance();
    if (ColorCells *cells = theme->colorCells()) {
        // Let go while m_cell still holds the cell it was made on.
        m_subscription = {};
        m_cell = cells->genColorScheme(SchemeKey{brightness, color, true});
        m_subscription = m_cell->listen([this](const SchemeColors &next) { m_colors.setColors(next); });
        m_colors.setColors(m_cell->value());
        return;
    }
    m_colors.setColors(MaterialColor::seededScheme(color ? QRgb(*color) : 0xFF1976D2u, brightness,
                                                   theme->schemeVariant()));
}
