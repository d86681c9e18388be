/*
 * Drives the registration form from configuration to a signed-in session. start() launches two
 * independent tasks: one finds a panel host and loads the rules that decide which fields are
 * required, the other offers an invite code from the clipboard. submit() runs the field checks,
 * obtains a human-check token where one is needed, registers the account, stores the credentials
 * and then logs in. The tasks share the error text and busy flags, and stop changing the page once
 * dispose() has marked it closed.
 */
#include "pages/login/register_view_model.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"
#include "pages/login/register_rules.h"
#include "pagekit/panelkit/panel_api.h"

#include <QPointer>

namespace {

// The number 1 or true.
bool switchOn(const Json &map, const char *key)
{
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    if (it == map.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // A numeric 1 or 1.0 counts as on; the string "1" does not, nor does any other number.
    return it->is_number() && it->get<double>() == 1.0;
}

// An element's text form; an absent one reads as "".
QString elementText(const Json &value)
{
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Other JSON values use their serialized form, so the number 5 reads as "5".
    return QString::fromStdString(value.dump());
}

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

RegisterViewModel::RegisterViewModel(QObject *parent) : RegisterViewModel(defaultDeps(), parent) {}

RegisterViewModel::RegisterViewModel(RegisterDeps deps, QObject *parent) : SignInPageModel(parent), SignInSeams(std::move(deps)) {}

RegisterViewModel::~RegisterViewModel() { m_countdown.dispose(); }

void RegisterViewModel::setError(std::optional<StatusText> text)
{
    m_errorText = std::move(text);
    changed();
}

// The address that is sent to the panel, both for the e-mail code and for the registration, so the
// two agree as long as the fields do not change. With a suffix list it is built from the typed
// text and the chosen suffix; without one it is the trimmed input.
QString RegisterViewModel::resolvedEmail() const
{
    if (!m_allowedSuffixes.isEmpty())
        return AuthFields::resolvedEmail(m_email, AuthFields::initialSuffix(m_allowedSuffixes, m_selectedSuffix));
    return m_email.trimmed();
}

// ---- fields: checked on submit, then again while the user types in a field that shows a message ----

StatusText RegisterViewModel::emailCheck() const
{
    // The rule captures copies rather than this, so running it again judges the same text and
    // needs no live page.
    return ruleText(
        [email = m_email, suffixes = m_allowedSuffixes] { return RegisterRules::validateEmail(email, suffixes).value_or(QString()); });
}

StatusText RegisterViewModel::passwordCheck() const
{
    return ruleText([password = m_password] { return AuthFields::passwordError(password, kMinPasswordLength).value_or(QString()); });
}

StatusText RegisterViewModel::inviteCodeCheck() const
{
    // The requirement is part of this check, so validate() can call it unconditionally. The e-mail
    // code and captcha checks know nothing of their switches; validate() decides whether they
    // apply.
    const bool missing = m_inviteCodeRequired && m_inviteCode.isEmpty();
    return messageIf(missing, &AppLocalizations::inviteCodeInputRequiredDesc);
}

StatusText RegisterViewModel::emailCodeCheck() const
{
    return messageIf(m_emailCode.isEmpty(), &AppLocalizations::pleaseInputEmailCode);
}

StatusText RegisterViewModel::captchaCheck() const
{
    const bool blank = m_captchaCode.trimmed().isEmpty();
    return messageIf(blank, &AppLocalizations::pleaseInputRegisterCaptcha);
}

void RegisterViewModel::setEmail(const QString &v)
{
    setTyped(m_email, v, m_emailError, [this] { return emailCheck(); });
}

void RegisterViewModel::setPassword(const QString &v)
{
    setTyped(m_password, v, m_passwordError, [this] { return passwordCheck(); });
}

void RegisterViewModel::setInviteCode(const QString &v)
{
    setTyped(m_inviteCode, v, m_inviteCodeError, [this] { return inviteCodeCheck(); });
}

void RegisterViewModel::setEmailCode(const QString &v)
{
    setTyped(m_emailCode, v, m_emailCodeError, [this] { return emailCodeCheck(); });
}

void RegisterViewModel::setCaptchaCode(const QString &v)
{
    setTyped(m_captchaCode, v, m_captchaError, [this] { return captchaCheck(); });
}

void RegisterViewModel::setSelectedSuffix(const QString &v)
{
    // An unchanged value emits nothing, which keeps a two-way binding from circling.
    if (v == m_selectedSuffix)
        return;
    m_selectedSuffix = v;
    emit fieldsChanged();
}

// Runs the checks one after another without stopping at the first failure, so all messages appear
// together. A captcha or e-mail code that is not required gets an empty message, which also clears
// one left from an earlier configuration.
bool RegisterViewModel::validate()
{
    m_emailError = emailCheck();
    m_passwordError = passwordCheck();
    m_inviteCodeError = inviteCodeCheck();
    m_captchaError = needsImageCaptcha() ? captchaCheck() : StatusText(QString());
    m_emailCodeError = m_emailVerificationRequired ? emailCodeCheck() : StatusText(QString());
    emit fieldsChanged();
    return emailError().isEmpty() && passwordError().isEmpty() && inviteCodeError().isEmpty() && captchaError().isEmpty() &&
           emailCodeError().isEmpty();
}

// ---- start and configuration ----

void RegisterViewModel::start()
{
    // A second call, or one after dispose(), does nothing; without a panel m_started stays false,
    // so a later call can still start.
    if (m_started || m_disposed || !m_deps.panel)
        return;
    m_started = true;
    fireAndForget(initConfigTask(), QStringLiteral("register config"));
    fireAndForget(checkClipboardTask(), QStringLiteral("register clipboard"));
}

// The flag is what later callbacks look at before they act on the page. The countdown is disposed
// here and again in the destructor, so its dispose() must tolerate a second call.
void RegisterViewModel::dispose()
{
    m_disposed = true;
    m_countdown.dispose();
}

// Looks for a host in up to three steps: the one already known, the one named after loading the
// configuration, and the one found by an availability check. Each step runs only while no host is
// known. After each co_await the task asks alive() before touching a member, because the page may
// have closed meanwhile.
QCoro::Task<> RegisterViewModel::initConfigTask()
{
    const auto alive = mountedCheck();
    PanelApi *panel = m_deps.panel;
    bool haveHost = !panel->currentApiBaseUrl().value_or(QString()).isEmpty();
    if (!haveHost && m_deps.ensureOssConfigLoaded) {
        try {
            co_await m_deps.ensureOssConfigLoaded();
        } catch (...) {
            // Logged only: the host is read again below, and the availability check still gets its
            // turn.
            commonPrint().log(QStringLiteral("register config: ") + exceptionText(std::current_exception()), LogLevel::warning);
        }
        if (!alive())
            co_return;
        haveHost = !panel->currentApiBaseUrl().value_or(QString()).isEmpty();
    }
    if (!haveHost) {
        // The configuration alone names no host while the start-up check is
        // still choosing one: ask for a usable host before giving up.
        co_await panel->checkAvailability(false);
        if (!alive())
            co_return;
        haveHost = !panel->currentApiBaseUrl().value_or(QString()).isEmpty();
    }
    if (!haveHost) {
        // The panel's own host detail is preferred; the general message serves when there is none.
        const QString detail = panel->availabilityError().hostDetail.value_or(QString());
        m_errorText =
            detail.isEmpty() ? StatusText(&AppLocalizations::cannotConnectApiHost) : StatusText(detail);
    } else {
        std::optional<Json> data;
        // The exception is carried out of the handler so that one alive() test covers both
        // outcomes. When failure is null, data holds a value.
        std::exception_ptr failure;
        try {
            data = co_await panel->fetchEmailWhitelistConfig();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive())
            co_return;
        if (failure)
            m_errorText = panelErrorStatus(failure);
        else
            updateConfigFromData(*data);
    }
    // Reached with a host or without, after success or failure, so the loading state ends in each
    // case unless the page has closed.
    m_configLoading = false;
    changed();
}

// Replaces the former rules as a whole. The order matters: the suffix list must be filled before
// the first and selected suffixes are derived from it, and the captcha settings must be in place
// before needsImageCaptcha() is asked.
void RegisterViewModel::updateConfigFromData(const Json &data)
{
    m_captchaConfig = PanelCaptcha::resolveRegisterCaptcha(data);
    m_emailVerificationRequired = switchOn(data, "is_email_verify");
    m_inviteCodeRequired = switchOn(data, "is_invite_force");
    // A token gained under the former configuration does not carry over to the new one.
    m_humanToken.reset();
    m_allowedSuffixes.clear();
    // contains() comes first because operator[] on a const object must not meet a missing key. A
    // missing or non-array value leaves the list empty, and the e-mail field then needs a full
    // address.
    const Json suffixes = data.is_object() && data.contains("email_whitelist_suffix") ? data["email_whitelist_suffix"] : Json();
    if (suffixes.is_array())
        for (const Json &element : suffixes) {
            const QString text = elementText(element);
            if (!text.isEmpty())
                m_allowedSuffixes << text;
        }
    m_firstSuffix = m_allowedSuffixes.isEmpty() ? std::nullopt : std::optional<QString>(m_allowedSuffixes.first());
    m_selectedSuffix = AuthFields::initialSuffix(m_allowedSuffixes, m_selectedSuffix);
    changed();
    emit fieldsChanged();
    if (needsImageCaptcha()) {
        QPointer<RegisterViewModel> self(this);
        // Posted rather than called, so initConfigTask ends the loading state before the picture
        // is requested. The page may close before the event runs, hence the guarded pointer and
        // the flag.
        postToEventLoop(
            [self]() {
                if (self && !self->m_disposed)
                    self->loadCaptcha();
            },
            this);
    }
}

// ---- invite code from the clipboard ----

QCoro::Task<> RegisterViewModel::checkClipboardTask()
{
    const auto alive = mountedCheck();
    try {
        const QString text = m_deps.readClipboard ? m_deps.readClipboard().trimmed() : QString();
        if (text.isEmpty())
            co_return;
        const std::optional<QString> code = RegisterRules::extractInviteCode(text);
        if (!code)
            co_return;
        co_await sleepFor(kClipboardDelayMs);
        // Tested after the delay, so a code the user typed in the meantime is not overwritten.
        if (!alive() || !m_inviteCode.trimmed().isEmpty())
            co_return;
        setInviteCode(*code);
        if (m_deps.showSnackBar)
            m_deps.showSnackBar(appLocalizations().inviteCodeAutoFilled() + QStringLiteral(": ") + *code, kAutoFillSnackMs, true);
    } catch (...) {
        commonPrint().log(QStringLiteral("检查剪贴板失败: ") + exceptionText(std::current_exception()), LogLevel::warning);
    }
}

// ---- captcha picture and e-mail code ----

void RegisterViewModel::loadCaptcha()
{
    startIf(m_deps.panel && needsImageCaptcha(), [this] { return loadCaptchaTask(); }, QStringLiteral("register captcha"));
}

QCoro::Task<> RegisterViewModel::loadCaptchaTask()
{
    if (!needsImageCaptcha())
        co_return;
    PanelApi *panel = m_deps.panel;
    // A failed fetch keeps the picture shown so far; the typed code stays.
    co_await loadCaptchaPicture([panel]() { return panel->fetchPpanelCaptchaGenerate(); }, true, false);
}

void RegisterViewModel::sendEmailVerificationCode()
{
    startIf(m_deps.panel, [this] { return sendEmailVerificationCodeTask(); }, QStringLiteral("register e-mail code"));
}

QCoro::Task<> RegisterViewModel::sendEmailVerificationCodeTask()
{
    QPointer<RegisterViewModel> self(this);
    // A closed page hears nothing more of the request.
    CodeCallbacks callbacks = codeCallbacks(m_sendingCode, true);
    EmailCodeServices services;
    PanelApi *panel = m_deps.panel;
    services.sendEmailVerify = [panel](QString email, bool reset) { return panel->sendEmailVerify(std::move(email), reset); };
    if (m_deps.showSnackBar) {
        auto show = m_deps.showSnackBar;
        // The snack bar function is copied into the callback, so only the guarded pointer is
        // needed to learn whether the page still wants messages.
        services.showSnackBar = [self, show](const QString &text, qint64 ms) {
            if (self && !self->m_disposed)
                show(text, ms, false);
        };
    }
    const StatusText emptyAddress(&AppLocalizations::emailInput);
    // The countdown is passed by address and belongs to this object; dispose() ends it when the
    // page closes.
    co_await sendAuthEmailVerificationCode(this, &m_countdown, resolvedEmail(), std::move(callbacks.onError), std::move(callbacks.onSending),
                                           emptyAddress, false, std::move(services));
}

// ---- registration ----

void RegisterViewModel::setHumanToken(const QString &token)
{
    // An empty token is ignored and leaves an earlier one in place.
    if (m_disposed || token.isEmpty())
        return;
    m_humanToken = token;
    changed();
}

// m_registering keeps a second press from starting another registration. registerTask sets it
// before its first co_await, so no other event can slip in between the test and the flag.
void RegisterViewModel::submit() { startIf(m_deps.panel && !m_registering, [this] { return registerTask(); }, QStringLiteral("register")); }

// Validates, obtains a token if needed, registers, then logs in. Each way out after m_registering
// is set clears the flag, except when the page has closed.
QCoro::Task<> RegisterViewModel::registerTask()
{
    if (!validate())
        co_return;
    RegisterRules::RegisterCheckInput check;
    check.emailVerificationRequired = m_emailVerificationRequired;
    check.emailCode = m_emailCode;
    check.inviteCodeRequired = m_inviteCodeRequired;
    check.inviteCode = m_inviteCode;
    check.localImageCheck = needsImageCaptcha();
    check.captchaCode = m_captchaCode;
    check.captchaId = m_captcha.id;
    // validate() has already covered the typed fields, so what this adds is the captcha's id: text
    // was typed, but no picture id is held to send with it.
    if (RegisterRules::registerCheck(check)) {
        // Captures a copy of the inputs, so the message can be worked out again without reading
        // the form.
        setError(ruleText([check] { return RegisterRules::registerCheck(check).value_or(QString()); }));
        co_return;
    }

    const auto alive = mountedCheck();
    m_registering = true;
    m_errorText.reset();
    changed();
    // A token of blanks alone counts as none, so the dialog is asked instead.
    std::optional<QString> token = m_humanToken ? nonEmpty(m_humanToken->trimmed()) : std::nullopt;
    PanelApi *panel = m_deps.panel;
    // The dialect, site key and captcha kinds are read once, before anything suspends, so the
    // whole attempt follows one configuration.
    const bool secondDialect = panel->isSecondDialect();
    const QString siteKey = m_captchaConfig.siteKey;
    const bool image = needsImageCaptcha();
    const bool webCheck = needsHumanToken();

    if (webCheck && !token) {
        // One provider at a time: reCAPTCHA v3 and Turnstile ask in a
        // dialog; reCAPTCHA v2 is ticked in the form.
        const TurnstileDialog dialog = recaptchaV3Enabled() ? m_deps.recaptchaV3Dialog
                                       : turnstileEnabled() ? m_deps.turnstileDialog
                                                            : TurnstileDialog();
        std::optional<QString> answer;
        if (dialog)
            answer = co_await dialog(this, siteKey);
        if (!alive())
            co_return;
        if (!answer || answer->isEmpty()) {
            m_errorText = StatusText(&AppLocalizations::securityVerificationRequired);
            m_registering = false;
            changed();
            co_return;
        }
        // Kept in the member as well as in the local copy; the failure branch clears the member.
        token = m_humanToken = answer;
    }

    // Local copies make sure that the credentials stored and used for the login are those sent
    // with the registration, even if the user types on during the request.
    const QString email = resolvedEmail();
    const QString password = m_password;
    const RegisterRules::RegisterTokenFields tokens = RegisterRules::routeToken(token, secondDialect);
    // Fields that are not required go out as absent rather than as empty strings. The captcha text
    // is trimmed just as it was for its check.
    std::optional<QString> captcha = image ? std::optional<QString>(m_captchaCode.trimmed()) : std::nullopt;
    std::optional<QString> captchaId = image ? m_captcha.id : std::nullopt;
    std::optional<QString> emailCode = m_emailVerificationRequired ? std::optional<QString>(m_emailCode) : std::nullopt;
    std::exception_ptr failure;
    try {
        auto call = panel->registerAccount(std::move(captcha), std::move(captchaId), tokens.cfToken, email, std::move(emailCode), m_inviteCode,
                                           password, tokens.recaptcha);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (m_deps.writeSecure) {
            m_deps.writeSecure(QStringLiteral("email"), email);
            m_deps.writeSecure(QStringLiteral("password"), password);
        }
        if (!alive())
            co_return;
        // m_registering stays set during the login, so the form cannot be submitted again until
        // that ends too.
        co_await loginAfterRegister(email, password);
    } else {
        if (!alive())
            co_return;
        m_errorText = panelErrorStatus(failure);
        // A new picture is fetched for the next attempt, since the failed one has been submitted
        // already.
        if (image)
            loadCaptcha();
        // Such tokens are good for one verification only, so the next attempt must obtain a new
        // one.
        if (webCheck)
            m_humanToken.reset();
    }
    // Asked again because loginAfterRegister suspends as well, and the page may have closed during
    // it.
    if (!alive())
        co_return;
    m_registering = false;
    changed();
}

// Takes its strings by value, so the coroutine frame owns them across the awaits. A failure does
// not leave this task as an exception: it becomes the error text, and registerTask then clears the
// busy flag and announces the change. The account remains registered in that case.
QCoro::Task<> RegisterViewModel::loginAfterRegister(QString email, QString password)
{
    const auto alive = mountedCheck();
    std::exception_ptr failure;
    try {
        co_await m_deps.panel->login(email, password, std::nullopt, std::nullopt, std::nullopt);
        // The login sequence gets alive as its mounted check, so it can skip its later steps once
        // the page is gone. resetStack is handed on to the navigation in place of the default
        // replace.
        if (alive() && m_deps.completeLogin)
            co_await m_deps.completeLogin(alive, PanelLoginNavigation::resetStack);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && alive())
        m_errorText = panelErrorStatus(failure);
}
