/*
 * Builds a dashboard model over hand-filled cells, so that each picture state comes from fixed
 * values instead of a running core. The state name becomes two flags, which pick the cell values;
 * the callbacks given to the model then read and write those same cells. Starting, stopping or
 * changing the mode therefore shows up through shared cells alone. A name other than "signed-out"
 * or "connected" gives the signed-in, stopped dashboard.
 */
#include "view-gallery/dashboard_demo.h"

#include "l10n/l10n.h"

namespace {

// T comes from the argument, so optional values are spelled out as std::optional at the call; a
// bare std::nullopt would make a cell of the wrong type.
template <typename T>
std::shared_ptr<cells::Cell<T>> demoCell(const char *name, T value)
{
    return std::make_shared<cells::Cell<T>>(QString::fromLatin1(name), std::move(value));
}

} // namespace

std::unique_ptr<DashboardDemo> makeDashboardDemo(const QString &state)
{
    auto demo = std::make_unique<DashboardDemo>();
    const bool signedIn = state != QLatin1String("signed-out");
    const bool connected = state == QLatin1String("connected");
    DashboardCells &c = demo->cells;
    c.coreStatus = demoCell("coreStatusProvider", CoreStatus::connected);
    c.runTime = demoCell("runTimeProvider", connected ? std::optional<qint64>(3'725'000) : std::nullopt);
    FixedList<Traffic> traffic(Traffics::kCapacity);
    if (connected) {
        traffic.add(Traffic{2048, 40960});
        traffic.add(Traffic{1536, 1'363'148});
    }
    c.traffics = demoCell("trafficsProvider", traffic);
    c.init = demoCell("initProvider", true);
    c.canConnect = demoCell("dashboardCanConnectProvider", signedIn);
    // The text is fetched once, here, so the language has to be loaded before the demo is built.
    c.blockedMessage = demoCell("dashboardConnectBlockedMessageProvider",
                                signedIn ? std::optional<QString>() : std::optional<QString>(appLocalizations().clickToUpdateNodes()));
    c.uiActive = demoCell("dashboardUiActiveProvider", true);
    c.patchClashConfig = demoCell("patchClashConfigProvider", PatchClashConfig{});
    c.networkSetting = demoCell("networkSettingProvider", NetworkProps{});
    c.vpnSetting = demoCell("vpnSettingProvider", VpnProps{});
    NetworkDetectionState detection;
    detection.ipInfo = IpInfo{QStringLiteral("203.0.113.24"), QStringLiteral("nl")};
    c.networkDetection = demoCell("networkDetectionProvider", detection);
    c.localIp = demoCell("localIpProvider", std::optional<QString>(QStringLiteral("192.168.1.23")));
    auto patch = c.patchClashConfig;
    c.changeMode = [patch](Mode mode) {
        PatchClashConfig next = patch->value();
        next.mode = mode;
        patch->set(next);
    };
    c.version = QStringLiteral("1.0.0");

    DashboardRoadDeps road;
    road.canConnect = [cell = c.canConnect]() { return cell->value(); };
    road.blockedMessage = [cell = c.blockedMessage]() { return cell->value(); };
    road.networkSetting = c.networkSetting;
    // Starting sets a run time of 0 and stopping clears it. Nothing is awaited, so the captured
    // cell is used before the call returns.
    road.updateStatus = [runTime = c.runTime](bool running) -> QCoro::Task<> {
        runTime->set(running ? std::optional<qint64>(0) : std::nullopt);
        co_return;
    };
    road.coreStatus = [cell = c.coreStatus]() { return cell->value(); };
    road.confirm = [](QString) -> QCoro::Task<std::optional<bool>> { co_return true; };
    road.restartCore = []() -> QCoro::Task<bool> { co_return true; };
    // The cells are filled before the model receives them. DashboardDemo declares cells ahead of
    // model, so the model is destroyed first.
    demo->model = std::make_unique<DashboardModel>(c, std::move(road));
    return demo;
}
