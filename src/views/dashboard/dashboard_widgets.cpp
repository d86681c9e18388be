/*
 * Decides which dashboard widgets the feature sheet offers on a platform and where they sit.
 * featureSheetWidgets filters the enum by platform and by having an entry, and featureSheetLayout
 * turns the column counts of such entries into grid slots.
 */
#include "views/dashboard/dashboard_widgets.h"

namespace {

using P = SupportPlatform;
const QList<SupportPlatform> kDashboardDesktop{P::Windows, P::MacOS, P::Linux};
const QList<SupportPlatform> kDashboardEverywhere{P::Windows, P::MacOS, P::Linux, P::Android};

} // namespace

QList<DashboardWidget> allDashboardWidgets() { return enumValues<DashboardWidget>(); }

QList<SupportPlatform> dashboardWidgetPlatforms(DashboardWidget widget)
{
    switch (widget) {
    case DashboardWidget::tunButton:
    case DashboardWidget::systemProxyButton:
    case DashboardWidget::campusNetwork:
        return kDashboardDesktop;
    case DashboardWidget::vpnButton:
        // The VPN settings steer the system VPN service of the phone build.
        return {SupportPlatform::Android};
    // A widget not named above counts as available everywhere, so a new platform-bound one needs
    // its own case.
    default:
        return kDashboardEverywhere;
    }
}

// The three widgets without an entry stay off the feature sheet on every platform; the others, new
// ones included, span 4 columns.
std::optional<DashboardWidgetEntry> dashboardWidgetEntry(DashboardWidget widget)
{
    switch (widget) {
    case DashboardWidget::outboundModeV2:
    case DashboardWidget::outboundMode:
    case DashboardWidget::trafficUsage:
        return std::nullopt;
    default:
        return DashboardWidgetEntry{widget, 4};
    }
}

// Keeps the enum's order. On Linux, for example, vpnButton is left out, while Android loses
// tunButton, systemProxyButton and campusNetwork.
QList<DashboardWidgetEntry> featureSheetWidgets(SupportPlatform platform)
{
    QList<DashboardWidgetEntry> out;
    for (DashboardWidget widget : allDashboardWidgets()) {
        if (!dashboardWidgetPlatforms(widget).contains(platform))
            continue;
        if (const auto entry = dashboardWidgetEntry(widget))
            out.append(*entry);
    }
    return out;
}

GridGeometry featureSheetLayout(const QList<DashboardWidgetEntry> &entries, const QList<double> &heights, double width)
{
    QList<int> spans;
    for (const DashboardWidgetEntry &entry : entries)
        spans.append(entry.columns);
    return packGridSlots(spans, kFeatureGridColumns, heights, width, kFeatureGridSpacing, kFeatureGridSpacing);
}

QString dashboardWidgetName(DashboardWidget widget)
{
    return wireName(widget);
}
