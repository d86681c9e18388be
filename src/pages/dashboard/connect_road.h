#pragma once
// What the dashboard does when the user connects, disconnects or restarts the
// core. The tap road: a start reads can-connect again (a refusal shows the
// reason as a toast and stops), switches the system proxy on when it is off,
// cancels a pending debounced status change and asks for the new running
// state. A failed start, stop or core restart is caught and shown as one
// toast in its user-facing text; nothing fails silently.

#include "enums/enums.h"
#include "models/props.h"
#include "providers/cell.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

struct DashboardRoadDeps {
    std::function<bool()> canConnect;
    std::function<std::optional<QString>()> blockedMessage;
    std::shared_ptr<cells::Cell<NetworkProps>> networkSetting;
    // SetupAction::updateStatus.
    std::function<QCoro::Task<>(bool running)> updateStatus;
    // The core status now.
    std::function<CoreStatus()> coreStatus;
    // Dialogs.showMessage: true when confirmed, false cancelled, none dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QString message)> confirm;
    // CoreAction::restartCore: false when the lifecycle reports failure.
    std::function<QCoro::Task<bool>()> restartCore;
    // An info toast; globalState().showNotifier when unset.
    std::function<void(const QString &)> toast;
};

class DashboardRoad {
public:
    explicit DashboardRoad(DashboardRoadDeps deps);
    ~DashboardRoad();

    // The connect button's tap, given the running state it showed.
    QCoro::Task<> quickConnectTap(bool wasRunning);
    // The core status pill's tap: nothing while connecting; else a
    // confirmation, then the restart.
    QCoro::Task<> coreStatusTap();

    // Started and not awaited (what the views call).
    void onQuickConnectTap(bool wasRunning);
    void onCoreStatusTap();

private:
    void toast(const QString &text) const;

    DashboardRoadDeps m_deps;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
