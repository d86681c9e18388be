/*
 * Holds the fixed facts about each dashboard card as switches over one enum: where it is offered,
 * how wide it is and how it is drawn. featureSheetWidgets walks the enum and keeps what passes
 * both the platform and the registry switch, and featureSheetLayout turns those entries into grid
 * places. A new enum value falls into the defaults: offered on all four platforms and four columns
 * wide, but with an empty card view until dashboardCardView gets a case for it.
 */
#include "pages/dashboard/dashboard_widgets.h"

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
    default:
        return kDashboardEverywhere;
    }
}

std::optional<DashboardWidgetEntry> dashboardWidgetEntry(DashboardWidget widget)
{
    switch (widget) {
    case DashboardWidget::outboundModeV2:
    case DashboardWidget::outboundMode:
    case DashboardWidget::trafficUsage:
        return std::nullopt;
    default:
        // Four of the grid's eight columns, so two cards fill a row (4 + 4 = 8).
        return DashboardWidgetEntry{widget, 4};
    }
}

QList<DashboardWidgetEntry> featureSheetWidgets(SupportPlatform platform)
{
    QList<DashboardWidgetEntry> out;
    // Enum order becomes sheet order, so moving a value in the enum moves its card. On Android,
    // for example, tunButton is dropped by the platform test and vpnButton stays.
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
    // Spans keep the order of the entries, and heights are matched to them by position, so both
    // lists must be built in the same order.
    QList<int> spans;
    for (const DashboardWidgetEntry &entry : entries)
        spans.append(entry.columns);
    return packGridSlots(spans, kFeatureGridColumns, heights, width, kFeatureGridSpacing, kFeatureGridSpacing);
}

QString dashboardWidgetName(DashboardWidget widget)
{
    return wireName(widget);
}

DashboardCardView dashboardCardView(DashboardWidget widget)
{
    auto card = [](const char *view, const char *titleKey, const char *icon, const char *target) {
        return DashboardCardView{QString::fromLatin1(view), QString::fromLatin1(titleKey), QString(),
                                 QString::fromLatin1(icon), QString::fromLatin1(target)};
    };
    switch (widget) {
    case DashboardWidget::networkDetection:
        return card("detection", "networkDetection", "dashboard_network", "");
    case DashboardWidget::tunButton:
        return card("switch", "tun", "dashboard_chart", "tun");
    case DashboardWidget::vpnButton: {
        DashboardCardView vpn = card("switch", "", "dashboard_chart", "vpn");
        vpn.fixedTitle = QStringLiteral("VPN");
        return vpn;
    }
    case DashboardWidget::systemProxyButton:
        return card("switch", "systemProxy", "dashboard_shuffle", "systemProxy");
    case DashboardWidget::intranetIp:
        return card("intranet", "intranetIP", "dashboard_devices", "");
    case DashboardWidget::campusNetwork:
        return card("campus", "campusNetworkMode", "school", "");
    // For shortcuts the target is the page name that DashboardHooks::openShortcut expects,
    // separate from the title key: the scripts card pairs the key "overrideScript" with the page
    // "overrideScripts".
    case DashboardWidget::landingProxyButton:
        return card("shortcut", "landingProxy", "dashboard_swap", "landingProxy");
    case DashboardWidget::addedRulesButton:
        return card("shortcut", "addedRules", "dashboard_rule", "addedRules");
    case DashboardWidget::overrideScriptsButton:
        return card("shortcut", "overrideScript", "dashboard_code", "overrideScripts");
    default:
        return {};
    }
}
