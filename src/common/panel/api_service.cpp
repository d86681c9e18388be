/*
 * Sets up the HTTP client that panel requests share, limits how many run at once and turns
 * failures into text for the user. A request passes the request interceptor, which gives it a time
 * budget, headers and a cancel token; a failed pass goes to the replay handler. Slots are separate
 * from the interceptors: _executeRequest takes one before its work and returns it afterwards, also
 * on failure. No lock guards the API root, the slot count or the waiter queue, so they need use
 * from one thread.
 */
#include "common/panel/api_service.h"
#include "common/panel/panel_route.h"

#include "common/global_state.h"
#include "common/panel/ppanel_adapters.h"
#include "common/user_agent.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"

namespace {

std::optional<QString> g_currentApiBaseUrl;

// Falls back to the free function when the global state throws, so building headers does not fail
// for want of that state.
QString browserAgent()
{
    try {
        return GlobalState::instance().browserUserAgent();
    } catch (...) {
        return browserUserAgent();
    }
}

} // namespace

std::optional<QString> currentApiBaseUrl() { return g_currentApiBaseUrl; }
// Changes only the stored value; the client keeps its old base address until _updateBaseUrl copies
// the new one.
void setCurrentApiBaseUrl(std::optional<QString> url) { g_currentApiBaseUrl = std::move(url); }

ApiService::ApiService(QObject *parent) : QObject(parent), m_http(new HttpClient(this))
{
    _updateBaseUrl();
    _configureTimeout();
    _configureProxyAdapter();
    _configureInterceptors();
    m_sharedCancelToken = CancelToken();
    m_replay = [this](PanelHttpError error, RequestOptions options) { return replayChain(std::move(error), std::move(options)); };
}

ApiService::~ApiService() = default;

ApiService &ApiService::instance()
{
    // Allocated once and never deleted, so the reference stays valid during static destruction at
    // exit.
    static ApiService *service = new ApiService();
    return *service;
}

void ApiService::_updateBaseUrl()
{
    QString base = currentApiBaseUrl().value_or(QString()).trimmed();
    // "api/v1" becomes "api/v1/"; an unset or blank root stays empty instead of turning into "/".
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    auto &options = m_http->options();
    options.baseUrl = base;
    // Assigns the whole list, so default headers added elsewhere are lost on each base address
    // update.
    options.headers = {{"Content-Type", "application/json"},
                       {"Accept", "application/json"},
                       {"User-Agent", browserAgent().toUtf8()}};
}

void ApiService::_configureTimeout()
{
    auto &options = m_http->options();
    options.connectTimeoutMs = 30'000;
    options.sendTimeoutMs = 30'000;
    options.receiveTimeoutMs = 35'000;
    options.totalTimeoutMs = kRequestTotalLimitMs;
    options.maxRedirects = 3;
}

void ApiService::_configureProxyAdapter()
{
    // The connection factory is the client's: the overrides' client with the
    // loopback-only certificate rule, made once on first use; start-up gives
    // it the fallback proxy's rule (installPanelServices). The User-Agent is
    // set on every request by the request interceptor.
}

void ApiService::_configureInterceptors()
{
    HttpInterceptor panel;
    panel.onRequest = [this](RequestOptions &options) {
        // The call's deadline is set by its first pass and kept by every
        // replay (they copy the options); each pass gets what is left.
        if (!json::at(options.extra, "callDeadlineMs").is_number_integer())
            options.extra["callDeadlineMs"] = Clock::instance().monotonicMs() + kCallLimitMs;
        const qint64 ownLimit = options.totalTimeoutMs.value_or(m_http->options().totalTimeoutMs);
        // With a deadline set at 1,000 ms for 31,000 ms, a replay at 21,000 ms has 10,000 ms left.
        // The floor of 1 matters once the deadline has passed: the next line reads zero or less as
        // no own limit, and replays copy this value.
        const qint64 left = std::max<qint64>(1, callRemainingMs(options));
        options.totalTimeoutMs = ownLimit > 0 ? std::min(ownLimit, left) : left;
        const QUrl url = m_http->resolveUrl(options);
        // Tested on the resolved address against the base address of this pass, so a request
        // leading outside the API root gets no session token here.
        if (m_token && HttpClient::isBelow(url, m_http->options().baseUrl))
            options.setHeader("Authorization", m_token->toUtf8());
        options.setHeader("User-Agent", browserAgent().toUtf8());
        if (!options.cancelToken)
            options.cancelToken = m_sharedCancelToken;
        // In the language shown now (the service outlives language changes).
        m_http->options().responseTooLargeText = appLocalizations().responseDataTooLarge();
    };
    panel.onResponse = [](const HttpResponse &response) {
        const auto length = response.header("content-length");
        // A missing or unreadable length passes here; such answers are left to maxContentLength,
        // which counts the bytes received.
        if (!length)
            return;
        bool ok = false;
        const qint64 n = length->trimmed().toLongLong(&ok);
        if (ok && n > kMaxResponseBytes)
            throw PanelHttpError(HttpError::Kind::unknown, QString(), 0, {}, nullptr, appLocalizations().responseDataTooLarge());
    };
    panel.onError = [this](PanelHttpError error, RequestOptions options) -> QCoro::Task<HttpResponse> {
        // A cancelled request must end as cancelled, so it is rethrown without a replay, as is any
        // error when no handler is set.
        if (error.kind() == HttpError::Kind::cancel || !m_replay)
            std::rethrow_exception(std::make_exception_ptr(error));
        auto replay = m_replay(error, options);
        HttpResponse out = co_await std::move(replay);
        co_return out;
    };
    m_http->addInterceptor(std::move(panel));
    // Answers above the limit are refused as soon as their announced length
    // or the bytes received so far pass it.
    m_http->options().maxContentLength = kMaxResponseBytes;
}

