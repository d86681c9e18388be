#include "standin_engine.h"

#include "common/config_encryption.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <yaml-cpp/yaml.h>

namespace {

Json scalarToJson(const YAML::Node &node)
{
    const std::string &text = node.Scalar();
    // Has to come first: a quoted "443" or "true" must remain text, and the tag is the only trace
    // of the quotes once the node is parsed.
    if (node.Tag() == "!")  // quoted: always a text
        return text;
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL")
        return nullptr;
    if (text == "true" || text == "True" || text == "TRUE")
        return true;
    if (text == "false" || text == "False" || text == "FALSE")
        return false;
    bool ok = false;
    const qint64 integer = QString::fromStdString(text).toLongLong(&ok);
    if (ok)
        return integer;
    const double real = QString::fromStdString(text).toDouble(&ok);
    if (ok && text.find_first_not_of("0123456789.-+eE") == std::string::npos)
        return real;
    return text;
}

// Converts the tree recursively. Map keys are always read as text, even when they look like
// numbers, because JSON objects allow no other keys. Null and undefined nodes become null.
Json nodeToJson(const YAML::Node &node)
{
    switch (node.Type()) {
    case YAML::NodeType::Map: {
        Json out = Json::object();
        for (const auto &entry : node)
            out[entry.first.as<std::string>()] = nodeToJson(entry.second);
        return out;
    }
    case YAML::NodeType::Sequence: {
        Json out = Json::array();
        for (const auto &element : node)
            out.push_back(nodeToJson(element));
        return out;
    }
    case YAML::NodeType::Scalar:
        return scalarToJson(node);
    default:
        return nullptr;
    }
}

// Translates a group type as spelt in the configuration to the name reported to the application.
// An unlisted type passes through unchanged.
std::string groupTypeName(const std::string &wire)
{
    static const std::map<std::string, std::string> names{
        {"select", "Selector"}, {"url-test", "URLTest"}, {"fallback", "Fallback"}, {"load-balance", "LoadBalance"}, {"relay", "Relay"}};
    const auto it = names.find(wire);
    return it == names.end() ? wire : it->second;
}

bool isLoopback(const std::string &server)
{
    if (server == "localhost")
        return true;
    const QHostAddress address(QString::fromStdString(server));
    return !address.isNull() && address.isLoopback();
}

qint64 intOr(const Json &object, const char *key, qint64 fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<qint64>() : fallback;
}

// A connection as the core lists it; deterministic for a number.
Json connectionJson(int n)
{
    // Everything is derived from n: 3 gives id conn-3, 300 bytes up, 600 down, source port 40003
    // and host host3.test. The start time is fixed, so repeated runs give equal output.
    return Json{{"id", "conn-" + std::to_string(n)},
                {"upload", 100 * n},
                {"download", 200 * n},
                {"start", "2024-01-01T00:00:00.000Z"},
                {"metadata",
                 {{"network", "tcp"}, {"sourceIP", "127.0.0.1"}, {"sourcePort", std::to_string(40000 + n)},
                  {"destinationIP", "127.0.0.1"}, {"destinationPort", "443"}, {"host", "host" + std::to_string(n) + ".test"}}},
                {"chains", Json::array({"DIRECT"})},
                {"rule", "Match"},
                {"rulePayload", ""}};
}

// "[TCP] 127.0.0.1:51200 --> example.com:80 match Match using DIRECT"
std::string connectionLogLine(const Json &connection)
{
    const Json metadata = connection.value("metadata", Json::object());
    std::string host = metadata.value("host", std::string());
    // A destination given as a bare address has no host name, so the address takes its place in
    // the line.
    if (host.empty())
        host = metadata.value("destinationIP", std::string());
    const Json chains = connection.value("chains", Json::array());
    // The last chain entry is the one named after "using". An empty chain is written as DIRECT,
    // which also avoids calling back() on an empty array.
    return "[TCP] " + metadata.value("sourceIP", std::string()) + ":" + metadata.value("sourcePort", std::string()) + " --> " + host +
           ":" + metadata.value("destinationPort", std::string()) + " match " + connection.value("rule", std::string()) + " using " +
           (chains.empty() ? std::string("DIRECT") : chains.back().get<std::string>());
}

} // namespace

