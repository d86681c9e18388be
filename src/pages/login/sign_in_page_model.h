#pragma once
// What the sign-in, registration and password-reset models share: their two
// change signals, the page-gone flag and its check, the error text, the
// picture captcha with its typed code, the checked setters of the typed
// fields, the second dialect's human check before a submit, and the default
// seams a model made by QML starts from. The messages are kept as makers and
// put into words when read; a language change announces both signals, so a
// page reads them again in the new language.

#include "foundation/json.h"
#include "l10n/status_text.h"
#include "pages/login/image_captcha.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A switch of the panel's configuration that is on only as the number 1.
bool panelSwitchIsOne(const Json &map, const char *key);

// A message worded by rule each time it is read: rule reads the language
// loaded at that moment and keeps copies of the values it checks. "" is no
// message.
StatusText ruleText(std::function<QString()> rule);
// The message when shown is true, else no message ("").
StatusText messageIf(bool shown, QString (AppLocalizations::*message)() const);

class SignInPageModel : public QObject {
    Q_OBJECT
public:
    // The Turnstile dialog for a site key: the token, none when not completed.
    using TurnstileDialog = std::function<QCoro::Task<std::optional<QString>>(QObject *context, QString siteKey)>;
    using CaptchaFetch = std::function<QCoro::Task<CaptchaResult>()>;
    using SwitchLoad = std::function<QCoro::Task<>()>;

    bool disposed() const { return m_disposed; }
    QString errorText() const { return m_errorText ? m_errorText->text() : QString(); }
    QString captchaCode() const { return m_captchaCode; }
    QByteArray captchaImage() const { return m_captcha.image.value_or(QByteArray()); }
    std::optional<QString> captchaId() const { return m_captcha.id; }
    bool captchaLoading() const { return m_captcha.loading; }

signals:
    void fieldsChanged();
    void stateChanged();

protected:
    explicit SignInPageModel(QObject *parent);

    // True while the page is shown (the model lives and was not disposed).
    std::function<bool()> mountedCheck() const;
    void changed() { emit stateChanged(); }

    // Starts start()'s task (logged under name when it fails) unless the
    // page is gone or ready is false.
    void startIf(bool ready, const std::function<QCoro::Task<>()> &start, const QString &name);

    // The callbacks of an e-mail code request: the error text, and the
    // sending flag, each announced. quietOnceDisposed: a disposed page
    // hears nothing more (else only a destroyed one).
    struct CodeCallbacks {
        std::function<void(std::optional<StatusText>)> onError;
        std::function<void(bool)> onSending;
    };
    CodeCallbacks codeCallbacks(bool &sending, bool quietOnceDisposed);

    // Sets a typed field and announces it. Its message is checked again with
    // check: on every change when live, else only while it shows one.
    void setTyped(QString &field, const QString &value, StatusText &error, const std::function<StatusText()> &check, bool live = false);

    // Loads a captcha picture into m_captcha; a failure becomes the error
    // text. keepOnFailure: a failed fetch keeps the picture shown so far;
    // clearCode: a new picture empties the typed code.
    QCoro::Task<> loadCaptchaPicture(CaptchaFetch fetch, bool keepOnFailure, bool clearCode);

    // The second dialect's human check before a sign-in or a reset.
    struct HumanCheck {
        // The page went meanwhile: nothing more is done.
        bool gone = false;
        std::optional<QString> captcha;
        std::optional<QString> captchaId;
        std::optional<QString> cfToken;
        // Set: nothing is sent, the page shows this text.
        std::optional<StatusText> stopText;
        // The picture captcha was asked for (a refusal loads a new one).
        bool usingImage = false;
    };
    // Nothing outside the second dialect. There, loadSwitches (when given)
    // first reads the check switches below; then with a picture: the typed
    // code and the picture's id (loading one first when there is none);
    // else with Turnstile and a site key: the dialog's token.
    QCoro::Task<HumanCheck> humanCheck(bool secondDialect, SwitchLoad loadSwitches, CaptchaFetch fetch, TurnstileDialog dialog);

    bool m_disposed = false;
    QString m_captchaCode;
    std::optional<StatusText> m_errorText;
    ImageCaptcha m_captcha;
    // The second dialect's check switches of the sign-in and the reset (the
    // registration reads a captcha configuration of its own).
    bool m_needsImageCaptcha = false;
    bool m_needsTurnstile = false;
    QString m_turnstileSiteKey;
};

// The process-wide seams of a sign-in model (set by the app or a test);
// a model made by QML starts from them.
template <typename Deps>
class SignInSeams {
public:
    static void setDefaultDeps(Deps deps) { defaults() = std::move(deps); }
    static const Deps &defaultDeps() { return defaults(); }

protected:
    explicit SignInSeams(Deps deps) : m_deps(std::move(deps)) {}

    Deps m_deps;

private:
    static Deps &defaults()
    {
        static Deps deps;
        return deps;
    }
};
