#pragma once
// The password reset page's state and rules ("/reset_password"): the
// panel's reset check switches (second dialect), the image captcha, the
// e-mail code with its countdown, and the reset itself, which ends with a
// 4 s confirmation and the page closed. ResetPasswordPage.qml draws it;
// every step after a wait checks that the page is still shown.

#include "pages/login/auth_verification.h"

#include "pages/login/image_captcha.h"
#include "pages/login/sign_in_page_model.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PanelApi;

struct ResetPasswordDeps {
    PanelApi *panel = nullptr;
    SignInPageModel::TurnstileDialog turnstileDialog;
    std::function<void(const QString &text, qint64 durationMs)> showSnackBar;
    // Closes the page (back to the sign-in page).
    std::function<void()> closePage;
};

class ResetPasswordViewModel : public SignInPageModel, public SignInSeams<ResetPasswordDeps> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString captchaCode READ captchaCode WRITE setCaptchaCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldsChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldsChanged)
    Q_PROPERTY(QString captchaError READ captchaError NOTIFY fieldsChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
    Q_PROPERTY(bool sendingCode READ sendingCode NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool needsImageCaptcha READ needsImageCaptcha NOTIFY stateChanged)
    Q_PROPERTY(bool needsTurnstile READ needsTurnstile NOTIFY stateChanged)
    Q_PROPERTY(QByteArray captchaImage READ captchaImage NOTIFY stateChanged)
    Q_PROPERTY(bool captchaLoading READ captchaLoading NOTIFY stateChanged)
    Q_PROPERTY(bool captchaSettingsLoaded READ captchaSettingsLoaded NOTIFY stateChanged)
    Q_PROPERTY(EmailCountdownController *countdown READ countdown CONSTANT)
public:
    explicit ResetPasswordViewModel(QObject *parent = nullptr);
    ResetPasswordViewModel(ResetPasswordDeps deps, QObject *parent = nullptr);
    ~ResetPasswordViewModel() override;

    QString email() const { return m_email; }
    void setEmail(const QString &v);
    QString code() const { return m_code; }
    void setCode(const QString &v);
    QString password() const { return m_password; }
    void setPassword(const QString &v);
    void setCaptchaCode(const QString &v);
    QString emailError() const { return m_emailError.text(); }
    QString codeError() const { return m_codeError.text(); }
    QString passwordError() const { return m_passwordError.text(); }
    QString captchaError() const { return m_captchaError.text(); }
    bool submitting() const { return m_submitting; }
    bool sendingCode() const { return m_sendingCode; }
    bool needsImageCaptcha() const { return m_needsImageCaptcha; }
    bool needsTurnstile() const { return m_needsTurnstile; }
    QString turnstileSiteKey() const { return m_turnstileSiteKey; }
    bool captchaSettingsLoaded() const { return m_settingsLoaded; }
    EmailCountdownController *countdown() { return &m_countdown; }

    // After the first frame: the reset check settings.
    Q_INVOKABLE void start();
    // The page is gone: nothing changes it any more and nothing navigates.
    Q_INVOKABLE void dispose();
    Q_INVOKABLE void loadCaptcha();
    Q_INVOKABLE void sendEmailVerificationCode();
    Q_INVOKABLE void resetPassword();
    Q_INVOKABLE bool validate();

    QCoro::Task<> loadResetCaptchaConfigTask();
    QCoro::Task<> loadCaptchaTask();
    QCoro::Task<> sendEmailVerificationCodeTask();
    QCoro::Task<> resetPasswordTask();

signals:
    // The reset succeeded: the page closes (back to the sign-in page).
    void closeRequested();

private:
    // The fields' messages for what is typed now ("" when it passes).
    StatusText emailCheck() const;
    StatusText codeCheck() const;
    StatusText passwordCheck() const;
    StatusText captchaCheck() const;

    EmailCountdownController m_countdown;
    QString m_email;
    QString m_code;
    QString m_password;
    StatusText m_emailError = QString();
    StatusText m_codeError = QString();
    StatusText m_passwordError = QString();
    StatusText m_captchaError = QString();
    bool m_submitting = false;
    bool m_sendingCode = false;
    bool m_settingsLoaded = false;
};
