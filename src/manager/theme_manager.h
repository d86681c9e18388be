#pragma once
// ThemeManager: the user's text scale (clamped to 0.8 .. 1.4), the top inset
// limit, and the view size measured from the window's content into
// viewSizeProvider (through ThemeAction.updateViewSize).

#include "models/props.h"
#include "providers/cell.h"

#include <QObject>
#include <QSizeF>

#include <functional>
#include <optional>

class Theme;

namespace theme_rules {
inline constexpr double kMinTextScale = 0.8;
inline constexpr double kMaxTextScale = 1.4;
inline constexpr double kOversizedInsetShare = 0.3;
inline constexpr double kLimitedTopInset = 20;

// The setting's scale when enabled, else the platform's; clamped.
double textScale(const TextScale &setting, double platformScale);
// A top inset above 30 % of the screen height is shown as 20 pixels.
double topInset(double top, double screenHeight);
// The offered size when both sides are above 0; else the window's physical
// size divided by its pixel ratio when all are positive; else none.
std::optional<QSizeF> viewSize(QSizeF offered, QSizeF physical, double devicePixelRatio);
} // namespace theme_rules

struct ThemeManagerDeps {
    std::shared_ptr<cells::Cell<ThemeProps>> themeSetting;
    // The platform's text scale, read once at first use.
    std::function<double()> platformTextScale;
    // ThemeAction.updateViewSize.
    std::function<void(QSizeF)> updateViewSize;
    // The view kit's theme (text styles at the scale); may be null.
    Theme *theme = nullptr;
};

class ThemeManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(double textScale READ textScale NOTIFY textScaleChanged)
public:
    explicit ThemeManager(ThemeManagerDeps deps, QObject *parent = nullptr);

    double textScale() const { return m_textScale; }
    // The rebuild: reads the setting again and hands the scale to the theme.
    void rebuild();
    // Layout of the window content: reports a new view size once.
    Q_INVOKABLE void layout(double width, double height, double physicalWidth = 0, double physicalHeight = 0,
                            double devicePixelRatio = 0);
    Q_INVOKABLE double topInset(double top, double screenHeight) const { return theme_rules::topInset(top, screenHeight); }
    std::optional<QSizeF> lastReported() const { return m_lastSize; }

signals:
    void textScaleChanged();

private:
    ThemeManagerDeps m_deps;
    std::optional<double> m_platformScale;
    double m_textScale = 1.0;
    std::optional<QSizeF> m_lastSize;
    cells::Subscription m_themeWatch;
};
