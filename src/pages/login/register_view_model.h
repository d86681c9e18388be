#pragma once
// The registration page's state and rules ("/register"): what the panel asks
// of a new account (e-mail code, invite code, allowed e-mail suffixes, human
// check), the invite code found on the clipboard, the form's checks, the
// human check, the registration and the sign-in that follows it.
// RegisterPage.qml draws it; every step after a wait checks that the page is
// still shown.

#include "common/panel/panel_register_captcha.h"
#include "foundation/json.h"
#include "pages/login/auth_verification.h"
#include "pages/login/image_captcha.h"
#include "pages/login/panel_login_success.h"
#include "pages/login/sign_in_page_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PanelApi;

struct RegisterDeps {
    PanelApi *panel = nullptr;
    // Waits until the remote configuration is loaded (it may choose the API host).
    std::function<QCoro::Task<>()> ensureOssConfigLoaded;
    // The clipboard as plain text.
    std::function<QString()> readClipboard;
    // The secure preferences ("email", "password").
    std::function<void(const QString &key, const QString &value)> writeSecure;
    // The human-check dialogs for a site key: the token, none when not completed.
    SignInPageModel::TurnstileDialog recaptchaV3Dialog;
    SignInPageModel::TurnstileDialog turnstileDialog;
    // The post-login sequence (the page tells whether it is still shown).
    std::function<QCoro::Task<>(std::function<bool()> mounted, PanelLoginNavigation mode)> completeLogin;
    // primary: the snack bar on the primary colour.
    std::function<void(const QString &text, qint64 durationMs, bool primary)> showSnackBar;
};

class RegisterViewModel : public SignInPageModel, public SignInSeams<RegisterDeps> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString inviteCode READ inviteCode WRITE setInviteCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString emailCode READ emailCode WRITE setEmailCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString captchaCode READ captchaCode WRITE setCaptchaCode NOTIFY fieldsChanged)
    // The suffix picked in the whitelist field's menu.
    Q_PROPERTY(QString selectedSuffix READ selectedSuffix WRITE setSelectedSuffix NOTIFY fieldsChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY fieldsChanged)
    Q_PROPERTY(QString inviteCodeError READ inviteCodeError NOTIFY fieldsChanged)
    Q_PROPERTY(QString emailCodeError READ emailCodeError NOTIFY fieldsChanged)
    Q_PROPERTY(QString captchaError READ captchaError NOTIFY fieldsChanged)
    Q_PROPERTY(bool configLoading READ configLoading NOTIFY stateChanged)
    Q_PROPERTY(bool registering READ registering NOTIFY stateChanged)
    Q_PROPERTY(bool sendingCode READ sendingCode NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool emailVerificationRequired READ emailVerificationRequired NOTIFY stateChanged)
    Q_PROPERTY(bool inviteCodeRequired READ inviteCodeRequired NOTIFY stateChanged)
    Q_PROPERTY(QStringList allowedSuffixes READ allowedSuffixes NOTIFY stateChanged)
    Q_PROPERTY(QString firstSuffix READ firstSuffixText NOTIFY stateChanged)
    // "none", "localImage", "recaptchaV2", "recaptchaV3" or "turnstile".
    Q_PROPERTY(QString captchaProvider READ captchaProviderName NOTIFY stateChanged)
    Q_PROPERTY(QString siteKey READ siteKey NOTIFY stateChanged)
    Q_PROPERTY(bool needsImageCaptcha READ needsImageCaptcha NOTIFY stateChanged)
    Q_PROPERTY(bool turnstileEnabled READ turnstileEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool recaptchaV2Enabled READ recaptchaV2Enabled NOTIFY stateChanged)
    Q_PROPERTY(QByteArray captchaImage READ captchaImage NOTIFY stateChanged)
    Q_PROPERTY(bool captchaLoading READ captchaLoading NOTIFY stateChanged)
    Q_PROPERTY(bool hasHumanToken READ hasHumanToken NOTIFY stateChanged)
    Q_PROPERTY(EmailCountdownController *countdown READ countdown CONSTANT)
