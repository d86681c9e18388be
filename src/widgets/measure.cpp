/*
 * Measures texts by laying them out with QTextLayout at a fixed text scale, and remembers the
 * answers. The size and overflow questions each build a key from the text, look in their own map,
 * and run layOut() only on a miss. The named heights go through the size question once and are
 * then kept in a separate table that is not emptied.
 */
#include "widgets/measure.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace {

struct Laid {
    QSizeF size;
    int lines = 0;
};

// Lines past the limit are counted but not measured: a text of 5 lines with a limit of 2 gets the
// size of 2 lines and a count of 5, which is how the overflow test sees the excess.
Laid layOut(const TextSpec &text, const QFont &font, double width)
{
    QTextLayout layout(text.text, font);
    QTextOption option;
    option.setTextDirection(text.direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    Laid out;
    double height = 0, widest = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++out.lines;
        if (text.maxLines <= 0 || out.lines <= text.maxLines) {
            height += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
    }
    layout.endLayout();
    if (out.lines == 0) // an empty text still takes one line
        height = QFontMetricsF(font).height();
    // Rounded up, so a box of this size is not a fraction too small for the text.
    out.size = QSizeF(std::ceil(widest), std::ceil(height));
    return out;
}

} // namespace

Measure::Measure(double textScaleFactor, TextStyles styles) : m_scale(textScaleFactor), m_styles(std::move(styles)) {}

Measure::Key Measure::keyOf(const TextSpec &text)
{
    // The font goes in unscaled; the scale is the same for the whole life of a Measure, so it need
    // not be part of the key.
    return {text.text, text.font.key(), text.maxLines, int(text.direction)};
}

QFont Measure::scaled(const QFont &font) const
{
    return TextStyles::scaled(font, m_scale);
}

QSizeF Measure::computeTextSize(const TextSpec &text)
{
    const Key key = keyOf(text);
    if (auto it = m_sizes.find(key); it != m_sizes.end())
        return it->second;
    if (m_sizes.size() >= kCacheLimit)
        m_sizes.clear();
    ++m_layouts;
    // A width this large stands for no limit, so wrapping plays no part in the size.
    const QSizeF size = layOut(text, scaled(text.font), std::numeric_limits<int>::max() / 4.0).size;
    m_sizes.emplace(key, size);
    return size;
}

bool Measure::computeTextIsOverflow(const TextSpec &text, double maxWidth)
{
    const auto [t, f, l, d] = keyOf(text);
    // The exact width is part of the key: 200 and 200.5 are two answers.
    const OverflowKey key{t, f, l, d, maxWidth};
    if (auto it = m_overflows.find(key); it != m_overflows.end())
        return it->second;
    if (m_overflows.size() >= kCacheLimit)
        m_overflows.clear();
    ++m_layouts;
    // A negative width is laid out as 0.
    const Laid laid = layOut(text, scaled(text.font), std::max(0.0, maxWidth));
    const bool overflow = text.maxLines > 0 && laid.lines > text.maxLines;
    m_overflows.emplace(key, overflow);
    return overflow;
}

double Measure::namedHeight(const QString &name, const QFont &font)
{
    // Only the name is looked up, so a name must always come with the same font.
    if (auto it = m_named.find(name); it != m_named.end())
        return *it;
    const double height = computeTextSize({QStringLiteral("X"), font}).height();
    m_named.insert(name, height);
    return height;
}

double Measure::bodyMediumHeight() { return namedHeight(QStringLiteral("bodyMediumHeight"), m_styles.bodyMedium); }
double Measure::bodySmallHeight() { return namedHeight(QStringLiteral("bodySmallHeight"), m_styles.bodySmall); }
double Measure::labelSmallHeight() { return namedHeight(QStringLiteral("labelSmallHeight"), m_styles.labelSmall); }
double Measure::titleSmallHeight() { return namedHeight(QStringLiteral("titleSmallHeight"), m_styles.titleSmall); }
double Measure::titleMediumHeight() { return namedHeight(QStringLiteral("titleMediumHeight"), m_styles.titleMedium); }
