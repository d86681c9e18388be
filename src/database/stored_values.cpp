#include "database/stored_values.h"

#include "foundation/errors.h"

#include <QStringList>

#include <array>

namespace storage {

namespace {

constexpr std::array<const char *, kRuleActionCount> kActionNames = {
    "DOMAIN", "DOMAIN_SUFFIX", "DOMAIN_KEYWORD", "DOMAIN_REGEX", "DOMAIN_WILDCARD", "GEOSITE", "IP_CIDR", "IP_CIDR6",
    "IP_SUFFIX", "IP_ASN", "GEOIP", "SRC_GEOIP", "SRC_IP_ASN", "SRC_IP_CIDR", "SRC_IP_SUFFIX", "DST_PORT", "SRC_PORT",
    "IN_PORT", "IN_TYPE", "IN_USER", "IN_NAME", "REMATCH_NAME", "PROCESS_PATH", "PROCESS_PATH_REGEX",
    "PROCESS_PATH_WILDCARD", "PROCESS_NAME", "PROCESS_NAME_REGEX", "PROCESS_NAME_WILDCARD", "UID", "NETWORK", "DSCP",
    "RULE_SET", "AND", "OR", "NOT", "SUB_RULE", "MATCH",
};

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool blank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

} // namespace

QString ruleActionName(RuleAction action) { return QString::fromLatin1(kActionNames[size_t(action)]); }

QString ruleActionCoreText(RuleAction action) { return ruleActionName(action).replace(QLatin1Char('_'), QLatin1Char('-')); }

std::optional<RuleAction> ruleActionFromName(const QString &name)
{
    for (int i = 0; i < kRuleActionCount; ++i) {
        if (name == QLatin1String(kActionNames[size_t(i)]))
            return RuleAction(i);
    }
    return std::nullopt;
}

std::optional<RuleAction> ruleActionFromCoreText(const QString &text)
{
    for (int i = 0; i < kRuleActionCount; ++i) {
        if (text == ruleActionCoreText(RuleAction(i)))
            return RuleAction(i);
    }
    return std::nullopt;
}

QString ruleSceneName(RuleScene scene)
{
    switch (scene) {
    case RuleScene::added:
        return QStringLiteral("added");
    case RuleScene::disabled:
        return QStringLiteral("disabled");
    case RuleScene::custom:
        return QStringLiteral("custom");
    }
    return {};
}

QString overwriteTypeName(OverwriteType type)
{
    switch (type) {
    case OverwriteType::standard:
        return QStringLiteral("standard");
    case OverwriteType::script:
        return QStringLiteral("script");
    case OverwriteType::custom:
        return QStringLiteral("custom");
    }
    return {};
}

OverwriteType overwriteTypeFromName(const QString &name)
{
    for (auto type : {OverwriteType::standard, OverwriteType::script, OverwriteType::custom}) {
        if (overwriteTypeName(type) == name)
            return type;
    }
    throw AppException(QStringLiteral("Invalid overwrite type: ") + name);
}

ParsedRule parseRuleLine(const QString &line)
{
    ParsedRule rule;
    if (line.trimmed().isEmpty()) {
        rule.ruleTarget = QStringLiteral("DIRECT");
        return rule;
    }
    QStringList parts = line.split(QLatin1Char(','));
    for (auto &part : parts)
        part = part.trimmed();
    rule.action = ruleActionFromCoreText(parts.takeFirst().toUpper()).value_or(RuleAction::DOMAIN);
    QStringList rest;
    for (const auto &part : parts) {
        if (part == QLatin1String("src"))
            rule.src = true;
        else if (part == QLatin1String("no-resolve"))
            rule.noResolve = true;
        else
            rest.append(part);
    }
    std::optional<QString> payload;
    std::optional<QString> target;
    switch (rule.action) {
    case RuleAction::MATCH:
        if (!rest.isEmpty())
            target = nonEmpty(rest.first());
        break;
    case RuleAction::AND:
    case RuleAction::OR:
    case RuleAction::NOT:
    case RuleAction::SUB_RULE:
    case RuleAction::DOMAIN_REGEX:
    case RuleAction::PROCESS_NAME_REGEX:
    case RuleAction::PROCESS_PATH_REGEX:
        if (!rest.isEmpty()) {
            target = nonEmpty(rest.takeLast());
            payload = nonEmpty(rest.join(QLatin1Char(',')));
        }
        break;
    default:
        if (!rest.isEmpty())
            payload = nonEmpty(rest.at(0));
        if (rest.size() > 1)
            target = nonEmpty(rest.at(1));
        break;
    }
    if (rule.action == RuleAction::RULE_SET)
        rule.ruleProvider = payload;
    else
        rule.content = payload;
    if (rule.action == RuleAction::SUB_RULE)
        rule.subRule = target;
    else
        rule.ruleTarget = target;
    return rule;
}

StoredRuleAction parseStoredRuleAction(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.isEmpty())
        return {};
    if (auto action = ruleActionFromName(text))
        return {*action, std::nullopt, std::nullopt};
    if (auto action = ruleActionFromCoreText(text))
        return {*action, std::nullopt, std::nullopt};
    const QString upper = text.toUpper();
    if (upper == QLatin1String("DIRECT") || upper == QLatin1String("REJECT") || upper == QLatin1String("MATCH"))
        return {RuleAction::DOMAIN, std::nullopt, upper};
    if (text.contains(QLatin1Char(','))) {
        const ParsedRule rule = parseRuleLine(text);
        return {rule.action, rule.content, rule.ruleTarget ? rule.ruleTarget : rule.subRule};
    }
    return {};
}

std::optional<RuleScene> parseStoredRuleScene(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    const QString text = stored->trimmed();
    for (auto scene : {RuleScene::added, RuleScene::disabled, RuleScene::custom}) {
        if (ruleSceneName(scene) == text)
            return scene;
    }
    return std::nullopt;
}

bool isInjectable(RuleAction action, const std::optional<QString> &content, const std::optional<QString> &ruleTarget,
                  const std::optional<QString> &ruleProvider, const std::optional<QString> &subRule)
{
    const auto &target = action == RuleAction::SUB_RULE ? subRule : ruleTarget;
    if (blank(target))
        return false;
    if (action == RuleAction::MATCH)
        return true;
    return !blank(action == RuleAction::RULE_SET ? ruleProvider : content);
}

} // namespace storage
