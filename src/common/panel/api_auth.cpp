// The panel client's replay and failover, its session (sign-in, token and
// API root storage, silent re-login) and the account routes of both dialects.
#include "common/panel/api_service.h"

#include "common/panel/comm_config.h"
#include "common/panel/config_service.h"
#include "common/panel/panel_route.h"
#include "common/panel/ppanel_adapters.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"

namespace pa = PpanelAdapters;
using Kind = HttpError::Kind;

namespace {

// The token and the panel root live in the secure store under these names; with a changed name,
// what earlier runs saved would no longer be found.
const QString kTokenKey = QStringLiteral("auth_token");
const QString kApiBaseKey = QStringLiteral("api_base_url");
// For 90 seconds after a finished sign-in, refreshTokenImpl answers true without a request unless
// it is forced.
const qint64 kGraceMs = 90'000;
// A silent re-login less than 30 minutes old (1,800,000 ms) counts as fresh, so quick restarts do
// not sign in again each time.
const qint64 kReloginFreshMs = 30 * 60 * 1000;

// Cuts all trailing slashes, so that "host/api//" and "host/api" compare as the same root and a
// path can be appended without doubling the slash.
QString stripSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// Lets a failure stored in a handler be thrown later, outside it. Being noreturn, it can end a
// branch without a co_return after it.
[[noreturn]] void rethrow(const std::exception_ptr &error) { std::rethrow_exception(error); }

// The shared end of the failover and the proxy try: one text saying that the retries are used up,
// whatever the last cause was.
[[noreturn]] void rejectAfterRetries()
{
    throw PanelHttpError(Kind::unknown, QString(), 0, {}, nullptr, appLocalizations().requestFailedRetries());
}

// An exception_ptr can be looked into only by rethrowing it. A PanelHttpError comes back as a copy
// that outlives the handler; any other exception gives nullopt.
std::optional<PanelHttpError> transportFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PanelHttpError &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

// The first field that is not null wins, in this order: with both "token" and "auth_data" present,
// "auth_data" is taken. Callers treat an empty result as a sign-in without a token and fail it.
QString tokenOf(const Json &data)
{
    for (const char *key : {"auth_data", "token", "access_token"}) {
        const Json &v = json::at(data, key);
        if (!v.is_null())
            return paneljson::textForm(v);
    }
    return {};
}

// The thrown value of a failed sign-in (texts pass, transport failures by kind).
QString loginFailureText(const std::exception_ptr &error)
{
    const auto &l10n = appLocalizations();
    if (const auto failure = transportFailure(error)) {
        switch (failure->kind()) {
        case Kind::connectionTimeout:
        case Kind::sendTimeout:
        case Kind::receiveTimeout: return l10n.networkConnectionTimeout();
        case Kind::connectionError: return l10n.cannotConnectToServer();
        default: return ApiService::_handleError(error, l10n.loginFailed());
        }
    }
    // A MessageException already holds a text for the user. Since it is returned unchanged, a
    // failure may pass through here twice, in loginSequence and again in loginImpl, without losing
    // its text.
    try {
        std::rethrow_exception(error);
    } catch (const MessageException &e) {
        return e.text();
    } catch (...) {
    }
    return ApiService::_handleError(error, l10n.loginFailed());
}

// Passes texts on as they are (keeping a refusal's code); else the route's text.
[[noreturn]] void throwRouteFailure(const std::exception_ptr &error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const PpanelRefusal &e) {
        // Both throws leave the function: what a handler throws is not caught by the catch (...)
        // next to it. The bare throw passes on the original exception object, code and text
        // included.
        if (e.text().trimmed().isEmpty())
            throw PpanelRefusal(fallback, e.code());
        throw;
    } catch (...) {
    }
    panelroute::fail(ApiService::_handleError(error, fallback));
}

// A connectionError is not among them. replayChain stops at the second time-out, while failed
// connections may use up all three replays.
bool isTimeoutKind(const PanelHttpError &error)
{
    return error.kind() == Kind::connectionTimeout || error.kind() == Kind::sendTimeout || error.kind() == Kind::receiveTimeout;
}

// Works on its own copy, so the caller's options stay unmarked and can serve for the next replay
// or the failover.
RequestOptions withReplayMark(RequestOptions options)
{
    options.extra["replayPass"] = true;
    return options;
}

} // namespace

// ---------------------------------------------------------------------------
// policy

bool apiAllowsAutoReplay(const Json &extra, const QByteArray &method)
{
    // The order decides: "noRetry" beats "allowRetry", which beats the method. A POST with
    // allowRetry true may be replayed, a GET with noRetry true may not. Only a JSON boolean counts
    // here; the string "true" is ignored.
    const Json &noRetry = json::at(extra, "noRetry");
    if (noRetry.is_boolean() && noRetry.get<bool>())
        return false;
    const Json &allow = json::at(extra, "allowRetry");
    if (allow.is_boolean() && allow.get<bool>())
        return true;
    // Without a flag only the reading methods are repeated, because a write whose answer got lost
    // may already have taken effect on the panel.
    const QByteArray upper = method.toUpper();
    return upper == "GET" || upper == "HEAD";
}

