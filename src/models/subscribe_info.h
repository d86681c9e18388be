#pragma once
// The signed-in user's subscription: expiry, traffic, a plan summary and the
// subscription address, read from the legacy subscription object that both
// panel dialects end in, with the derived values the screens use.

#include "foundation/json.h"

#include <QString>

#include <optional>
#include <stdexcept>

// "subscribe_url" holding something other than a text or null.
class SubscribeConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The current language's "Unknown plan", which shownName() asks for at each
// call (the localisation installs it; English until then).
void setUnknownPlanNameProvider(QString (*provider)());

struct SubscriptionPlan {
    qint64 id = 0;
    QString name; // as the panel sent it
    std::optional<qint64> monthPrice;
    // The panel sent no plan at all (empty()): shown as "Unknown plan".
    bool placeholder = false;

    // The name as the screens and the chats show it: the panel's name, or for
    // the placeholder "Unknown plan" in the language current at the call.
    QString shownName() const;

    static SubscriptionPlan fromJson(const Json &json);
    // The placeholder: id 0, no name.
    static SubscriptionPlan empty();
    Json toJson() const;
    bool operator==(const SubscriptionPlan &) const = default;
};

struct SubscribeInfo {
    std::optional<qint64> expiredAt; // seconds or milliseconds
    qint64 u = 0;
    qint64 d = 0;
    qint64 transferEnable = 0;
    SubscriptionPlan plan;
    std::optional<QString> subscribeUrl;
    std::optional<qint64> resetDay;
    std::optional<qint64> deviceLimit;
    std::optional<qint64> aliveIp;
    bool allowNewPeriod = false;

    // Throws SubscribeConversionError (see above).
    static SubscribeInfo fromJson(const Json &json);
    static SubscribeInfo empty();
    // The stored form kept in the subscription cache.
    Json toStoredJson() const;

    bool isExpired() const;
    bool isTrafficExhausted() const;
    qint64 remainingTraffic() const;
    bool isLowOrExhaustedTraffic() const;
    double usagePercentage() const;
    bool operator==(const SubscribeInfo &) const = default;
};

struct SubscribeResponse {
    SubscribeInfo data;
    static SubscribeResponse fromJson(const Json &json);
    bool operator==(const SubscribeResponse &) const = default;
};

std::optional<qint64> _jsonInt(const Json &value);
bool _coerceAllowNewPeriod(const Json &value);