// The proxy's callback turns each real connection into a "request" event, the same event
// startListener sends for its made-up one. The callback and the registered methods all hold this
// object, so it has to live as long as they can be called.
StandinEngine::StandinEngine(StandinCore &core, Json switches)
    : m_core(core), m_switches(std::move(switches)), m_proxy([this](const Json &connection) {
          sendEvent("request", connection);
          // While the log runs, one line per connection, as a core writes it.
          if (m_logging)
              sendEvent("log", Json{{"LogLevel", "info"}, {"Payload", connectionLogLine(connection)}});
      })
{
    // Seeds the made-up connections. A value that is not an array is ignored.
    if (const auto it = m_switches.find("connections"); it != m_switches.end() && it->is_array())
        m_connections = *it;
    registerAll();
}

// Adds the type and data layer; the core's sendEvents wraps that in the "message" callback.
void StandinEngine::sendEvent(const char *type, const Json &data) { m_core.sendEvents(Json{{"type", type}, {"data", data}}); }

// Throws on YAML that cannot be parsed, so each caller catches std::exception and reports it in
// its own form.
Json StandinEngine::yamlToJson(const QByteArray &yaml)
{
    return nodeToJson(YAML::Load(yaml.toStdString()));
}

// The found flag separates a file that cannot be opened from an empty one, as both give empty
// bytes. Encrypted and plain files are both accepted: when decryption yields nothing, the bytes
// are returned as read.
QByteArray StandinEngine::readConfigFile(const QString &path, bool *found)
{
    QFile file(path);
    *found = file.open(QIODevice::ReadOnly);
    if (!*found)
        return {};
    const QByteArray bytes = file.readAll();
    if (auto plain = ConfigEncryption::decryptConfigFileBytes(bytes))
        return *plain;
    return bytes;
}

