/*
 * Checks the user's proxy groups against a profile's configuration and builds the group list for
 * the core. The names on offer are gathered first, then a depth-first walk finds which
 * subscription groups the custom groups need, directly or through each other. Only after that walk
 * can members be filtered, because a member may be valid solely through a kept subscription group.
 * The filtered groups are returned both as objects and as maps. Rule lines are handled separately,
 * by a plain filter that counts what it leaves out.
 */
#include "common/profile/custom_groups.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using NameSet = std::unordered_set<std::string>;

std::string trimmed(const std::string &s)
{
    const auto begin = s.find_first_not_of(" \t\r\n\v\f");
    if (begin == std::string::npos)
        return {};
    const auto end = s.find_last_not_of(" \t\r\n\v\f");
    return s.substr(begin, end - begin + 1);
}

// The text form of a member entry; empty for null and missing entries.
std::string memberText(const Json &value)
{
    // Entries that are not texts are compared by their JSON form, so a member written as the
    // number 7 matches a group named "7".
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return {};
    return value.dump();
}

NameSet allowedProxies(const Json &config)
{
    // DIRECT and REJECT count as present even when the configuration lists no proxies.
    NameSet names = {"DIRECT", "REJECT"};
    const Json &proxies = json::at(config, "proxies");
    if (!proxies.is_array())
        return names;
    for (const Json &proxy : proxies) {
        const Json &name = json::at(proxy, "name");
        if (name.is_string()) {
            std::string text = trimmed(name.get<std::string>());
            if (!text.empty())
                names.insert(std::move(text));
        }
    }
    return names;
}

// Members of a name list that pass keep; counts what was removed.
std::optional<QStringList> filterMembers(const std::optional<QStringList> &members, const auto &keep, int &dropped)
{
    // An absent list stays absent and does not become an empty one; the later comparison with the
    // original group relies on this difference.
    if (!members)
        return std::nullopt;
    QStringList kept;
    kept.reserve(members->size());
    for (const QString &member : *members) {
        if (keep(member.toStdString()))
            kept.append(member);
        else
            ++dropped;
    }
    return kept;
}

bool isTrue(const std::optional<bool> &flag) { return flag.value_or(false); }

} // namespace

Json collectSubscriptionGroupsByName(const Json &config)
{
    Json byName = Json::object();
    const Json &groups = json::at(config, "proxy-groups");
    if (!groups.is_array())
        return byName;
    for (const Json &group : groups) {
        const Json &name = json::at(group, "name");
        if (!group.is_object() || !name.is_string())
            continue;
        const std::string text = trimmed(name.get<std::string>());
        // Assigning by key lets a later group of the same name win. The stored map keeps the name
        // as written; only the key is trimmed.
        if (!text.empty())
            byName[text] = group;
    }
    return byName;
}

QSet<QString> collectProxyProviderNamesFromRawConfig(const Json &config)
{
    QSet<QString> names;
    const Json &providers = json::at(config, "proxy-providers");
    if (providers.is_object())
        for (auto it = providers.begin(); it != providers.end(); ++it)
            names.insert(QString::fromStdString(it.key()));
    return names;
}

