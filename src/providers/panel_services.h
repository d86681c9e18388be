#pragma once
// Connects the panel client, the remote-configuration service and the
// embedded fallback proxy: both web clients route through the fallback's
// proxy rule, the host selection hands its root to the panel client, a host
// probe or a failover may switch the fallback on, and the fallback reads its
// proxies from the configuration the service holds.

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "core/embedded_proxy_service.h"

#include <functional>

// The proxies and test address of a remote configuration, as the fallback takes them.
RemoteProxyList remoteProxyListOf(const RemoteConfig &config);

// The fallback's view of the application: the user's proxy through mainProxy,
// the remote configuration through the service.
class PanelEmbeddedProxyEnvironment : public EmbeddedProxyEnvironment {
public:
    PanelEmbeddedProxyEnvironment(ConfigService &config, std::function<MainProxy()> mainProxy)
        : m_config(config), m_mainProxy(std::move(mainProxy))
    {
    }
    MainProxy mainProxy() const override { return m_mainProxy ? m_mainProxy() : MainProxy{}; }
    std::optional<RemoteProxyList> heldRemoteConfig() const override;
    QCoro::Task<std::optional<RemoteProxyList>> fetchRemoteConfig() override;

private:
    ConfigService &m_config;
    std::function<MainProxy()> m_mainProxy;
};

// Installs the hooks; call once at start-up, before the first panel request.
void installPanelServices(ApiService &api, ConfigService &config, EmbeddedProxyService &proxy);
