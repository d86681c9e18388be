/*
 * Turns a thrown error into text to show, or into a sign-in navigation and no text.
 */
#include "pagekit/panelkit/error_funnel.h"

#include "foundation/errors.h"
#include "pagekit/panelkit/panel_api.h"

QString userErrorText(QString text)
{
    // Occurrences inside the text go too: "Exception: Exception: sold out" becomes "sold out".
    return text.remove(QStringLiteral("Exception: "));
}

QString userErrorText(const std::exception_ptr &error)
{
    return userErrorText(exceptionText(error));
}

QCoro::Task<std::optional<QString>> funnelError(PanelApi &api, std::exception_ptr error)
{
    if (PanelApi::isSessionInvalidApiError(error)) {
        try {
            co_await api.navigateToLoginAfterSessionExpired();
        } catch (...) {
            // Nothing to show either way: the session is gone.
        }
        co_return std::nullopt;
    }
    co_return userErrorText(error);
}
