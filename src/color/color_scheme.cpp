/*
 * Holds a scheme, by default a light one seeded with 0xFF1976D2, and announces real changes.
 */
#include "color/color_scheme.h"

#include "color/material_color.h"

ColorScheme::ColorScheme(QObject *parent)
    : ColorScheme(MaterialColor::seededScheme(0xFF1976D2u, Brightness::light, DynamicSchemeVariant::content), parent)
{
}

ColorScheme::ColorScheme(const SchemeColors &colors, QObject *parent) : QObject(parent), m_colors(colors) {}

void ColorScheme::setColors(const SchemeColors &colors)
{
    if (colors == m_colors)
        return;
    // Colours and revision are both updated before the signal, so receivers read the new state.
    m_colors = colors;
    ++m_revision;
    emit changed();
}
