#pragma once
// The enumerations as the database stores them, and the tolerant readers for
// texts left behind by older releases.

#include "models/enum/enums.h"

#include <QString>

#include <optional>

namespace storage {

// Rule types, in the order the program lists them. The name (e.g.
// DOMAIN_SUFFIX) is what a row stores; the core text uses "-" for "_".
using RuleAction = ::RuleAction;
constexpr int kRuleActionCount = 37;

QString ruleActionName(RuleAction action);
QString ruleActionCoreText(RuleAction action);
std::optional<RuleAction> ruleActionFromName(const QString &name);
std::optional<RuleAction> ruleActionFromCoreText(const QString &text);

using RuleScene = ::RuleScene;
QString ruleSceneName(RuleScene scene);

using OverwriteType = ::OverwriteType;
QString overwriteTypeName(OverwriteType type);
// Exactly one of the three names; anything else throws.
OverwriteType overwriteTypeFromName(const QString &name);

// A rule line split into its stored parts.
struct ParsedRule {
    RuleAction action = RuleAction::DOMAIN;
    std::optional<QString> content;
    std::optional<QString> ruleTarget;
    std::optional<QString> ruleProvider;
    std::optional<QString> subRule;
    bool noResolve = false;
    bool src = false;
    bool operator==(const ParsedRule &) const = default;
};

// Reads a core rule line ("DOMAIN-SUFFIX,example,DIRECT,no-resolve"). An
// unknown type reads as DOMAIN; an empty line as DOMAIN with target DIRECT.
ParsedRule parseRuleLine(const QString &line);

// A stored rule type: the action plus, for whole rule lines or bare target
// words written by older releases, a fallback content and target.
struct StoredRuleAction {
    RuleAction action = RuleAction::DOMAIN;
    std::optional<QString> content;
    std::optional<QString> target;
    bool operator==(const StoredRuleAction &) const = default;
};
StoredRuleAction parseStoredRuleAction(const QString &text);
std::optional<RuleScene> parseStoredRuleScene(const std::optional<QString> &text);

// True when a rule can be written into a core configuration: a target (the
// sub-rule for SUB-RULE) and, except for MATCH, a payload.
bool isInjectable(RuleAction action, const std::optional<QString> &content, const std::optional<QString> &ruleTarget,
                  const std::optional<QString> &ruleProvider, const std::optional<QString> &subRule);

} // namespace storage
