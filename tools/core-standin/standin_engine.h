#pragma once
// The stand-in core's method table over a loaded configuration: init, config
// validation and loading, proxies and groups, delay tests, traffic,
// connections, providers, geo updates, log and listener switches. Everything
// is deterministic; the switches file can fix delays, traffic, connections
// and answers.

#include "standin_core.h"

#include "mixed_proxy.h"

#include <map>
#include <memory>

class StandinEngine {
public:
    StandinEngine(StandinCore &core, Json switches);

    // The YAML document as JSON (scalars typed as a YAML reader types them).
    static Json yamlToJson(const QByteArray &yaml);
    // A configuration file's plain text: decrypted when it is in the at-rest
    // form, else the bytes as they are.
    static QByteArray readConfigFile(const QString &path, bool *found);

private:
    void registerAll();
    Json validateConfigBytes(const Json &arguments);
    Json getConfig(const Json &arguments);
    Json setupConfig(const Json &arguments);
    Json getProxies();
    Json changeProxy(const Json &arguments);
    Json asyncTestDelay(const Json &arguments);
    Json getConnections();
    Json providers();
    Json provider(const std::string &name);
    Json updateGeoData(const Json &arguments);
    Json startListener();
    qint64 delayOf(const std::string &name, const std::string &url);
    const Json *findProxy(const std::string &name) const;
    void sendEvent(const char *type, const Json &data);

    StandinCore &m_core;
    Json m_switches;
    bool m_initialised = false;
    std::string m_homeDir;
    Json m_config = Json::object();
    std::map<std::string, std::string> m_selected;
    Json m_connections = Json::array();
    qint64 m_totalUp = 0;
    qint64 m_totalDown = 0;
    bool m_logging = false;
    MixedProxy m_proxy;
};
