/*
 * Translates the application's state container, derived cells and actions into the two dependency
 * bundles the dashboard model is built from. Cells are handed over as shared pointers, so the
 * model watches the same cells the rest of the program writes. Commands capture a plain pointer to
 * the actions, which must therefore outlive both bundles.
 */
#include "pages/dashboard/dashboard_wiring.h"

#include "common/global_state.h"
#include "providers/actions/actions.h"
#include "providers/derived_cells.h"
#include "providers/network_detection.h"
#include "providers/state_container.h"

DashboardCells dashboardCellsFrom(StateContainer &state, DerivedCells &derived, Actions &actions,
                                  std::shared_ptr<NetworkDetection> detection, QString version)
{
    DashboardCells c;
    RuntimeCells &r = state.runtime;
    SettingsCells &s = state.settings;
    c.coreStatus = r.coreStatus;
    c.runTime = r.runTime;
    c.traffics = r.traffics;
    c.init = r.init;
    c.canConnect = derived.dashboardCanConnect;
    c.blockedMessage = derived.dashboardConnectBlockedMessage;
    c.uiActive = derived.dashboardUiActive;
    c.patchClashConfig = s.patchClashConfig;
    c.networkSetting = s.networkSetting;
    c.vpnSetting = s.vpnSetting;
    // The detection object is itself the cell. Without one, a cell with a default state takes its
    // place, so the model has no null to handle.
    c.networkDetection = detection
                             ? std::shared_ptr<cells::Cell<NetworkDetectionState>>(detection)
                             : std::make_shared<cells::Cell<NetworkDetectionState>>(QStringLiteral("networkDetectionProvider"),
                                                                                    NetworkDetectionState{});
    c.localIp = r.localIp;
    c.checkIp = derived.checkIp;
    // Left unset without a detection, which keeps the model from running address checks. The weak
    // pointer makes a late call do nothing once the detection is gone.
    if (detection)
        c.startCheck = [weak = std::weak_ptr<NetworkDetection>(detection)]() {
            if (auto cell = weak.lock())
                cell->startCheck();
        };
    Actions *a = &actions;
    c.changeMode = [a](Mode mode) { a->setup.changeMode(mode); };
    c.version = std::move(version);
    return c;
}

DashboardRoadDeps dashboardRoadDepsFrom(StateContainer &state, DerivedCells &derived, Actions &actions)
{
    DashboardRoadDeps d;
    auto canConnect = derived.dashboardCanConnect;
    auto blocked = derived.dashboardConnectBlockedMessage;
    auto status = state.runtime.coreStatus;
    Actions *a = &actions;
    // Gating and status are read at each call, not captured as values, so a press is judged by the
    // state at that moment.
    d.canConnect = [canConnect]() { return canConnect->value(); };
    d.blockedMessage = [blocked]() { return blocked->value(); };
    d.networkSetting = state.settings.networkSetting;
    d.updateStatus = [a](bool running) { return a->setup.updateStatus(running); };
    d.coreStatus = [status]() { return status->value(); };
    d.confirm = [](QString message) { return globalState().showMessage(std::move(message)); };
    d.restartCore = [a]() { return a->core.restartCore(); };
    return d;
}
