/*
 * Finishes a sign-in by running the callbacks of PanelLoginDeps in a fixed order, skipping the
 * unset ones. completePanelLogin waits only for the profile clearing; the data prefetch is started
 * and left to run, so opening the home page does not wait for it. The mounted check splits the
 * sequence: the steps before it run even when the page has gone, those after it do not.
 * setDefaultDeps and defaultDeps share one process-wide set of callbacks.
 */
#include "pages/login/panel_login_success.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/logging.h"

QString panelLoginNavigationText(PanelLoginNavigation mode)
{
    return mode == PanelLoginNavigation::replace ? QStringLiteral("PanelLoginNavigation.replace")
                                                 : QStringLiteral("PanelLoginNavigation.resetStack");
}

namespace PanelLogin {

namespace {

PanelLoginDeps &panelLoginDefaults()
{
    static PanelLoginDeps deps;
    return deps;
}

QCoro::Task<> refreshCurrencyLogged(std::function<QCoro::Task<>()> refresh)
{
    try {
        // Inside the try, so a throw from the call itself is logged just like one from the awaited
        // task.
        auto run = refresh();
        co_await std::move(run);
    } catch (...) {
        commonPrint().log(QStringLiteral("panel login currency refresh failed: ") + exceptionText(std::current_exception()),
                          LogLevel::warning);
    }
}

} // namespace

void setDefaultDeps(PanelLoginDeps deps) { panelLoginDefaults() = std::move(deps); }
const PanelLoginDeps &defaultDeps() { return panelLoginDefaults(); }

QCoro::Task<> prefetchLoginPanelData(PanelLoginDeps deps)
{
    if (deps.fetchUserInfo) {
        try {
            // A failure is logged and swallowed here, so the currency refresh below starts either
            // way.
            co_await withTimeout(deps.fetchUserInfo(), kPrefetchLimitMs, QStringLiteral("panel login prefetch"));
        } catch (...) {
            commonPrint().log(QStringLiteral("panel login prefetch failed: ") + exceptionText(std::current_exception()),
                              LogLevel::warning);
        }
    }
    if (deps.refreshCurrency)
        fireAndForget(refreshCurrencyLogged(deps.refreshCurrency), QStringLiteral("panel login currency refresh"));
}

} // namespace PanelLogin

QCoro::Task<> completePanelLogin(PanelLoginDeps deps, std::function<bool()> mounted, PanelLoginNavigation routeMode)
{
    if (deps.clearSubscriptionProfile) {
        // Awaited before the prefetch starts, so the old profile's clearing has finished when new
        // data begins to load.
        auto clear = deps.clearSubscriptionProfile();
        co_await std::move(clear);
    }
    fireAndForget(PanelLogin::prefetchLoginPanelData(deps), QStringLiteral("panel login prefetch"));
    if (deps.invalidateClientNotices)
        deps.invalidateClientNotices();
    if (deps.resetDashboardMarks)
        deps.resetDashboardMarks();
    // An empty mounted counts as still shown.
    if (mounted && !mounted())
        co_return;
    if (deps.updateTray)
        deps.updateTray();
    if (deps.selectDashboard)
        deps.selectDashboard();
    if (deps.notifyLoginSuccess)
        deps.notifyLoginSuccess();
    if (deps.navigateHome)
        deps.navigateHome(routeMode);
}
