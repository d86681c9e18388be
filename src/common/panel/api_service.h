#pragma once
// The one client of the service's web panel. This file holds the client
// itself: base address and default headers, time limits and redirects, the
// proxy choice, the interceptors (session token below the API root only,
// browser User-Agent, shared cancel token, 10 MiB answer limit counted as the
// answer arrives, an overall limit per request, the replay
// hook of the error interceptor), the ten request slots and the error-to-text
// conversion every legacy route shares.

#include "common/panel/http_client.h"
#include "common/panel/ppanel_http.h"
#include "common/panel/ppanel_order_adapters.h"
#include "models/order.h"
#include "models/payment.h"
#include "models/plan.h"
#include "foundation/async.h"

#include "models/subscribe_info.h"
#include "models/user_info.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// The process-wide current API root (written only through the session
// operations and the host selection).
class ConfigService;
std::optional<QString> currentApiBaseUrl();
void setCurrentApiBaseUrl(std::optional<QString> url);

// Points a subscription address at the API host in use (scheme, host and
// port of the API root; path, query and fragment of the address).
QString replaceSubscribeUrlDomain(const QString &url);
// Host names of the configuration's "hosts" and the current API root, in
// order, without repeats.
QStringList ossApiHostsForSubscribe(const ConfigService *config);

class ConfigService;
class Preferences;
class SecurePreferences;

// Whether a request may be sent again automatically: never with "noRetry",
// always with "allowRetry", else only GET and HEAD.
bool apiAllowsAutoReplay(const Json &extra, const QByteArray &method);
// Time-outs, connection failures and socket failures.
bool isTransientNetworkError(const PanelHttpError &error);

