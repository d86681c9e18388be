/*
 * Works out the text scale and the view size and passes on each result. A change of the theme
 * setting runs rebuild(), which gives the scale to the theme; the window content calls layout(),
 * which reports a size only when it is usable and new.
 */
#include "manager/theme_manager.h"

#include "widgets/theme.h"

#include <algorithm>

namespace theme_rules {

double textScale(const TextScale &setting, double platformScale)
{
    const double scale = setting.enable ? setting.scale : platformScale;
    // std::clamp lets NaN through, and NaN differs from itself, so rebuild() would signal a change
    // each time.
    if (!(scale == scale)) // not a number
        return 1.0;
    return std::clamp(scale, kMinTextScale, kMaxTextScale);
}

double topInset(double top, double screenHeight)
{
    // At a height of 800 the limit is 240: an inset of 250 becomes 20, one of 240 stays.
    return top > screenHeight * kOversizedInsetShare ? kLimitedTopInset : top;
}

std::optional<QSizeF> viewSize(QSizeF offered, QSizeF physical, double devicePixelRatio)
{
    if (offered.width() > 0 && offered.height() > 0)
        return offered;
    if (physical.width() > 0 && physical.height() > 0 && devicePixelRatio > 0)
        return physical / devicePixelRatio;
    return std::nullopt;
}

} // namespace theme_rules

ThemeManager::ThemeManager(ThemeManagerDeps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps))
{
    if (m_deps.themeSetting)
        m_themeWatch = m_deps.themeSetting->listen([this]() { rebuild(); });
    rebuild();
}

void ThemeManager::rebuild()
{
    if (!m_platformScale)
        m_platformScale = m_deps.platformTextScale ? m_deps.platformTextScale() : 1.0;
    const TextScale setting = m_deps.themeSetting ? m_deps.themeSetting->value().textScale : TextScale{};
    const double scale = theme_rules::textScale(setting, *m_platformScale);
    if (m_deps.theme)
        m_deps.theme->setTextScale(scale);
    if (scale != m_textScale) {
        m_textScale = scale;
        emit textScaleChanged();
    }
}

void ThemeManager::layout(double width, double height, double physicalWidth, double physicalHeight,
                          double devicePixelRatio)
{
    const auto size = theme_rules::viewSize(QSizeF(width, height), QSizeF(physicalWidth, physicalHeight), devicePixelRatio);
    if (!size || (m_lastSize && *m_lastSize == *size))
        return;
    // Stored before the callback, so a layout() call made from within it with the same size stops
    // above.
    m_lastSize = size;
    if (m_deps.updateViewSize)
        m_deps.updateViewSize(*size);
}
