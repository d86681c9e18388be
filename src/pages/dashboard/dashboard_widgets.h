#pragma once
// The dashboard's feature cards: which platforms offer each card, the card
// registry (one grid entry with its column span per card) and the feature
// sheet's list and packing on its 8-column grid.

#include "enums/enums.h"
#include "models/settings_enums.h"
#include "widgets/grid_packing.h"

#include <QList>
#include <QString>

#include <optional>

inline constexpr int kFeatureGridColumns = 8;
inline constexpr double kFeatureGridSpacing = 8;
inline constexpr double kFeatureSheetPadding = 16;

struct DashboardWidgetEntry {
    DashboardWidget widget = DashboardWidget::networkDetection;
    int columns = 4;
    bool operator==(const DashboardWidgetEntry &) const = default;
};

// Every value, in declaration order.
QList<DashboardWidget> allDashboardWidgets();
// The platforms on which the card is offered.
QList<SupportPlatform> dashboardWidgetPlatforms(DashboardWidget widget);
// The registry entry; none for the values that exist only as stored names
// (outboundModeV2, outboundMode, trafficUsage).
std::optional<DashboardWidgetEntry> dashboardWidgetEntry(DashboardWidget widget);
// The cards of the feature sheet on platform, in declaration order.
QList<DashboardWidgetEntry> featureSheetWidgets(SupportPlatform platform = currentPlatform());
// The places of the sheet's cards (heights in list order) in a body of the
// given inner width: 8 columns, 8 apart both ways.
GridGeometry featureSheetLayout(const QList<DashboardWidgetEntry> &entries, const QList<double> &heights, double width);
// The stored name ("networkDetection").
QString dashboardWidgetName(DashboardWidget widget);

// How the sheet draws a card: its view ("detection", "switch", "intranet",
// "campus", "shortcut"), the L10n key of its title (none for the VPN card,
// whose title is "VPN" in every language), its icon, and what it acts on
// (the switch's row key or the shortcut's page).
struct DashboardCardView {
    QString view;
    QString titleKey;
    QString fixedTitle;
    QString icon;
    QString target;
};
DashboardCardView dashboardCardView(DashboardWidget widget);