bool isTransientNetworkError(const PanelHttpError &error)
{
    // With these kinds no usable answer arrived, so the same request may succeed later. Other
    // kinds count only when a socket error lies behind them.
    switch (error.kind()) {
    case Kind::connectionTimeout:
    case Kind::sendTimeout:
    case Kind::receiveTimeout:
    case Kind::connectionError: return true;
    default: return error.isSocketError();
    }
}

bool ApiService::_shouldAutoReplay(const PanelHttpError &error) const
{
    // Judged by the options the error carries, that is by the request that failed, so the flags
    // must be set in extra before sending.
    return isTransientNetworkError(error) && apiAllowsAutoReplay(error.options().extra, error.options().method);
}

void ApiService::setConfigService(ConfigService *service)
{
    m_config = service;
    // The hook keeps the bare pointer, so the service must stay alive until another one, or null,
    // is set here.
    if (service)
        m_configRefresh = [service] { return service->ensureOssConfigLoaded(); };
    else
        m_configRefresh = nullptr;
}

Preferences &ApiService::prefs() const { return m_prefs ? *m_prefs : Preferences::instance(); }
SecurePreferences &ApiService::secure() const { return m_secure ? *m_secure : SecurePreferences::instance(); }

// Also false while there is no config service or no loaded config, and callers then take the
// primary dialect. Methods that can run early, such as loginSequence, therefore await
// ensureOssConfigLoaded before asking.
bool ApiService::_isPpanel() const { return m_config && m_config->currentConfig() && ConfigService::ossDeclaresPpanel(m_config->currentConfig().get()); }

PpanelHttp &ApiService::ppanelHttp()
{
    // Built on first use, and kept from then on. Clearing the caches goes through here too and may
    // be that first use.
    if (!m_ppanel)
        m_ppanel = std::make_unique<PpanelHttp>(*m_http);
    return *m_ppanel;
}

// Runs on sign-out and when the root changes, so that what was cached for one account or panel is
// not shown for the next.
void ApiService::_clearPpanelCaches()
{
    ppanelHttp().clearCaches();
    _clearNoticesCache();
}

// One flat sequence per original request: up to three timed replays (a
// time-out is replayed once), at most one failover, one try through the
// embedded proxy, then the final failure; all within the call's one limit
// (kCallLimitMs), after which the last failure stands. Replays carry a mark
// so their own failures come back here instead of starting another sequence.
QCoro::Task<HttpResponse> ApiService::replayChain(PanelHttpError error, RequestOptions options)
{
    // A marked replay leaves here at once with its own error and so returns to the loop that sent
    // it. Writes without allowRetry and failures that are not transient also leave unchanged.
    if (options.extraIsTrue("replayPass") || !_shouldAutoReplay(error))
        rethrow(std::make_exception_ptr(error));
    if (callRemainingMs(options) <= 0)
        rethrow(std::make_exception_ptr(error));
    PanelHttpError last = error;
    // The original failure counts as well: if it was a time-out, one more is enough to end the
    // sequence.
    int timeouts = isTimeoutKind(error) ? 1 : 0;
    // Continues from a count already held in the request; a missing or non-integer value starts at
    // 0.
    qint64 n = json::at(options.extra, "retryCount").is_number_integer() ? options.extra["retryCount"].get<qint64>() : 0;
    // Three connection errors in a row mean pauses of 1, 2 and 3 seconds, after which n is 3 and
    // the failover follows. If the original and the first replay both time out, timeouts is 2
    // after one pass and the sequence ends without a failover.
    while (n < 3 && timeouts < 2) {
        ++n;
        options.extra["retryCount"] = n;
        // The pause must leave some time for the request itself. With exactly 2000 ms left before
        // the second replay, the call gives up instead of sleeping through its limit.
        if (callRemainingMs(options) <= n * 1000)
            rethrow(std::make_exception_ptr(last));
        auto pause = sleepFor(n * 1000);
        co_await std::move(pause);
        std::optional<HttpResponse> answer;
        // The exception is stored and judged after the handler, since C++ does not allow co_await
        // inside a catch block. The same pattern recurs in the methods below.
        std::exception_ptr failed;
        try {
            auto pass = m_http->send(withReplayMark(options));
            answer = co_await std::move(pass);
        } catch (...) {
            failed = std::current_exception();
        }
        if (answer) {
            HttpResponse out = std::move(*answer);
            co_return out;
        }
        const auto failure = transportFailure(failed);
        // If the replay failed with something other than a transport error, last keeps the earlier
        // transport failure, which is what a later rethrow gives the caller.
        if (failure) {
            last = *failure;
            timeouts += isTimeoutKind(*failure) ? 1 : 0;
        }
        // Ends the timed replays only. The failover below still runs as long as there is time left
        // and fewer than two time-outs were counted.
        if (!failure || !isTransientNetworkError(*failure) || !apiAllowsAutoReplay(options.extra, options.method))
            break;
    }
    // A time-out that came again, or a call out of time, is the answer.
    if (timeouts >= 2 || callRemainingMs(options) <= 0)
        rethrow(std::make_exception_ptr(last));
    auto failover = failoverViaOss(options);
    HttpResponse out = co_await std::move(failover);
    co_return out;
}

