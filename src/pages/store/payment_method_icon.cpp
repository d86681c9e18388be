/*
 * Turns an empty resolved icon address into nullopt, so callers test for absence in one way.
 */
#include "pages/store/payment_method_icon.h"

#include "pagekit/panelkit/panel_api.h"

std::optional<QString> paymentMethodIconUrl(const PaymentMethod &method, const PanelApi &api)
{
    auto url = api.resolvePanelStaticAssetUrl(method.icon);
    if (url && url->isEmpty())
        return std::nullopt;
    return url;
}
