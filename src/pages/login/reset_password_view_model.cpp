/*
 * Drives a password reset from typed fields to a closed page. Starting the page queues a load of
 * the check switches, which decide whether a picture code or a Turnstile token goes with the
 * reset. Submitting runs the field checks, then the base class's human check, then the panel
 * request; it loads the switches itself if the first load has not finished. Each field setter and
 * the submit share the same check methods. After a wait, the tasks ask the alive check before
 * touching members, because the page may have been disposed or destroyed meanwhile.
 */
#include "pages/login/reset_password_view_model.h"

#include "common/panel/panel_register_captcha.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"
#include "pagekit/panelkit/panel_api.h"

// The default seams are copied here, so a later setDefaultDeps does not reach a model that already
// exists.
ResetPasswordViewModel::ResetPasswordViewModel(QObject *parent) : ResetPasswordViewModel(defaultDeps(), parent) {}

ResetPasswordViewModel::ResetPasswordViewModel(ResetPasswordDeps deps, QObject *parent) : SignInPageModel(parent), SignInSeams(std::move(deps)) {}

ResetPasswordViewModel::~ResetPasswordViewModel() { m_countdown.dispose(); }

StatusText ResetPasswordViewModel::emailCheck() const
{
    return messageIf(m_email.isEmpty(), &AppLocalizations::pleaseInputEmail);
}
StatusText ResetPasswordViewModel::codeCheck() const
{
    return messageIf(m_code.isEmpty(), &AppLocalizations::pleaseInputEmailCode);
}
StatusText ResetPasswordViewModel::passwordCheck() const
{
    return messageIf(m_password.isEmpty(), &AppLocalizations::pleaseInputNewPassword);
}
StatusText ResetPasswordViewModel::captchaCheck() const
{
    // Spaces alone count as blank, because humanCheck trims the code before sending it. The other
    // three fields are compared untrimmed.
    const bool blank = m_captchaCode.trimmed().isEmpty();
    return messageIf(blank, &AppLocalizations::pleaseInputAuthCaptcha);
}

// Fields are checked while the user types in them (once they showed a message) and all again on submit.
void ResetPasswordViewModel::setEmail(const QString &v)
{
    setTyped(m_email, v, m_emailError, [this] { return emailCheck(); });
}
void ResetPasswordViewModel::setCode(const QString &v)
{
    setTyped(m_code, v, m_codeError, [this] { return codeCheck(); });
}
void ResetPasswordViewModel::setPassword(const QString &v)
{
    setTyped(m_password, v, m_passwordError, [this] { return passwordCheck(); });
}
void ResetPasswordViewModel::setCaptchaCode(const QString &v)
{
    setTyped(m_captchaCode, v, m_captchaError, [this] { return captchaCheck(); });
}

bool ResetPasswordViewModel::validate()
{
    // All checks run before the result is formed, so one submit shows the messages of all failing
    // fields together.
    m_emailError = emailCheck();
    m_codeError = codeCheck();
    m_passwordError = passwordCheck();
    // Without a picture captcha the message is emptied; an old one would otherwise keep the form
    // from passing while its field is not asked for.
    m_captchaError = m_needsImageCaptcha ? captchaCheck() : StatusText(QString());
    emit fieldsChanged();
    return emailError().isEmpty() && codeError().isEmpty() && passwordError().isEmpty() && captchaError().isEmpty();
}

void ResetPasswordViewModel::start()
{
    if (m_disposed || !m_deps.panel)
        return;
    QPointer<ResetPasswordViewModel> self(this);
    postToEventLoop(
        [self]() {
            // The page can be disposed or destroyed between posting and running, so both are
            // tested again here.
            if (self && !self->m_disposed)
                fireAndForget(self->loadResetCaptchaConfigTask(), QStringLiteral("reset captcha config"));
        },
        this);
}

void ResetPasswordViewModel::dispose()
{
    m_disposed = true;
    m_countdown.dispose();
}

QCoro::Task<> ResetPasswordViewModel::loadResetCaptchaConfigTask()
{
    // Made before the first wait: the copy can still be asked after the model is destroyed, when
    // members can't be read.
    const auto alive = mountedCheck();
    PanelApi *panel = m_deps.panel;
    if (panel->remoteConfig() && panel->isSecondDialect()) {
        // Stays empty when the fetch throws, which tells a failed read from an answer with no
        // switches in it. The error itself is not shown.
        std::optional<Json> map;
        try {
            map = co_await panel->fetchEmailWhitelistConfig();
        } catch (...) {
            map.reset();
        }
        if (!alive())
            co_return;
        if (!map) {
            // The flags stay; no second attempt on submit.
            m_settingsLoaded = true;
            changed();
            co_return;
        }
        m_needsImageCaptcha = panelSwitchIsOne(*map, "enable_reset_local_captcha");
        m_needsTurnstile = panelSwitchIsOne(*map, "enable_reset_turnstile");
        // A missing or non-string key becomes empty, and humanCheck opens no dialog for an empty
        // key.
        m_turnstileSiteKey = map->is_object() && map->contains("turnstile_site_key") && (*map)["turnstile_site_key"].is_string()
                                 ? QString::fromStdString((*map)["turnstile_site_key"].get<std::string>()).trimmed()
                                 : QString();
        m_settingsLoaded = true;
        changed();
        // Comes after the announcement, so the page can already show the captcha field while its
        // picture loads. A submit that awaits this task waits for the picture too.
        if (m_needsImageCaptcha)
            co_await loadCaptchaTask();
        co_return;
    }
    if (!alive())
        co_return;
    // Outside the second dialect there are no reset checks, so switches left from an earlier load
    // are turned off.
    m_needsImageCaptcha = false;
    m_needsTurnstile = false;
    m_turnstileSiteKey.clear();
    m_settingsLoaded = true;
    changed();
}

