#pragma once
// What the user adds to a profile's routing: one routing rule of the core
// (Rule) and one user-defined proxy group (ProxyGroup).

#include "models/record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct Rule {
    // -1: not stored yet; the rule lists give it a new identifier when they put it.
    qint64 id = -1;
    RuleAction ruleAction = RuleAction::DOMAIN;
    // Payload of every kind but RULE-SET and MATCH.
    std::optional<QString> content;
    // Target of every kind but SUB-RULE.
    std::optional<QString> ruleTarget;
    // Payload of RULE-SET: a rule provider's name.
    std::optional<QString> ruleProvider;
    // Target of SUB-RULE: a sub-rule set's name.
    std::optional<QString> subRule;
    bool noResolve = false;
    bool src = false;
    // Order key placing the rule in its list.
    std::optional<QString> order;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field("id", &Rule::id), field("ruleAction", &Rule::ruleAction), field("content", &Rule::content),
                               field("ruleTarget", &Rule::ruleTarget), field("ruleProvider", &Rule::ruleProvider),
                               field("subRule", &Rule::subRule), field("noResolve", &Rule::noResolve), field("src", &Rule::src),
                               field("order", &Rule::order));
    }
    DRAVIK_RECORD_READER(Rule)
    DRAVIK_RECORD_WRITER(Rule)
    DRAVIK_RECORD(Rule)

    // A rule from one core rule line; never fails. Without an id a new one is made.
    static Rule parse(const QString &line, std::optional<qint64> id = std::nullopt);
};

// Makes an order key strictly between two keys (either side may be open).
using OrderKeyBetween = std::function<QString(const std::optional<QString> &lower, const std::optional<QString> &upper)>;

namespace RuleExt {
// The payload: ruleProvider for RULE-SET, content otherwise.
std::optional<QString> payload(const Rule &rule);
// The target: subRule for SUB-RULE, ruleTarget otherwise.
std::optional<QString> target(const Rule &rule);
// The core rule line, e.g. "DOMAIN-SUFFIX,example.com,DIRECT".
QString rawValue(const Rule &rule);
// Whether the rule can be written into the core configuration.
bool isInjectable(const Rule &rule);
// The rule itself when it has an order key; else a copy ordered before nextKey
// ("a0" without one). Failures of the key generator pass to the caller.
Rule autoOrder(const Rule &rule, const std::optional<QString> &nextKey, const OrderKeyBetween &keyBetween);
} // namespace RuleExt

namespace RulesExt {
// A copy with the rule of the same id replaced in place, or the rule put first.
QList<Rule> copyAndPut(const QList<Rule> &rules, const Rule &rule);
} // namespace RulesExt

struct ProxyGroup {
    std::optional<qint64> profileId;
    qint64 id = 0;
    QString name;
    GroupType type = GroupType::Selector;
    std::optional<QStringList> proxies;
    std::optional<QStringList> use;
    std::optional<qint64> interval;
    std::optional<bool> lazy;
    std::optional<bool> disableUDP;
    std::optional<QString> url;
    std::optional<qint64> timeout;
    std::optional<qint64> maxFailedTimes;
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    std::optional<QString> excludeType;
    std::optional<QString> expectedStatus;
    std::optional<bool> includeAll;
    std::optional<bool> includeAllProxies;
    std::optional<bool> includeAllProviders;
    std::optional<bool> hidden;
    std::optional<QString> icon;
    std::optional<QString> order;

    static constexpr auto fields()
    {
        using namespace rec;
        using G = ProxyGroup;
        return std::make_tuple(
            field("profileId", &G::profileId), field("id", &G::id), field<Required<QString>>("name", &G::name),
            field<Required<GroupType>>("type", &G::type), field("proxies", &G::proxies), field("use", &G::use), field("interval", &G::interval),
            field("lazy", &G::lazy), field("disableUDP", "disable-udp", &G::disableUDP), field("url", &G::url),
            field("timeout", &G::timeout), field("maxFailedTimes", "max-failed-times", &G::maxFailedTimes),
            field("filter", &G::filter), field("excludeFilter", "exclude-filter", &G::excludeFilter),
            field("excludeType", "exclude-type", &G::excludeType), field("expectedStatus", "expected-status", &G::expectedStatus),
            field("includeAll", "include-all", &G::includeAll), field("includeAllProxies", "include-all-proxies", &G::includeAllProxies),
            field("includeAllProviders", "include-all-providers", &G::includeAllProviders), field("hidden", &G::hidden),
            field("icon", &G::icon), field("order", &G::order));
    }
    // A missing or null "id" gives a new identifier on every read.
    static ProxyGroup fromJson(const Json &json);
    DRAVIK_RECORD_WRITER(ProxyGroup)
    DRAVIK_RECORD(ProxyGroup)
};