QCoro::Task<> ApiService::_waitForRequestSlot()
{
    // A release only signals and reserves nothing, so a woken caller tests the count again and, if
    // the slot is gone, queues anew at the back.
    while (m_activeRequests >= kMaxConcurrentRequests) {
        const Promise<> signal;
        m_slotWaiters.push_back(signal);
        co_await signal;
    }
    ++m_activeRequests;
}

void ApiService::_releaseRequestSlot()
{
    // Lowered before the signal: at 10 running, the count must read 9 when the waiter tests it, or
    // it would queue again.
    m_activeRequests = std::max(0, m_activeRequests - 1);
    while (!m_slotWaiters.empty()) {
        const Promise<> head = m_slotWaiters.front();
        m_slotWaiters.pop_front();
        // One successful wake-up per freed slot; a waiter whose complete() returns false is
        // dropped and the next one tried.
        if (head.complete())
            break;
    }
}

CancelToken ApiService::_getCancelToken()
{
    m_activeCancelTokens.append(m_sharedCancelToken);
    return m_sharedCancelToken;
}

// Every running request adds the same shared token, so exactly one entry is removed, leaving those
// of the others.
void ApiService::_removeCancelToken(const CancelToken &token) { m_activeCancelTokens.removeOne(token); }

qint64 ApiService::callRemainingMs(const RequestOptions &options)
{
    const Json &deadline = json::at(options.extra, "callDeadlineMs");
    if (!deadline.is_number_integer())
        return kCallLimitMs;
    // Zero or negative once the deadline has passed; callers must allow for that.
    return deadline.get<qint64>() - Clock::instance().monotonicMs();
}

RequestOptions ApiService::_withInteractiveTimeout(RequestOptions options)
{
    // Only the phase limits shrink; the total limit is untouched and still set by the request
    // interceptor.
    options.connectTimeoutMs = 15'000;
    options.sendTimeoutMs = 15'000;
    options.receiveTimeoutMs = 20'000;
    return options;
}

// The same rule as the second dialect's failure message.
std::optional<QString> ApiService::_apiErrorFromBody(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    const Json first = panelroute::bodyMessage(body);
    // A blank message counts as none, so the second dialect's reading still gets its turn.
    if (!first.is_null() && !paneljson::textForm(first).trimmed().isEmpty())
        return paneljson::textForm(first).trimmed();
    return PpanelAdapters::failureMessage(body);
}

// Rethrows the error to sort it by type, so it must not be null. The specific types are caught
// before std::exception because handlers are tried in order.
QString ApiService::_handleError(const std::exception_ptr &error, const QString &fallback)
{
    const auto &l10n = appLocalizations();
    try {
        std::rethrow_exception(error);
    } catch (const PanelHttpError &e) {
        // Comes before the body is read, so an expired session gives the same text whatever the
        // server wrote.
        if (e.statusCode() == 401 || e.statusCode() == 403)
            return l10n.loginStatusExpired();
        if (e.data().is_object()) {
            Json value = panelroute::bodyMessage(e.data());
            if (value.is_null())
                value = json::at(e.data(), "msg");
            // The server's own words are returned without the fallback prefix; blank text falls
            // through to the error's message.
            if (!value.is_null() && !paneljson::textForm(value).trimmed().isEmpty())
                return paneljson::textForm(value);
        }
        if (!e.message().trimmed().isEmpty())
            return fallback + QStringLiteral(": ") + e.message();
        return fallback + QStringLiteral(": ") + l10n.networkRequestFailed();
    } catch (const MessageException &e) {
        const QString text = e.text().trimmed();
        return text.isEmpty() ? fallback : text;
    } catch (const std::exception &e) {
        return exceptionText(e);
    } catch (...) {
        return fallback + QStringLiteral(": ") + l10n.networkRequestFailed();
    }
}
