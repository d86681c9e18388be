#pragma once
// The one holder of the remote configuration and of the API host chosen from
// it. Configuration half: every built-in source is asked at once (web
// addresses, and DNS names whose TXT records carry the payload through JSON
// DNS-over-HTTPS), the answers are chosen by index and host, applied, cached
// encrypted and compared with the previous configuration. Host half: host
// entries become API roots, all are probed at once, the first that answers
// wins and stays validated for five minutes; the availability check and the
// reset sit on top.
//
// Sources and resolvers come from the shipped settings file, so tests point
// them at the local panel simulator.

#include "common/panel/http_client.h"
#include "foundation/async.h"
#include "models/remote_config.h"
#include "common/panel/remote_config_holder.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Preferences;
class SecurePreferences;

enum class PanelKind { v2board, ppanel };

// "ppanel" in any case, spacing, "_" or "-" is the second dialect.
PanelKind panelKindFromOssType(const std::optional<QString> &type);
// The lowest index with a host, else the lowest without, else none.
std::optional<int> preferredOssSourceIndex(const QList<int> &withHost, const QList<int> &withoutHost);

struct ConfigSourceSettings {
    QStringList sources;
    QString aliDnsBase;
    QString dnsPodBase;
    QString cloudflareBase;
    // "remoteConfigSources", "dohAliDnsBase", "dohDnsPodBase", "dohCloudflareBase".
    static ConfigSourceSettings fromAppSecrets();
};

// What the service needs of the layers around it; start-up installs them.
struct ConfigServiceHooks {
    // Hands a root to the panel client (its base address); none clears it.
    std::function<void(std::optional<QString>)> updateBaseUrl;
    // Turns the embedded fallback proxy on for the configuration's proxies,
    // tested against the address; true when on.
    std::function<QCoro::Task<bool>(std::optional<QString>, RemoteConfig)> enableEmbeddedProxy;
    std::function<void()> disableEmbeddedProxy;
};

struct HostProbeResult {
    QString apiRoot;
    std::optional<Json> commConfig;
    bool fromPpanel = false;
    std::optional<Json> siteData;
};

class ConfigService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSourceZeroGraceMs = 4'000;
    static constexpr qint64 kEnsureLoadedLimitMs = 15'000;
    static constexpr qint64 kValidationMs = 5 * 60 * 1000;
    static constexpr qint64 kMaxConfigBytes = 5 * 1024 * 1024;

    explicit ConfigService(ConfigSourceSettings settings, Preferences *preferences = nullptr, SecurePreferences *secure = nullptr,
                           QObject *parent = nullptr);
    ~ConfigService() override;

    // The process-wide service, made on first use with the shipped settings.
    static ConfigService &instance();

    void setHooks(ConfigServiceHooks hooks) { m_hooks = std::move(hooks); }
    HttpClient &http() { return *m_http; }
    const ConfigSourceSettings &settings() const { return m_settings; }

    // ---- configuration ----
    std::shared_ptr<const RemoteConfig> currentConfig() const { return m_current; }
    // Told when the held record is replaced by another one (by identity).
    RemoteConfigHolder &remoteConfigNotifier() { return m_notifier; }

    QCoro::Task<RemoteConfig> fetchConfig(bool forceRefresh = false);
    bool loadCachedRemoteConfig();
    QCoro::Task<> refreshRemoteConfigSilently();
    QCoro::Task<> ensureOssConfigLoaded();
    bool apiUsesPpanelRoutes() const { return ossDeclaresPpanel(m_current.get()); }
    void loadCachedOssPanelKind();
    bool cachedUsesPpanelRoutes() const { return m_cachedUsesPpanelRoutes; }
    bool ossSubscriptionSyncDirty() const { return m_syncDirty; }
    void clearOssSubscriptionSyncDirty() { m_syncDirty = false; }
    void cachePpanelSiteData(const Json &map) { m_ppanelSiteData = map; }
    void cacheCommConfig(const Json &map, bool fromPpanel);
    const std::optional<Json> &cachedCommConfig() const { return m_cachedCommConfig; }
    bool cachedCommConfigFromPpanel() const { return m_cachedCommConfigFromPpanel; }
    const std::optional<Json> &ppanelSiteData() const { return m_ppanelSiteData; }

    // ---- hosts ----
    QCoro::Task<std::optional<QString>> findAvailableHost(bool force, QStringList excludeUrls = {});
    QCoro::Task<std::optional<QString>> findNextAvailableHost(QString current);
    QCoro::Task<bool> checkAvailability(bool forceRefresh = false);
    QCoro::Task<> awaitAvailabilityCheckIfInFlight();
    bool isHostReady() const;
    // Forgets the host, validation, caches of the panel's answers and the
    // errors, cancels the service's requests and switches the fallback proxy
    // off. The configuration and its cache stay until a new one is obtained.
    void resetApiUrl();
    // A new run of the application in this process (a service of its own):
    // resetApiUrl, then the configuration held in memory goes too and the
    // sources are the given ones. The next run reads its cached copy again.
    void startOver(ConfigSourceSettings settings);

    const std::optional<QString> &availableHostUrl() const { return m_availableHostUrl; }
    const std::optional<QString> &validatedApiRoot() const { return m_validatedApiRoot; }
    const std::optional<QString> &lastErrorCode() const { return m_lastErrorCode; }
    const std::optional<QString> &lastHostError() const { return m_lastHostError; }
    const std::optional<QString> &lastConfigError() const { return m_lastConfigError; }
    qint64 hostGeneration() const { return m_hostGeneration; }
    CancelToken sharedCancelToken() const { return m_sharedCancelToken; }

    // ---- pure helpers ----
    static bool ossDeclaresPpanel(const RemoteConfig *config);
    static QString httpsOrigin(const QString &entry);
    static bool hostEntryHasPath(const QString &entry);
    static QString apiRootForHostEntry(const QString &entry, const RemoteConfig &config);
    static QString canonicalApiBaseUrl(const QString &url, const RemoteConfig *config);
    static bool hostListContainsCanonical(const RemoteConfig &config, const QString &canonical);
    static bool sameOssHostList(const QStringList &a, const QStringList &b);
    static QString preferredTestUrlForApiRoot(const QString &root, const RemoteConfig &config);
    static QString sanitizeUserFacingError(const QString &text);
    static QString dioErrorMessage(const HttpError &error);
    QString cacheBustedOssUrl(const QString &source) const;