QCoro::Task<HttpResponse> ApiService::failoverViaOss(RequestOptions options)
{
    if (!apiAllowsAutoReplay(options.extra, options.method))
        rethrow(std::make_exception_ptr(
            PanelHttpError(Kind::connectionError, QString(), 0, {}, nullptr, appLocalizations().networkRequestFailed())));
    // A request that has already gone through the embedded proxy has no further step left.
    if (options.extraIsTrue("embeddedProxyRetried"))
        rejectAfterRetries();
    // One failover at a time: while another request is switching the root, this one goes straight
    // to the proxy instead of resetting the root under it. Without a config service there is no
    // other root to look for.
    if (m_failoverRunning || !m_config) {
        auto proxy = retryWithEmbeddedProxyOrFail(options);
        HttpResponse out = co_await std::move(proxy);
        co_return out;
    }
    // From here on each way out must reset the flag, or later failovers would all be turned to the
    // proxy. That is why the exceptions below are caught and rethrown only after the reset.
    m_failoverRunning = true;
    // Read before resetApiUrl, because the comparison below needs the root that failed.
    const QString oldRoot = currentApiBaseUrl().value_or(QString());
    std::optional<HttpResponse> answer;
    // Nothing thrown in this block reaches the caller: a failed check, a check out of time or a
    // failed replay on the new root all lead on to the proxy.
    try {
        m_config->resetApiUrl();
        // The check gets the time the call has left, and at least 1 ms, so a limit already passed
        // does not become a zero or negative time-out.
        auto check = withTimeout(m_config->checkAvailability(true), std::max<qint64>(1, callRemainingMs(options)));
        const bool ok = co_await std::move(check);
        const QString current = currentApiBaseUrl().value_or(QString());
        bool replay = ok && !current.isEmpty();
        // The check may settle on the very root that failed, and a replay there would gain
        // nothing. Then another host is asked for, and the replay takes place only if one is found
        // that differs by more than trailing slashes.
        if (replay && !oldRoot.isEmpty() && stripSlashes(current) == stripSlashes(oldRoot)) {
            auto next = m_config->findNextAvailableHost(oldRoot);
            const std::optional<QString> other = co_await std::move(next);
            replay = other && stripSlashes(*other) != stripSlashes(oldRoot);
        }
        if (replay) {
            // The HTTP client is pointed at the new root first, because the moved request takes
            // its base URL from there. Saving the root lets the next start begin with it.
            _updateBaseUrl();
            auto persist = persistApiBaseUrl();
            co_await std::move(persist);
            RequestOptions moved = withReplayMark(options);
            // The copied options still hold the root of the first attempt; without this line the
            // replay would go to the old host again.
            moved.baseUrl = m_http->options().baseUrl;
            auto pass = m_http->send(moved);
            answer = co_await std::move(pass);
        }
    } catch (...) {
    }
    if (answer) {
        m_failoverRunning = false;
        HttpResponse out = std::move(*answer);
        co_return out;
    }
    std::optional<HttpResponse> viaProxy;
    std::exception_ptr failed;
    try {
        auto proxy = retryWithEmbeddedProxyOrFail(options);
        viaProxy = co_await std::move(proxy);
    } catch (...) {
        failed = std::current_exception();
    }
    // Reset before the rethrow, which would otherwise skip it.
    m_failoverRunning = false;
    if (failed)
        rethrow(failed);
    // Without a stored failure the proxy call has returned, so viaProxy holds a value here.
    HttpResponse out = std::move(*viaProxy);
    co_return out;
}

// The last step of the sequence: asks the hook to switch the proxy on, then sends the request once
// more. Each failure on the way ends in the same text from rejectAfterRetries.
QCoro::Task<HttpResponse> ApiService::retryWithEmbeddedProxyOrFail(RequestOptions options)
{
    if (options.extraIsTrue("embeddedProxyRetried") || callRemainingMs(options) <= 0)
        rejectAfterRetries();
    // Handed to the hook, which gets no URL when no root is known. The path depends on the dialect
    // because each serves its public configuration elsewhere.
    std::optional<QString> testUrl;
    const QString root = stripSlashes(currentApiBaseUrl().value_or(QString()));
    if (!root.isEmpty())
        testUrl = _isPpanel() ? pa::siteConfigUrl(root) : root + QStringLiteral("/guest/comm/config");
    bool enabled = false;
    // The hook is optional. A missing hook, one that throws and one that answers false all mean
    // that there is no proxy.
    if (m_enableEmbeddedProxy) {
        try {
            auto enable = m_enableEmbeddedProxy(testUrl);
            enabled = co_await std::move(enable);
        } catch (...) {
        }
    }
    if (!enabled)
        rejectAfterRetries();
    RequestOptions viaProxy = withReplayMark(options);
    // The two marks do different work: "replayPass" keeps a new replay sequence from starting,
    // this one keeps the request from being sent through the proxy a second time.
    viaProxy.extra["embeddedProxyRetried"] = true;
    std::optional<HttpResponse> answer;
    try {
        auto pass = m_http->send(viaProxy);
        answer = co_await std::move(pass);
    } catch (...) {
    }
    if (!answer)
        rejectAfterRetries();
    HttpResponse out = std::move(*answer);
    co_return out;
}

