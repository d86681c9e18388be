#pragma once
// The sign-in page's state and rules ("/login"): prefill of the remembered
// credentials, the single-flight configuration load (silent at start,
// manual, automatic) with its countdown retries of 2 to 32 s (at most 5),
// the error text and icon, the second dialect's captcha switches, and the
// sign-in itself, which hands over to completePanelLogin. LoginPage.qml
// draws it; every asynchronous step checks that the page is still shown.

#include "foundation/async.h"
#include "foundation/clock.h"
#include "pages/login/panel_login_success.h"
#include "pages/login/sign_in_panel.h"

#include "pages/login/image_captcha.h"
#include "pages/login/sign_in_page_model.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

struct LoginViewModelDeps {
    SignInPanel *panel = nullptr;
    // The secure preferences ("email", "password").
    std::function<std::optional<QString>(const QString &)> readSecure;
    std::function<void(const QString &, const QString &)> writeSecure;
    // The Turnstile dialog for a site key: the token, none when not completed.
    std::function<QCoro::Task<std::optional<QString>>(QObject *context, QString siteKey)> turnstileDialog;
    // The post-login sequence (the page tells whether it is still shown).
    std::function<QCoro::Task<>(std::function<bool()> mounted)> completeLogin;
    // "/register" and "/reset_password".
    std::function<void(const QString &route)> pushRoute;
};

class LoginViewModel : public SignInPageModel, public SignInSeams<LoginViewModelDeps> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString captchaCode READ captchaCode WRITE setCaptchaCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldsChanged)
    Q_PROPERTY(QString captchaError READ captchaError NOTIFY fieldsChanged)
    Q_PROPERTY(bool loggingIn READ loggingIn NOTIFY stateChanged)
    Q_PROPERTY(bool configLoading READ configLoading NOTIFY stateChanged)
    Q_PROPERTY(bool configFailed READ configFailed NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString errorIcon READ errorIcon NOTIFY stateChanged)
    Q_PROPERTY(bool needsImageCaptcha READ needsImageCaptcha NOTIFY stateChanged)
    Q_PROPERTY(bool needsTurnstile READ needsTurnstile NOTIFY stateChanged)
    Q_PROPERTY(QString turnstileSiteKey READ turnstileSiteKey NOTIFY stateChanged)
    Q_PROPERTY(QByteArray captchaImage READ captchaImage NOTIFY stateChanged)
    Q_PROPERTY(bool captchaLoading READ captchaLoading NOTIFY stateChanged)
    Q_PROPERTY(int retryCount READ retryCount NOTIFY stateChanged)
    Q_PROPERTY(bool autoRetryActive READ autoRetryActive NOTIFY stateChanged)
    // -1 while there is no countdown.
    Q_PROPERTY(int countdown READ countdown NOTIFY stateChanged)
    // "loggingIn", "configLoading" or "login".
    Q_PROPERTY(QString mainButton READ mainButton NOTIFY stateChanged)
    Q_PROPERTY(bool statusVisible READ statusVisible NOTIFY stateChanged)
    // "" unless the countdown chip shows.
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY stateChanged)
    Q_PROPERTY(QString retryTooltip READ retryTooltip NOTIFY stateChanged)
public:
    static constexpr int kMaxAutoRetries = 5;

    // Over the process-wide parts (setDefaultDeps); for QML.
    explicit LoginViewModel(QObject *parent = nullptr);
    LoginViewModel(LoginViewModelDeps deps, QObject *parent = nullptr);
    ~LoginViewModel() override;

    // The retry delay for a retry count: 2 << count, clamped to 2..32.
    static int retryDelaySeconds(qint64 retryCount);

    QString email() const { return m_email; }
    void setEmail(const QString &v);
    QString password() const { return m_password; }
    void setPassword(const QString &v);
    void setCaptchaCode(const QString &v);
    QString emailError() const { return m_emailError.text(); }
    QString passwordError() const { return m_passwordError.text(); }
    QString captchaError() const { return m_captchaError.text(); }
    bool loggingIn() const { return m_loggingIn; }
    bool configLoading() const { return m_configLoading; }
    bool configFailed() const { return m_configFailed; }
    bool hasErrorText() const { return m_errorText.has_value(); }
    QString errorIcon() const;
    bool needsImageCaptcha() const { return m_needsImageCaptcha; }
    bool needsTurnstile() const { return m_needsTurnstile; }
    QString turnstileSiteKey() const { return m_turnstileSiteKey; }
    int retryCount() const { return int(m_retryCount); }
    bool autoRetryActive() const { return m_autoRetryActive; }
    int countdown() const { return m_countdown.value_or(-1); }
    QString mainButton() const;
    bool statusVisible() const { return m_configLoading || m_configFailed; }
    QString countdownText() const;
    QString retryTooltip() const;

    // The page's first step: listener, sync, prefill, silent load.
    Q_INVOKABLE void start();
    // The page is gone: nothing changes it any more and nothing navigates.
    Q_INVOKABLE void dispose();
    Q_INVOKABLE void login();
    // The retry button: cancels a countdown and loads at once.
    Q_INVOKABLE void retryNow();
    Q_INVOKABLE void loadCaptcha();
    Q_INVOKABLE void navigateToRegister();
    Q_INVOKABLE void navigateToResetPassword();
    // Runs the field checks and shows their messages; true when all pass.
    Q_INVOKABLE bool validate();

    // For tests and the page: the operations as tasks.
    QCoro::Task<> loginTask();
    Promise<> loadOssConfig(bool isManualRetry = false, bool silent = false);
    QCoro::Task<> loadLoginCaptchaConfigTask();
    QCoro::Task<> loadCaptchaTask();
    // The message for the configuration service's pending availability error.
    StatusText currentErrorMessage() const;

private:
    QCoro::Task<> loadOssConfigImpl(bool isManualRetry, bool silent);
    QCoro::Task<> runLoad(quint64 id, Promise<> done, bool isManualRetry, bool silent);
    QCoro::Task<> prefillSavedCredentials();
    void syncOssUiFromService();
    void onRemoteConfigChanged();
    void scheduleRetry();
    void onRetryTick();
    void cancelAutoRetry(bool fromDispose = false);
    static void saveCredentialsWith(const std::function<void(const QString &, const QString &)> &writeSecure, const QString &email,
                                    const QString &password);
    bool mounted() const { return !m_disposed; }
    // The fields' messages for what is typed now ("" when it passes).
    StatusText emailCheck() const;
    StatusText passwordCheck() const;
    StatusText captchaCheck() const;

    bool m_started = false;
    QString m_email;
    QString m_password;
    StatusText m_emailError = QString();
    StatusText m_passwordError = QString();
    StatusText m_captchaError = QString();
    bool m_loggingIn = false;
    bool m_configLoading = false;
    bool m_configFailed = false;
    std::optional<Promise<>> m_loadInFlight;
    quint64 m_loadSeq = 0;
    quint64 m_loadInFlightId = 0;
    qint64 m_retryCount = 0;
    bool m_autoRetryActive = false;
    std::optional<int> m_countdown;
    std::unique_ptr<Timer> m_retryTimer;
    QMetaObject::Connection m_remoteListener;
};
