#pragma once
#include <functional>
// The sign-in pages over the run's parts: the panel seam, the remembered
// credentials, the Turnstile dialog, the post-login sequence, the toolbar's
// settings cells, and the first route ("/home" with a stored session,
// "/login" without one).

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class AppContext;
class SignInPanel;

// Installs the process-wide parts the sign-in views take (before the root
// view loads).
void installSignIn(AppContext &context);

// The next installSignIn gives the sign-in pages this panel instead of the
// run's panel seam (tools/view-gallery's scripted panels).
void useSignInPanel(std::unique_ptr<SignInPanel> panel);

// Opens the change password page ("/change_password"): a 450 side sheet on
// the desktop, a pushed page in the mobile view.
void openChangePasswordPage(QObject *context);

// Starts the first route: the gate page at "/" decides between "/home" and
// "/login" from the stored session (and again whenever the root returns to
// "/"). page is the command line's page: "login" forces the sign-in page, a
// page label other than "home" the home page. beforeSignIn runs once when
// this first route turns out to be "/login", before that page is made.
void startFirstRoute(AppContext &context, const QString &page, std::function<void()> beforeSignIn = {});
// Ends the route watcher and the gate of the run (installSignIn calls it
// first, so nothing of an earlier run in the process reacts to the routes).
void stopSignIn();