// ---------------------------------------------------------------------------
// session

void ApiService::_markExplicitLoginCompleted() { m_graceEndMs = Clock::instance().nowMs() + kGraceMs; }

QCoro::Task<> ApiService::saveToken(QString token)
{
    // Memory comes first and a storage failure is swallowed, so the session works for this run
    // even if the token could not be saved.
    m_token = token;
    // The generation changes with each saved, loaded or cleared token. sessionDataAfterToken
    // compares it to notice that the session changed while a silent re-login was waiting.
    ++m_sessionGeneration;
    try {
        secure().setString(kTokenKey, token);
    } catch (...) {
    }
    co_return;
}

std::optional<QString> ApiService::storedToken() const
{
    std::optional<QString> stored = secure().getString(kTokenKey);
    // An empty stored text counts as no token, so hasSavedToken and loadSavedToken agree on it.
    if (stored && stored->isEmpty())
        return std::nullopt;
    return stored;
}

QCoro::Task<> ApiService::loadSavedToken()
{
    // If the store throws while being read, the held token and the generation stay as they were;
    // only a successful read that finds nothing drops the session.
    try {
        const std::optional<QString> stored = storedToken();
        if (stored) {
            m_token = *stored;
            ++m_sessionGeneration;
        } else if (m_token) {
            // Nothing stored: a session held from an earlier run in this
            // process is not this run's.
            m_token.reset();
            ++m_sessionGeneration;
        }
    } catch (...) {
    }
    co_return;
}

// Asks the store, not m_token, so it can be used before loadSavedToken. A store that cannot be
// read counts as empty.
bool ApiService::hasSavedToken() const
{
    try {
        return storedToken().has_value();
    } catch (...) {
        return false;
    }
}

QCoro::Task<> ApiService::clearSavedToken()
{
    // The caches are cleared in a try of their own, so a failure there cannot keep the token from
    // being dropped.
    try {
        _clearPpanelCaches();
    } catch (...) {
    }
    m_token.reset();
    // Makes a silent re-login still under way drop its token; without this it would sign the user
    // in again after the sign-out.
    ++m_sessionGeneration;
    try {
        secure().remove(kTokenKey);
    } catch (...) {
    }
    co_return;
}

void ApiService::updateBaseUrl(std::optional<QString> url)
{
    // Read before the new root is set, because the comparison below decides whether the caches are
    // still valid.
    const std::optional<QString> old = currentApiBaseUrl();
    if (url && !url->trimmed().isEmpty() && m_config && m_config->apiUsesPpanelRoutes())
        url = pa::normalizePpanelApiBase(*url);
    setCurrentApiBaseUrl(url);
    // Compared after the normalising above, so another spelling that normalises to the current
    // root does not clear the caches.
    if (url != old)
        _clearPpanelCaches();
    _updateBaseUrl();
    // A null or empty URL changes the root in use but leaves the stored one alone, so the next
    // start can still load it.
    if (url && !url->isEmpty()) {
        try {
            secure().setString(kApiBaseKey, *url);
        } catch (...) {
        }
    }
}

// Saves a root that did not come in through updateBaseUrl, as in the failover, where the config
// service has chosen it. A storage failure is ignored, since the root in use still works.
QCoro::Task<> ApiService::persistApiBaseUrl()
{
    const auto current = currentApiBaseUrl();
    if (current && !current->isEmpty()) {
        try {
            secure().setString(kApiBaseKey, *current);
        } catch (...) {
        }
    }
    co_return;
}

QCoro::Task<> ApiService::loadSavedApiBaseUrl()
{
    try {
        // Must come before the root is read: the cached panel kind decides below whether the
        // stored root is normalised.
        if (m_config)
            m_config->loadCachedOssPanelKind();
        const auto stored = secure().getString(kApiBaseKey);
        if (stored && !stored->isEmpty()) {
            const QString url = (m_config && m_config->cachedUsesPpanelRoutes()) ? pa::normalizePpanelApiBase(*stored) : *stored;
            // Set directly and not through updateBaseUrl, which would write the value just read
            // back to the store and might clear the caches.
            setCurrentApiBaseUrl(url);
            _updateBaseUrl();
        }
    } catch (...) {
    }
    co_return;
}

