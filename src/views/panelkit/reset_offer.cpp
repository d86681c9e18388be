/*
 * Offers a traffic reset only for an unexpired plan low on traffic; a zero plan id or expiry
 * counts as unset.
 */
#include "views/panelkit/reset_offer.h"

bool shouldShowResetTrafficButton(const std::optional<SubscribeInfo> &info)
{
    return info && info->plan.id != 0 && info->expiredAt && *info->expiredAt != 0 && !info->isExpired()
           && info->isLowOrExhaustedTraffic();
}