SanitizedProxyGroups sanitizeCustomProxyGroups(const QList<ProxyGroup> &groups, const Json &config)
{
    SanitizedProxyGroups result;
    // With no custom groups the result stays at its defaults, with groupMaps an empty array.
    if (groups.isEmpty())
        return result;

    const NameSet allowed = allowedProxies(config);
    const Json subscriptionGroups = collectSubscriptionGroupsByName(config);
    NameSet providers;
    for (const QString &name : collectProxyProviderNamesFromRawConfig(config))
        providers.insert(name.toStdString());
    NameSet customNames;
    // All custom names are collected before any member is checked, so a group may name one that
    // comes later in the list.
    for (const ProxyGroup &group : groups)
        customNames.insert(group.name.toStdString());

    const auto isSubscriptionGroup = [&](const std::string &name) { return subscriptionGroups.contains(name); };
    // A subscription group is followed only when no custom group or proxy has the same name; those
    // take precedence, and the subscription's group is then not kept.
    const auto reachable = [&](const std::string &name) {
        return !customNames.count(name) && !allowed.count(name) && isSubscriptionGroup(name);
    };

    // Subscription groups the custom groups reach, depth first.
    NameSet retained;
    // An explicit stack is used, so deep nesting in a configuration does not deepen the call
    // stack. Example: a custom group names A, A lists B and a proxy, and B lists A. A is popped
    // and kept, B is pushed, the proxy is passed over, and B's entry A is already kept, so the
    // walk ends with two groups.
    std::vector<std::string> stack;
    for (const ProxyGroup &group : groups)
        if (group.proxies)
            for (const QString &member : *group.proxies) {
                std::string name = member.toStdString();
                if (reachable(name))
                    stack.push_back(std::move(name));
            }
    while (!stack.empty()) {
        const std::string name = std::move(stack.back());
        stack.pop_back();
        // Two groups may push the same name before it is popped; the failed insert skips the
        // second copy.
        if (!retained.insert(name).second)
            continue;
        // Only names that passed reachable get onto the stack, so the key exists in this constant
        // map.
        const Json &members = json::at(subscriptionGroups[name], "proxies");
        if (!members.is_array())
            continue;
        for (const Json &entry : members) {
            std::string member = memberText(entry);
            if (!member.empty() && !retained.count(member) && reachable(member))
                stack.push_back(std::move(member));
        }
    }

    // This applies to members of custom groups. Kept subscription groups go out with their member
    // lists unfiltered.
    const auto accepted = [&](const std::string &name) {
        return allowed.count(name) || customNames.count(name) || retained.count(name);
    };
    const auto isProvider = [&](const std::string &name) { return providers.count(name) > 0; };

    for (const ProxyGroup &group : groups) {
        int droppedHere = 0;
        std::optional<QStringList> proxies = filterMembers(group.proxies, accepted, droppedHere);
        const std::optional<QStringList> use = filterMembers(group.use, isProvider, droppedHere);
        result.dropped += droppedHere;
        if (droppedHere > 0)
            result.changed = true;
        // Catches groups that lost every member as well as those that came without any. If
        // "proxies" held just one unknown name and "use" is absent, dropped is 1 and the list
        // becomes DIRECT. Any of the three include flags prevents the fallback, since such a group
        // gets its members another way.
        const bool noProxies = !proxies || proxies->isEmpty();
        const bool noUse = !use || use->isEmpty();
        if (noProxies && noUse && !isTrue(group.includeAll) && !isTrue(group.includeAllProxies)
            && !isTrue(group.includeAllProviders)) {
            proxies = QStringList{QStringLiteral("DIRECT")};
            result.changed = true;
        }
        // Comparing the lists, not the drop count, also catches a fallback given to a group that
        // lost nothing.
        if (proxies != group.proxies || use != group.use) {
            ProxyGroup copy = group;
            copy.proxies = proxies;
            copy.use = use;
            result.groups.append(std::move(copy));
        } else {
            result.groups.append(group);
        }
    }

    // Walks the map and not the retained set, because the set has no fixed order and the output
    // must follow the configuration's order.
    for (auto it = subscriptionGroups.begin(); it != subscriptionGroups.end(); ++it)
        if (retained.count(it.key()) && !customNames.count(it.key()))
            result.groupMaps.push_back(it.value());
    for (const ProxyGroup &group : result.groups) {
        // These three fields are removed from the core's map only; the objects in result.groups
        // keep them.
        Json map = group.toJson();
        map.erase("profileId");
        map.erase("id");
        map.erase("order");
        result.groupMaps.push_back(std::move(map));
    }
    result.retained = static_cast<int>(retained.size());
    if (result.retained > 0)
        result.changed = true;
    return result;
}

SanitizedRuleLines sanitizeRuleLines(const QList<Rule> &rules)
{
    SanitizedRuleLines result;
    result.lines.reserve(rules.size());
    // The remaining lines keep the input order, which matters because the core applies the first
    // rule that matches.
    for (const Rule &rule : rules) {
        if (RuleExt::isInjectable(rule))
            result.lines.append(RuleExt::rawValue(rule));
        else
            ++result.skipped;
    }
    return result;
}
