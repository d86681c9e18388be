#pragma once
// The address PaymentMethodIcon loads for a payment method: its icon
// resolved against the panel host (an absolute http, https or data address
// as given; a path joined to the origin of the API base, its port kept);
// none when there is nothing to load, so the drawn symbol shows.

#include "models/payment.h"

#include <QString>

#include <optional>

class PanelApi;

std::optional<QString> paymentMethodIconUrl(const PaymentMethod &method, const PanelApi &api);
