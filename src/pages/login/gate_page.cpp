/*
 * Decides the first page from stored data and leaves the slower panel checks to a background task.
 * start runs resolve, whose answer passes through setResolved and build to _navigateNow, posted to
 * the event loop. resolve and the warm-up are static and hold their own copy of the deps, so both
 * can outlive the page; resolve reaches it only through a QPointer. Separate flags for started,
 * scheduled and navigated keep each stage from happening twice.
 */
#include "pages/login/gate_page.h"

#include "foundation/async.h"
#include "foundation/errors.h"

namespace {

// A step whose failure counts as false.
QCoro::Task<bool> orFalse(std::function<QCoro::Task<bool>(bool)> fn, bool flag)
{
    try {
        co_return co_await fn(flag);
    } catch (...) {
        co_return false;
    }
}

// Only the timeout is swallowed; any other failure of ready reaches the catch in resolve and leads
// to the sign-in page.
QCoro::Task<> waitPreferences(std::function<QCoro::Task<>()> ready)
{
    try {
        co_await withTimeout(ready(), GatePage::kPreferencesWaitMs, QStringLiteral("preferences"));
    } catch (const TimeoutException &) {
        // Not an error: the steps go on as if the store had opened.
    }
}

} // namespace

GatePage::GatePage(GateDeps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

void GatePage::start()
{
    if (m_started)
        return;
    m_started = true;
    fireAndForget(resolve(m_deps, QPointer<GatePage>(this)), QStringLiteral("gate"));
}

QCoro::Task<> GatePage::resolve(GateDeps deps, QPointer<GatePage> page)
{
    bool session = false;
    try {
        co_await waitPreferences(deps.preferencesReady);
        deps.migrateLegacyPlaintext();
        deps.migrateLegacySubscriptionProfileStorage();
        co_await deps.initPlatformKind();
        deps.setUserAgentTag(QString());
        deps.loadCachedRemoteConfig();
        co_await deps.loadSavedApiBaseUrl();
        co_await deps.loadSavedToken();
        session = deps.hasSessionToken();
        if (session) {
            // Both restores run at once; the first failure counts.
            Promise<> user = promiseOf(deps.restoreUserInfoFromCache());
            Promise<> subscribe = promiseOf(deps.restoreSubscribeInfoFromCache());
            // Both are waited for before either result is read, so a failed user restore does not
            // leave the other still running.
            co_await user.settled();
            co_await subscribe.settled();
            user.get();
            subscribe.get();
        }
        fireAndForget(warmUpSessionInBackground(deps), QStringLiteral("gate warm-up"));
    } catch (...) {
        session = false;
    }
    if (!session && deps.beforeSignIn)
        deps.beforeSignIn();
    if (page)
        page->setResolved(session);
}

void GatePage::setResolved(bool session)
{
    m_session = session;
    // A slot on this signal may call build itself; m_scheduled then makes the call below do
    // nothing.
    emit resolved();
    build();
}

bool GatePage::build()
{
    if (!m_session || m_scheduled || m_navigated)
        return true;
    m_scheduled = true;
    postToEventLoop([this]() { _navigateNow(); }, this);
    return true;
}

void GatePage::_navigateNow()
{
    if (m_navigated || !m_session)
        return;
    // Set before the route changes, so a call made from within replaceRoute stops at the test
    // above.
    m_navigated = true;
    m_deps.replaceRoute(*m_session ? QStringLiteral("/home") : QStringLiteral("/login"));
}

QCoro::Task<> GatePage::warmUpSessionInBackground(GateDeps deps)
{
    try {
        if (!deps.hasSessionToken()) {
            co_await orFalse(deps.checkAvailability, true);
            co_return;
        }
        deps.notifyStartupSessionReady();
        fireAndForget(deps.ensureOssConfigLoaded(), QStringLiteral("oss config"));
        Promise<bool> availability = promiseOf(orFalse(deps.checkAvailability, false));
        std::optional<Promise<bool>> relogin;
        // With an address known, the token refresh runs beside the check. Without one it waits,
        // and runs only if a check succeeds.
        if (!deps.apiBaseUrl().trimmed().isEmpty())
            relogin = promiseOf(orFalse(deps.refreshTokenOnAppStartup, true));
        bool available = co_await availability;
        if (!available) {
            co_await sleepFor(kSecondCheckDelayMs);
            // The token is asked for again because the session may have ended during the wait.
            if (!deps.hasSessionToken())
                co_return;
            available = co_await orFalse(deps.checkAvailability, false);
        }
        if (!deps.hasSessionToken())
            co_return;
        if (relogin)
            co_await relogin->settled();
        else if (available)
            co_await orFalse(deps.refreshTokenOnAppStartup, true);
    } catch (...) {
        // The warm-up reports nothing.
    }
}
