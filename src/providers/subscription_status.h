#pragma once
// Whether the user's plan is usable and, when not, what to tell them. The
// account client keeps it in the subscription status cell.

#include "l10n/status_text.h"

#include <QString>

#include <optional>

struct SubscribeInfo;

struct SubscriptionStatus {
    bool valid = false;
    std::optional<StatusText> message;
    bool operator==(const SubscriptionStatus &) const = default;
    // The message in the current language, none when there is none.
    std::optional<QString> messageText() const { return message ? std::optional<QString>(message->text()) : std::nullopt; }
};

// Valid when the plan id is not 0 and the subscription has not expired;
// otherwise the expiry message when expired, else the no-plan message.
SubscriptionStatus subscriptionStatusFromInfo(const SubscribeInfo &info);
