/*
 * Turns core rule lines into records and back, and replaces or adds rules in a list. Parsing sorts
 * the comma-separated parts into payload and target and stores each in the field its kind calls
 * for; the accessors make the same choice on reading, so writing a line and testing injectability
 * need no knowledge of those fields.
 */
#include "models/rule.h"

#include "foundation/identifiers.h"

namespace {

bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

bool presentTrimmed(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

Rule Rule::parse(const QString &line, std::optional<qint64> id)
{
    Rule rule;
    rule.id = id ? *id : snowflake().id();
    // The id is already set here, so even an unusable line yields an identified rule; having no
    // payload, it is not injectable.
    const auto fallback = [&rule] {
        rule.ruleAction = RuleAction::DOMAIN;
        rule.ruleTarget = QStringLiteral("DIRECT");
        return rule;
    };
    if (line.isEmpty())
        return fallback();

    QStringList parts = line.split(QLatin1Char(','));
    for (auto &p : parts)
        p = p.trimmed();
    const QString keyword = parts.first().toUpper();
    if (keyword.isEmpty())
        return fallback();
    rule.ruleAction = ruleActionFromKeyword(keyword).value_or(RuleAction::DOMAIN);

    // Holds what remains after the keyword, flags and empty parts, so a flag between payload and
    // target does not shift either.
    QStringList rest;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &p = parts[i];
        if (p == QLatin1String("src"))
            rule.src = true;
        else if (p == QLatin1String("no-resolve"))
            rule.noResolve = true;
        else if (i > 0 && !p.isEmpty())
            rest.append(p);
    }

    std::optional<QString> payload;
    std::optional<QString> target;
    if (rule.ruleAction == RuleAction::MATCH) {
        if (!rest.isEmpty())
            target = rest.first();
    } else if (hasCommaPayload(rule.ruleAction)) {
        // The payload may itself contain commas, so only the last part is the target: a, b, T give
        // payload "a,b" and target T. A lone part is the target.
        if (!rest.isEmpty())
            target = rest.last();
        if (rest.size() >= 2)
            payload = rest.mid(0, rest.size() - 1).join(QLatin1Char(','));
    } else {
        // Here a lone part is the payload instead, and parts after the second are dropped.
        if (!rest.isEmpty())
            payload = rest[0];
        if (rest.size() >= 2)
            target = rest[1];
    }

    if (rule.ruleAction == RuleAction::RULE_SET)
        rule.ruleProvider = payload;
    else
        rule.content = payload;
    if (rule.ruleAction == RuleAction::SUB_RULE)
        rule.subRule = target;
    else
        rule.ruleTarget = target;
    return rule;
}

namespace RuleExt {

std::optional<QString> payload(const Rule &rule)
{
    return rule.ruleAction == RuleAction::RULE_SET ? rule.ruleProvider : rule.content;
}

std::optional<QString> target(const Rule &rule)
{
    return rule.ruleAction == RuleAction::SUB_RULE ? rule.subRule : rule.ruleTarget;
}

QString rawValue(const Rule &rule)
{
    QStringList parts{ruleKeyword(rule.ruleAction)};
    if (const auto p = payload(rule); present(p))
        parts.append(*p);
    if (const auto t = target(rule); present(t))
        parts.append(*t);
    // Parsing accepts the flags on every kind, but they are written only for kinds that take
    // parameters.
    if (hasParams(rule.ruleAction)) {
        if (rule.src)
            parts.append(QStringLiteral("src"));
        if (rule.noResolve)
            parts.append(QStringLiteral("no-resolve"));
    }
    return parts.join(QLatin1Char(','));
}

bool isInjectable(const Rule &rule)
{
    if (!presentTrimmed(target(rule)))
        return false;
    if (rule.ruleAction == RuleAction::MATCH)
        return true;
    return presentTrimmed(payload(rule));
}

Rule autoOrder(const Rule &rule, const std::optional<QString> &nextKey, const OrderKeyBetween &keyBetween)
{
    if (present(rule.order))
        return rule;
    Rule ordered = rule;
    ordered.order = keyBetween(std::nullopt, nextKey);
    return ordered;
}

} // namespace RuleExt

namespace RulesExt {

QList<Rule> copyAndPut(const QList<Rule> &rules, const Rule &rule)
{
    QList<Rule> out = rules;
    for (auto &existing : out)
        if (existing.id == rule.id) {
            existing = rule;
            return out;
        }
    out.prepend(rule);
    return out;
}

} // namespace RulesExt

ProxyGroup ProxyGroup::fromJson(const Json &json)
{
    ProxyGroup group = rec::read<ProxyGroup>(json);
    // Tests the JSON, not the field, because the default 0 could not be told from a stored 0.
    if (json::at(json, "id").is_null())
        group.id = snowflake().id();
    return group;
}
