#include "pages/login/reset_password_view_model.h"

#include "common/panel/panel_register_captcha.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"
#include "views/panelkit/panel_api.h"

namespace {

bool switchIsOne(const Json &map, const char *key)
{
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    return it != map.end() && it->is_number() && it->get<double>() == 1.0;
}

ResetPasswordDeps &defaultResetDeps()
{
    static ResetPasswordDeps deps;
    return deps;
}

} // namespace

ResetPasswordViewModel::ResetPasswordViewModel(QObject *parent) : ResetPasswordViewModel(defaultResetDeps(), parent) {}

ResetPasswordViewModel::ResetPasswordViewModel(ResetPasswordDeps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

ResetPasswordViewModel::~ResetPasswordViewModel() { m_countdown.dispose(); }

void ResetPasswordViewModel::setDefaultDeps(ResetPasswordDeps deps) { defaultResetDeps() = std::move(deps); }
const ResetPasswordDeps &ResetPasswordViewModel::defaultDeps() { return defaultResetDeps(); }

std::function<bool()> ResetPasswordViewModel::mountedCheck() const
{
    QPointer<const ResetPasswordViewModel> self(this);
    return [self]() { return self && !self->m_disposed; };
}

// Fields are checked while the user types in them (once they showed a message) and all again on submit.
void ResetPasswordViewModel::setEmail(const QString &v)
{
    if (v == m_email)
        return;
    m_email = v;
    if (!m_emailError.isEmpty())
        m_emailError = m_email.isEmpty() ? appLocalizations().pleaseInputEmail() : QString();
    emit fieldsChanged();
}
void ResetPasswordViewModel::setCode(const QString &v)
{
    if (v == m_code)
        return;
    m_code = v;
    if (!m_codeError.isEmpty())
        m_codeError = m_code.isEmpty() ? appLocalizations().pleaseInputEmailCode() : QString();
    emit fieldsChanged();
}
void ResetPasswordViewModel::setPassword(const QString &v)
{
    if (v == m_password)
        return;
    m_password = v;
    if (!m_passwordError.isEmpty())
        m_passwordError = m_password.isEmpty() ? appLocalizations().pleaseInputNewPassword() : QString();
    emit fieldsChanged();
}
void ResetPasswordViewModel::setCaptchaCode(const QString &v)
{
    if (v == m_captchaCode)
        return;
    m_captchaCode = v;
    if (!m_captchaError.isEmpty())
        m_captchaError = m_captchaCode.trimmed().isEmpty() ? appLocalizations().pleaseInputAuthCaptcha() : QString();
    emit fieldsChanged();
}

bool ResetPasswordViewModel::validate()
{
    const auto &l10n = appLocalizations();
    m_emailError = m_email.isEmpty() ? l10n.pleaseInputEmail() : QString();
    m_codeError = m_code.isEmpty() ? l10n.pleaseInputEmailCode() : QString();
    m_passwordError = m_password.isEmpty() ? l10n.pleaseInputNewPassword() : QString();
    m_captchaError = m_needsImageCaptcha && m_captchaCode.trimmed().isEmpty() ? l10n.pleaseInputAuthCaptcha() : QString();
    emit fieldsChanged();
    return m_emailError.isEmpty() && m_codeError.isEmpty() && m_passwordError.isEmpty() && m_captchaError.isEmpty();
}

void ResetPasswordViewModel::start()
{
    if (m_disposed || !m_deps.panel)
        return;
    QPointer<ResetPasswordViewModel> self(this);
    postToEventLoop(
        [self]() {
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
    const auto alive = mountedCheck();
    PanelApi *panel = m_deps.panel;
    if (panel->remoteConfig() && panel->isSecondDialect()) {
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
        m_needsImageCaptcha = switchIsOne(*map, "enable_reset_local_captcha");
        m_needsTurnstile = switchIsOne(*map, "enable_reset_turnstile");
        m_turnstileSiteKey = map->is_object() && map->contains("turnstile_site_key") && (*map)["turnstile_site_key"].is_string()
                                 ? QString::fromStdString((*map)["turnstile_site_key"].get<std::string>()).trimmed()
                                 : QString();
        m_settingsLoaded = true;
        changed();
        if (m_needsImageCaptcha)
            co_await loadCaptchaTask();
        co_return;
    }
    if (!alive())
        co_return;
    m_needsImageCaptcha = false;
    m_needsTurnstile = false;
    m_turnstileSiteKey.clear();
    m_settingsLoaded = true;
    changed();
}

void ResetPasswordViewModel::loadCaptcha()
{
    if (m_disposed || !m_deps.panel)
        return;
    fireAndForget(loadCaptchaTask(), QStringLiteral("reset captcha"));
}

QCoro::Task<> ResetPasswordViewModel::loadCaptchaTask()
{
    QPointer<ResetPasswordViewModel> self(this);
    ImageCaptchaLoad load;
    load.alive = mountedCheck();
    auto *panel = m_deps.panel;
    load.fetch = [panel]() { return panel->fetchPpanelCaptchaGenerate(); };
    load.changed = [self]() { self->changed(); };
    load.loaded = [self]() {
        self->m_captchaCode.clear();
        emit self->fieldsChanged();
    };
    load.failed = [self](std::exception_ptr error) { self->m_errorText = formatPanelError(error); };
    co_await loadImageCaptcha(&m_captcha, std::move(load));
}

void ResetPasswordViewModel::sendEmailVerificationCode()
{
    if (m_disposed || !m_deps.panel)
        return;
    fireAndForget(sendEmailVerificationCodeTask(), QStringLiteral("reset e-mail code"));
}

QCoro::Task<> ResetPasswordViewModel::sendEmailVerificationCodeTask()
{
    QPointer<ResetPasswordViewModel> self(this);
    auto onError = [self](std::optional<QString> text) {
        if (!self)
            return;
        self->m_errorText = std::move(text);
        self->changed();
    };
    auto onSending = [self](bool on) {
        if (!self)
            return;
        self->m_sendingCode = on;
        self->changed();
    };
    EmailCodeServices services;
    PanelApi *panel = m_deps.panel;
    services.sendEmailVerify = [panel](QString email, bool reset) { return panel->sendEmailVerify(std::move(email), reset); };
    services.showSnackBar = m_deps.showSnackBar;
    co_await sendAuthEmailVerificationCode(this, &m_countdown, m_email, std::move(onError), std::move(onSending), std::nullopt, true,
                                           std::move(services));
}

void ResetPasswordViewModel::resetPassword()
{
    if (m_disposed || !m_deps.panel || m_submitting)
        return;
    fireAndForget(resetPasswordTask(), QStringLiteral("reset password"));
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
        std::optional<QString> captcha;
        std::optional<QString> captchaId;
        std::optional<QString> cfToken;
        bool stop = false;
        PanelApi *panel = m_deps.panel;
        if (panel->remoteConfig() && panel->isSecondDialect()) {
            if (!m_settingsLoaded) {
                co_await loadResetCaptchaConfigTask();
                if (!alive())
                    co_return;
            }
            if (m_needsImageCaptcha) {
                usingImage = true;
                const QString typed = m_captchaCode.trimmed();
                if (typed.isEmpty()) {
                    m_errorText = l10n.pleaseInputAuthCaptcha();
                    stop = true;
                } else {
                    if (!m_captcha.id) {
                        co_await loadCaptchaTask();
                        if (!alive())
                            co_return;
                    }
                    if (!m_captcha.id) {
                        m_errorText = l10n.captchaLoadFailedRefresh();
                        stop = true;
                    } else {
                        captcha = typed;
                        captchaId = m_captcha.id;
                    }
                }
            } else if (m_needsTurnstile && !m_turnstileSiteKey.isEmpty()) {
                std::optional<QString> token;
                if (m_deps.turnstileDialog)
                    token = co_await m_deps.turnstileDialog(this, m_turnstileSiteKey);
                if (!alive())
                    co_return;
                if (!token || token->isEmpty()) {
                    m_errorText = l10n.securityVerificationRequired();
                    stop = true;
                } else {
                    cfToken = token;
                }
            }
        }
        if (!stop) {
            co_await panel->resetPassword(captcha, captchaId, cfToken, m_email, m_code, m_password);
            if (!alive())
                co_return;
            if (m_deps.showSnackBar)
                m_deps.showSnackBar(l10n.resetPasswordSuccess(), 4000);
            m_submitting = false;
            changed();
            emit closeRequested();
            if (m_deps.closePage)
                m_deps.closePage();
            co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return;
    if (failure) {
        m_errorText = formatPanelError(failure);
        if (usingImage)
            loadCaptcha();
    }
    m_submitting = false;
    changed();
}
