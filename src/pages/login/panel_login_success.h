#pragma once
// The one sequence that turns a fresh panel session into the signed-in
// application: forget the previous account's subscription profile, start
// loading the new account's data, reset the dashboard's once-per-session
// marks, then (while the calling page is still shown) refresh the tray,
// select the dashboard, raise the login refresh signal and open "/home".

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

enum class PanelLoginNavigation { replace = 0, resetStack = 1 };

// "PanelLoginNavigation.replace" / "PanelLoginNavigation.resetStack".
QString panelLoginNavigationText(PanelLoginNavigation mode);

// What the sequence calls; the application wires the real parts, tests pass
// recording fakes. Unset members are skipped.
struct PanelLoginDeps {
    std::function<QCoro::Task<>()> clearSubscriptionProfile; // swallows its own failures
    std::function<QCoro::Task<>()> fetchUserInfo;
    std::function<QCoro::Task<>()> refreshCurrency; // forced
    std::function<void()> invalidateClientNotices;
    std::function<void()> resetDashboardMarks;
    std::function<void()> updateTray;
    std::function<void()> selectDashboard;
    std::function<void()> notifyLoginSuccess;
    std::function<void(PanelLoginNavigation)> navigateHome;
};

namespace PanelLogin {

inline constexpr qint64 kPrefetchLimitMs = 12'000;

// The process-wide parts (installed by start-up).
void setDefaultDeps(PanelLoginDeps deps);
const PanelLoginDeps &defaultDeps();

// Runs the user-information fetch bounded by 12 s, then starts the forced
// currency refresh; failures are logged, never thrown.
QCoro::Task<> prefetchLoginPanelData(PanelLoginDeps deps);

} // namespace PanelLogin

// mounted tells whether the calling page is still shown.
QCoro::Task<> completePanelLogin(PanelLoginDeps deps, std::function<bool()> mounted,
                                 PanelLoginNavigation routeMode = PanelLoginNavigation::replace);
