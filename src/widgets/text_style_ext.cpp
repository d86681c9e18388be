/*
 * Changes one aspect of a text style and returns a copy, so the argument stays as it was. The free
 * functions work on TextStyleValue, whose size and colour may be absent. The TextStyleObject
 * methods wrap a plain QFont or QColor into such a value, call the matching free function and
 * unwrap the result, so both entrances follow the same rules.
 */
#include "widgets/text_style_ext.h"

#include <stdexcept>

namespace {
// Replaces the alpha rather than multiplying it: a colour at 0.5 leaves toLight at 0.8.
TextStyleValue styleWithAlpha(TextStyleValue style, double alpha)
{
    if (style.color)
        style.color->setAlphaF(float(alpha));
    return style;
}
// The size is taken in the unit the font was set in, so for a point-sized font the pixelSize field
// holds points.
TextStyleValue styleOf(const QFont &font)
{
    TextStyleValue style{font, std::nullopt, std::nullopt};
    if (font.pixelSize() > 0)
        style.pixelSize = font.pixelSize();
    else if (font.pointSizeF() > 0)
        style.pixelSize = font.pointSizeF();
    return style;
}
} // namespace

namespace TextStyleExt {

TextStyleValue adjustSize(const TextStyleValue &style, double delta)
{
    if (!style.pixelSize)
        throw std::invalid_argument("adjustSize needs a style with a font size");
    TextStyleValue out = style;
    out.pixelSize = *style.pixelSize + delta;
    // The font keeps its unit and stops at 1, but out.pixelSize does not: 14 px with delta -20
    // gives pixelSize -6 and a 1 px font.
    if (style.font.pixelSize() > 0)
        out.font.setPixelSize(qMax(1, qRound(*out.pixelSize)));
    else
        out.font.setPointSizeF(qMax(1.0, *out.pixelSize));
    return out;
}

TextStyleValue toLight(const TextStyleValue &style) { return styleWithAlpha(style, 0.8); }
TextStyleValue toLighter(const TextStyleValue &style) { return styleWithAlpha(style, 0.6); }

TextStyleValue toBold(const TextStyleValue &style)
{
    TextStyleValue out = style;
    out.font.setWeight(QFont::Bold);
    return out;
}

TextStyleValue toSoftBold(const TextStyleValue &style)
{
    TextStyleValue out = style;
    out.font.setWeight(QFont::Medium);
    return out;
}

TextStyleValue toJetBrainsMono(const TextStyleValue &style)
{
    TextStyleValue out = style;
    out.font.setFamilies({QStringLiteral("JetBrainsMono")});
    return out;
}

} // namespace TextStyleExt

QFont TextStyleObject::adjustSize(const QFont &font, double delta) const
{
    return TextStyleExt::adjustSize(styleOf(font), delta).font;
}
QFont TextStyleObject::toBold(const QFont &font) const { return TextStyleExt::toBold(styleOf(font)).font; }
QFont TextStyleObject::toSoftBold(const QFont &font) const { return TextStyleExt::toSoftBold(styleOf(font)).font; }
QFont TextStyleObject::toJetBrainsMono(const QFont &font) const
{
    return TextStyleExt::toJetBrainsMono(styleOf(font)).font;
}
QColor TextStyleObject::toLight(const QColor &color) const
{
    // The dereference holds because a colour is passed in and styleWithAlpha never clears it.
    return *TextStyleExt::toLight({QFont(), std::nullopt, color}).color;
}
QColor TextStyleObject::toLighter(const QColor &color) const
{
    return *TextStyleExt::toLighter({QFont(), std::nullopt, color}).color;
}
