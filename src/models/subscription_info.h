#pragma once
// Usage of a subscription: bytes up, down, the allowance and the expiry
// (Unix seconds). Shared by profiles and the core's provider records.

#include "models/record.h"

struct SubscriptionInfo {
    qint64 upload = 0;
    qint64 download = 0;
    qint64 total = 0;
    qint64 expire = 0;

    static constexpr const char *typeName = "SubscriptionInfo";
    static constexpr auto fields()
    {
        using namespace record;
        using S = SubscriptionInfo;
        return std::make_tuple(field("upload", &S::upload), field("download", &S::download), field("total", &S::total),
                               field("expire", &S::expire));
    }
    static SubscriptionInfo fromJson(const Json &json) { return record::fromJson<SubscriptionInfo>(json); }
    Json toJson() const { return record::toJson(*this); }
    QString toString() const { return record::text(*this); }
    friend bool operator==(const SubscriptionInfo &, const SubscriptionInfo &) = default;
};
