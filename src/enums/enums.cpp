/*
 * Holds the rules that belong to single enumerations, on top of the generic name tables. The group
 * type and geo resource readers compare against fixed spellings and throw on others, whereas the
 * rule keyword functions derive their texts from the member names, so a new RuleAction gets its
 * keyword with no edit here. The questions about a kind and the colour choices are plain mappings
 * without shared state.
 */
#include "enums/enums.h"

GroupType parseGroupType(const QString &text)
{
    // Folding case first lets the comparisons cover both wire and member spellings: "URLTest"
    // becomes "urltest" and "url-test" stays as it is. The error still shows text in its original
    // casing.
    const QString lower = text.toLower();
    if (lower == QLatin1String("url-test") || lower == QLatin1String("urltest"))
        return GroupType::URLTest;
    if (lower == QLatin1String("select") || lower == QLatin1String("selector"))
        return GroupType::Selector;
    if (lower == QLatin1String("fallback"))
        return GroupType::Fallback;
    if (lower == QLatin1String("load-balance") || lower == QLatin1String("loadbalance"))
        return GroupType::LoadBalance;
    if (lower == QLatin1String("relay"))
        return GroupType::Relay;
    throw UnimplementedError(QStringLiteral("Unknown group type: ") + text);
}

bool isComputedSelected(GroupType type) { return type == GroupType::URLTest || type == GroupType::Fallback; }

QStringList groupTypeValueList()
{
    QStringList names;
    for (GroupType type : enumValues<GroupType>())
        names << enumName(type);
    return names;
}

std::optional<GroupType> getGroupType(const QString &text) { return enumFromName<GroupType>(text); }

// IP_CIDR6 gives "IP-CIDR6". enumName returns a fresh string, so replacing in place leaves the
// name table alone.
QString ruleKeyword(RuleAction action) { return enumName(action).replace(QLatin1Char('_'), QLatin1Char('-')); }

std::optional<RuleAction> ruleActionFromKeyword(QStringView keyword)
{
    // Inverts ruleKeyword by building each keyword and comparing with case: "DOMAIN-SUFFIX" is
    // found, "DOMAIN_SUFFIX" and "domain-suffix" are not. A kind without an underscore reads the
    // same in both forms.
    for (RuleAction action : enumValues<RuleAction>())
        if (ruleKeyword(action) == keyword)
            return action;
    return std::nullopt;
}

bool hasParams(RuleAction action)
{
    switch (action) {
    case RuleAction::GEOIP:
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::RULE_SET:
        return true;
    // A kind added to the enumeration lands here silently, so one that takes options has to be
    // listed above.
    default:
        return false;
    }
}

bool hasCommaPayload(RuleAction action)
{
    switch (action) {
    // Logical kinds nest conditions, and a regular expression can hold a repeat such as {1,3}, so
    // a comma does not mark the end of the payload for these.
    case RuleAction::AND:
    case RuleAction::OR:
    case RuleAction::NOT:
    case RuleAction::SUB_RULE:
    case RuleAction::DOMAIN_REGEX:
    case RuleAction::PROCESS_NAME_REGEX:
    case RuleAction::PROCESS_PATH_REGEX:
        return true;
    default:
        return false;
    }
}

QList<RuleAction> addedRuleActions()
{
    QList<RuleAction> actions;
    // Of the 37 kinds 34 remain, in declaration order.
    for (RuleAction action : enumValues<RuleAction>())
        if (action != RuleAction::MATCH && action != RuleAction::RULE_SET && action != RuleAction::SUB_RULE)
            actions.append(action);
    return actions;
}

QStringList ruleBaseTargets() { return {QStringLiteral("DIRECT"), QStringLiteral("REJECT")}; }

GeoResource geoResourceFromJson(const QString &text)
{
    if (text == QLatin1String("mmdb"))
        return GeoResource::MMDB;
    if (text == QLatin1String("asn"))
        return GeoResource::ASN;
    if (text == QLatin1String("geo-ip") || text == QLatin1String("geoip"))
        return GeoResource::GEOIP;
    if (text == QLatin1String("geo-site") || text == QLatin1String("geosite"))
        return GeoResource::GEOSITE;
    throw ArgumentError(QStringLiteral("value"), QStringLiteral("Invalid geo resource"), text);
}

QString geoResourceUpdatingKey(GeoResource resource) { return QStringLiteral("geo_resource_") + enumName(resource); }

QString logLevelColorRole(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return QStringLiteral("onSurfaceVariant");
    case LogLevel::info: return {};
    case LogLevel::warning: return QStringLiteral("tertiary");
    case LogLevel::error: return QStringLiteral("error");
    case LogLevel::silent: return QStringLiteral("outline");
    }
    // Reached only by a value outside the enumeration; having no default label lets the compiler
    // warn when a new level lacks a case.
    return {};
}

QString messageLevelSurfaceColorRole(MessageLevel level)
{
    return level == MessageLevel::error ? QStringLiteral("errorContainer") : QStringLiteral("surfaceContainerHigh");
}

QString messageLevelContentColorRole(MessageLevel level)
{
    return level == MessageLevel::error ? QStringLiteral("onErrorContainer") : QStringLiteral("onSurfaceVariant");
}

QString messageLevelIconColorRole(MessageLevel level)
{
    switch (level) {
    case MessageLevel::info: return QStringLiteral("onSurfaceVariant");
    case MessageLevel::success: return QStringLiteral("primary");
    case MessageLevel::warning: return QStringLiteral("tertiary");
    case MessageLevel::error: return QStringLiteral("onErrorContainer");
    }
    return {};
}
