#pragma once
// Tolerant readers for rule types and scenes as stored, including the forms
// older releases left behind.

#include "enums/enums.h"

#include <QString>

#include <optional>

// A stored rule type: the action plus, for whole rule lines or bare target
// words written by older releases, a fallback content and target.
struct StoredRuleAction {
    RuleAction action = RuleAction::DOMAIN;
    std::optional<QString> content;
    std::optional<QString> target;
    bool operator==(const StoredRuleAction &) const = default;
};

// Never fails: unrecognised text reads as DOMAIN.
StoredRuleAction parseStoredRuleAction(const QString &text);
// Never fails: NULL, blank or unknown text reads as no scene.
std::optional<RuleScene> parseStoredRuleScene(const std::optional<QString> &text);
