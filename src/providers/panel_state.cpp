/*
 * Keeps the panel's answers in cells, mirrors the user, subscription and currency in local
 * storage, and limits how often each is asked again. A read notes the session generation first and
 * drops its answer if that changed while waiting. Timestamps from the monotonic clock decide
 * whether data is still fresh, and the in-flight promises let callers join a running request.
 * refreshPanelDataSilently() ties the parts together: user and currency side by side, then
 * subscription, then statistics. An invalid session leads to the login page, while storage
 * failures are ignored because the cells already hold the value.
 */
#include "providers/panel_state.h"

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "common/panel/session_auth.h"
#include "foundation/clock.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"

namespace {

const QString kUserKey = QStringLiteral("cached_user_info");
const QString kSubscribeKey = QStringLiteral("cached_subscribe_info");
const QString kCurrencyKey = QStringLiteral("cached_currency_symbol");
const QString kDefaultSymbol = QStringLiteral("¥");

// Defined after kDefaultSymbol because the statics of one file are initialised in the order of
// their definitions.
QString g_currencySymbol = kDefaultSymbol;

// error must hold an exception, since rethrowing a null pointer is undefined. Exceptions not
// derived from std::exception get the fixed text.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return exceptionText(e);
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

// Takes the promise by value: the copy lives in the coroutine frame, so the wait survives the
// in-flight member being reset or replaced meanwhile.
QCoro::Task<> settle(Promise<> p)
{
    co_await p.settled();
}

} // namespace

QString currentCurrencySymbol()
{
    return g_currencySymbol;
}

// The kind indexes the table directly, so the names must follow the enum's order and a new kind
// needs an entry here.
QString panelRefreshKindText(PanelRefreshKind kind)
{
    static const char *names[] = {"login", "payment", "startup", "networkRestored"};
    return QStringLiteral("PanelRefreshKind.") + QString::fromLatin1(names[int(kind)]);
}

// Active needs both a plan and an unexpired term. Expiry is reported before a missing plan: plan
// id 0 with an expired term gives planExpired, plan id 0 without expiry gives noPlan.
SubscriptionStatus subscriptionStatusFromInfo(const SubscribeInfo &info)
{
    const bool expired = info.isExpired();
    if (info.plan.id != 0 && !expired)
        return SubscriptionStatus{true, std::nullopt};
    if (expired)
        return SubscriptionStatus{false, StatusText(&AppLocalizations::planExpired)};
    return SubscriptionStatus{false, StatusText(&AppLocalizations::noPlan)};
}

// The currency cell starts from the process-wide symbol, so a PanelState made later continues with
// the symbol last set.
PanelState::PanelState(PanelStateDeps deps)
    : userInfo(std::make_shared<cells::Cell<std::optional<UserInfo>>>(QStringLiteral("userInfoProvider"))),
      subscribeInfo(std::make_shared<cells::Cell<std::optional<SubscribeInfo>>>(QStringLiteral("subscribeInfoProvider"))),
      currencySymbol(std::make_shared<cells::Cell<QString>>(QStringLiteral("currencySymbolProvider"), g_currencySymbol)),
      subscriptionStatus(std::make_shared<cells::Cell<SubscriptionStatus>>(QStringLiteral("subscriptionStatusProvider"))),
      refreshSignal(std::make_shared<cells::Cell<PanelRefreshSignalValue>>(QStringLiteral("panelRefreshSignalProvider"))),
      m_deps(std::move(deps))
{
}

bool PanelState::hasToken() const
{
    return m_deps.api && m_deps.api->isLoggedIn();
}

quint64 PanelState::generation() const
{
    return m_deps.api ? m_deps.api->sessionGeneration() : 0;
}

qint64 PanelState::now() const
{
    // Monotonic time, so changing the system clock neither stretches nor cuts the refresh pauses.
    return Clock::instance().monotonicMs();
}

void PanelState::storeSecure(const QString &key, const Json &value)
{
    if (!m_deps.secure)
        return;
    try {
        m_deps.secure->setString(key, json::dump(value));
    } catch (...) {
    }
}

