#pragma once
// Picture states of the sign-in page for scripts/screens.sh ("--page=login-
// banner" and the like): a scripted panel and the steps the page takes once
// shown (retry, open a menu, the detail dialog, the Turnstile dialog). The
// running app reaches the page through its first route instead.

#include "pages/login/sign_in_panel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LoginDemo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "" outside pictures; else "plain", "banner", "detail", "captcha",
    // "turnstile", "language-menu", "theme-menu".
    Q_PROPERTY(QString state READ state CONSTANT)
public:
    using QObject::QObject;
    static QStringList states();
    static void setState(const QString &state);
    QString state() const;
};

// The scripted panel of a picture state.
std::unique_ptr<SignInPanel> makeLoginDemoPanel(const QString &state);
