#pragma once
// A fallback route for the application's own requests (panel and remote
// configuration): the proxies the remote configuration lists for this purpose
// are loaded into the core as a minimal configuration of its own, the fastest
// one is selected, and requests go through the core's port 7892. It never
// touches the system proxy and stands aside while the user's proxy runs.

#include "core/core_controller.h"

#include <QUrl>

#include <functional>
#include <optional>

// The proxies and test address of a remote configuration.
struct RemoteProxyList {
    Json proxies = Json::array();
    std::optional<QString> testUrl;
};

// What the fallback needs from the rest of the application; start-up installs
// it once it has attached.
class EmbeddedProxyEnvironment {
public:
    struct MainProxy {
        bool running = false;
        bool suspended = false;
        int mixedPort = 7890;
    };
    virtual ~EmbeddedProxyEnvironment() = default;
    // The user's proxy; may throw when it cannot be read.
    virtual MainProxy mainProxy() const = 0;
    // The remote configuration currently held, if any.
    virtual std::optional<RemoteProxyList> heldRemoteConfig() const = 0;
    // Fetches the remote configuration; none when the fetch fails.
    virtual QCoro::Task<std::optional<RemoteProxyList>> fetchRemoteConfig() = 0;
};

class EmbeddedProxyService {
public:
    static constexpr int kPort = 7892;

    explicit EmbeddedProxyService(CoreController &core);

    void setEnvironment(EmbeddedProxyEnvironment *environment) { m_environment = environment; }

    // The proxy rule for a request to uri: "DIRECT" or "PROXY localhost:<port>".
    QString findProxy(const QUrl &uri) const;
    QCoro::Task<bool> enableFromRemoteConfig(std::optional<QString> testUrl, std::optional<RemoteProxyList> config = std::nullopt);
    // True when the fallback is on; never throws.
    QCoro::Task<bool> enableWithProxies(Json proxies, std::optional<QString> testUrl);
    void disable() { m_enabled = false; }

    bool isEnabled() const { return m_enabled; }
    const std::optional<QString> &appliedProxiesKey() const { return m_appliedProxiesKey; }

    // Objects with a non-empty "name" and "type", the first of a name only,
    // in order.
    static Json normalizeProxies(const Json &list);
    static Json minimalConfig(const Json &proxies, const QStringList &names);

private:
    bool isMainProxyRunning() const;
    QCoro::Task<bool> enable(Json proxies, std::optional<QString> testUrl);
    QCoro::Task<> ensureProxyRuntime(Json proxies, QStringList names);
    QCoro::Task<> loadConfig(Json proxies, QStringList names, QString key);
    QCoro::Task<std::optional<QString>> selectAvailableProxy(QStringList names, std::optional<QString> testUrl);
    std::optional<QString> heldTestUrl() const;

    CoreController &m_core;
    EmbeddedProxyEnvironment *m_environment = nullptr;
    bool m_enabled = false;
    std::optional<QString> m_appliedProxiesKey;
    // Completed when the load in flight ends; none while nothing loads.
    std::optional<Promise<>> m_applying;
    Subscription m_setupWatch;
};

// The single fallback of the application, made on first use.
EmbeddedProxyService &embeddedProxyService();
