#include "providers/actions/landing_proxy.h"

#include "foundation/errors.h"

#include <QHash>

namespace {

const std::string kDefaultLabel = "落地代理";

[[noreturn]] void fail(const QString &what) { throw MessageException(what); }

// A value's text form; none (absent or null) gives an empty text.
std::string textForm(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

std::string upper(const std::string &text) { return QString::fromStdString(text).toUpper().toStdString(); }

// A field that must be a text when present; none for absent or null.
std::optional<std::string> optionalText(const Json &object, const char *key, const char *what)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        fail(QStringLiteral("landing proxy %1 is not a text").arg(QLatin1String(what)));
    return it->get<std::string>();
}

qint64 portOf(const Json &item)
{
    const auto it = item.find("port");
    if (it != item.end() && it->is_number())
        return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
    const std::string text = it == item.end() || it->is_null() ? std::string("1080") : textForm(*it);
    bool ok = false;
    const qint64 port = QString::fromStdString(text).trimmed().toLongLong(&ok, 10);
    return ok ? port : 1080;
}

bool isGlobalGroup(const Json &group)
{
    if (!group.is_object())
        return false;
    const auto name = group.find("name");
    return name != group.end() && name->is_string() && upper(name->get<std::string>()) == "GLOBAL";
}

} // namespace

Json injectLandingProxy(const Json &config, const QString &storeJson)
{
    Json store;
    try {
        store = json::parse(storeJson.toUtf8());
    } catch (const std::exception &e) {
        fail(QStringLiteral("landing proxy store is not valid JSON: ") + QString::fromUtf8(e.what()));
    }
    if (!store.is_object())
        fail(QStringLiteral("landing proxy store is not an object"));

    const auto active = store.find("activeId");
    if (active == store.end() || !active->is_string() || active->get<std::string>().empty())
        return config;
    const Json items = store.value("items", Json::array());
    const Json *item = nullptr;
    if (items.is_array())
        for (const Json &entry : items)
            if (entry.is_object() && entry.contains("id") && entry["id"] == *active) {
                item = &entry;
                break;
            }
    if (!item)
        return config;
    const std::string server = textForm(item->value("ip", Json(nullptr)));
    if (server.empty())
        return config;

    std::string label = optionalText(*item, "label", "label").value_or(std::string());
    if (label.empty())
        label = kDefaultLabel;
    const std::string type = item->contains("protocol") && !(*item)["protocol"].is_null() ? textForm((*item)["protocol"]) : "socks5";
    const qint64 port = portOf(*item);
    const std::optional<std::string> username = optionalText(*item, "username", "user name");
    const std::optional<std::string> password = optionalText(*item, "password", "password");

    Json result = config;
    if (!result.is_object())
        fail(QStringLiteral("configuration is not a map"));
    Json proxies = result.contains("proxies") && result["proxies"].is_array() ? result["proxies"] : Json::array();
    Json groups = result.contains("proxy-groups") && result["proxy-groups"].is_array() ? result["proxy-groups"] : Json::array();

    std::vector<std::string> names;
    for (const Json &proxy : proxies) {
        if (!proxy.is_object() || !proxy.contains("name"))
            continue;
        if (!proxy["name"].is_string())
            fail(QStringLiteral("landing proxy: a proxy name is not a text"));
        names.push_back(proxy["name"].get<std::string>());
    }

    std::map<std::string, std::string> chainOf;
    Json chains = Json::array();
    for (const std::string &name : names) {
        const std::string chainName = name + " → " + label;
        Json chain = Json::object();
        chain["name"] = chainName;
        chain["type"] = type;
        chain["server"] = server;
        chain["port"] = port;
        chain["dialer-proxy"] = name;
        if (username && !username->empty())
            chain["username"] = *username;
        if (password && !password->empty())
            chain["password"] = *password;
        proxies.push_back(std::move(chain));
        chainOf[name] = chainName;
        chains.push_back(chainName);
    }
    chains.push_back("DIRECT");

    bool hasGlobal = false;
    for (Json &group : groups) {
        if (!group.is_object() || !group.contains("proxies") || !group["proxies"].is_array())
            continue;
        const auto nameIt = group.find("name");
        if (nameIt != group.end() && !nameIt->is_string())
            fail(QStringLiteral("landing proxy: a group name is not a text"));
        if (isGlobalGroup(group)) {
            hasGlobal = true;
            Json members = chains;
            for (const Json &former : group["proxies"])
                if (upper(textForm(former)) == "REJECT")
                    members.push_back(former);
            group["proxies"] = std::move(members);
            continue;
        }
        for (Json &entry : group["proxies"])
            if (entry.is_string())
                if (const auto chain = chainOf.find(entry.get<std::string>()); chain != chainOf.end())
                    entry = chain->second;
    }
    for (const Json &group : groups)
        hasGlobal = hasGlobal || isGlobalGroup(group);
    if (!hasGlobal)
        groups.push_back(Json{{"name", "GLOBAL"}, {"type", "select"}, {"proxies", chains}});

    result["proxies"] = std::move(proxies);
    result["proxy-groups"] = std::move(groups);
    return result;
}
