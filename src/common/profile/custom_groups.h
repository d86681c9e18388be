#pragma once
// Makes the user's own proxy groups and rules safe to hand to the core: group
// members are checked against what the profile's configuration really offers,
// subscription groups that the custom groups still name are kept (following
// nested references), emptied groups fall back to "DIRECT", and rules that
// cannot be written are dropped and counted.

#include "foundation/json.h"
#include "models/rule.h"

#include <QList>
#include <QSet>
#include <QStringList>

struct SanitizedProxyGroups {
    // A member was dropped, a fallback applied or a subscription group kept.
    bool changed = false;
    // Members removed from "proxies" and "use" of all custom groups.
    int dropped = 0;
    // The custom groups after the check, in input order.
    QList<ProxyGroup> groups;
    // The core's "proxy-groups": kept subscription groups, then the custom ones.
    Json groupMaps = Json::array();
    // Subscription groups kept because a custom group reaches them.
    int retained = 0;
};

SanitizedProxyGroups sanitizeCustomProxyGroups(const QList<ProxyGroup> &groups, const Json &config);

struct SanitizedRuleLines {
    QStringList lines;
    int skipped = 0;
};

SanitizedRuleLines sanitizeRuleLines(const QList<Rule> &rules);

// Trimmed group name → the group's map, in the order of "proxy-groups" (a later
// group of the same name replaces the earlier map and keeps its position).
Json collectSubscriptionGroupsByName(const Json &config);
// The names of the configuration's "proxy-providers".
QSet<QString> collectProxyProviderNamesFromRawConfig(const Json &config);
