#pragma once
// Recognises the panel's messages about sold-out plans, refused renewals and
// missing plans and replaces them with texts in the user's language; also the
// order-related message tests and status texts the order screens share.

#include "models/plan.h"

#include <QString>

#include <exception>
#include <optional>

bool messageIndicatesPlanSoldOut(const QString &message);
bool messageIndicatesCannotRenew(const QString &message);
bool messageIndicatesExpiredRenewBlocked(const QString &message);
QString localizePanelOrderMessage(const QString &message);

// True for a plan no longer for sale that is the user's own, expired plan.
// subscribedPlanId: the plan id of the user's subscription (none: no subscription).
bool isPanelExpiredRenewBlocked(const PlanDetail &detail, std::optional<qint64> subscribedPlanId, bool subscriptionExpired);

bool isSubscriptionPlanNotExistError(const std::exception_ptr &error);
bool isSubscriptionPlanNotExistError(const QString &errorText);
bool messageIndicatesPendingOrder(const QString &message);

// The order status text of the current language (unknown values: "Unknown").
QString orderStatusText(qint64 status);
