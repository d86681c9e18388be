/*
 * Reads stored rule types and scenes by trying the current spelling first and older forms after
 * it; text that no step knows gives a default value.
 */
#include "database/stored_values.h"

#include "models/rule.h"

StoredRuleAction parseStoredRuleAction(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.isEmpty())
        return {};
    if (auto action = enumFromName<RuleAction>(text))
        return {*action, std::nullopt, std::nullopt};
    if (auto action = ruleActionFromKeyword(text))
        return {*action, std::nullopt, std::nullopt};
    const QString upper = text.toUpper();
    // The exact word MATCH was already taken as a member name above, so this test sees it only in
    // another casing, such as "match".
    if (upper == QLatin1String("DIRECT") || upper == QLatin1String("REJECT") || upper == QLatin1String("MATCH"))
        return {RuleAction::DOMAIN, std::nullopt, upper};
    if (text.contains(QLatin1Char(','))) {
        const Rule rule = Rule::parse(text, 0);
        return {rule.ruleAction, rule.content, rule.ruleTarget ? rule.ruleTarget : rule.subRule};
    }
    return {};
}

std::optional<RuleScene> parseStoredRuleScene(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    return enumFromName<RuleScene>(stored->trimmed());
}
