#pragma once
// The panel client as the app builds it, pointed at the panel simulator:
// preferences and secure preferences in a temporary folder, the remote
// configuration served by the simulator as the only source, and its
// availability check run, so the client has chosen its API host.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "panel_sim.h"
#include "support/task_result.h"

#include <QTemporaryDir>

#include <memory>

namespace testutil {

class PanelSimClient {
public:
    explicit PanelSimClient(panelsim::PanelSim &sim) : m_sim(sim) {}

    // Serves `config` with the dialect's "type" and the hosts (the simulator
    // when none are named) as the only source, and makes the configuration
    // service and the client; the availability check is left to the caller.
    void serve(const char *type, Json config = Json::object(), const QStringList &hosts = {})
    {
        Json list = Json::array();
        for (const QString &host : hosts.isEmpty() ? QStringList{m_sim.httpBase()} : hosts)
            list.push_back(host.toStdString());
        config["hosts"] = list;
        config["type"] = type;
        m_sim.fixture()["oss"]["main"] = Json{{"form", "aes"}, {"config", config}};
        ConfigSourceSettings settings;
        settings.sources = {m_sim.httpBase() + QStringLiteral("/oss/main")};
        this->config = std::make_unique<ConfigService>(settings, &prefs, &secure);
        api = std::make_unique<ApiService>();
        api->setPreferences(&prefs, &secure);
        api->setConfigService(this->config.get());
        ApiService *client = api.get();
        this->config->setHooks(ConfigServiceHooks{[client](std::optional<QString> url) { client->updateBaseUrl(url); }, {}, {}});
    }

    // serve(), then the availability check. False when the check fails or
    // does not end.
    bool connect(const char *type, Json config = Json::object(), const QStringList &hosts = {})
    {
        serve(type, std::move(config), hosts);
        auto check = run(this->config->checkAvailability(true));
        return finish(check) && check->value && *check->value;
    }

    // The availability check, then the session a sign-in leaves: the token
    // stored and the sign-in marked as done. False when a step fails.
    bool checkAndSignIn(const QString &token)
    {
        auto check = run(config->checkAvailability(true));
        if (!finish(check) || !check->value || !*check->value)
            return false;
        auto save = runVoid(api->saveToken(token));
        if (!finish(save) || !save->value)
            return false;
        api->_markExplicitLoginCompleted();
        return true;
    }

    QTemporaryDir dir;
    Preferences prefs{dir.path()};
    PrefsCipher cipher{[] { return QByteArray(32, 'k'); }};
    SecurePreferences secure{&prefs, &cipher};
    std::unique_ptr<ConfigService> config;
    std::unique_ptr<ApiService> api;

private:
    panelsim::PanelSim &m_sim;
};

} // namespace testutil
