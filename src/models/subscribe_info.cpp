/*
 * Turns a panel's loosely typed subscription object into typed values, and back into a form fit
 * for storage. Numbers and flags pass through two tolerant converters, so a value of an unexpected
 * kind becomes none, zero or false; only a subscription address of the wrong kind raises an error.
 * An absent plan becomes a placeholder whose shown name is fetched at each call. The expiry and
 * traffic questions are then answered from the stored numbers, with the clock read afresh for
 * expiry.
 */
#include "models/subscribe_info.h"

#include "foundation/clock.h"
#include "models/panel_json.h"
#include "models/user_info.h"

#include <cmath>

// Integers are taken directly, finite fractions are cut towards zero (12.9 gives 12), and texts go
// through the shared integer parser. Booleans, null, lists and objects give none, which lets
// callers choose their own default.
std::optional<qint64> _jsonInt(const Json &value)
{
    if (value.is_number_integer())
        return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? std::optional<qint64>(qint64(d)) : std::nullopt;
    }
    if (value.is_string())
        return paneljson::parseIntegerText(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

// Numbers and texts follow different rules: the number 2 is true because it is not zero, while the
// text "2" is false because only "1", "true" and "yes" count, whatever their case or surrounding
// spaces.
bool _coerceAllowNewPeriod(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes");
    }
    return false;
}

SubscriptionPlan SubscriptionPlan::fromJson(const Json &json)
{
    SubscriptionPlan p;
    p.id = _jsonInt(json::at(json, "id")).value_or(0);
    const Json &name = json::at(json, "name");
    // A null name stays empty but does not make the plan a placeholder, so shownName() then
    // returns the empty text.
    p.name = name.is_null() ? QString() : paneljson::textForm(name);
    p.monthPrice = _jsonInt(json::at(json, "month_price"));
    // newer panels send the raw plan: "prices" in yuan per period, no "month_price"
    if (!p.monthPrice)
        if (const Json &prices = json::at(json, "prices"); prices.is_object()) {
            const Json &monthly = json::at(prices, "monthly");
            std::optional<double> yuan;
            if (monthly.is_number())
                yuan = monthly.get<double>();
            else if (monthly.is_string()) {
                bool ok = false;
                const double d = QString::fromStdString(monthly.get<std::string>()).trimmed().toDouble(&ok);
                if (ok)
                    yuan = d;
            }
            // Yuan are turned into hundredths by rounding, since 19.9 * 100.0 falls just below
            // 1990 in binary and a plain cast would give 1989. The bound keeps the product under
            // 9.0e18, within the range of qint64.
            if (yuan && std::isfinite(*yuan) && std::abs(*yuan) < 9.0e16)
                p.monthPrice = qint64(std::llround(*yuan * 100.0));
        }
    return p;
}

namespace {
// Shared by all plans and null until a provider is installed; shownName() tests it before calling.
QString (*g_unknownPlanName)() = nullptr;
}

void setUnknownPlanNameProvider(QString (*provider)())
{
    g_unknownPlanName = provider;
}

QString SubscriptionPlan::shownName() const
{
    if (!placeholder)
        return name;
    return g_unknownPlanName ? g_unknownPlanName() : QStringLiteral("Unknown plan");
}

SubscriptionPlan SubscriptionPlan::empty()
{
    return SubscriptionPlan{0, QString(), std::nullopt, true};
}

Json SubscriptionPlan::toJson() const
{
    return Json{{"id", id}, {"name", name}, {"month_price", monthPrice ? Json(*monthPrice) : Json()}};
}

SubscribeInfo SubscribeInfo::fromJson(const Json &json)
{
    SubscribeInfo s;
    const Json &plan = json::at(json, "plan");
    s.plan = plan.is_object() ? SubscriptionPlan::fromJson(plan) : SubscriptionPlan::empty();
    s.deviceLimit = _jsonInt(json::at(json, "device_limit"));
    s.aliveIp = _jsonInt(json::at(json, "alive_ip"));
    s.expiredAt = _jsonInt(json::at(json, "expired_at"));
    // Zero and negative values mean no expiry date, so they are dropped here and isExpired() later
    // answers false.
    if (s.expiredAt && *s.expiredAt < 1)
        s.expiredAt.reset();
    s.u = _jsonInt(json::at(json, "u")).value_or(0);
    s.d = _jsonInt(json::at(json, "d")).value_or(0);
    s.transferEnable = _jsonInt(json::at(json, "transfer_enable")).value_or(0);
    const Json &url = json::at(json, "subscribe_url");
    if (url.is_string())
        s.subscribeUrl = QString::fromStdString(url.get<std::string>());
    else if (!url.is_null())
        throw SubscribeConversionError("subscribe_url is not a text: " + url.dump());
    s.resetDay = _jsonInt(json::at(json, "reset_day"));
    s.allowNewPeriod = _coerceAllowNewPeriod(json::at(json, "allow_new_period"));
    return s;
}

SubscribeInfo SubscribeInfo::empty()
{
    SubscribeInfo s;
    s.plan = SubscriptionPlan::empty();
    return s;
}

// Uses the same keys that fromJson() reads and writes null for absent values, so a cached object
// can go back through the same reader.
Json SubscribeInfo::toStoredJson() const
{
    auto opt = [](const std::optional<qint64> &v) { return v ? Json(*v) : Json(); };
    return Json{{"expired_at", opt(expiredAt)},
                {"u", u},
                {"d", d},
                {"transfer_enable", transferEnable},
                // No plan is stored as none, so it is read back as the placeholder.
                {"plan", plan.placeholder ? Json() : plan.toJson()},
                {"subscribe_url", subscribeUrl ? Json(*subscribeUrl) : Json()},
                {"reset_day", opt(resetDay)},
                {"device_limit", opt(deviceLimit)},
                {"alive_ip", opt(aliveIp)},
                {"allow_new_period", allowNewPeriod}};
}

// The expiry is brought to milliseconds before it meets the clock, as it may be held in seconds.
// The comparison is strict: at the exact millisecond of expiry the answer is still false.
bool SubscribeInfo::isExpired() const
{
    if (!expiredAt || *expiredAt == 0)
        return false;
    return paneljson::epochToMillis(*expiredAt) < Clock::instance().nowMs();
}

// An allowance below 1 never counts as used up, so the record from empty() is not reported as
// exhausted.
bool SubscribeInfo::isTrafficExhausted() const
{
    return transferEnable >= 1 && u + d >= transferEnable;
}

qint64 SubscribeInfo::remainingTraffic() const
{
    return transferEnable - u - d;
}

bool SubscribeInfo::isLowOrExhaustedTraffic() const
{
    if (transferEnable <= 0)
        return false;
    if (isTrafficExhausted())
        return true;
    // The limit is inclusive: with an allowance of 1000 and 900 used, 100 / 1000 is 0.1 and counts
    // as low.
    return double(remainingTraffic()) / double(transferEnable) <= 0.1;
}

// The result is not capped: 1500 used of 1000 gives 150. The zero test avoids a division by zero.
double SubscribeInfo::usagePercentage() const
{
    if (transferEnable == 0)
        return 0;
    return double(u + d) / double(transferEnable) * 100.0;
}

// A missing or non-object "data" gives the empty subscription instead of an error.
SubscribeResponse SubscribeResponse::fromJson(const Json &json)
{
    const Json &d = json::at(json, "data");
    return SubscribeResponse{d.is_object() ? SubscribeInfo::fromJson(d) : SubscribeInfo::empty()};
}
