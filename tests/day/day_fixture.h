#pragma once
// What panel-sim holds for the day: the demonstration account with its plan,
// traffic, expiry, balance and subscription profile; a plan to buy with a
// coupon; balance payment; an open support ticket; in both dialects.

#include "panel_sim.h"

#include <QString>

namespace day {

inline constexpr const char *kEmail = "demo@dravik.test";
// The account of the second dialect's day (the same plan and profile).
inline constexpr const char *kSecondEmail = "second@dravik.test";
// An account without a plan (an empty subscription), same password.
inline constexpr const char *kNewcomerEmail = "newcomer@dravik.test";
inline constexpr const char *kPassword = "demo1234";
inline constexpr const char *kPlanName = "Day plan";
inline constexpr const char *kCoupon = "SPRING";
// The subscription's expiry: 30 days from the fixture's making (seconds).
qint64 expirySeconds();
// Bytes used and total of the subscription.
inline constexpr qint64 kUsedBytes = 20LL * 1024 * 1024 * 1024;
inline constexpr qint64 kTotalBytes = 200LL * 1024 * 1024 * 1024;

// The fixture for dialect ("v2board" or "ppanel"); mixedPort: the core's
// proxy port the profile's nodes point at; email: the account with the plan
// (the newcomer without one is always there).
panelsim::Json fixture(const QString &dialect, const QString &base, quint16 mixedPort, const QString &email = QString::fromLatin1(kEmail));

} // namespace day
