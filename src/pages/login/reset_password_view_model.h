#pragma once
// The password reset page's state and rules ("/reset_password"): the
// panel's reset check switches (second dialect), the image captcha, the
// e-mail code with its countdown, and the reset itself, which ends with a
// 4 s confirmation and the page closed. ResetPasswordPage.qml draws it;
// every step after a wait checks that the page is still shown.

#include "pages/login/auth_verification.h"

#include "pages/login/image_captcha.h"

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
    // The Turnstile dialog for a site key: the token, none when not completed.
    std::function<QCoro::Task<std::optional<QString>>(QObject *context, QString siteKey)> turnstileDialog;
    std::function<void(const QString &text, qint64 durationMs)> showSnackBar;
    // Closes the page (back to the sign-in page).
    std::function<void()> closePage;
};

class ResetPasswordViewModel : public QObject {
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

    static void setDefaultDeps(ResetPasswordDeps deps);
    static const ResetPasswordDeps &defaultDeps();

    QString email() const { return m_email; }
    void setEmail(const QString &v);
    QString code() const { return m_code; }
    void setCode(const QString &v);
    QString password() const { return m_password; }
    void setPassword(const QString &v);
    QString captchaCode() const { return m_captchaCode; }
    void setCaptchaCode(const QString &v);
    QString emailError() const { return m_emailError; }
    QString codeError() const { return m_codeError; }
    QString passwordError() const { return m_passwordError; }
    QString captchaError() const { return m_captchaError; }
    bool submitting() const { return m_submitting; }
    bool sendingCode() const { return m_sendingCode; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool needsImageCaptcha() const { return m_needsImageCaptcha; }
    bool needsTurnstile() const { return m_needsTurnstile; }
    QString turnstileSiteKey() const { return m_turnstileSiteKey; }
    QByteArray captchaImage() const { return m_captcha.image.value_or(QByteArray()); }
    std::optional<QString> captchaId() const { return m_captcha.id; }
    bool captchaLoading() const { return m_captcha.loading; }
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
    void fieldsChanged();
    void stateChanged();
    // The reset succeeded: the page closes (back to the sign-in page).
    void closeRequested();

private:
    std::function<bool()> mountedCheck() const;
    void changed() { emit stateChanged(); }

    ResetPasswordDeps m_deps;
    bool m_disposed = false;
    EmailCountdownController m_countdown;
    QString m_email;
    QString m_code;
    QString m_password;
    QString m_captchaCode;
    QString m_emailError;
    QString m_codeError;
    QString m_passwordError;
    QString m_captchaError;
    bool m_submitting = false;
    bool m_sendingCode = false;
    std::optional<QString> m_errorText;
    bool m_needsImageCaptcha = false;
    bool m_needsTurnstile = false;
    QString m_turnstileSiteKey;
    ImageCaptcha m_captcha;
    bool m_settingsLoaded = false;
};
