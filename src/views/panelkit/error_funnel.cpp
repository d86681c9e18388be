/*
 * Turns a failure into text for the user with each "Exception: " removed, except that an invalid
 * session leads to the login page and yields no text.
 */
#include "views/panelkit/error_funnel.h"

#include "foundation/errors.h"
#include "views/panelkit/panel_api.h"

QString userErrorText(QString text)
{
    return text.remove(QStringLiteral("Exception: "));
}

QString userErrorText(const std::exception_ptr &error)
{
    return userErrorText(exceptionText(error));
}

QCoro::Task<std::optional<QString>> funnelError(PanelApi &api, std::exception_ptr error)
{
    if (PanelApi::isSessionInvalidApiError(error)) {
        co_await api.navigateToLoginAfterSessionExpired();
        co_return std::nullopt;
    }
    co_return userErrorText(error);
}