// Replaces the core's own initClash and getIsInit, so the initialised flag that counts from here
// on is the engine's.
void StandinEngine::registerAll()
{
    m_core.registerMethod("initClash", [this](const Json &arguments) -> Json {
        // setupConfig builds its path from this directory, so initClash has to be called before
        // it.
        m_homeDir = arguments.is_object() ? arguments.value("home-dir", std::string()) : std::string();
        m_initialised = true;
        return true;
    });
    m_core.registerMethod("getIsInit", [this](const Json &) -> Json { return m_initialised; });
    m_core.registerMethod("validateConfigBytes", [this](const Json &a) { return validateConfigBytes(a); });
    m_core.registerMethod("getConfig", [this](const Json &a) { return getConfig(a); });
    m_core.registerMethod("setupConfig", [this](const Json &a) { return setupConfig(a); });
    // Accepted without effect: the loaded configuration stays as setupConfig left it.
    m_core.registerMethod("updateConfig", [](const Json &) -> Json { return ""; });
    m_core.registerMethod("getProxies", [this](const Json &) { return getProxies(); });
    m_core.registerMethod("changeProxy", [this](const Json &a) { return changeProxy(a); });
    m_core.registerMethod("asyncTestDelay", [this](const Json &a) { return asyncTestDelay(a); });
    // The "traffic" switch fixes the rate; otherwise the rate is what the
    // mixed port carried since the previous read.
    m_core.registerMethod("getTraffic", [this](const Json &) -> Json {
        if (const auto fixed = m_switches.find("traffic"); fixed != m_switches.end()) {
            // Each read counts as one more interval at the fixed rate. With "up" at 10, three
            // reads raise the upload total by 30; without reads the total stands still.
            m_totalUp += intOr(*fixed, "up", 0);
            m_totalDown += intOr(*fixed, "down", 0);
            return *fixed;
        }
        // Reading zeroes the proxy's recent counters, so two readers would split the traffic
        // between them. The proxy's totals are kept apart from these counters.
        const auto [up, down] = m_proxy.takeRecent();
        return Json{{"up", up}, {"down", down}};
    });
    m_core.registerMethod("getTotalTraffic", [this](const Json &) -> Json {
        // Adds the bytes credited by the "traffic" switch to those the proxy really carried.
        return Json{{"up", m_totalUp + m_proxy.totalUp()}, {"down", m_totalDown + m_proxy.totalDown()}};
    });
    m_core.registerMethod("resetTraffic", [this](const Json &) -> Json {
        m_totalUp = m_totalDown = 0;
        m_proxy.resetTotals();
        // Discards bytes carried but not yet read; otherwise the next getTraffic would report
        // traffic from before the reset.
        m_proxy.takeRecent();
        return true;
    });
    m_core.registerMethod("getConnections", [this](const Json &) { return getConnections(); });
    m_core.registerMethod("closeConnections", [this](const Json &) -> Json {
        // Open connections live in two places, the made-up list here and the proxy's real tunnels,
        // so both have to be emptied.
        m_connections = Json::array();
        m_proxy.closeAll();
        return true;
    });
    m_core.registerMethod("resetConnections", [this](const Json &) -> Json {
        m_connections = Json::array();
        m_proxy.closeAll();
        return true;
    });
    m_core.registerMethod("closeConnection", [this](const Json &id) -> Json {
        Json kept = Json::array();
        for (const Json &c : m_connections)
            if (!(c.is_object() && c.value("id", std::string()) == (id.is_string() ? id.get<std::string>() : std::string())))
                kept.push_back(c);
        // Comparing sizes tells whether the filter dropped anything, without a separate flag.
        const bool removed = kept.size() != m_connections.size();
        m_connections = kept;
        // The proxy call stands on the left so that it runs even when a made-up connection was
        // already removed; the other way round, || would skip it.
        return m_proxy.closeConnection(id.is_string() ? id.get<std::string>() : std::string()) || removed;
    });
    m_core.registerMethod("getExternalProviders", [this](const Json &) { return providers(); });
    m_core.registerMethod("getExternalProvider", [this](const Json &name) {
        return provider(name.is_string() ? name.get<std::string>() : std::string());
    });
    m_core.registerMethod("updateGeoData", [this](const Json &a) { return updateGeoData(a); });
    m_core.registerMethod("startLog", [this](const Json &) -> Json {
        // From now on each connection through the proxy also yields a log line, until stopLog
        // clears the flag.
        m_logging = true;
        sendEvent("log", Json{{"LogLevel", "info"}, {"Payload", "stand-in core: log started"}});
        return true;
    });
    m_core.registerMethod("stopLog", [this](const Json &) -> Json {
        m_logging = false;
        return true;
    });
    m_core.registerMethod("startListener", [this](const Json &) { return startListener(); });
    m_core.registerMethod("stopListener", [this](const Json &) -> Json {
        m_proxy.close();
        return true;
    });
    m_core.registerMethod("clearEffect", [](const Json &) -> Json { return ""; });
}

// Problems come back as result text, not as a MethodError, so the caller sees a successful call
// whose result describes the fault. The configuration is only checked, never stored.
Json StandinEngine::validateConfigBytes(const Json &arguments)
{
    if (!arguments.is_string())
        return "arguments are not a text";
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(arguments.get<std::string>()));
    Json config;
    try {
        config = yamlToJson(bytes);
    } catch (const std::exception &e) {
        return std::string("yaml: ") + e.what();
    }
    // One of the two keys is enough, and what it holds is not looked at: an empty "proxies" list
    // passes too.
    if (config.is_object() && (config.contains("proxies") || config.contains("proxy-providers")))
        return "";
    return "configuration has neither proxies nor proxy-providers";
}

// Reads any file by path and leaves the loaded configuration alone. Failures are thrown as
// MethodError here, which handleRequest turns into an error answer.
Json StandinEngine::getConfig(const Json &arguments)
{
    if (!arguments.is_string())
        throw MethodError{"bad_arguments", "getConfig needs a path"};
    bool found = false;
    const QByteArray text = readConfigFile(QString::fromStdString(arguments.get<std::string>()), &found);
    if (!found)
        throw MethodError{"not_found", "no file at " + arguments.get<std::string>()};
    Json config;
    try {
        config = yamlToJson(text);
    } catch (const std::exception &e) {
        throw MethodError{"bad_config", e.what()};
    }
    // An empty file or a bare list parses without an error but is no map; the caller gets an empty
    // object, so it can rely on the type.
    if (!config.is_object())
        return Json::object();
    // The core names the rule list "rule".
    if (config.contains("rules")) {
        config["rule"] = config["rules"];
        config.erase("rules");
    }
    return config;
}

