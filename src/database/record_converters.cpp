#include "database/record_converters.h"

Rule toRule(const RawRule &row, std::optional<QString> order)
{
    Rule rule;
    rule.id = row.id;
    rule.ruleAction = row.ruleAction;
    rule.content = row.content;
    rule.ruleTarget = row.ruleTarget;
    rule.ruleProvider = row.ruleProvider;
    rule.subRule = row.subRule;
    rule.noResolve = row.noResolve;
    rule.src = row.src;
    rule.order = std::move(order);
    return rule;
}

RawRule toRawRule(const Rule &rule)
{
    return {rule.id, rule.ruleAction, rule.content, rule.ruleTarget, rule.ruleProvider, rule.subRule, rule.noResolve, rule.src};
}

ProxyGroup toProxyGroup(const RawProxyGroup &row)
{
    ProxyGroup group;
    group.profileId = row.profileId;
    group.id = row.id;
    group.name = row.name;
    group.type = parseGroupType(row.type);
    group.proxies = row.proxies;
    group.use = row.use;
    group.interval = row.interval;
    group.lazy = row.lazy;
    group.disableUDP = row.disableUDP;
    group.url = row.url;
    group.timeout = row.timeout;
    group.maxFailedTimes = row.maxFailedTimes;
    group.filter = row.filter;
    group.excludeFilter = row.excludeFilter;
    group.excludeType = row.excludeType;
    group.expectedStatus = row.expectedStatus;
    group.includeAll = row.includeAll;
    group.includeAllProxies = row.includeAllProxies;
    group.includeAllProviders = row.includeAllProviders;
    group.hidden = row.hidden;
    group.icon = row.icon;
    group.order = row.order;
    return group;
}

RawProxyGroup toRawProxyGroup(const ProxyGroup &group, std::optional<qint64> profileId, std::optional<QString> order)
{
    RawProxyGroup row;
    row.id = group.id;
    row.profileId = group.profileId ? group.profileId : profileId;
    row.name = group.name;
    row.type = wireName(group.type);
    row.proxies = group.proxies;
    row.use = group.use;
    row.url = group.url;
    row.interval = group.interval;
    row.timeout = group.timeout;
    row.maxFailedTimes = group.maxFailedTimes;
    row.lazy = group.lazy;
    row.disableUDP = group.disableUDP;
    row.filter = group.filter;
    row.excludeFilter = group.excludeFilter;
    row.excludeType = group.excludeType;
    row.expectedStatus = group.expectedStatus;
    row.includeAll = group.includeAll;
    row.includeAllProxies = group.includeAllProxies;
    row.includeAllProviders = group.includeAllProviders;
    row.hidden = group.hidden;
    row.icon = group.icon;
    row.order = order ? order : group.order;
    return row;
}
