/*
 * Brings back the saved panel login in two stages. The first loads local state and answers whether
 * a session exists; the second takes that answer and does the network work, with an availability
 * check and a silent re-login. Failures of either network call become false, so they never break
 * the start.
 */
#include "app/session_restore.h"

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "foundation/async.h"
#include "foundation/logging.h"
#include "providers/panel_state.h"

namespace {

QCoro::Task<bool> sessionAvailability(bool force)
{
    try {
        const bool available = co_await ConfigService::instance().checkAvailability(force);
        co_return available;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> sessionRelogin()
{
    try {
        const bool renewed = co_await ApiService::instance().refreshTokenOnAppStartup(true);
        co_return renewed;
    } catch (...) {
        co_return false;
    }
}

} // namespace

QCoro::Task<bool> restoreStoredSession(PanelState &panel)
{
    try {
        // The order matters: the address and token are loaded before the login test, and the panel
        // cache is read only for a logged-in session.
        ConfigService::instance().loadCachedRemoteConfig();
        ApiService &api = ApiService::instance();
        QCoro::Task<> baseUrl = api.loadSavedApiBaseUrl();
        co_await std::move(baseUrl);
        QCoro::Task<> token = api.loadSavedToken();
        co_await std::move(token);
        if (!api.isLoggedIn())
            co_return false;
        QCoro::Task<> cached = panel.restorePanelCache();
        co_await std::move(cached);
        co_return true;
    } catch (const std::exception &e) {
        // A failure after the token was loaded, such as in the panel cache, also ends in false.
        commonPrint().log(QStringLiteral("stored session not restored: ") + exceptionText(e), LogLevel::warning);
    } catch (...) {
    }
    co_return false;
}

QCoro::Task<> warmUpStoredSession(PanelState &panel, bool hasSession)
{
    ApiService &api = ApiService::instance();
    if (!hasSession) {
        const bool available = co_await sessionAvailability(true);
        commonPrint().log(available ? QStringLiteral("service available: the remote configuration answered")
                                    : QStringLiteral("service unavailable: no remote configuration source answered"),
                          LogLevel::info);
        co_return;
    }
    // Signalled before the network work, so listeners need not wait for it.
    panel.notifyStartupSessionReady();
    fireAndForget(ConfigService::instance().ensureOssConfigLoaded(), QStringLiteral("remote configuration"));
    Promise<bool> available = promiseOf(sessionAvailability(false));
    std::optional<Promise<bool>> relogin;
    // With a saved address the re-login runs alongside the availability check; without one it
    // waits until the check has succeeded.
    if (!currentApiBaseUrl().value_or(QString()).trimmed().isEmpty())
        relogin = promiseOf(sessionRelogin());
    bool reachable = co_await available;
    commonPrint().log(reachable ? QStringLiteral("service available: the remote configuration answered")
                                : QStringLiteral("service unavailable: no remote configuration source answered"),
                      LogLevel::info);
    if (!reachable) {
        Promise<> pause;
        // One more try after 800 ms.
        Clock::instance().singleShot(800, nullptr, [pause]() { pause.complete(); });
        co_await pause.settled();
        // The login is tested again after each wait, since the user may have logged out meanwhile.
        if (!api.isLoggedIn())
            co_return;
        reachable = co_await sessionAvailability(false);
    }
    if (!api.isLoggedIn())
        co_return;
    if (relogin)
        co_await *relogin;
    else if (reachable)
        co_await sessionRelogin();
}
