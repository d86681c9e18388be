/*
 * Recognises errors that mean the panel session is over, and takes the application back to the
 * login page. The checks look at numeric codes first and then at the message text. The way to
 * login clears the saved token, the panel cells and the subscription profile before it navigates,
 * reaching the user interface through the one registered SessionShell. That pointer and the flag
 * against overlapping runs are shared by the whole process.
 */
#include "common/panel/session_auth.h"

#include "common/panel/api_service.h"
#include "common/panel/ppanel_http.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"

#include <QRegularExpression>

namespace SessionAuth {

namespace {

// Not owned: nothing here deletes it, so whoever registers a shell must reset the pointer before
// destroying it. While it is null the shell steps are skipped.
SessionShell *g_shell = nullptr;
bool g_navigating = false;

// Both ends are included: 40002 and 40005 count, 40001 and 40006 do not.
bool isExpiredSessionCode(qint64 code) { return code >= 40002 && code <= 40005; }

} // namespace

void setShell(SessionShell *s) { g_shell = s; }
SessionShell *shell() { return g_shell; }

bool isSessionInvalidApiError(const QString &text)
{
    for (const char *word : {"未登录", "登陆已过期", "登录已过期"})
        if (text.contains(QString::fromUtf8(word)))
            return true;
    // Two patterns are needed, since "token is expired" does not contain "token expired". Both
    // accept any case and any run of whitespace, while the markers below are matched
    // case-sensitively.
    static const QRegularExpression isExpired(QStringLiteral("token\\s+is\\s+expired"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression expired(QStringLiteral("token\\s+expired"), QRegularExpression::CaseInsensitiveOption);
    if (isExpired.match(text).hasMatch() || expired.match(text).hasMatch())
        return true;
    for (const char *marker : {"Unauthenticated", "Unauthorized", "status: 401", "HTTP 401", "statusCode: 401", "status: 403", "HTTP 403",
                               "statusCode: 403"})
        if (text.contains(QLatin1String(marker)))
            return true;
    // Also recognises the application's own messages, but only in the language shown now.
    const auto &l10n = appLocalizations();
    for (const QString &known : {l10n.loginStatusExpired(), l10n.notLoggedInCannotGetUserInfo(), l10n.notLoggedInCannotGetSubscribe(),
                                 l10n.notLoggedInCannotGetAuth()})
        if (text.contains(known))
            return true;
    return false;
}

bool isSessionInvalidApiError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PpanelRefusal &e) {
        // A code outside the range does not settle the matter; the text still decides.
        if (e.code() && isExpiredSessionCode(*e.code()))
            return true;
        return isSessionInvalidApiError(e.text());
    } catch (const PanelHttpError &e) {
        const Json &code = json::at(e.data(), "code");
        // Only a JSON integer counts as a code; the string "40003" is left to the text check.
        if (code.is_number_integer() && isExpiredSessionCode(code.get<qint64>()))
            return true;
        return isSessionInvalidApiError(e.text());
    } catch (const std::exception &e) {
        return isSessionInvalidApiError(exceptionText(e));
    } catch (...) {
    }
    return false;
}

QCoro::Task<> clearLocalPanelSession(ApiService &api)
{
    // Outside the try on purpose of order: if the token cannot be cleared, the exception reaches
    // the caller and the cells stay untouched.
    auto clear = api.clearSavedToken();
    co_await std::move(clear);
    if (g_shell) {
        try {
            auto cells = g_shell->clearPanelCells();
            co_await std::move(cells);
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("clearLocalPanelSession provider cleanup failed: ") + exceptionText(e) + QStringLiteral("\n"),
                              LogLevel::warning);
        }
        // Runs even after the cell cleanup has failed with a std::exception, which is only logged.
        g_shell->resetDashboardMarks();
    }
}

QCoro::Task<> clearSubscriptionProfile()
{
    if (!g_shell)
        co_return;
    // A std::exception is logged and swallowed, so a profile that cannot be deleted does not keep
    // the user from the login page.
    try {
        auto remove = g_shell->deleteSubscriptionProfile();
        co_await std::move(remove);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("clearSubscriptionProfile failed: ") + exceptionText(e) + QStringLiteral("\n"), LogLevel::warning);
    }
}

QCoro::Task<> navigateToLoginAfterSessionExpired(ApiService &api)
{
    if (g_navigating)
        co_return;
    // In the background nothing is cleared and the flag stays unset, so a later call in the
    // foreground can do the whole work.
    if (g_shell && !g_shell->isAppInForeground())
        co_return;
    // Set before the first co_await, so further calls made while this one is suspended return at
    // once.
    g_navigating = true;
    std::exception_ptr failed;
    try {
        auto clear = clearLocalPanelSession(api);
        co_await std::move(clear);
        auto profile = clearSubscriptionProfile();
        co_await std::move(profile);
        if (g_shell)
            g_shell->navigateToLoginRoute();
    } catch (...) {
        failed = std::current_exception();
    }
    // Reset on success and failure alike before rethrowing; left set, it would block every later
    // return to login.
    g_navigating = false;
    if (failed)
        std::rethrow_exception(failed);
}

} // namespace SessionAuth
