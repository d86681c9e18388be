#pragma once
// Whether a subscription offers the reset-traffic package: a plan, an expiry
// set and not passed, and traffic used up or at most a tenth of it left.
// The account's user card and the dashboard's subscription card both ask.

#include "models/subscribe_info.h"

#include <QtGlobal>

#include <optional>

bool shouldShowResetTrafficButton(const std::optional<SubscribeInfo> &info, qint64 nowMs);
// As above at the clock's current time.
bool shouldShowResetTrafficButton(const std::optional<SubscribeInfo> &info);