// Loads the configuration that the later proxy and provider calls work on. Nothing is stored until
// the file has been read, parsed and found to be a map, so a failed call leaves the previous
// configuration and selections in force.
Json StandinEngine::setupConfig(const Json &arguments)
{
    const QString path = QString::fromStdString(m_homeDir) + QStringLiteral("/config.yaml");
    bool found = false;
    const QByteArray text = readConfigFile(path, &found);
    if (!found)
        return "config.yaml not found in " + m_homeDir;
    Json config;
    try {
        config = yamlToJson(text);
    } catch (const std::exception &e) {
        return std::string("yaml: ") + e.what();
    }
    if (!config.is_object())
        return "config.yaml is not a map";
    m_config = config;
    // Selections belong to one configuration. They are cleared even when the caller sends no
    // "selected-map", and each group then falls back to its first member.
    m_selected.clear();
    if (arguments.is_object())
        if (const auto it = arguments.find("selected-map"); it != arguments.end() && it->is_object())
            for (auto entry = it->begin(); entry != it->end(); ++entry)
                if (entry->is_string())
                    m_selected[entry.key()] = entry->get<std::string>();
    // Reports every provider as loaded at once, as no provider content is fetched. These events
    // are written before the answer to the call.
    if (const auto it = m_config.find("proxy-providers"); it != m_config.end() && it->is_object())
        for (auto entry = it->begin(); entry != it->end(); ++entry)
            sendEvent("loaded", entry.key());
    return "";
}

// Returns a pointer into m_config, valid only until setupConfig replaces it. With duplicate names
// the first entry wins; null means the name is no plain proxy, which includes groups, DIRECT and
// REJECT.
const Json *StandinEngine::findProxy(const std::string &name) const
{
    if (const auto it = m_config.find("proxies"); it != m_config.end() && it->is_array())
        for (const Json &proxy : *it)
            if (proxy.is_object() && proxy.value("name", std::string()) == name)
                return &proxy;
    return nullptr;
}

// Builds the listing anew on each call from the configuration and the selections, so a change
// shows without any cache to refresh. "proxies" maps every name to its entry, while "all" lists
// just the group names in configuration order.
Json StandinEngine::getProxies()
{
    Json proxies = Json::object();
    Json all = Json::array();
    // Collects the members of a generated GLOBAL group: first the proxies, then the groups. DIRECT
    // and REJECT are left out.
    Json everything = Json::array();
    proxies["DIRECT"] = Json{{"name", "DIRECT"}, {"type", "Direct"}};
    proxies["REJECT"] = Json{{"name", "REJECT"}, {"type", "Reject"}};
    if (const auto it = m_config.find("proxies"); it != m_config.end() && it->is_array())
        for (const Json &proxy : *it) {
            if (!proxy.is_object() || !proxy.contains("name"))
                continue;
            const std::string name = proxy.value("name", std::string());
            proxies[name] = Json{{"name", name}, {"type", proxy.value("type", std::string("unknown"))}};
            everything.push_back(name);
        }
    if (const auto it = m_config.find("proxy-groups"); it != m_config.end() && it->is_array())
        for (const Json &group : *it) {
            if (!group.is_object() || !group.contains("name"))
                continue;
            const std::string name = group.value("name", std::string());
            Json members = group.value("proxies", Json::array());
            // A group starts on its first member, and a stored selection overrides that. An empty
            // group without a selection reports an empty name.
            std::string now = members.empty() ? std::string() : members[0].get<std::string>();
            if (const auto sel = m_selected.find(name); sel != m_selected.end())
                now = sel->second;
            Json entry{{"name", name}, {"type", groupTypeName(group.value("type", std::string("select")))},
                       {"all", members}, {"now", now}, {"hidden", group.value("hidden", false)}};
            // The core reports a group's own test address as "testUrl".
            if (const auto url = group.find("url"); url != group.end() && url->is_string())
                entry["testUrl"] = *url;
            proxies[name] = entry;
            all.push_back(name);
            if (name != "GLOBAL")
                everything.push_back(name);
        }
    // A configuration may define "GLOBAL" itself; otherwise the core makes it.
    if (proxies.contains("GLOBAL"))
        return Json{{"proxies", proxies}, {"all", all}};
    // For proxies a and b and a group G, the generated GLOBAL has the members a, b and G and
    // starts on a, and "all" becomes G, GLOBAL. With no members at all it starts on DIRECT.
    const auto globalNow = m_selected.find("GLOBAL");
    proxies["GLOBAL"] = Json{{"name", "GLOBAL"}, {"type", "Selector"}, {"all", everything}, {"hidden", false},
                             {"now", globalNow != m_selected.end() ? globalNow->second
                                                                    : (everything.empty() ? std::string("DIRECT")
                                                                                          : everything[0].get<std::string>())}};
    all.push_back("GLOBAL");
    return Json{{"proxies", proxies}, {"all", all}};
}