void PanelState::removeSecure(const QString &key)
{
    if (!m_deps.secure)
        return;
    try {
        m_deps.secure->remove(key);
    } catch (...) {
    }
}

// Gives a value only for text that parses to a JSON object. A missing store, absent key, empty
// text, parse error or other JSON type all count as no cache.
std::optional<Json> PanelState::readSecureJson(const QString &key)
{
    if (!m_deps.secure)
        return std::nullopt;
    try {
        const auto text = m_deps.secure->getString(key);
        if (!text || text->isEmpty())
            return std::nullopt;
        Json value = json::parse(*text);
        if (value.is_object())
            return std::optional<Json>(std::in_place, std::move(value));
    } catch (...) {
    }
    return std::nullopt;
}

QCoro::Task<> PanelState::navigateToLogin()
{
    auto nav = SessionAuth::navigateToLoginAfterSessionExpired(*m_deps.api);
    co_await std::move(nav);
}

// One panel read for the session current when it starts: its answer, or none
// when it failed (an invalid session routes to the login, unless another
// session began meanwhile) or when the session changed before it answered
// (a sign-out, maybe with another sign-in: the answer is stale).
template <typename R>
QCoro::Task<std::optional<R>> PanelState::readInSession(std::function<QCoro::Task<R>()> start)
{
    // Taken before start() so that a sign-out or new sign-in during the read shows up as a
    // different number.
    const quint64 session = generation();
    std::optional<R> r;
    std::exception_ptr failed;
    try {
        auto read = start();
        r.emplace(co_await std::move(read));
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch block, and the login
        // navigation has to be awaited.
        failed = std::current_exception();
    }
    if (failed) {
        // An invalid-session error from an old session must not throw the user out of the one
        // begun since.
        if (SessionAuth::isSessionInvalidApiError(failed) && generation() == session) {
            auto nav = navigateToLogin();
            co_await std::move(nav);
        }
        co_return std::nullopt;
    }
    if (!hasToken() || generation() != session)
        co_return std::nullopt;
    co_return r;
}

// ---- user ----

QCoro::Task<> PanelState::fetchUserInfo()
{
    if (!hasToken())
        co_return;
    auto reading = readInSession<UserInfoResponse>([this] { return m_deps.api->fetchUserInfo(); });
    const std::optional<UserInfoResponse> r = co_await std::move(reading);
    if (!r)
        co_return;
    userInfo->set(r->data);
    // Set only after a successful read, so a failure leaves fetchUserInfoIfNeeded() free to try
    // again at once.
    m_userFetchedAt = now();
    storeSecure(kUserKey, r->data.toJson());
}

