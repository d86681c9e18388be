/*
 * Works out from plain flags and scheme colours how the connect button looks. connectButtonLook
 * settles the state flags first, since the inner label, opacity and cycle length depend on them.
 * connectPalette is a separate call and takes the enabled result as an argument, so the two agree
 * only if the caller passes it on. Nothing is kept between calls: a changed input shows only after
 * asking again.
 */
#include "pages/dashboard/connect_button_rules.h"

#include <algorithm>

#include "l10n/l10n.h"

ConnectButtonLook connectButtonLook(const ConnectButtonInputs &in, const AppLocalizations &texts)
{
    ConnectButtonLook look;
    look.enabled = in.initialised && in.canConnect;
    look.tappable = look.enabled && in.coreConnected;
    look.animate = look.enabled && in.uiActive;
    look.runningShown = in.running && look.enabled;
    look.diameter = in.wide ? 156 : 144;
    look.labelFontSize = in.wide ? 14 : 13;
    look.iconSize = 0.3 * look.diameter;
    if (in.canConnect && look.enabled)
        look.innerLabel = in.running ? texts.disconnecting() : texts.openConnect();
    // The two disabled cases differ: 0.62 means start-up has not finished, 0.75 means connecting
    // is blocked. An enabled button is dimmed to 0.78 until the core is connected.
    if (!look.enabled)
        look.opacity = in.canConnect ? 0.62 : 0.75;
    else
        look.opacity = in.coreConnected ? 1.0 : 0.78;
    if (!in.canConnect)
        look.blockedText = in.blockedMessage.value_or(texts.noPlan());
    // The aura's side is twice outerRadius. A diameter of 156 gives side 220, outer radius 110 and
    // ring radius 92; 144 gives 208, 104 and 86.
    look.auraSide = look.diameter + 64;
    look.outerRadius = (look.diameter + 64) / 2;
    look.ringRadius = (look.diameter + 28) / 2;
    look.accessibleLabel = in.running ? texts.disconnecting() : texts.openConnect();
    look.cycleMs = look.runningShown ? kAuraRunningCycleMs : kAuraCycleMs;
    return look;
}

double dividerSpacing(double pageSpacing)
{
    return std::clamp(pageSpacing, 8.0, 10.0);
}

double dashboardWidth(double contentWidth, double windowWidth)
{
    if (contentWidth > 0)
        return contentWidth;
    if (windowWidth > 0)
        return windowWidth;
    return kDashboardWideWidth;
}

QColor mixColors(const QColor &a, const QColor &b, double f)
{
    auto lerp = [f](double x, double y) { return x + (y - x) * f; };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())), float(lerp(a.blueF(), b.blueF())),
                            float(lerp(a.alphaF(), b.alphaF())));
}

QColor withAlpha(const QColor &color, double alpha)
{
    QColor out = color;
    out.setAlphaF(float(alpha));
    return out;
}

ConnectPalette connectPalette(bool dark, bool running, bool enabled, const ConnectSchemeRoles &roles)
{
    if (!enabled)
        return {roles.outline, roles.surfaceContainerHigh, roles.surfaceContainerHighest, 0, 0, 0};
    // Without a container role primary takes its place, so the light stopped mix blends primary
    // with itself and stays primary.
    const QColor container = roles.primaryContainer.value_or(roles.primary);
    if (!running) {
        if (!dark)
            return {roles.primary, roles.primary, mixColors(roles.primary, container, 0.38), 0.10, 0.04, 0.28};
        return {roles.primary, withAlpha(roles.primary, 0.68), withAlpha(mixColors(roles.primary, roles.tertiary, 0.32), 0.48), 0.20,
                0.07, 0.38};
    }
    if (!dark)
        return {roles.tertiary, roles.tertiary, mixColors(roles.tertiary, container, 0.45), 0.14, 0.05, 0.34};
    return {roles.tertiary, withAlpha(roles.tertiary, 0.78), withAlpha(mixColors(roles.tertiary, container, 0.45), 0.58), 0.24, 0.08,
            0.48};
}
