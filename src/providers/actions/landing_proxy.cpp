/*
 * Rewrites a configuration so that its traffic can leave through the active landing proxy. It
 * takes the proxy and group lists out, appends a chained twin for each named proxy, points the
 * groups at the twins, makes sure a GLOBAL group exists, and puts the lists back. The map from
 * proxy name to twin name links the two passes, so the twins must be built before the groups are
 * rewritten.
 */
#include "providers/actions/landing_proxy.h"

#include "common/landing_proxy_store.h"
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

bool isGlobalGroup(const Json &group)
{
    if (!group.is_object())
        return false;
    const auto name = group.find("name");
    return name != group.end() && name->is_string() && upper(name->get<std::string>()) == "GLOBAL";
}

} // namespace

Json injectLandingProxy(Json config, const QString &storeJson)
{
    // The same tolerant reading as the landing proxies page: what the page
    // shows as active is what is chained, and nothing else.
    const LandingStoreRead read = LandingProxyCodec::decode(storeJson, 0);
    const LandingProxyData *item = read.store.active();
    if (!item || item->ip.trimmed().isEmpty())
        return config;
    const std::string server = item->ip.toStdString();
    std::string label = item->label.toStdString();
    if (label.empty())
        label = kDefaultLabel;
    const std::string type = item->protocol.toStdString();
    const qint64 port = item->port;
    const std::optional<std::string> username = item->username.toStdString();
    const std::optional<std::string> password = item->password.toStdString();

    // The lists are moved out and back in, never copied: a profile's proxies
    // are most of its size.
    Json result = std::move(config);
    if (!result.is_object())
        fail(QStringLiteral("configuration is not a map"));
    // A missing key or a value that is not a list gives an empty list. A list that is taken out
    // leaves its entry hollow until it is written back at the end.
    const auto takeList = [&result](const char *key) {
        const auto it = result.find(key);
        return it != result.end() && it->is_array() ? std::move(*it) : Json::array();
    };
    Json proxies = takeList("proxies");
    Json groups = takeList("proxy-groups");

    // Names are collected before any twin is appended, so the list does not grow while it is
    // walked and twins are not chained again. Proxies without a name stay but get no twin.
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
        // A proxy "HK" with the default label gives "HK → 落地代理", whose dialer-proxy is "HK".
        const std::string chainName = name + " → " + label;
        Json chain = Json::object();
        chain["name"] = chainName;
        chain["type"] = type;
        chain["server"] = server;
        chain["port"] = port;
        chain["dialer-proxy"] = name;
        // Empty credentials are left out, not written as empty texts.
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
            // GLOBAL is rebuilt from the twins and DIRECT, keeping only its former REJECT entries
            // in any letter case. With the single proxy HK, the members HK, DIRECT, REJECT become
            // the twin of HK, DIRECT, REJECT.
            Json members = chains;
            for (const Json &former : group["proxies"])
                if (upper(textForm(former)) == "REJECT")
                    members.push_back(former);
            group["proxies"] = std::move(members);
            continue;
        }
        // Elsewhere entries are replaced in place, so the order stays; names that are not proxies,
        // such as other groups or DIRECT, are not in the map and remain.
        for (Json &entry : group["proxies"])
            if (entry.is_string())
                if (const auto chain = chainOf.find(entry.get<std::string>()); chain != chainOf.end())
                    entry = chain->second;
    }
    // The loop above skips a GLOBAL group without a member list; it still counts here, so no
    // second one is added.
    for (const Json &group : groups)
        hasGlobal = hasGlobal || isGlobalGroup(group);
    if (!hasGlobal)
        groups.push_back(Json{{"name", "GLOBAL"}, {"type", "select"}, {"proxies", chains}});

    result["proxies"] = std::move(proxies);
    result["proxy-groups"] = std::move(groups);
    return result;
}