QCoro::Task<> PanelState::fetchUserInfoIfNeeded()
{
    // A second caller returns immediately while a fetch runs; it does not wait for the result.
    if (!hasToken() || m_userFetchRunning)
        co_return;
    // An answer up to and including 300,000 ms old is still used; at 300,001 ms it is fetched
    // again.
    if (m_userFetchedAt && now() - *m_userFetchedAt <= 300'000)
        co_return;
    m_userFetchRunning = true;
    auto fetch = fetchUserInfo();
    co_await std::move(fetch); // never fails
    m_userFetchRunning = false;
}

void PanelState::updateUserInfo(const UserInfo &info)
{
    userInfo->set(info);
    storeSecure(kUserKey, info.toJson());
}

void PanelState::clearUserInfo()
{
    userInfo->set(std::nullopt);
    // Without this the next fetchUserInfoIfNeeded() could take the emptied cell for fresh data and
    // skip the request.
    m_userFetchedAt.reset();
    removeSecure(kUserKey);
}

QCoro::Task<> PanelState::restoreUserInfoFromCache()
{
    // Leaves m_userFetchedAt alone, so restored data does not hold back the next request.
    if (const auto cached = readSecureJson(kUserKey))
        userInfo->set(UserInfo::fromJson(*cached));
    co_return;
}

// ---- subscription ----

QCoro::Task<> PanelState::fetchSubscribeInfo(bool forceRefresh)
{
    if (!hasToken())
        co_return;
    auto reading = readInSession<SubscribeResponse>(
        [this, forceRefresh] { return m_deps.api->fetchSubscribeInfoResolvingUrl(forceRefresh); });
    const std::optional<SubscribeResponse> r = co_await std::move(reading);
    if (!r)
        co_return;
    subscribeInfo->set(r->data);
    m_subscribeFetchedAt = now();
    storeSecure(kSubscribeKey, r->data.toStoredJson());
}

QCoro::Task<> PanelState::fetchSubscribeInfoIfNeeded(bool force)
{
    if (!hasToken())
        co_return;
    // Lets a forced caller accept an answer that arrived while it waited. One finished 500 ms ago
    // is enough; a failed fetch leaves the old timestamp, so the caller normally goes on to ask
    // itself.
    auto recent = [this] { return m_subscribeFetchedAt && now() - *m_subscribeFetchedAt < 2'000; };
    if (m_subscribeInFlight) {
        auto wait = settle(*m_subscribeInFlight);
        co_await std::move(wait);
        if (!force || recent())
            co_return;
    } else if (!force && m_subscribeFetchedAt && now() - *m_subscribeFetchedAt <= 300'000) {
        co_return;
    }
    // Several forced callers can wake from the same wait, and the first of them starts a new
    // fetch. The completion test matters because a waiter may wake before the starter has cleared
    // the slot, and a finished promise there is not a running fetch.
    if (m_subscribeInFlight && !m_subscribeInFlight->isCompleted()) {
        // another fetch started while this call waited
        auto wait = settle(*m_subscribeInFlight);
        co_await std::move(wait);
        if (!force || recent())
            co_return;
        // After two waits the caller accepts the outcome of a third running fetch, whatever it is,
        // instead of queueing again.
        if (m_subscribeInFlight && !m_subscribeInFlight->isCompleted()) {
            auto last = settle(*m_subscribeInFlight);
            co_await std::move(last);
            co_return;
        }
    }
    const Promise<> mine = promiseOf(fetchSubscribeInfo(force));
    m_subscribeInFlight = mine;
    co_await mine.settled();
    // Clears the slot only if it still holds this call's promise; a newer fetch may have taken it.
    if (m_subscribeInFlight && *m_subscribeInFlight == mine)
        m_subscribeInFlight.reset();
    // Rethrows a failure, after the slot has been cleared so that the error cannot leave it
    // occupied.
    mine.get();
}

void PanelState::updateSubscribeInfo(const SubscribeInfo &info)
{
    subscribeInfo->set(info);
    storeSecure(kSubscribeKey, info.toStoredJson());
}

void PanelState::clearSubscribeInfo()
{
    subscribeInfo->set(std::nullopt);
    m_subscribeFetchedAt.reset();
    removeSecure(kSubscribeKey);
}

QCoro::Task<> PanelState::restoreSubscribeInfoFromCache()
{
    if (const auto cached = readSecureJson(kSubscribeKey)) {
        // The cache may hold an object that no longer converts to a subscription; it is then
        // ignored and the cell stays as it was.
        try {
            subscribeInfo->set(SubscribeInfo::fromJson(*cached));
        } catch (...) {
        }
    }
    co_return;
}

void PanelState::syncSubscriptionStatus(const SubscribeInfo &info)
{
    subscriptionStatus->set(subscriptionStatusFromInfo(info));
}

// ---- currency ----

void PanelState::setSymbol(QString symbol, bool persist)
{
    if (symbol.isEmpty())
        symbol = kDefaultSymbol;
    // Both copies are set together: currentCurrencySymbol() reads the global, while observers
    // follow the cell. persist is false when restoring, as the value was just read from that key,
    // and when clearing, as the key is removed next.
    g_currencySymbol = symbol;
    currencySymbol->set(symbol);
    if (persist && m_deps.prefs) {
        try {
            m_deps.prefs->setString(kCurrencyKey, symbol);
        } catch (...) {
        }
    }
}

QCoro::Task<> PanelState::refreshCurrency(bool force)
{
    if (!hasToken())
        co_return;
    // The pause is measured from the last successful refresh: at 599,999 ms the call returns, at
    // 600,000 ms it asks again. force skips this test but still joins a running request.
    if (!force && m_currencyRefreshedAt && now() - *m_currencyRefreshedAt < 600'000)
        co_return;
    if (m_currencyInFlight) {
        // Copied because the starter resets the member while this call may still be waiting on it.
        const Promise<> running = *m_currencyInFlight;
        co_await running;
        co_return;
    }
    const Promise<> mine = promiseOf(doRefreshCurrency());
    m_currencyInFlight = mine;
    co_await mine.settled();
    if (m_currencyInFlight && *m_currencyInFlight == mine)
        m_currencyInFlight.reset();
    mine.get();
}

// Failures end here with a log line and leave m_currencyRefreshedAt untouched, so the next call is
// not held back by the pause.
QCoro::Task<> PanelState::doRefreshCurrency()
{
    const quint64 session = generation();
    try {
        if (!m_deps.fetchWithdrawConfig)
            throwError(MessageException(QStringLiteral("no withdraw configuration source")));
        auto fetch = withTimeout(m_deps.fetchWithdrawConfig(), 5'000, QStringLiteral("withdraw config"));
        const Json config = co_await std::move(fetch);
        // The answer belongs to the earlier session; storing it could overwrite what a sign-out
        // has just cleared.
        if (generation() != session)
            co_return;
        // A value that is not a string, or is empty, keeps the current symbol, writes it to the
        // preferences and still counts as a refresh.
        const Json &symbol = json::at(config, "currency_symbol");
        if (symbol.is_string() && !symbol.get<std::string>().empty())
            setSymbol(QString::fromStdString(symbol.get<std::string>()), true);
        else
            setSymbol(currencySymbol->value(), true);
        m_currencyRefreshedAt = now();
    } catch (...) {
        commonPrint().log(QStringLiteral("刷新货币符号失败: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> PanelState::clearCurrency()
{
    m_currencyRefreshedAt.reset();
    setSymbol(kDefaultSymbol, false);
    if (m_deps.prefs) {
        try {
            m_deps.prefs->remove(kCurrencyKey);
        } catch (...) {
        }
    }
    co_return;
}

QCoro::Task<> PanelState::restoreCurrencyFromCache()
{
    if (m_deps.prefs) {
        try {
            const auto cached = m_deps.prefs->getString(kCurrencyKey);
            if (cached && !cached->isEmpty())
                setSymbol(*cached, false);
        } catch (...) {
        }
    }
    co_return;
}

// ---- refresh signal ----

void PanelState::notify(PanelRefreshKind kind)
{
    // The tick rises with each signal, so two of the same kind in a row remain distinct values,
    // such as login with tick 4 and login with tick 5.
    refreshSignal->set(PanelRefreshSignalValue{kind, refreshSignal->value().tick + 1});
}

// ---- PanelAction ----

QCoro::Task<> PanelState::refreshPanelDataSilently(bool force, bool includeSubscribe, bool includeCurrency, bool swallowErrors)
{
    const auto base = currentApiBaseUrl();
    if (!hasToken() || !base || base->isEmpty())
        co_return;
    const quint64 session = m_deps.api->sessionGeneration();
    if (m_panelInFlight) {
        // A copy, since the member may be reset during the wait and its flags are needed
        // afterwards.
        const PanelRefresh running = *m_panelInFlight;
        co_await running.outcome;
        // A forced refresh of this session that reads at least as much was
        // asked at the same moment (two views opening after a sign-in): its
        // answer is this one's; asking again would only repeat the requests.
        const bool covered = running.force && running.session == session && (running.includeSubscribe || !includeSubscribe) &&
                             (running.includeCurrency || !includeCurrency);
        // An unforced caller settles for the running refresh even if it reads less. A forced one
        // repeats unless covered: asking for the subscription while the running refresh leaves it
        // out means another round.
        if (force && !covered) {
            // Goes through the whole method again, so it may join a refresh that another waiter
            // has started by then.
            auto again = refreshPanelDataSilently(true, includeSubscribe, includeCurrency, swallowErrors);
            co_await std::move(again);
        }
        co_return;
    }
    if (!force && m_panelRefreshedAt && now() - *m_panelRefreshedAt < 30'000)
        co_return;
    const Promise<> mine = promiseOf(runPanelDataRefresh(force, includeCurrency, includeSubscribe, swallowErrors));
    m_panelInFlight = PanelRefresh{mine, force, includeSubscribe, includeCurrency, session};
    co_await mine.settled();
    // Only an unforced refresh starts the 30-second pause. An error that runPanelDataRefresh()
    // swallowed or answered with the login page leaves no error in the promise and starts it too.
    if (!mine.hasError() && !force)
        m_panelRefreshedAt = now();
    if (m_panelInFlight && m_panelInFlight->outcome == mine)
        m_panelInFlight.reset();
    mine.get();
}

QCoro::Task<> PanelState::runPanelDataRefresh(bool force, bool includeCurrency, bool includeSubscribe, bool swallowErrors)
{
    std::exception_ptr failed;
    try {
        auto ready = m_deps.api->awaitStartupSessionReady(force ? 10'000 : 4'000);
        co_await std::move(ready);
        // Checked again because the session may have ended during the wait above.
        if (!hasToken())
            co_return;
        // Wrapping both in promises starts them side by side. Both are settled before either get()
        // can throw, so neither is still running when an error leaves this block.
        const Promise<> user = promiseOf(force ? fetchUserInfo() : fetchUserInfoIfNeeded());
        std::optional<Promise<>> currency;
        // Not forced even when the whole refresh is, so the currency keeps its own ten-minute
        // pause.
        if (includeCurrency)
            currency = promiseOf(refreshCurrency(false));
        co_await user.settled();
        if (currency)
            co_await currency->settled();
        user.get();
        if (currency)
            currency->get();
        if (includeSubscribe) {
            auto sub = fetchSubscribeInfoIfNeeded(force);
            co_await std::move(sub);
        }
        auto stat = refreshUserStatSilently(force);
        co_await std::move(stat);
    } catch (...) {
        failed = std::current_exception();
    }
    if (!failed)
        co_return;
    // An invalid session is handled by the login navigation and not passed on, even when
    // swallowErrors is false.
    if (SessionAuth::isSessionInvalidApiError(failed)) {
        auto react = reactToSessionExpiredError(failed);
        co_await std::move(react);
        co_return;
    }
    if (!swallowErrors)
        std::rethrow_exception(failed);
}

// Does nothing for other errors, so callers may pass whatever they caught.
QCoro::Task<> PanelState::reactToSessionExpiredError(std::exception_ptr error)
{
    if (SessionAuth::isSessionInvalidApiError(error)) {
        auto nav = navigateToLogin();
        co_await std::move(nav);
    }
}

QCoro::Task<> PanelState::refreshUserStatSilently(bool force)
{
    if (!hasToken())
        co_return;
    // Joins a running read even when forced; force only skips the five-minute pause below.
    if (m_statInFlight) {
        const Promise<> running = *m_statInFlight;
        co_await running;
        co_return;
    }
    if (!force && m_statRefreshedAt && now() - *m_statRefreshedAt < 300'000)
        co_return;
    const Promise<> mine = promiseOf(runUserStatRefresh());
    m_statInFlight = mine;
    co_await mine.settled();
    if (m_statInFlight && *m_statInFlight == mine)
        m_statInFlight.reset();
    mine.get();
}

QCoro::Task<> PanelState::runUserStatRefresh()
{
    const quint64 session = generation();
    std::exception_ptr failed;
    try {
        auto read = m_deps.api->fetchUserStat();
        const auto list = co_await std::move(read);
        // Keeps the counters of an earlier session from reaching the current one.
        if (generation() != session)
            co_return;
        if (list && m_deps.updateTicketCounters)
            m_deps.updateTicketCounters(*list);
        // Also set when the answer held no list, so an empty answer is not asked for again until
        // the pause ends. A failure skips it.
        m_statRefreshedAt = now();
    } catch (...) {
        failed = std::current_exception();
    }
    // Other failures are dropped here: the statistics are an extra and must not fail the refresh
    // that includes them.
    if (failed && SessionAuth::isSessionInvalidApiError(failed)) {
        auto nav = navigateToLogin();
        co_await std::move(nav);
    }
}

void PanelState::refreshPanelDataInBackground()
{
    // The object is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while captures would vanish with the temporary lambda at the first suspension. The
    // object itself must outlive the run.
    [](PanelState *self) -> QCoro::Task<> {
        std::exception_ptr failed;
        try {
            // Forced, without the subscription and with the currency.
            auto run = self->refreshPanelDataSilently(true, false, true);
            co_await std::move(run);
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed) {
            auto react = self->reactToSessionExpiredError(failed);
            co_await std::move(react);
        }
    }(this);
}

// Runs in a fixed order: load the configuration, find a reachable host, renew the sign-in, then
// signal and refresh. The later steps send requests to the panel, so they are reached only once
// the host check has succeeded.
QCoro::Task<> PanelState::onNetworkRestored()
{
    // Connectivity changes can come in bursts; those within 3,000 ms of the last accepted one are
    // ignored.
    if (m_networkRestoredAt && now() - *m_networkRestoredAt < 3'000)
        co_return;
    m_networkRestoredAt = now();
    commonPrint().log(QStringLiteral("[网络恢复] 补拉 OSS / 订阅"));
    // Without a configuration service there is nothing to check, which counts as available; an
    // exception counts as unavailable. The lambda stays in this coroutine's frame, so its capture
    // remains valid while it is awaited.
    auto check = [this]() -> QCoro::Task<bool> {
        if (!m_deps.config)
            co_return true;
        try {
            auto run = m_deps.config->checkAvailability(true);
            co_return co_await std::move(run);
        } catch (...) {
        }
        co_return false;
    };
    if (m_deps.config) {
        try {
            auto ensure = m_deps.config->ensureOssConfigLoaded();
            co_await std::move(ensure);
        } catch (...) {
        }
    }
    auto first = check();
    bool ok = co_await std::move(first);
    if (!ok) {
        auto pause = sleepFor(600);
        co_await std::move(pause);
        auto second = check();
        ok = co_await std::move(second);
        if (!ok) {
            commonPrint().log(QStringLiteral("[网络恢复] host 未就绪，等待下次连通性变化再试"), LogLevel::warning);
            // Lifts the three-second pause so that the next connectivity change is acted on at
            // once.
            m_networkRestoredAt.reset();
            co_return;
        }
    }
    auto pause = sleepFor(300);
    co_await std::move(pause);
    if (!hasToken())
        co_return;
    std::exception_ptr failed;
    try {
        auto relogin = m_deps.api->refreshTokenOnAppStartup(false);
        co_await std::move(relogin);
    } catch (...) {
        // Only an invalid session is acted on below; after any other failure the existing token is
        // kept in use.
        failed = std::current_exception();
    }
    if (failed && SessionAuth::isSessionInvalidApiError(failed)) {
        auto nav = navigateToLogin();
        co_await std::move(nav);
    }
    // Asked again because the renewal or the login navigation may have ended the session.
    if (hasToken()) {
        notifyNetworkRestored();
        refreshPanelDataInBackground();
    }
}

// Fills only empty cells, so an answer that has already arrived is not replaced by an older cached
// one. The status is derived after the subscription step because it depends on that cell.
QCoro::Task<> PanelState::restorePanelCache()
{
    try {
        if (!userInfo->value()) {
            auto user = restoreUserInfoFromCache();
            co_await std::move(user);
        }
        if (!subscribeInfo->value()) {
            auto sub = restoreSubscribeInfoFromCache();
            co_await std::move(sub);
        }
        if (const auto &value = subscribeInfo->value())
            syncSubscriptionStatus(*value);
        auto currency = restoreCurrencyFromCache();
        co_await std::move(currency);
    } catch (...) {
        commonPrint().log(QStringLiteral("restorePanelCache failed: ") + errorText(std::current_exception()), LogLevel::warning);
    }
}

void PanelState::resetRefreshThrottle()
{
    // Clears the pauses of the panel refresh, the statistics and the network recovery. The user,
    // subscription and currency timestamps are reset by their own clear methods.
    m_panelRefreshedAt.reset();
    m_statRefreshedAt.reset();
    m_networkRestoredAt.reset();
}
