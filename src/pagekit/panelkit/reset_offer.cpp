#include "pagekit/panelkit/reset_offer.h"

#include "foundation/clock.h"
#include "models/panel_json.h"

bool shouldShowResetTrafficButton(const std::optional<SubscribeInfo> &info, qint64 nowMs)
{
    // An expiry of 0 counts as none: a subscription without an end is not offered the reset.
    return info && info->plan.id != 0 && info->expiredAt && *info->expiredAt != 0
           && paneljson::epochToMillis(*info->expiredAt) >= nowMs && info->isLowOrExhaustedTraffic();
}

bool shouldShowResetTrafficButton(const std::optional<SubscribeInfo> &info)
{
    return shouldShowResetTrafficButton(info, Clock::instance().nowMs());
}