void ResetPasswordViewModel::loadCaptcha() { startIf(m_deps.panel, [this] { return loadCaptchaTask(); }, QStringLiteral("reset captcha")); }

QCoro::Task<> ResetPasswordViewModel::loadCaptchaTask()
{
    auto *panel = m_deps.panel;
    // A failed fetch does not keep the old picture, and a new picture empties the typed code,
    // which belonged to the old one.
    co_await loadCaptchaPicture([panel]() { return panel->fetchPpanelCaptchaGenerate(); }, false, true);
}

void ResetPasswordViewModel::sendEmailVerificationCode()
{
    startIf(m_deps.panel, [this] { return sendEmailVerificationCodeTask(); }, QStringLiteral("reset e-mail code"));
}

QCoro::Task<> ResetPasswordViewModel::sendEmailVerificationCodeTask()
{
    // With false, a disposed page that still lives goes on receiving the callbacks, so its sending
    // flag can still be taken back.
    CodeCallbacks callbacks = codeCallbacks(m_sendingCode, false);
    EmailCodeServices services;
    PanelApi *panel = m_deps.panel;
    // Captures the panel pointer and not this, so the request does not depend on the model.
    services.sendEmailVerify = [panel](QString email, bool reset) { return panel->sendEmailVerify(std::move(email), reset); };
    services.showSnackBar = m_deps.showSnackBar;
    co_await sendAuthEmailVerificationCode(this, &m_countdown, m_email, std::move(callbacks.onError), std::move(callbacks.onSending),
                                           std::nullopt, true, std::move(services));
}

void ResetPasswordViewModel::resetPassword()
{
    // A QCoro task runs at once up to its first wait, so m_submitting is set before this call
    // returns and a second press starts nothing.
    startIf(m_deps.panel && !m_submitting, [this] { return resetPasswordTask(); }, QStringLiteral("reset password"));
}

QCoro::Task<> ResetPasswordViewModel::resetPasswordTask()
{
    if (!validate())
        co_return;
    const auto alive = mountedCheck();
    const auto &l10n = appLocalizations();
    m_submitting = true;
    m_errorText.reset();
    changed();
    bool usingImage = false;
    std::exception_ptr failure;
    try {
        PanelApi *panel = m_deps.panel;
        // The switches are read once; a failed read is not tried again here.
        auto checking = humanCheck(panel->remoteConfig() && panel->isSecondDialect(),
                                   m_settingsLoaded ? SwitchLoad() : SwitchLoad([this] { return loadResetCaptchaConfigTask(); }),
                                   [panel]() { return panel->fetchPpanelCaptchaGenerate(); }, m_deps.turnstileDialog);
        const HumanCheck check = co_await std::move(checking);
        if (check.gone)
            co_return;
        // Kept outside the try for the failure branch below. If the check itself throws, it stays
        // false and no new picture is loaded.
        usingImage = check.usingImage;
        // A stop text sends nothing and falls through to the end, where m_submitting is cleared so
        // the user can try again.
        if (check.stopText) {
            m_errorText = check.stopText;
        } else {
            // Outside the second dialect the three check values are empty.
            co_await panel->resetPassword(check.captcha, check.captchaId, check.cfToken, m_email, m_code, m_password);
            if (!alive())
                co_return;
            if (m_deps.showSnackBar)
                m_deps.showSnackBar(l10n.resetPasswordSuccess(), 4000);
            // The state is settled and announced before the page is told to close; nothing in the
            // model is touched after closePage.
            m_submitting = false;
            changed();
            emit closeRequested();
            if (m_deps.closePage)
                m_deps.closePage();
            co_return;
        }
    } catch (...) {
        // Stored instead of handled here, so failures and stop texts pass through the same alive
        // check and the same reset of m_submitting.
        failure = std::current_exception();
    }
    if (!alive())
        co_return;
    if (failure) {
        m_errorText = panelErrorStatus(failure);
        // The refused code's picture is replaced. The load is started without waiting, so the form
        // can be usable again before the picture arrives.
        if (usingImage)
            loadCaptcha();
    }
    m_submitting = false;
    changed();
}
