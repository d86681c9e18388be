#pragma once
// Whether the user's plan is usable and, when not, what to tell them. The
// account client keeps it in the subscription status cell.

#include <QString>

#include <optional>

struct SubscribeInfo;

struct SubscriptionStatus {
    bool valid = false;
    std::optional<QString> message;
    bool operator==(const SubscriptionStatus &) const = default;
};

// Valid when the plan id is not 0 and the subscription has not expired;
// otherwise the expiry message when expired, else the no-plan message.
SubscriptionStatus subscriptionStatusFromInfo(const SubscribeInfo &info, const QString &noPlanMessage, const QString &expiredMessage);