// Works on the finished listing instead of the configuration, so the generated GLOBAL group can be
// switched as well. Only the reported selection changes; the local proxy keeps connecting
// directly.
Json StandinEngine::changeProxy(const Json &arguments)
{
    const std::string group = arguments.is_object() ? arguments.value("group-name", std::string()) : std::string();
    const std::string proxy = arguments.is_object() ? arguments.value("proxy-name", std::string()) : std::string();
    const Json listed = getProxies();
    const auto it = listed["proxies"].find(group);
    // Plain proxies are in the same map as groups, and "all" is what tells them apart. Naming a
    // proxy as the group is therefore answered as not found.
    if (it == listed["proxies"].end() || !it->contains("all"))
        return "group " + group + " not found";
    for (const Json &member : (*it)["all"])
        if (member == proxy) {
            m_selected[group] = proxy;
            return "";
        }
    return "proxy " + proxy + " not found in " + group;
}

// The delay of a proxy: from the "delaysByUrl" switch for the test address,
// then the "delays" switch, else the TCP connect time
// when its server is on loopback, else a fixed value made from its name.
qint64 StandinEngine::delayOf(const std::string &name, const std::string &url)
{
    // Any mismatch on the way, be it an unknown address, an unknown name or a value that is no
    // integer, falls through to the next source. A number found here is returned as it is, so -1
    // can script a failed test.
    if (const auto it = m_switches.find("delaysByUrl"); it != m_switches.end() && it->is_object())
        if (const auto forUrl = it->find(url); forUrl != it->end() && forUrl->is_object())
            if (const auto d = forUrl->find(name); d != forUrl->end() && d->is_number_integer())
                return d->get<qint64>();
    if (const auto it = m_switches.find("delays"); it != m_switches.end() && it->is_object())
        if (const auto d = it->find(name); d != it->end() && d->is_number_integer())
            return d->get<qint64>();
    if (const Json *proxy = findProxy(name)) {
        const std::string server = proxy->value("server", std::string());
        const qint64 port = intOr(*proxy, "port", 0);
        if (isLoopback(server) && port > 0) {
            QTcpSocket socket;
            QElapsedTimer timer;
            timer.start();
            socket.connectToHost(QString::fromStdString(server), quint16(port));
            // Blocks the event loop for up to two seconds, so other requests wait meanwhile. A
            // refused connection or a timeout gives -1.
            if (!socket.waitForConnected(2000))
                return -1;
            // Loopback often connects within the same millisecond; the minimum of 1 keeps such a
            // success from being reported as 0.
            return std::max<qint64>(1, timer.elapsed());
        }
    }
    // Lies between 50 and 499: a remainder of 0 gives 50 and one of 449 gives 499. Names that are
    // no plain proxy end here too, so groups get a number as well.
    return 50 + qint64(qHash(QByteArray::fromStdString(name)) % 450);
}

// Delivers the result twice, first as a "delay" event and then as the answer, so a listener and
// the caller see the same numbers.
Json StandinEngine::asyncTestDelay(const Json &arguments)
{
    const std::string name = arguments.is_object() ? arguments.value("proxy-name", std::string()) : std::string();
    const std::string url = arguments.is_object() ? arguments.value("test-url", std::string()) : std::string();
    const Json delay = Json{{"name", name}, {"url", url}, {"value", delayOf(name, url)}};
    sendEvent("delay", delay);
    return delay;
}

