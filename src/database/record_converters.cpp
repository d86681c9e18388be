/*
 * Copies fields between the application's records and the raw table rows, converting only where
 * the two forms differ: times, periods, the group type and the containers of a profile. Reading a
 * row from the database yields a raw struct first, and the functions here turn it into a record;
 * writing goes the opposite way. Optional order and profile arguments let a caller set positions
 * and owners without changing its records.
 */
#include "database/record_converters.h"

#include <QTimeZone>

#include <algorithm>

namespace {

// Stored times are whole seconds since 1970; earlier instants round down.
DateTime fromStoredSeconds(qint64 seconds) { return DateTime::fromMillisecondsSinceEpoch(seconds * 1000); }
qint64 toStoredSeconds(const DateTime &time)
{
    const qint64 us = time.microsecondsSinceEpoch();
    // Integer division cuts towards zero, so a negative remainder means the quotient is one second
    // too late: -1500000 gives -1 and, less 1, -2. An exact -2000000 has no remainder and stays
    // -2.
    return us / 1000000 - (us % 1000000 < 0 ? 1 : 0);
}

} // namespace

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
    // The values are matched to RawRule's members by position. Several neighbours share a type, so
    // a swapped pair would still compile and end up in the wrong columns.
    return {rule.id, rule.ruleAction, rule.content, rule.ruleTarget, rule.ruleProvider, rule.subRule, rule.noResolve, rule.src};
}

ProxyGroup toProxyGroup(const RawProxyGroup &row)
{
    ProxyGroup group;
    group.profileId = row.profileId;
    group.id = row.id;
    group.name = row.name;
    // This throws for an unknown type, before any group is returned. ProxyGroupsDao::query catches
    // it for each row and goes on with the next.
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
    // A group with profile 3 keeps it even when 5 is passed; the argument counts only for a group
    // without one. With neither, the column becomes NULL.
    row.profileId = group.profileId ? group.profileId : profileId;
    row.name = group.name;
    // The text must be one that parseGroupType accepts, or the stored group would be left out on
    // the next read.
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
    // Here the argument wins, the reverse of profileId above, so that a whole list can be given
    // new keys whatever its groups carried.
    row.order = order ? order : group.order;
    return row;
}

Profile toProfile(const RawProfile &row)
{
    Profile profile;
    profile.id = row.id;
    profile.label = row.label;
    profile.currentGroupName = row.currentGroupName;
    profile.url = row.url;
    // A missing date stays unset, which keeps it distinct from a stored 0, the first second of
    // 1970.
    if (row.lastUpdateDate)
        profile.lastUpdateDate = fromStoredSeconds(*row.lastUpdateDate);
    profile.autoUpdateDuration = std::chrono::milliseconds(row.autoUpdateDurationMillis);
    if (row.subscriptionInfo) {
        const auto &u = *row.subscriptionInfo;
        profile.subscriptionInfo = SubscriptionInfo{u.upload, u.download, u.total, u.expire};
    }
    profile.autoUpdate = row.autoUpdate;
    for (const auto &[group, proxy] : row.selectedMap)
        profile.selectedMap.insert(group, proxy);
    for (const auto &name : row.unfoldSet)
        profile.unfoldSet.insert(name);
    profile.overwriteType = row.overwriteType;
    profile.scriptId = row.scriptId;
    profile.matchTarget = row.matchTarget;
    profile.order = row.order;
    return profile;
}

RawProfile toRawProfile(const Profile &profile, std::optional<qint64> order)
{
    RawProfile row;
    row.id = profile.id;
    // An empty text is stored as '' (the columns are NOT NULL), never as NULL.
    row.label = profile.label.isNull() ? QStringLiteral("") : profile.label;
    row.currentGroupName = profile.currentGroupName;
    row.url = profile.url.isNull() ? QStringLiteral("") : profile.url;
    if (profile.lastUpdateDate)
        row.lastUpdateDate = toStoredSeconds(*profile.lastUpdateDate);
    // A finer period is cut towards zero: 1999 microseconds become 1 millisecond.
    row.autoUpdateDurationMillis = std::chrono::duration_cast<std::chrono::milliseconds>(profile.autoUpdateDuration).count();
    if (profile.subscriptionInfo) {
        const auto &u = *profile.subscriptionInfo;
        row.subscriptionInfo = StoredSubscriptionInfo{u.upload, u.download, u.total, u.expire};
    }
    row.autoUpdate = profile.autoUpdate;
    for (const auto &[group, proxy] : profile.selectedMap)
        row.selectedMap.append({group, proxy});
    // A set has no order of its own: stored sorted so the text is stable.
    row.unfoldSet = QStringList(profile.unfoldSet.cbegin(), profile.unfoldSet.cend());
    std::sort(row.unfoldSet.begin(), row.unfoldSet.end());
    row.overwriteType = profile.overwriteType;
    row.scriptId = profile.scriptId;
    row.matchTarget = profile.matchTarget;
    // The test is for presence, not for value, so a given position 0 also replaces the profile's
    // own order.
    row.order = order ? order : profile.order;
    return row;
}

// The row's id is dropped because toRawLink takes it from the link's key() again when writing.
ProfileRuleLink toLink(const RawProfileRuleLink &row) { return {row.profileId, row.ruleId, row.scene, row.order}; }

RawProfileRuleLink toRawLink(const ProfileRuleLink &link, std::optional<QString> order)
{
    return {link.key(), link.profileId, link.ruleId, link.scene, order ? order : link.order};
}

Script toScript(const RawScript &row) { return {row.id, row.label, fromStoredSeconds(row.lastUpdateTime)}; }

RawScript toRawScript(const Script &script)
{
    // The label column is NOT NULL: an empty label is stored as ''.
    return {script.id, script.label.isNull() ? QStringLiteral("") : script.label, toStoredSeconds(script.lastUpdateTime)};
}
