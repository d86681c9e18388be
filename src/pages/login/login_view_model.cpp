/*
 * Drives the sign-in page: it loads the panel configuration, retries failed loads on a countdown,
 * asks which human checks are needed and carries out the login. start() takes over a host that is
 * already ready and begins a silent load; loads then run through loadOssConfig, which shares one
 * running load between automatic callers. A successful load or a change of the remote
 * configuration leads to reading the captcha switches, which validation and login use. Coroutines
 * take the panel pointer and a mounted check before they suspend, because the page may be gone
 * when they resume. State changes are followed by changed() so that the view reads them again.
 */
#include "pages/login/login_view_model.h"

#include "common/panel/panel_register_captcha.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"

#include <algorithm>

namespace {

// The first line of a detail, trimmed; "" when blank.
QString loginDetailFirstLine(const std::optional<QString> &detail)
{
    if (!detail)
        return QString();
    // Trimming before the split skips leading blank lines: "\n refused\nmore" gives "refused"
    // rather than an empty line.
    const QString trimmed = detail->trimmed();
    return trimmed.section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString loginWithDetail(const QString &text, const QString &line)
{
    return line.isEmpty() ? text : text + QLatin1Char('\n') + line;
}

} // namespace

LoginViewModel::LoginViewModel(QObject *parent) : LoginViewModel(defaultDeps(), parent) {}

LoginViewModel::LoginViewModel(LoginViewModelDeps deps, QObject *parent) : SignInPageModel(parent), SignInSeams(std::move(deps)) {}

// dispose() returns early when it has already run, so the page may call it before destruction.
LoginViewModel::~LoginViewModel() { dispose(); }

int LoginViewModel::retryDelaySeconds(qint64 retryCount)
{
    // Large counts return before the shift, which would otherwise overflow. Counts 0, 1, 2, 3 and
    // 4 give 2, 4, 8, 16 and 32 seconds, and a negative count is treated as 0.
    if (retryCount >= 5)
        return 32;
    return std::clamp(int(2LL << std::max<qint64>(retryCount, 0)), 2, 32);
}

StatusText LoginViewModel::emailCheck() const
{
    return messageIf(m_email.isEmpty(), &AppLocalizations::pleaseInputEmail);
}

StatusText LoginViewModel::passwordCheck() const
{
    // The lambda keeps its own copy of the password, so the text still refers to the password that
    // was checked after the field changes.
    return ruleText([password = m_password] { return AuthFields::passwordError(password, 0).value_or(QString()); });
}

StatusText LoginViewModel::captchaCheck() const
{
    // The code is required only while the picture is asked for, and blanks alone count as missing.
    const bool missing = m_needsImageCaptcha && m_captchaCode.trimmed().isEmpty();
    return messageIf(missing, &AppLocalizations::pleaseInputAuthCaptcha);
}

// Each field is checked while the user types in it; all again on submit.
void LoginViewModel::setEmail(const QString &v)
{
    setTyped(m_email, v, m_emailError, [this] { return emailCheck(); }, true);
}

void LoginViewModel::setPassword(const QString &v)
{
    setTyped(m_password, v, m_passwordError, [this] { return passwordCheck(); }, true);
}

void LoginViewModel::setCaptchaCode(const QString &v)
{
    setTyped(m_captchaCode, v, m_captchaError, [this] { return captchaCheck(); }, true);
}

bool LoginViewModel::validate()
{
    // All three checks are stored before any result is tested, so every faulty field shows its
    // message at once and not just the first.
    m_emailError = emailCheck();
    m_passwordError = passwordCheck();
    m_captchaError = captchaCheck();
    emit fieldsChanged();
    return emailError().isEmpty() && passwordError().isEmpty() && captchaError().isEmpty();
}

QString LoginViewModel::errorIcon() const
{
    return AuthErrors::iconForCode(m_deps.panel ? m_deps.panel->availabilityError().code : std::nullopt);
}

QString LoginViewModel::mainButton() const
{
    if (m_loggingIn)
        return QStringLiteral("loggingIn");
    // A running load takes over the button only while no API address is known; with an address the
    // user can sign in during a refresh.
    if (m_configLoading && (!m_deps.panel || m_deps.panel->apiBaseUrl().value_or(QString()).isEmpty()))
        return QStringLiteral("configLoading");
    return QStringLiteral("login");
}

QString LoginViewModel::countdownText() const
{
    // The countdown is empty while the retry itself runs, so no text shows then even though auto
    // retry is still active. The count was already raised by scheduleRetry, so the first wait
    // shows retry 1.
    if (!m_autoRetryActive || !m_countdown)
        return QString();
    const auto &l10n = appLocalizations();
    return l10n.pleaseWaitSeconds(*m_countdown) + QStringLiteral(" · ") + l10n.retryWithCount(int(m_retryCount), kMaxAutoRetries);
}

QString LoginViewModel::retryTooltip() const
{
    const auto &l10n = appLocalizations();
    return m_autoRetryActive ? l10n.cancelAutoRetryAndRetryNow() : l10n.tryAgainGetConfig();
}

void LoginViewModel::start()
{
    if (m_started || m_disposed || !m_deps.panel)
        return;
    m_started = true;
    // Listening starts before the first load, so a configuration change during that load is heard.
    m_remoteListener = m_deps.panel->onRemoteConfigChanged(this, [this]() { onRemoteConfigChanged(); });
    syncOssUiFromService();
    fireAndForget(prefillSavedCredentials(), QStringLiteral("login prefill"));
    // _initializeApp: the silent first load, not awaited.
    loadOssConfig(false, true);
}

void LoginViewModel::dispose()
{
    if (m_disposed)
        return;
    // Set before the cleanup, so a repeated call returns at once and retryNow or start do nothing
    // afterwards.
    m_disposed = true;
    QObject::disconnect(m_remoteListener);
    // Passing true keeps changed() from being emitted while the object may be in its destructor.
    cancelAutoRetry(true);
}

void LoginViewModel::syncOssUiFromService()
{
    // With no ready host the page state is left as it is, and the load started next decides it.
    if (!m_deps.panel->isHostReady())
        return;
    m_configFailed = false;
    m_configLoading = false;
    changed();
    fireAndForget(loadLoginCaptchaConfigTask(), QStringLiteral("login captcha config"));
}

void LoginViewModel::onRemoteConfigChanged()
{
    // A change that arrives without a usable configuration or host does not clear an earlier
    // failure.
    if (!mounted() || !m_deps.panel->hasRemoteConfig() || !m_deps.panel->isHostReady())
        return;
    m_configFailed = false;
    m_configLoading = false;
    changed();
    fireAndForget(loadLoginCaptchaConfigTask(), QStringLiteral("login captcha config"));
}

QCoro::Task<> LoginViewModel::prefillSavedCredentials()
{
    if (!m_deps.readSecure)
        co_return;
    try {
        // Both values are read before either field is set, so a read that throws leaves both
        // fields untouched. Blank values are skipped below and do not trigger the checks for empty
        // fields.
        const QString email = m_deps.readSecure(QStringLiteral("email")).value_or(QString()).trimmed();
        const QString password = m_deps.readSecure(QStringLiteral("password")).value_or(QString()).trimmed();
        if (!mounted())
            co_return;
        if (!email.isEmpty())
            setEmail(email);
        if (!password.isEmpty())
            setPassword(password);
    } catch (...) {
    }
}

Promise<> LoginViewModel::loadOssConfig(bool isManualRetry, bool silent)
{
    // An automatic call joins the running load and its own silent flag has no effect; a manual
    // retry always starts a new load, even beside a running one.
    if (!isManualRetry && m_loadInFlight)
        return *m_loadInFlight;
    Promise<> done;
    const quint64 id = ++m_loadSeq;
    // The slot is filled before the coroutine starts, because the load may finish without
    // suspending and clear it at once. For the same reason the local promise is returned and not
    // the slot.
    m_loadInFlight = done;
    m_loadInFlightId = id;
    fireAndForget(runLoad(id, done, isManualRetry, silent), QStringLiteral("login config load"));
    return done;
}

QCoro::Task<> LoginViewModel::runLoad(quint64 id, Promise<> done, bool isManualRetry, bool silent)
{
    // The model may be destroyed during the load, so members are read afterwards only through this
    // pointer.
    QPointer<LoginViewModel> self(this);
    try {
        auto impl = loadOssConfigImpl(isManualRetry, silent);
        co_await std::move(impl);
    } catch (...) {
        commonPrint().log(QStringLiteral("login config load failed: ") + exceptionText(std::current_exception()), LogLevel::warning);
    }
    // An older load must not clear the slot of a newer one: if load 1 ends after a manual retry
    // started load 2, the ids differ and the slot stays.
    if (self && self->m_loadInFlightId == id)
        self->m_loadInFlight.reset();
    // Completed after a failure too, and when the model is gone, so callers that joined the load
    // are released.
    done.complete();
}

QCoro::Task<> LoginViewModel::loadOssConfigImpl(bool isManualRetry, bool silent)
{
    const auto alive = mountedCheck();
    SignInPanel *panel = m_deps.panel;
    if (isManualRetry) {
        // A manual retry starts the count afresh, so the next automatic wait is 2 seconds again.
        m_retryCount = 0;
        m_autoRetryActive = false;
        m_countdown.reset();
    }
    // With a ready host the silent load shows no loading state: it clears the failure and
    // refreshes the configuration in the background.
    if (silent && !isManualRetry && panel->isHostReady()) {
        m_configFailed = false;
        m_configLoading = false;
        changed();
        fireAndForget(panel->refreshRemoteConfigSilently(), QStringLiteral("remote config refresh"));
        fireAndForget(loadLoginCaptchaConfigTask(), QStringLiteral("login captcha config"));
        co_return;
    }
    m_configLoading = true;
    // An automatic silent load keeps the message that is already shown; other loads clear it
    // before they try again.
    if (!(silent && !isManualRetry))
        m_errorText.reset();
    // A manual retry keeps the failed state until the check succeeds, so the failure does not
    // vanish from the page while loading.
    if (isManualRetry)
        m_configFailed = true;
    changed();

    std::exception_ptr failure;
    bool available = false;
    try {
        available = co_await panel->checkAvailability(true);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the outcome is looked at, since both branches write members.
    if (!alive())
        co_return;
    if (failure) {
        if (!silent)
            m_errorText = panelErrorStatus(failure);
        m_configFailed = true;
        changed();
        // Called after m_errorText is set, because scheduleRetry builds its final message from
        // that text. Silent failures plan no retry.
        if (!silent)
            scheduleRetry();
    } else if (available) {
        m_countdown.reset();
        m_configFailed = false;
        m_retryCount = 0;
        // Also ends a countdown timer that is still running: its next tick finds the flag false
        // and stops.
        m_autoRetryActive = false;
        changed();
        fireAndForget(loadLoginCaptchaConfigTask(), QStringLiteral("login captcha config"));
    } else {
        if (!silent)
            m_errorText = currentErrorMessage();
        m_configFailed = true;
        changed();
        if (!silent)
            scheduleRetry();
    }
    m_configLoading = false;
    changed();
}

StatusText LoginViewModel::currentErrorMessage() const
{
    // The error is copied now, so the message keeps describing this failure even if the panel's
    // error changes later, while its wording is composed from the localizations passed in.
    const PanelAvailabilityError error = m_deps.panel ? m_deps.panel->availabilityError() : PanelAvailabilityError{};
    return StatusText([error](const AppLocalizations &l10n) {
        if (error.code == QLatin1String("CONFIG_ERROR"))
            return loginWithDetail(l10n.cannotGetConfig(), loginDetailFirstLine(error.configDetail));
        if (error.code == QLatin1String("API_HOST_ERROR"))
            return loginWithDetail(l10n.cannotConnectApiHost(), loginDetailFirstLine(error.hostDetail));
        // Without one of the two known codes the configuration detail comes first, and the host
        // detail is used only when there is none.
        const std::optional<QString> &detail = error.configDetail ? error.configDetail : error.hostDetail;
        return loginWithDetail(l10n.cannotGetConfigError(), loginDetailFirstLine(detail));
    });
}

void LoginViewModel::scheduleRetry()
{
    if (!mounted())
        return;
    if (m_retryTimer)
        m_retryTimer->stop();
    // Once the retries are used up no timer is started; the last error stays on the page with a
    // closing line below it.
    if (m_retryCount >= kMaxAutoRetries) {
        m_autoRetryActive = false;
        // The previous status is captured rather than its text, so it is read again each time the
        // message is composed.
        m_errorText = StatusText([last = m_errorText](const AppLocalizations &l10n) {
            const QString current = last ? last->text() : QString();
            return (current.isEmpty() ? l10n.loadingFailed() : current) + QLatin1Char('\n') + l10n.maxRetriesReached();
        });
        m_countdown.reset();
        changed();
        return;
    }
    // The delay is taken before the count rises, so the first retry waits retryDelaySeconds(0),
    // which is 2 seconds.
    const int delay = retryDelaySeconds(m_retryCount);
    ++m_retryCount;
    m_autoRetryActive = true;
    m_countdown = delay;
    changed();
    // One timer is created on first use and then reused. It fires once per second and onRetryTick
    // starts it again, so a 2 second delay shows 2, then 1, then loads.
    if (!m_retryTimer) {
        m_retryTimer = Clock::instance().createTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer.get(), &Timer::timeout, this, [this]() { onRetryTick(); });
    }
    m_retryTimer->start(1000);
}

void LoginViewModel::onRetryTick()
{
    // Covers a tick that arrives after the page is gone or the retry was cancelled.
    if (!mounted() || !m_autoRetryActive) {
        if (m_retryTimer)
            m_retryTimer->stop();
        return;
    }
    const int next = m_countdown.value_or(0) - 1;
    if (next <= 0) {
        m_retryTimer->stop();
        m_countdown.reset();
        changed();
        // This load is automatic but not silent, so another failure reaches scheduleRetry and the
        // next, longer wait.
        loadOssConfig(false, false);
        return;
    }
    m_countdown = next;
    changed();
    m_retryTimer->start(1000);
}

void LoginViewModel::cancelAutoRetry(bool fromDispose)
{
    if (m_retryTimer)
        m_retryTimer->stop();
    m_countdown.reset();
    m_autoRetryActive = false;
    if (!fromDispose)
        changed();
}

void LoginViewModel::retryNow()
{
    if (m_disposed || !m_deps.panel)
        return;
    // The countdown is stopped first; otherwise its timer could start a further load beside the
    // manual one.
    if (m_autoRetryActive)
        cancelAutoRetry();
    loadOssConfig(true, false);
}

QCoro::Task<> LoginViewModel::loadLoginCaptchaConfigTask()
{
    const auto alive = mountedCheck();
    SignInPanel *panel = m_deps.panel;
    // Only a panel with a configuration that declares the second dialect is asked for switches;
    // for others the checks are switched off below.
    if (panel->hasRemoteConfig() && panel->declaresSecondDialect()) {
        try {
            const Json map = co_await panel->fetchEmailWhitelistConfig();
            if (!alive())
                co_return;
            m_needsImageCaptcha = panelSwitchIsOne(map, "enable_login_local_captcha");
            m_needsTurnstile = panelSwitchIsOne(map, "enable_login_turnstile");
            m_turnstileSiteKey = PanelCaptcha::readSiteKey(map.is_object() && map.contains("turnstile_site_key") ? map["turnstile_site_key"] : Json());
            changed();
            // The picture is fetched only after the switches are stored and announced, and only
            // when it is needed.
            if (m_needsImageCaptcha)
                co_await loadCaptchaTask();
        } catch (...) {
            // The previous switches stay.
            commonPrint().log(QStringLiteral("login captcha config: ") + exceptionText(std::current_exception()), LogLevel::debug);
        }
        co_return;
    }
    // Tested first so that changed() is emitted only when a check was really on. The old picture
    // and id go too, so that neither is used later.
    if (m_needsImageCaptcha || m_needsTurnstile) {
        m_needsImageCaptcha = false;
        m_needsTurnstile = false;
        m_turnstileSiteKey.clear();
        m_captcha.id.reset();
        m_captcha.image.reset();
        changed();
    }
}

void LoginViewModel::loadCaptcha() { startIf(m_deps.panel, [this] { return loadCaptchaTask(); }, QStringLiteral("login captcha")); }

QCoro::Task<> LoginViewModel::loadCaptchaTask()
{
    auto *panel = m_deps.panel;
    // The lambda captures the panel and not the model, so the fetch itself does not depend on the
    // page.
    co_await loadCaptchaPicture([panel]() { return panel->fetchPpanelCaptchaGenerate(); }, false, true);
}

// The m_loggingIn test keeps a second click from starting another login while one runs.
void LoginViewModel::login() { startIf(m_deps.panel && !m_loggingIn, [this] { return loginTask(); }, QStringLiteral("login")); }

QCoro::Task<> LoginViewModel::loginTask()
{
    // Runs before m_loggingIn is set, so invalid fields leave the button and the last error
    // unchanged.
    if (!validate())
        co_return;
    const auto alive = mountedCheck();
    SignInPanel *panel = m_deps.panel;
    m_loggingIn = true;
    m_errorText.reset();
    changed();

    std::exception_ptr failure;
    // What a failure of the app's own making reads (else the panel's error).
    std::optional<StatusText> failureText;
    std::optional<StatusText> stopText;
    bool stopped = false;
    try {
        // Without an API address the login cannot be sent, so the host is looked for first.
        if (panel->apiBaseUrl().value_or(QString()).isEmpty()) {
            const bool ok = co_await panel->checkAvailability(false);
            if (!ok) {
                // The status is kept beside the exception so that the handler below shows this
                // message and not a panel error made from the exception.
                failureText = StatusText(&AppLocalizations::cannotConnectApiHost);
                throwError(MessageException(failureText->text()));
            }
        }
        // The switches are asked for again while neither is on.
        auto checking = humanCheck(panel->hasRemoteConfig() && panel->declaresSecondDialect(),
                                   m_needsImageCaptcha || m_needsTurnstile ? SwitchLoad() : SwitchLoad([this] { return loadLoginCaptchaConfigTask(); }),
                                   [panel]() { return panel->fetchPpanelCaptchaGenerate(); }, m_deps.turnstileDialog);
        const HumanCheck check = co_await std::move(checking);
        // The page went away during the check, so no member is written, m_loggingIn included.
        if (check.gone)
            co_return;
        stopText = check.stopText;
        // A stopped check is not a failure: its text is shown, the login is not sent and no new
        // picture is fetched.
        if (stopText) {
            stopped = true;
        } else {
            // Remembered even when the page goes meanwhile.
            const QString email = m_email;
            const QString password = m_password;
            // Taken as a local copy before the await, like the email and password, because the
            // model's members may be gone once the panel answers.
            const auto writeSecure = m_deps.writeSecure;
            co_await panel->login(email, password, check.captcha, check.captchaId, check.cfToken);
            // Reached only when login did not throw, so rejected credentials are not stored.
            saveCredentialsWith(writeSecure, email, password);
            if (!alive())
                co_return;
            if (m_deps.completeLogin) {
                auto complete = m_deps.completeLogin(alive);
                co_await std::move(complete);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return;
    if (stopped)
        m_errorText = stopText;
    if (failure) {
        m_errorText = failureText ? *failureText : panelErrorStatus(failure);
        // A new picture is fetched after a failed attempt, without waiting for it, so the button
        // is released at once.
        if (m_needsImageCaptcha)
            fireAndForget(loadCaptchaTask(), QStringLiteral("login captcha"));
    }
    m_loggingIn = false;
    changed();
}

void LoginViewModel::saveCredentialsWith(const std::function<void(const QString &, const QString &)> &writeSecure,
                                         const QString &email, const QString &password)
{
    if (!writeSecure)
        return;
    // A store that throws is ignored, so a successful sign-in is not turned into an error. The
    // email is written first and may be stored without the password.
    try {
        writeSecure(QStringLiteral("email"), email);
        writeSecure(QStringLiteral("password"), password);
    } catch (...) {
    }
}

void LoginViewModel::navigateToRegister()
{
    // A disposed page pushes no route, and a missing pushRoute makes this a no-op.
    if (!m_disposed && m_deps.pushRoute)
        m_deps.pushRoute(QStringLiteral("/register"));
}

void LoginViewModel::navigateToResetPassword()
{
    if (!m_disposed && m_deps.pushRoute)
        m_deps.pushRoute(QStringLiteral("/reset_password"));
}