// Lists the made-up connections first, then the proxy's open tunnels. The totals are sums over the
// entries listed, so they fall when a connection closes, unlike those of getTotalTraffic.
Json StandinEngine::getConnections()
{
    qint64 up = 0;
    qint64 down = 0;
    Json all = m_connections;
    for (const Json &c : m_proxy.connections())
        all.push_back(c);
    for (const Json &c : all) {
        up += intOr(c, "upload", 0);
        down += intOr(c, "download", 0);
    }
    return Json{{"downloadTotal", down}, {"uploadTotal", up}, {"connections", all}};
}

Json StandinEngine::providers()
{
    Json out = Json::array();
    if (const auto it = m_config.find("proxy-providers"); it != m_config.end() && it->is_object())
        for (auto entry = it->begin(); entry != it->end(); ++entry)
            out.push_back(provider(entry.key()));
    return out;
}

// An unknown name gives null rather than an error. The vehicle type follows from the entry alone:
// one with a "url" is HTTP, the rest are File. The count and the update time are fixed, because no
// provider is ever loaded.
Json StandinEngine::provider(const std::string &name)
{
    const auto it = m_config.find("proxy-providers");
    if (it == m_config.end() || !it->is_object() || !it->contains(name))
        return nullptr;
    const Json &entry = (*it)[name];
    Json out{{"name", name}, {"type", "Proxy"}, {"count", 0},
             {"vehicle-type", entry.is_object() && entry.contains("url") ? "HTTP" : "File"},
             {"update-at", "2024-01-01T00:00:00.000Z"}};
    if (entry.is_object() && entry.contains("path"))
        out["path"] = entry["path"];
    return out;
}

// Plays an update as a pair of events, "updating" true and then false, without downloading
// anything.
Json StandinEngine::updateGeoData(const Json &arguments)
{
    const std::string name = arguments.is_string() ? arguments.get<std::string>() : std::string();
    // A refusal for this file alone ("geoUpdateErrors") is answered at once,
    // as the core refuses a file it cannot update.
    if (const auto refusals = m_switches.find("geoUpdateErrors"); refusals != m_switches.end() && refusals->is_object())
        if (const auto it = refusals->find(name); it != refusals->end() && it->is_string())
            return it->get<std::string>();
    sendEvent("geoUpdate", Json{{"type", name}, {"updating", true}});
    const std::string error = m_switches.value("geoUpdateError", std::string());
    Json done{{"type", name}, {"updating", false}};
    if (!error.empty())
        done["error"] = error;
    // "geoUpdateDoneAfterMs": the download takes that long.
    const qint64 after = m_switches.value("geoUpdateDoneAfterMs", qint64(0));
    // The answer does not wait for the delay. With 500 the caller sees the start event, then the
    // answer, and half a second later the closing event; with 0 both events come before the
    // answer.
    if (after > 0)
        QTimer::singleShot(after, [this, done]() { sendEvent("geoUpdate", done); });
    else
        sendEvent("geoUpdate", done);
    // The scripted error appears both here and in the closing event, so the two reports agree.
    return error;
}

// Opens the mixed port on loopback (the configuration's "mixed-port", or any
// free port when it has none or that port is taken) and reports one listed
// connection.
Json StandinEngine::startListener()
{
    // A second start keeps the port already open but still adds another made-up connection below.
    if (!m_proxy.isListening()) {
        const qint64 port = intOr(m_config, "mixed-port", 0);
        // Port 0 lets the system pick a free port, so a taken "mixed-port" does not make the start
        // fail. The port really in use can then differ from the configured one.
        if (!m_proxy.listen(quint16(port)) && !m_proxy.listen(0))
            return false;
    }
    // Numbered after the current list length: with two entries present the new one is conn-3. It
    // exists only in the list, with no socket behind it, so stopListener leaves it there.
    const Json connection = connectionJson(int(m_connections.size()) + 1);
    m_connections.push_back(connection);
    sendEvent("request", connection);
    return true;
}
