#pragma once
// Picture states of the sign-in page ("--page=login-banner" and the like): a
// scripted panel and the steps the page takes once shown (retry, open a menu,
// the detail dialog, the Turnstile dialog).

#include "pages/login/sign_in_panel.h"

#include <QString>
#include <QStringList>

#include <memory>

class QQuickWindow;

// "plain", "banner", "detail", "captcha", "turnstile", "language-menu",
// "theme-menu".
QStringList loginDemoStates();

// The scripted panel of a picture state.
std::unique_ptr<SignInPanel> makeLoginDemoPanel(const QString &state);

// Waits for the sign-in page in window, then takes the state's step on it
// the way a person would (the page's own view model and functions).
void startLoginPictureSteps(QQuickWindow *window, const QString &state);
