#pragma once
// The connect button's rules: when it is enabled, tappable and animated, what
// it says inside and under itself, its sizes and opacity, and its palette.
// Pure functions; the QML only draws what they give.

#include <QColor>
#include <QString>

#include <optional>

class AppLocalizations;

struct ConnectButtonInputs {
    bool initialised = false;  // start-up connected the core and ran the first setup
    bool running = false;      // a run time is set
    bool coreConnected = false;
    bool canConnect = false;
    bool uiActive = false;     // focused window, dashboard shown
    bool wide = false;         // dashboard width above 800
    std::optional<QString> blockedMessage;
};

struct ConnectButtonLook {
    bool enabled = false;
    bool tappable = false;
    bool animate = false;
    bool runningShown = false;
    double diameter = 144;
    double labelFontSize = 13;
    double iconSize = 0;
    std::optional<QString> innerLabel;
    double opacity = 1;
    // Printed under the button while connecting is blocked.
    std::optional<QString> blockedText;
    double auraSide = 0;
    double outerRadius = 0;
    double ringRadius = 0;
    QString accessibleLabel;
    // Length of one aura cycle.
    int cycleMs = 3000;
};

inline constexpr double kDashboardWideWidth = 800;
inline constexpr int kAuraCycleMs = 3000;
inline constexpr int kAuraRunningCycleMs = 2400;

ConnectButtonLook connectButtonLook(const ConnectButtonInputs &in, const AppLocalizations &texts);

// The dashboard's width: the content width when above 0, else the window's
// when above 0, else 800.
double dashboardWidth(double contentWidth, double windowWidth);

// The spacing around the bottom card's dividers: the page spacing held to 8..10.
double dividerSpacing(double pageSpacing);

// The scheme roles the palette is made from.
struct ConnectSchemeRoles {
    QColor primary;
    std::optional<QColor> primaryContainer;
    QColor tertiary;
    QColor outline;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
};

struct ConnectPalette {
    QColor accent;
    QColor first;
    QColor second;
    double glowBase = 0;
    double glowPulse = 0;
    double ripple = 0;
    bool operator==(const ConnectPalette &) const = default;
};

// mix(a, b, f): f of the way from a to b, alpha included.
QColor mixColors(const QColor &a, const QColor &b, double f);
QColor withAlpha(const QColor &color, double alpha);
ConnectPalette connectPalette(bool dark, bool running, bool enabled, const ConnectSchemeRoles &roles);