private:
    struct FetchRun;
    using ConfigPtr = std::shared_ptr<const RemoteConfig>;
    struct SourceOutcome {
        ConfigPtr config;
        QString error;
    };

    // Every wait of the service's coroutines on work outside it (a request,
    // a hook, a time limit) goes through this: its outcome comes back only
    // while the service lives, so none of them resumes on a freed service.
    template <typename T>
    QCoro::Task<T> whileAlive(QCoro::Task<T> task) const
    {
        return guarded(m_life.watch(), std::move(task));
    }
    template <typename T>
    QCoro::Task<T> whileAlive(Promise<T> promise) const
    {
        return guarded(m_life.watch(), std::move(promise));
    }
    QCoro::Task<HttpResponse> send(const RequestOptions &options);
    QCoro::Task<RemoteConfig> fetchConfigImpl();
    QCoro::Task<> runSource(std::shared_ptr<FetchRun> run, int index, QString source);
    void applyIfBetter(FetchRun &run, int index, const ConfigPtr &config, const std::optional<QString> &root);
    QCoro::Task<SourceOutcome> fetchFromUrl(QString source);
    QCoro::Task<ConfigPtr> fetchFromDnsTxtRecord(QString name);
    QCoro::Task<ConfigPtr> raceDomesticDnsTxt(QString name);
    QCoro::Task<ConfigPtr> fetchFromDnsProvider(QString name, QString base, QString path, qint64 limitMs);
    ConfigPtr processDnsTxtResponse(const Json &answer) const;
    void applyRemoteConfig(const ConfigPtr &config, const std::optional<QString> &availableHostUrl, bool persistCache = true);
    void onRemoteConfigFetchedFromNetwork(const ConfigPtr &previous, const ConfigPtr &next);
    void persistRemoteConfigCache(const RemoteConfig &config);
    void persistOssPanelKind(const RemoteConfig &config);

    QCoro::Task<HostProbeResult> probeApiRoot(QString root, RemoteConfig config, bool quick);
    QCoro::Task<HostProbeResult> probeGuestApiRoot(QString root, bool quick);
    QCoro::Task<HostProbeResult> probePpanelApiRoot(QString root, bool quick);
    RequestOptions hostProbeRequestOptions(const QString &address, bool quick) const;
    void applyHostProbeResult(const HostProbeResult &result);
    struct HostCheck {
        std::optional<QString> error;
        std::optional<HostProbeResult> result;
    };
    QCoro::Task<HostCheck> checkHost(QString entry, RemoteConfig config, qint64 generation);
    QCoro::Task<std::optional<QString>> firstAvailableHostUrl(RemoteConfig config, QSet<QString> excluded);
    QCoro::Task<bool> checkAvailabilityImpl(bool forceRefresh);
    void markHostValidated(const QString &canonical);
    bool isHostValidationFresh(const QString &canonical) const;
    void clearHostValidation();
    void handBaseUrl(const std::optional<QString> &root);

    ConfigSourceSettings m_settings;
    Preferences *m_prefs;
    SecurePreferences *m_secure;
    ConfigServiceHooks m_hooks;
    HttpClient *m_http;
    RemoteConfigHolder m_notifier;

    ConfigPtr m_current;
    std::optional<QString> m_availableHostUrl;
    std::optional<QString> m_validatedApiRoot;
    std::optional<qint64> m_validatedAtMs;
    qint64 m_hostGeneration = 0;
    CancelToken m_sharedCancelToken;
    std::optional<Promise<RemoteConfig>> m_fetchInFlight;
    bool m_fetchForced = false;
    std::optional<Promise<>> m_silentRefresh;
    std::optional<Promise<bool>> m_availabilityCheck;
    std::optional<QString> m_lastErrorCode;
    std::optional<QString> m_lastHostError;
    std::optional<QString> m_lastConfigError;
    std::optional<Json> m_cachedCommConfig;
    bool m_cachedCommConfigFromPpanel = false;
    std::optional<Json> m_ppanelSiteData;
    // Lives as long as this service: work it started that ends later (a host
    // check, a DNS query, a shared fetch) goes no further once it is gone.
    Lifetime m_life;
    bool m_cachedUsesPpanelRoutes = false;
    bool m_syncDirty = false;
};
