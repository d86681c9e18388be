#pragma once
// Recognising an expired panel session and bringing the user back to the
// sign-in page after forgetting every piece of local panel state. The shell
// and the panel cells implement SessionShell.

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

class ApiService;

class SessionShell {
public:
    virtual ~SessionShell() = default;
    // True when the application's lifecycle state is unknown or "resumed".
    virtual bool isAppInForeground() const = 0;
    // The panel cells: currency symbol, user and subscription info (and their
    // stored copies), notices, refresh throttles.
    virtual QCoro::Task<> clearPanelCells() = 0;
    // The dashboard's two once-per-session marks back to false.
    virtual void resetDashboardMarks() = 0;
    // Deletes the service subscription profile (id 999999) when present.
    virtual QCoro::Task<> deleteSubscriptionProfile() = 0;
    // Pushes "/login" and removes every other route; false without a navigator.
    virtual bool navigateToLoginRoute() = 0;
};

namespace SessionAuth {

void setShell(SessionShell *shell);
SessionShell *shell();

bool isSessionInvalidApiError(const std::exception_ptr &error);
bool isSessionInvalidApiError(const QString &text);

QCoro::Task<> navigateToLoginAfterSessionExpired(ApiService &api);
QCoro::Task<> clearLocalPanelSession(ApiService &api);
QCoro::Task<> clearSubscriptionProfile();

} // namespace SessionAuth