// The common end of a sign-in in both dialects. startedFrom is the generation at which a silent
// re-login began: if it began at 5 and a sign-out has made it 6, the new token is dropped. An
// empty startedFrom, as in a sign-in by the user, skips that check.
QCoro::Task<Json> ApiService::sessionDataAfterToken(Json data, QString token, std::optional<quint64> startedFrom)
{
    if (token.isEmpty())
        panelroute::fail(appLocalizations().loginFailedRetry());
    // The user signed out or in as someone else meanwhile: that session stays.
    if (startedFrom && *startedFrom != m_sessionGeneration)
        panelroute::fail(QStringLiteral("The session changed during the sign-in; its token is dropped"));
    // Saved before the hook below runs, so that the hook already finds the new session.
    auto save = saveToken(token);
    co_await std::move(save);
    _markExplicitLoginCompleted();
    if (m_prepareSubscribeSession) {
        auto prepare = m_prepareSubscribeSession();
        co_await std::move(prepare);
    }
    co_return data;
}

QCoro::Task<Json> ApiService::loginSequence(QString email, QString password, QString captcha, QString captchaId, QString cfToken,
                                            std::optional<quint64> startedFrom)
{
    // The loaded config decides the dialect, so it has to be there before _isPpanel is asked.
    if (m_config) {
        auto ensure = m_config->ensureOssConfigLoaded();
        co_await std::move(ensure);
    }
    if (_isPpanel()) {
        std::optional<Json> data;
        std::exception_ptr failed;
        try {
            auto call = ppanelHttp().login(email, password, captcha, captchaId, cfToken);
            data = co_await std::move(call);
        } catch (...) {
            failed = std::current_exception();
        }
        if (failed)
            panelroute::fail(loginFailureText(failed));
        auto finish = sessionDataAfterToken(*data, tokenOf(*data), startedFrom);
        Json out = co_await std::move(finish);
        co_return out;
    }
    // The captcha fields are added only when filled, so a panel without a captcha gets just the
    // email and the password.
    QList<std::pair<QString, QString>> fields{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    if (!cfToken.isEmpty())
        fields.append({QStringLiteral("cf_token"), cfToken});
    if (!captchaId.isEmpty())
        fields.append({QStringLiteral("captcha_id"), captchaId});
    if (!captcha.isEmpty())
        fields.append({QStringLiteral("captcha"), captcha});
    RequestOptions o = _withInteractiveTimeout(RequestOptions::post(QStringLiteral("/passport/auth/login")));
    o.setFormBody(fields);
    // A refused sign-in may come with an error status. Accepting every status lets the panel's own
    // message in the body reach the user.
    o.acceptAllStatuses();
    // A POST is not replayed by default. Signing in again does no harm beyond another token, so
    // this request may use the whole replay and failover sequence.
    o.extra["allowRetry"] = true;
    auto send = m_http->send(o);
    const HttpResponse r = co_await std::move(send);
    const auto &l10n = appLocalizations();
    if (r.data.is_null())
        panelroute::fail(l10n.loginFailedEmptyData());
    if (!r.data.is_object())
        panelroute::fail(l10n.loginFailedFormatError() + QStringLiteral("（%1）").arg(r.statusCode));
    const Json &data = json::at(r.data, "data");
    // Prepared before the data is judged, because two cases below need it: an object without a
    // token, and data that is no object at all.
    QString errorText = _apiErrorFromBody(r.data).value_or(QString());
    if (errorText.isEmpty())
        errorText = l10n.loginFailedRetry();
    if (data.is_object()) {
        const QString token = tokenOf(data);
        if (token.isEmpty())
            panelroute::fail(errorText);
        auto finish = sessionDataAfterToken(data, token, startedFrom);
        Json out = co_await std::move(finish);
        co_return out;
    }
    panelroute::fail(errorText);
}

// Catches what loginSequence lets through, such as a transport failure of the primary dialect's
// request, and gives it a sign-in text.
QCoro::Task<Json> ApiService::loginImpl(QString email, QString password, QString captcha, QString captchaId, QString cfToken,
                                        std::optional<quint64> startedFrom)
{
    std::optional<Json> data;
    std::exception_ptr failed;
    try {
        auto sequence = loginSequence(email, password, captcha, captchaId, cfToken, startedFrom);
        data = co_await std::move(sequence);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed)
        panelroute::fail(loginFailureText(failed));
    Json out = std::move(*data);
    co_return out;
}

QCoro::Task<Json> ApiService::login(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                                    std::optional<QString> cfToken)
{
    // Without a starting generation the user's own sign-in replaces whatever session is there.
    auto checked = loginChecked(std::move(email), std::move(password), std::move(captcha), std::move(captchaId), std::move(cfToken),
                                std::nullopt);
    Json out = co_await std::move(checked);
    co_return out;
}

QCoro::Task<Json> ApiService::loginChecked(QString email, QString password, std::optional<QString> captcha,
                                           std::optional<QString> captchaId, std::optional<QString> cfToken,
                                           std::optional<quint64> startedFrom)
{
    // Both values are trimmed before the checks, so a password of five characters between blanks
    // is still too short. The checks run before any request is sent.
    email = email.trimmed();
    password = password.trimmed();
    const auto &l10n = appLocalizations();
    if (email.isEmpty())
        panelroute::fail(l10n.pleaseInputEmail());
    if (password.isEmpty())
        panelroute::fail(l10n.pleaseInputPassword());
    if (password.size() < 6)
        panelroute::fail(l10n.passwordTooShort());
    auto run = loginImpl(email, password, captcha.value_or(QString()), captchaId.value_or(QString()), cfToken.value_or(QString()),
                         startedFrom);
    Json out = co_await std::move(run);
    co_return out;
}

// Calls made during a running re-login share its result instead of signing in again, whatever
// their own force value is. Failures come back as false, not as exceptions.
QCoro::Task<bool> ApiService::refreshTokenOnAppStartup(bool force)
{
    if (m_startupRelogin) {
        // A copy is awaited because the member is reset when the running call ends.
        const Promise<bool> running = *m_startupRelogin;
        const bool shared = co_await running;
        co_return shared;
    }
    const Promise<bool> mine;
    m_startupRelogin = mine;
    bool result = false;
    try {
        auto run = refreshTokenImpl(force);
        result = co_await std::move(run);
    } catch (...) {
        result = false;
    }
    // Reset before the completion: a waiter that resumes and calls again then starts a new run
    // instead of joining one that is over.
    m_startupRelogin.reset();
    mine.complete(result);
    co_return result;
}

QCoro::Task<bool> ApiService::refreshTokenImpl(bool force)
{
    // Taken before the first co_await, so a sign-out or another sign-in during any later wait is
    // noticed.
    const quint64 startedFrom = m_sessionGeneration;
    const qint64 now = Clock::instance().nowMs();
    // True here means that the session may be used as it is, not that a new token was fetched.
    if (!force && m_graceEndMs && now < *m_graceEndMs)
        co_return true;
    if (!m_token || m_token->isEmpty())
        co_return false;
    const auto base = currentApiBaseUrl();
    if (!base || base->isEmpty())
        co_return false;
    if (m_config) {
        auto ensure = m_config->ensureOssConfigLoaded();
        co_await std::move(ensure);
    }
    // The silent re-login needs the saved email and password. If either is missing or blank,
    // nothing is sent.
    const QString email = secure().getString(QStringLiteral("email")).value_or(QString()).trimmed();
    const QString password = secure().getString(QStringLiteral("password")).value_or(QString()).trimmed();
    if (email.isEmpty() || password.isEmpty())
        co_return false;
    if (!force) {
        const auto last = prefs().getInt(QString::fromLatin1(Preferences::kLastTokenRefreshAtKey));
        if (last && *last > 0) {
            // The bound is 100,000,000 days in milliseconds, 8.64e15. Clamping a damaged stored
            // value to it keeps the subtraction below from overflowing.
            const qint64 limit = 100'000'000LL * 86'400'000LL;
            const qint64 at = std::clamp(*last, -limit, limit);
            // A re-login 29 minutes ago still counts and ends here with true; after 31 minutes the
            // sign-in below runs.
            if (now - at < kReloginFreshMs)
                co_return true;
        }
    }
    bool signedIn = false;
    try {
        auto relogin = loginChecked(email, password, std::nullopt, std::nullopt, std::nullopt, startedFrom);
        co_await std::move(relogin);
        signedIn = true;
    } catch (...) {
    }
    if (!signedIn)
        co_return false;
    // Written only after a complete sign-in, so a failed one is tried again at the next call. The
    // clock is read anew because the sign-in itself took time.
    prefs().setInt(QString::fromLatin1(Preferences::kLastTokenRefreshAtKey), Clock::instance().nowMs());
    co_return true;
}

QCoro::Task<> ApiService::awaitStartupSessionReady(qint64 timeoutMs)
{
    if (!m_startupRelogin)
        co_return;
    // The copy keeps the promise usable after the member has been reset.
    const Promise<bool> running = *m_startupRelogin;
    try {
        // Wraps the promise in a task for withTimeout. It is passed as a parameter because a
        // coroutine keeps its parameters in its own frame, while a capture would be gone with the
        // temporary lambda.
        auto bounded = withTimeout([](Promise<bool> p) -> QCoro::Task<bool> { co_return co_await p; }(running), timeoutMs);
        // A time-out is swallowed, so a normal return does not prove that a session exists;
        // callers must check for themselves.
        co_await std::move(bounded);
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------
// registration, password and verification

QCoro::Task<Json> ApiService::registerAccount(std::optional<QString> captcha, std::optional<QString> captchaId,
                                              std::optional<QString> cfToken, QString email, std::optional<QString> emailCode,
                                              QString inviteCode, QString password, std::optional<QString> recaptcha)
{
    const auto &l10n = appLocalizations();
    std::optional<Json> result;
    std::exception_ptr failed;
    try {
        if (_isPpanel()) {
            auto call = ppanelHttp().registerAccount(captcha.value_or(QString()), captchaId.value_or(QString()), cfToken.value_or(QString()),
                                                     email, emailCode.value_or(QString()), inviteCode, password);
            result = co_await std::move(call);
        } else {
            // The cfToken steps in only when no recaptcha was given at all; one that is given but
            // blank stays blank, and the field is then left out below.
            const QString recaptchaData = recaptcha.value_or(cfToken.value_or(QString())).trimmed();
            QList<std::pair<QString, QString>> fields{{QStringLiteral("email"), email},
                                                      {QStringLiteral("password"), password},
                                                      {QStringLiteral("invite_code"), inviteCode},
                                                      {QStringLiteral("email_code"), emailCode.value_or(QString())}};
            if (!captchaId.value_or(QString()).isEmpty())
                fields.append({QStringLiteral("captcha_id"), *captchaId});
            if (!captcha.value_or(QString()).isEmpty())
                fields.append({QStringLiteral("captcha"), *captcha});
            if (!recaptchaData.isEmpty())
                fields.append({QStringLiteral("recaptcha_data"), recaptchaData});
            // Not marked for replay: if the answer gets lost, the account may already exist.
            RequestOptions o = RequestOptions::post(QStringLiteral("/passport/auth/register"));
            o.setFormBody(fields);
            o.acceptAllStatuses();
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            if (!r.data.is_object())
                panelroute::fail(l10n.registerFailed());
            // Success is read from the body and not from the status. The caller gets the whole
            // body here, not only its "data".
            if (!json::at(r.data, "data").is_null())
                result = r.data;
            else {
                const Json m = panelroute::bodyMessage(r.data);
                panelroute::fail(m.is_null() ? l10n.registerFailedRetryLater() : paneljson::textForm(m));
            }
        }
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed)
        throwRouteFailure(failed, l10n.registerFailed());
    Json out = std::move(*result);
    co_return out;
}

QCoro::Task<> ApiService::resetPassword(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken,
                                        QString email, QString emailCode, QString password)
{
    const auto &l10n = appLocalizations();
    std::exception_ptr failed;
    try {
        if (_isPpanel()) {
            auto call = ppanelHttp().resetPassword(captcha.value_or(QString()), captchaId.value_or(QString()), cfToken.value_or(QString()),
                                                   email, emailCode, password);
            co_await std::move(call);
        } else {
            QList<std::pair<QString, QString>> fields{
                {QStringLiteral("email"), email}, {QStringLiteral("password"), password}, {QStringLiteral("email_code"), emailCode}};
            if (!captchaId.value_or(QString()).isEmpty())
                fields.append({QStringLiteral("captcha_id"), *captchaId});
            if (!captcha.value_or(QString()).isEmpty())
                fields.append({QStringLiteral("captcha"), *captcha});
            RequestOptions o = RequestOptions::post(QStringLiteral("/passport/auth/forget"));
            o.setFormBody(fields);
            o.acceptAllStatuses();
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            if (!r.data.is_object())
                panelroute::fail(l10n.resetPasswordFailed());
            // Only missing or null "data" is a refusal here; changePassword below is stricter.
            if (json::at(r.data, "data").is_null()) {
                const Json m = panelroute::bodyMessage(r.data);
                const QString message = m.is_null() ? l10n.resetPasswordFailedRetryLater() : paneljson::textForm(m);
                commonPrint().log(QStringLiteral("Failed to reset password: ") + message);
                panelroute::fail(message);
            }
        }
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed)
        throwRouteFailure(failed, l10n.resetPasswordFailed());
}

QCoro::Task<> ApiService::sendEmailVerify(QString email, bool forPasswordReset)
{
    const auto &l10n = appLocalizations();
    std::exception_ptr failed;
    try {
        if (_isPpanel()) {
            auto call = ppanelHttp().sendEmailVerify(email, forPasswordReset);
            co_await std::move(call);
        } else {
            RequestOptions o = RequestOptions::post(QStringLiteral("/passport/comm/sendEmailVerify"));
            o.setFormBody({{QStringLiteral("email"), email}, {QStringLiteral("recaptcha_data"), QString()}});
            // Rules out a replay even if allowRetry were set, since each one could send another
            // mail.
            o.extra["noRetry"] = true;
            o.acceptAllStatuses();
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            // With status 200 the "data" field decides. With any other status the request has
            // failed, and only the text for it is still looked for.
            if (r.statusCode == 200) {
                if (!r.data.is_object())
                    panelroute::fail(l10n.sendEmailCodeFailed());
                if (json::at(r.data, "data").is_null()) {
                    const Json m = panelroute::bodyMessage(r.data);
                    panelroute::fail(m.is_null() ? l10n.sendEmailCodeFailed() : paneljson::textForm(m));
                }
            } else {
                Json m = panelroute::bodyMessage(r.data);
                // The message may also come under "msg"; if that is missing too, the text names
                // the status.
                if (m.is_null())
                    m = json::at(r.data, "msg");
                panelroute::fail(m.is_null() ? l10n.serverErrorWithStatus(r.statusCode) : paneljson::textForm(m));
            }
        }
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed)
        throwRouteFailure(failed, l10n.sendEmailCodeFailed());
}

QCoro::Task<bool> ApiService::changePassword(QString oldPassword, QString newPassword)
{
    const auto &l10n = appLocalizations();
    // Checked before the try, so this text reaches the user without passing through
    // throwRouteFailure.
    if (!m_token)
        panelroute::fail(l10n.notLoggedInCannotChangePassword());
    std::exception_ptr failed;
    try {
        if (_isPpanel()) {
            auto call = ppanelHttp().changePassword(oldPassword, newPassword);
            co_await std::move(call);
        } else {
            RequestOptions o = RequestOptions::post(QStringLiteral("/user/changePassword"));
            o.setJsonBody(Json{{"old_password", oldPassword.toStdString()}, {"new_password", newPassword.toStdString()}});
            o.acceptAllStatuses();
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            if (!r.data.is_object())
                panelroute::fail(l10n.changePasswordFailed());
            const Json &data = json::at(r.data, "data");
            // Only a JSON true is success; a 1, a text or an object counts as a refusal.
            if (!(data.is_boolean() && data.get<bool>())) {
                const Json m = panelroute::bodyMessage(r.data);
                panelroute::fail(m.is_null() ? l10n.changePasswordFailed() : paneljson::textForm(m));
            }
        }
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed)
        throwRouteFailure(failed, l10n.changePasswordFailed());
    co_return true;
}

// Makes sure that the dialect and a root are known before the public configuration is asked for. A
// root already set is taken without a check.
QCoro::Task<> ApiService::_ensureApiReadyForCommConfig()
{
    if (!m_config)
        panelroute::fail(appLocalizations().cannotConnectApiHost());
    auto ensure = m_config->ensureOssConfigLoaded();
    co_await std::move(ensure);
    const auto base = currentApiBaseUrl();
    if (!base || base->isEmpty()) {
        auto check = m_config->checkAvailability(false);
        const bool ok = co_await std::move(check);
        if (!ok)
            panelroute::fail(appLocalizations().cannotConnectApiHost());
    }
}

QCoro::Task<Json> ApiService::fetchEmailWhitelistConfig()
{
    auto ready = _ensureApiReadyForCommConfig();
    co_await std::move(ready);
    const bool ppanel = _isPpanel();
    // The cache is used only if it was filled in the same dialect. m_config can be read without a
    // check, since the step above fails when it is null.
    if (m_config->cachedCommConfig() && m_config->cachedCommConfigFromPpanel() == ppanel) {
        // The results cached below are already processed, so processCommConfig must be able to
        // take its own output.
        Json cached = CommConfig::processCommConfig(*m_config->cachedCommConfig());
        co_return cached;
    }
    ConfigService *config = m_config;
    // The dialect is captured with its value from before the request, so the cached result is
    // labelled with the dialect it was fetched in.
    auto run = _executeRequest<Json>([this, ppanel, config](CancelToken token) -> QCoro::Task<Json> {
        if (ppanel) {
            auto fetch = ppanelHttp().fetchSiteConfigAsCommConfig(token);
            const Json raw = co_await std::move(fetch);
            Json result = CommConfig::processCommConfig(raw);
            config->cacheCommConfig(result, true);
            // The site data is an extra: if loading it fails, the configuration already fetched is
            // still returned.
            try {
                auto site = ppanelHttp().loadSiteConfigForWithdraw();
                const Json data = co_await std::move(site);
                config->cachePpanelSiteData(data);
            } catch (...) {
            }
            co_return result;
        }
        RequestOptions o = _withInteractiveTimeout(RequestOptions::get(QStringLiteral("/guest/comm/config")));
        o.cancelToken = token;
        auto send = m_http->send(o);
        const HttpResponse r = co_await std::move(send);
        const Json &data = json::at(r.data, "data");
        if (!r.data.is_object() || data.is_null() || !data.is_object())
            panelroute::fail(appLocalizations().fetchEmailWhitelistConfigFailed());
        Json result = CommConfig::processCommConfig(data);
        config->cacheCommConfig(result, false);
        co_return result;
    });
    Json out = co_await std::move(run);
    co_return out;
}

// Does not ask for the dialect, so the caller must already know that it is talking to this kind of
// panel.
QCoro::Task<CaptchaResult> ApiService::fetchPpanelCaptchaGenerate()
{
    auto call = ppanelHttp().captchaGenerate();
    CaptchaResult out = co_await std::move(call);
    co_return out;
}
