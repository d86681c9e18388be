#pragma once
// The sign-in pages over the run's parts: the panel seam, the remembered
// credentials, the Turnstile dialog, the post-login sequence, the toolbar's
// settings cells, and the first route ("/home" with a stored session,
// "/login" without one).

#include <QString>

#include <qcoro/qcorotask.h>

class AppContext;

// Installs the process-wide parts the sign-in views take (before the root
// view loads). A page "login-<state>" installs a picture state instead of the
// panel (LoginDemo).
void installSignIn(AppContext &context, const QString &page = QString());

// Opens the change password page ("/change_password"): a 450 side sheet on
// the desktop, a pushed page in the mobile view.
void openChangePasswordPage(QObject *context);

// Starts the first route: the gate page at "/" decides between "/home" and
// "/login" from the stored session (and again whenever the root returns to
// "/"). page is the command line's page: "login" (or a picture state) forces
// the sign-in page, a page label other than "home" the home page.
void startFirstRoute(AppContext &context, const QString &page);