class ApiService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxConcurrentRequests = 10;
    static constexpr qint64 kMaxResponseBytes = 10 * 1024 * 1024;
    // The one overall limit of a panel call: however slowly its answers
    // arrive, the call ends within this, its replays, the host failover and
    // the try through the embedded proxy included. Each pass gets what is
    // left of it.
    static constexpr qint64 kCallLimitMs = 30'000;
    // A single pass never takes longer than the call.
    static constexpr qint64 kRequestTotalLimitMs = kCallLimitMs;
    // What is left of the call's limit for options (its first pass sets the
    // deadline); the whole limit before the first pass.
    static qint64 callRemainingMs(const RequestOptions &options);

    explicit ApiService(QObject *parent = nullptr);
    ~ApiService() override;

    // The shared instance, made on first use.
    static ApiService &instance();

    HttpClient &http() { return *m_http; }

    // Base address from currentApiBaseUrl (trimmed, "/" appended), then the
    // three default headers.
    void _updateBaseUrl();

    std::optional<QString> _getToken() const { return m_token; }
    void setTokenInMemory(std::optional<QString> token) { m_token = std::move(token); }

    // Slot limiter: at most ten at once, waiters served oldest first.
    QCoro::Task<> _waitForRequestSlot();
    void _releaseRequestSlot();
    int activeRequestCount() const { return m_activeRequests; }
    int waitingRequestCount() const { return int(m_slotWaiters.size()); }

    CancelToken _getCancelToken();
    void _removeCancelToken(const CancelToken &token);
    CancelToken sharedCancelToken() const { return m_sharedCancelToken; }

    // Runs work inside a slot with a cancel token; first waits for the
    // remote-configuration refresh hook (when installed).
    template <typename T>
    QCoro::Task<T> _executeRequest(std::function<QCoro::Task<T>(CancelToken)> work);

    // Connect 15 s, send 15 s, receive 20 s.
    static RequestOptions _withInteractiveTimeout(RequestOptions options);

    // The text a legacy route throws for error (fallback: its failure text).
    static QString _handleError(const std::exception_ptr &error, const QString &fallback);
    static std::optional<QString> _apiErrorFromBody(const Json &body);

    // Hooks the configuration service and the failover install.
    void setConfigRefreshHook(std::function<QCoro::Task<>()> hook) { m_configRefresh = std::move(hook); }
    // Given a failed pass, settles it (answer or failure); set by the replay policy.
    using ReplayHandler = std::function<QCoro::Task<HttpResponse>(PanelHttpError, RequestOptions)>;
    void setReplayHandler(ReplayHandler handler) { m_replay = std::move(handler); }

    // ---- dialect and collaborators ----
    // Also makes every slot-limited request refresh the configuration first.
    void setConfigService(ConfigService *service);
    // None until start-up (or a test) installs one: no dialect, no refresh, no failover.
    ConfigService *configService() const { return m_config; }
    void setPreferences(Preferences *preferences, SecurePreferences *secure)
    {
        m_prefs = preferences;
        m_secure = secure;
    }
    bool _isPpanel() const;
    PpanelHttp &ppanelHttp();
    void _clearPpanelCaches();
    void _clearNoticesCache() { ++m_noticesGeneration; }
    quint64 noticesGeneration() const { return m_noticesGeneration; }
    // The embedded fallback proxy, tested against an address (start-up installs it).
    void setEmbeddedProxyHook(std::function<QCoro::Task<bool>(std::optional<QString>)> hook) { m_enableEmbeddedProxy = std::move(hook); }
    // The subscription session preparation run after every sign-in.
    void setPrepareSubscribeSession(std::function<QCoro::Task<>()> hook) { m_prepareSubscribeSession = std::move(hook); }

    // ---- replay and failover ----
    bool _shouldAutoReplay(const PanelHttpError &error) const;
    bool failoverRunning() const { return m_failoverRunning; }

    // ---- session ----
    QCoro::Task<Json> login(QString email, QString password, std::optional<QString> captcha = std::nullopt,
                            std::optional<QString> captchaId = std::nullopt, std::optional<QString> cfToken = std::nullopt);
    void _markExplicitLoginCompleted();
    QCoro::Task<> saveToken(QString token);
    QCoro::Task<> loadSavedToken();
    // Whether a session token is stored (what loadSavedToken would load),
    // read without loading it.
    bool hasSavedToken() const;
    QCoro::Task<> clearSavedToken();
    void updateBaseUrl(std::optional<QString> url);
    QCoro::Task<> persistApiBaseUrl();
    QCoro::Task<> loadSavedApiBaseUrl();
    QCoro::Task<bool> refreshTokenOnAppStartup(bool force);
    QCoro::Task<> awaitStartupSessionReady(qint64 timeoutMs = 12'000);
    bool isLoggedIn() const { return m_token && !m_token->isEmpty(); }
    // Raised whenever the session token changes; a fetch remembers it and
    // drops its result when it changed meanwhile.
    quint64 sessionGeneration() const { return m_sessionGeneration; }

    // ---- registration, password and verification ----
    QCoro::Task<Json> registerAccount(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken,
                                      QString email, std::optional<QString> emailCode, QString inviteCode, QString password,
                                      std::optional<QString> recaptcha = std::nullopt);
    QCoro::Task<> resetPassword(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken,
                                QString email, QString emailCode, QString password);
    QCoro::Task<> sendEmailVerify(QString email, bool forPasswordReset = false);
    QCoro::Task<bool> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<Json> fetchEmailWhitelistConfig();
    QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate();
    QCoro::Task<> _ensureApiReadyForCommConfig();

    // ---- plans, coupons, orders and payments (api_orders.cpp) ----
    // Money is integer cents. The writes that create or pay an order are
    // never replayed ("noRetry").
    QCoro::Task<PlanResponse> fetchPlans();
    QCoro::Task<PlanDetail> fetchPlanDetail(qint64 planId);
    // The coupon's data as an object (read it with Coupon::fromJson).
    QCoro::Task<Json> checkCoupon(QString code, qint64 planId);
    // The new order's trade number.
    QCoro::Task<QString> createOrder(qint64 planId, QString period, std::optional<QString> couponCode);
    QCoro::Task<QString> createBalanceRechargeOrder(qint64 amount, qint64 paymentMethodId);
    QCoro::Task<PpanelOrderCreation> createPpanelBalanceRechargeOrder(qint64 amount, qint64 paymentMethodId);
    QCoro::Task<PpanelOrderCreation> createPpanelPlanOrderWithPayment(std::optional<QString> couponCode, qint64 paymentMethodId, QString period,
                                                                      qint64 planId, std::optional<qint64> quantity);
    // paymentId: the method whose fee the price includes; 0 (the server's "no method") for none.
    QCoro::Task<PpanelOrderPre> previewPpanelOrder(std::optional<QString> couponCode, qint64 quantity, qint64 planId, qint64 paymentId = 0);
    QCoro::Task<OrderResponse> fetchOrders();
    QCoro::Task<OrderDetail> fetchOrderDetail(QString tradeNo);
    QCoro::Task<qint64> checkOrderStatus(QString tradeNo);
    QCoro::Task<bool> cancelOrder(QString tradeNo);
    QCoro::Task<QList<PaymentMethod>> fetchPaymentMethods();
    // The checkout result {"type": 0 QR code / 1 link, "data": text}.
    QCoro::Task<Json> submitPayment(QString tradeNo, qint64 paymentMethodId);
    QCoro::Task<> startNextSubscriptionPeriod();
    // "Origin" and "Referer" of the API root's origin (none without a usable root).
    HeaderList _checkoutContextHeaders() const;
    // ---- user, subscription and statistics reads (api_subscribe.cpp) ----
    // Concurrent callers of one session share the read in flight.
    QCoro::Task<UserInfoResponse> fetchUserInfo();
    // Unforced: shares the read in flight; forced: waits for it (at most
    // 30 s) and then sends its own.
    QCoro::Task<SubscribeResponse> fetchSubscribeInfo(bool force);
    // Reads again after 0.8, 2 and 3 s while the answer has no address.
    QCoro::Task<SubscribeResponse> fetchSubscribeInfoResolvingUrl(bool force, bool sessionPrepared = false);
    // A usable host, a finished start-up re-login, the site data; never fails.
    QCoro::Task<> prepareSubscribeSession();
    // The user's counters (at least three), or none; never fails.
    QCoro::Task<std::optional<QList<qint64>>> fetchUserStat();
    QString _resolveV2SubscribeApiPath() const;
    static std::optional<QList<qint64>> _coerceIntList(const Json &value);

private:
    QCoro::Task<UserInfoResponse> _performFetchUserInfo();
    QCoro::Task<SubscribeResponse> _performFetchSubscribeInfoRequest();
    QCoro::Task<SubscribeResponse> _fetchPpanelSubscribeInfo();
    QCoro::Task<std::optional<Json>> _loadPpanelSiteDataIfNeeded();
    QCoro::Task<std::optional<QList<qint64>>> _performFetchUserStat();
    template <typename T>
    struct InFlight {
        Promise<T> outcome;
        quint64 generation = 0;
    };
    std::optional<InFlight<UserInfoResponse>> m_userInfoRead;
    std::optional<InFlight<SubscribeResponse>> m_subscribeRead;
    std::optional<InFlight<std::optional<QList<qint64>>>> m_userStatRead;

    QCoro::Task<HttpResponse> replayChain(PanelHttpError error, RequestOptions options);
    QCoro::Task<HttpResponse> failoverViaOss(RequestOptions options);
    QCoro::Task<HttpResponse> retryWithEmbeddedProxyOrFail(RequestOptions options);
    // A sign-in given the session generation it started from stores its
    // token only while that session is still the current one.
    QCoro::Task<Json> loginChecked(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                                   std::optional<QString> cfToken, std::optional<quint64> startedFrom);
    QCoro::Task<Json> loginImpl(QString email, QString password, QString captcha, QString captchaId, QString cfToken,
                                std::optional<quint64> startedFrom);
    QCoro::Task<Json> loginSequence(QString email, QString password, QString captcha, QString captchaId, QString cfToken,
                                    std::optional<quint64> startedFrom);
    QCoro::Task<bool> refreshTokenImpl(bool force);
    QCoro::Task<Json> sessionDataAfterToken(Json data, QString token, std::optional<quint64> startedFrom);
    Preferences &prefs() const;
    SecurePreferences &secure() const;
    // The stored session token, when one is stored and not empty (throws
    // what the store throws).
    std::optional<QString> storedToken() const;

    void _configureTimeout();
    void _configureProxyAdapter();
    void _configureInterceptors();

    HttpClient *m_http;
    std::optional<QString> m_token;
    CancelToken m_sharedCancelToken;
    QList<CancelToken> m_activeCancelTokens;
    int m_activeRequests = 0;
    std::deque<Promise<>> m_slotWaiters;
    std::function<QCoro::Task<>()> m_configRefresh;
    ReplayHandler m_replay;
    ConfigService *m_config = nullptr;
    Preferences *m_prefs = nullptr;
    SecurePreferences *m_secure = nullptr;
    std::unique_ptr<PpanelHttp> m_ppanel;
    std::function<QCoro::Task<bool>(std::optional<QString>)> m_enableEmbeddedProxy;
    std::function<QCoro::Task<>()> m_prepareSubscribeSession;
    bool m_failoverRunning = false;
    std::optional<qint64> m_graceEndMs;
    std::optional<Promise<bool>> m_startupRelogin;
    quint64 m_sessionGeneration = 0;
    quint64 m_noticesGeneration = 0;
};

template <typename T>
QCoro::Task<T> ApiService::_executeRequest(std::function<QCoro::Task<T>(CancelToken)> work)
{
    if (m_configRefresh) {
        auto refresh = m_configRefresh();
        co_await std::move(refresh);
    }
    auto wait = _waitForRequestSlot();
    co_await std::move(wait);
    const CancelToken token = _getCancelToken();
    std::optional<T> result;
    std::exception_ptr error;
    try {
        auto run = work(token);
        result.emplace(co_await std::move(run));
    } catch (...) {
        error = std::current_exception();
    }
    _releaseRequestSlot();
    _removeCancelToken(token);
    if (error)
        std::rethrow_exception(error);
    T out = std::move(*result);
    co_return out;
}
