/*
 * Supplies the glue between three services: a converter from the remote configuration to the
 * fallback's proxy list, an environment that reads that configuration for the fallback, and the
 * hooks that let the services call each other. The hooks hold plain pointers, so all three
 * services must outlive any call made through them.
 */
#include "providers/panel_services.h"

RemoteProxyList remoteProxyListOf(const RemoteConfig &config)
{
    RemoteProxyList list;
    list.proxies = Json::array();
    for (const Json &p : config.proxies)
        list.proxies.push_back(p);
    // A blank address leaves the list's own default testUrl in place.
    if (!config.testUrl.trimmed().isEmpty())
        list.testUrl = config.testUrl.trimmed();
    return list;
}

std::optional<RemoteProxyList> PanelEmbeddedProxyEnvironment::heldRemoteConfig() const
{
    const auto current = m_config.currentConfig();
    return current ? std::optional<RemoteProxyList>(remoteProxyListOf(*current)) : std::nullopt;
}

QCoro::Task<std::optional<RemoteProxyList>> PanelEmbeddedProxyEnvironment::fetchRemoteConfig()
{
    std::optional<RemoteProxyList> out;
    // A failed fetch is reported as no configuration, so the caller sees an empty result and not
    // an exception.
    try {
        auto fetch = m_config.fetchConfig(false);
        const RemoteConfig config = co_await std::move(fetch);
        out = remoteProxyListOf(config);
    } catch (...) {
    }
    co_return out;
}

void installPanelServices(ApiService &api, ConfigService &config, EmbeddedProxyService &proxy)
{
    EmbeddedProxyService *fallback = &proxy;
    const ProxyRule rule = [fallback](const QUrl &url) { return fallback->findProxy(url); };
    api.http().setProxyRule(rule);
    config.http().setProxyRule(rule);
    api.setConfigService(&config);
    api.setEmbeddedProxyHook([fallback](std::optional<QString> testUrl) { return fallback->enableFromRemoteConfig(std::move(testUrl)); });
    ApiService *client = &api;
    // every sign-in prepares the subscription session
    api.setPrepareSubscribeSession([client] { return client->prepareSubscribeSession(); });
    ConfigServiceHooks hooks;
    hooks.updateBaseUrl = [client](std::optional<QString> root) { client->updateBaseUrl(std::move(root)); };
    // The list is converted from the configuration this call brings, not from the one currently
    // held.
    hooks.enableEmbeddedProxy = [fallback](std::optional<QString> testUrl, RemoteConfig remote) {
        return fallback->enableFromRemoteConfig(std::move(testUrl), remoteProxyListOf(remote));
    };
    hooks.disableEmbeddedProxy = [fallback] { fallback->disable(); };
    config.setHooks(std::move(hooks));
}
