#pragma once
// The panel data the screens watch: the signed-in user, the subscription, the
// currency symbol, the subscription status and the refresh signal, and
// PanelAction, which restores them from their caches at start-up and keeps
// them fresh (throttles, background refresh, network restore, expired
// session). Results fetched under one session are dropped when the session
// changed meanwhile.

#include "foundation/async.h"
#include "models/subscribe_info.h"
#include "models/user_info.h"
#include "providers/cell.h"
#include "providers/subscription_status.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ApiService;
class ConfigService;
class Preferences;
class SecurePreferences;

enum class PanelRefreshKind { login, payment, startup, networkRestored };
QString panelRefreshKindText(PanelRefreshKind kind);

struct PanelRefreshSignalValue {
    PanelRefreshKind kind = PanelRefreshKind::login;
    qint64 tick = 0;
    bool operator==(const PanelRefreshSignalValue &) const = default;
};

// "¥" until the panel gives another symbol.
QString currentCurrencySymbol();

// Collaborators the cells reach; all but api may be null.
struct PanelStateDeps {
    ApiService *api = nullptr;
    ConfigService *config = nullptr;
    Preferences *prefs = nullptr;
    SecurePreferences *secure = nullptr;
    // The withdraw configuration (holds "currency_symbol").
    std::function<QCoro::Task<Json>()> fetchWithdrawConfig;
    // The support screens' counters (pending orders, open tickets, ...).
    std::function<void(const QList<qint64> &)> updateTicketCounters;
};

class PanelState {
public:
    explicit PanelState(PanelStateDeps deps);

    std::shared_ptr<cells::Cell<std::optional<UserInfo>>> userInfo;
    std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> subscribeInfo;
    std::shared_ptr<cells::Cell<QString>> currencySymbol;
    std::shared_ptr<cells::Cell<SubscriptionStatus>> subscriptionStatus;
    std::shared_ptr<cells::Cell<PanelRefreshSignalValue>> refreshSignal;

    // ---- UserInfoState ----
    QCoro::Task<> fetchUserInfo();
    QCoro::Task<> fetchUserInfoIfNeeded();
    void updateUserInfo(const UserInfo &info);
    void clearUserInfo();
    QCoro::Task<> restoreUserInfoFromCache();

    // ---- SubscribeInfoState ----
    QCoro::Task<> fetchSubscribeInfo(bool forceRefresh = false);
    QCoro::Task<> fetchSubscribeInfoIfNeeded(bool force = false);
    void updateSubscribeInfo(const SubscribeInfo &info);
    void clearSubscribeInfo();
    QCoro::Task<> restoreSubscribeInfoFromCache();

    // ---- CurrencySymbolState ----
    QCoro::Task<> refreshCurrency(bool force = false);
    QCoro::Task<> clearCurrency();
    QCoro::Task<> restoreCurrencyFromCache();

    // ---- PanelRefreshSignal ----
    void notifyLoginSuccess() { notify(PanelRefreshKind::login); }
    void notifyPaymentSuccess() { notify(PanelRefreshKind::payment); }
    void notifyStartupSessionReady() { notify(PanelRefreshKind::startup); }
    void notifyNetworkRestored() { notify(PanelRefreshKind::networkRestored); }

    // ---- subscription status ----
    void syncSubscriptionStatus(const SubscribeInfo &info);

    // ---- PanelAction ----
    QCoro::Task<> refreshPanelDataSilently(bool force, bool includeSubscribe, bool includeCurrency = false, bool swallowErrors = true);
    QCoro::Task<> reactToSessionExpiredError(std::exception_ptr error);
    QCoro::Task<> refreshUserStatSilently(bool force);
    void refreshPanelDataInBackground();
    QCoro::Task<> onNetworkRestored();
    QCoro::Task<> restorePanelCache();
    void resetRefreshThrottle();

private:
    void notify(PanelRefreshKind kind);
    void setSymbol(QString symbol, bool persist);
    QCoro::Task<> doRefreshCurrency();
    QCoro::Task<> runPanelDataRefresh(bool force, bool includeCurrency, bool includeSubscribe, bool swallowErrors);
    QCoro::Task<> runUserStatRefresh();
    QCoro::Task<> navigateToLogin();
    template <typename R>
    QCoro::Task<std::optional<R>> readInSession(std::function<QCoro::Task<R>()> start);
    bool hasToken() const;
    quint64 generation() const;
    void storeSecure(const QString &key, const Json &value);
    void removeSecure(const QString &key);
    std::optional<Json> readSecureJson(const QString &key);
    qint64 now() const;

    PanelStateDeps m_deps;
    std::optional<qint64> m_userFetchedAt;
    bool m_userFetchRunning = false;
    std::optional<qint64> m_subscribeFetchedAt;
    std::optional<Promise<>> m_subscribeInFlight;
    std::optional<qint64> m_currencyRefreshedAt;
    std::optional<Promise<>> m_currencyInFlight;
    std::optional<qint64> m_panelRefreshedAt;
    // The panel refresh in flight, what it reads and the session it reads for.
    struct PanelRefresh {
        Promise<> outcome;
        bool force = false;
        bool includeSubscribe = false;
        bool includeCurrency = false;
        quint64 session = 0;
    };
    std::optional<PanelRefresh> m_panelInFlight;
    std::optional<qint64> m_statRefreshedAt;
    std::optional<Promise<>> m_statInFlight;
    std::optional<qint64> m_networkRestoredAt;
};