public:
    static constexpr qint64 kClipboardDelayMs = 500;
    static constexpr qint64 kAutoFillSnackMs = 2000;
    static constexpr int kMinPasswordLength = 8;

    explicit RegisterViewModel(QObject *parent = nullptr);
    RegisterViewModel(RegisterDeps deps, QObject *parent = nullptr);
    ~RegisterViewModel() override;

    QString email() const { return m_email; }
    void setEmail(const QString &v);
    QString password() const { return m_password; }
    void setPassword(const QString &v);
    QString inviteCode() const { return m_inviteCode; }
    void setInviteCode(const QString &v);
    QString emailCode() const { return m_emailCode; }
    void setEmailCode(const QString &v);
    void setCaptchaCode(const QString &v);
    QString selectedSuffix() const { return m_selectedSuffix; }
    void setSelectedSuffix(const QString &v);
    QString emailError() const { return m_emailError.text(); }
    QString passwordError() const { return m_passwordError.text(); }
    QString inviteCodeError() const { return m_inviteCodeError.text(); }
    QString emailCodeError() const { return m_emailCodeError.text(); }
    QString captchaError() const { return m_captchaError.text(); }
    bool configLoading() const { return m_configLoading; }
    bool registering() const { return m_registering; }
    bool sendingCode() const { return m_sendingCode; }
    bool emailVerificationRequired() const { return m_emailVerificationRequired; }
    bool inviteCodeRequired() const { return m_inviteCodeRequired; }
    QStringList allowedSuffixes() const { return m_allowedSuffixes; }
    std::optional<QString> firstSuffix() const { return m_firstSuffix; }
    QString firstSuffixText() const { return m_firstSuffix.value_or(QString()); }
    const RegisterCaptchaConfig &captchaConfig() const { return m_captchaConfig; }
    QString captchaProviderName() const { return registerCaptchaProviderName(m_captchaConfig.provider); }
    QString siteKey() const { return m_captchaConfig.siteKey; }
    bool needsImageCaptcha() const { return m_captchaConfig.provider == RegisterCaptchaProvider::localImage; }
    bool recaptchaV2Enabled() const { return providerWithKey(RegisterCaptchaProvider::recaptchaV2); }
    bool recaptchaV3Enabled() const { return providerWithKey(RegisterCaptchaProvider::recaptchaV3); }
    bool turnstileEnabled() const { return providerWithKey(RegisterCaptchaProvider::turnstile); }
    bool needsHumanToken() const { return recaptchaV2Enabled() || recaptchaV3Enabled() || turnstileEnabled(); }
    bool hasHumanToken() const { return m_humanToken.has_value(); }
    std::optional<QString> humanToken() const { return m_humanToken; }
    EmailCountdownController *countdown() { return &m_countdown; }
    // The address that is registered: with allowed suffixes the typed name
    // followed by the picked suffix, else the typed address trimmed.
    QString resolvedEmail() const;

    // Once, when the page starts: the configuration load and the clipboard check.
    Q_INVOKABLE void start();
    // The page is gone: nothing changes it any more and nothing navigates.
    Q_INVOKABLE void dispose();
    Q_INVOKABLE void loadCaptcha();
    Q_INVOKABLE void sendEmailVerificationCode();
    Q_INVOKABLE void submit();
    // The inline check's token (an empty one is ignored).
    Q_INVOKABLE void setHumanToken(const QString &token);
    // Runs the field checks and shows their messages; true when all pass.
    Q_INVOKABLE bool validate();

    // Applies the panel's communication configuration.
    void updateConfigFromData(const Json &data);

    // For tests and the page: the operations as tasks.
    QCoro::Task<> initConfigTask();
    QCoro::Task<> checkClipboardTask();
    QCoro::Task<> loadCaptchaTask();
    QCoro::Task<> sendEmailVerificationCodeTask();
    QCoro::Task<> registerTask();

private:
    QCoro::Task<> loginAfterRegister(QString email, QString password);
    bool providerWithKey(RegisterCaptchaProvider provider) const
    {
        return m_captchaConfig.provider == provider && !m_captchaConfig.siteKey.isEmpty();
    }
    // The fields' messages for what is typed now ("" when it passes).
    StatusText emailCheck() const;
    StatusText passwordCheck() const;
    StatusText inviteCodeCheck() const;
    StatusText emailCodeCheck() const;
    StatusText captchaCheck() const;
    void setError(std::optional<StatusText> text);

    bool m_started = false;
    EmailCountdownController m_countdown;
    QString m_email;
    QString m_password;
    QString m_inviteCode;
    QString m_emailCode;
    QString m_selectedSuffix;
    StatusText m_emailError = QString();
    StatusText m_passwordError = QString();
    StatusText m_inviteCodeError = QString();
    StatusText m_emailCodeError = QString();
    StatusText m_captchaError = QString();
    bool m_registering = false;
    bool m_sendingCode = false;
    bool m_configLoading = true;
    bool m_emailVerificationRequired = false;
    bool m_inviteCodeRequired = false;
    RegisterCaptchaConfig m_captchaConfig;
    std::optional<QString> m_humanToken;
    QStringList m_allowedSuffixes;
    std::optional<QString> m_firstSuffix;
};
