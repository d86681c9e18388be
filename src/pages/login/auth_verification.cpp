/*
 * Sends an e-mail verification code and runs the countdown that blocks another send. The send
 * coroutine returns at once while the countdown is active; otherwise it reports progress through
 * callbacks, awaits the service and starts the countdown only on success. The countdown ticks once
 * a second and signals its remaining time and active state, from which the button label is made.
 */
#include "pages/login/auth_verification.h"

#include "foundation/async.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"

EmailCountdownController::EmailCountdownController(QObject *parent) : QObject(parent)
{
    // "Send" is worded when read: the button reads it again after a switch.
    followLanguage(this);
}

EmailCountdownController::~EmailCountdownController() = default;

void EmailCountdownController::start()
{
    if (!m_timer) {
        m_timer = Clock::instance().createTimer();
        connect(m_timer.get(), &Timer::timeout, this, &EmailCountdownController::tick);
    }
    // Stopping first lets a restart begin with a full second. The count is set before
    // setActive(true), so the label read on activeChanged shows the full time.
    m_timer->stop();
    m_secondsLeft = kSeconds;
    emit secondsLeftChanged();
    setActive(true);
    m_timer->start(1000);
}

void EmailCountdownController::tick()
{
    // The tick that finds 1 left ends the countdown and reports 0 before it becomes inactive.
    if (m_secondsLeft - 1 <= 0) {
        m_secondsLeft = 0;
        if (m_timer)
            m_timer->stop();
        emit secondsLeftChanged();
        setActive(false);
        return;
    }
    --m_secondsLeft;
    emit secondsLeftChanged();
}

void EmailCountdownController::dispose()
{
    if (m_timer) {
        m_timer->stop();
        // A later start() creates and connects a new timer.
        m_timer.reset();
    }
}

void EmailCountdownController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
}

QString EmailCountdownController::buttonLabel() const
{
    if (m_active)
        return QString::number(m_secondsLeft) + QLatin1Char('s');
    return appLocalizations().send();
}

namespace {

EmailCodeServices &defaultServices()
{
    static EmailCodeServices services;
    return services;
}

} // namespace

void EmailCodeServices::setDefault(EmailCodeServices services) { defaultServices() = std::move(services); }
const EmailCodeServices &EmailCodeServices::defaults() { return defaultServices(); }

QCoro::Task<> sendAuthEmailVerificationCode(QObject *page, EmailCountdownController *countdown, QString email,
                                            std::function<void(std::optional<StatusText>)> onError, std::function<void(bool)> onSending,
                                            std::optional<StatusText> emptyEmailMessage, bool forPasswordReset, EmailCodeServices services)
{
    // The page and the countdown may be destroyed while the request is awaited; these pointers
    // then become null.
    QPointer<QObject> shown(page);
    QPointer<EmailCountdownController> timer(countdown);
    if (timer && timer->isActive())
        co_return;
    if (email.isEmpty()) {
        onError(emptyEmailMessage ? *emptyEmailMessage : StatusText(&AppLocalizations::pleaseInputEmail));
        co_return;
    }
    onSending(true);
    // An empty value clears the error of an earlier attempt.
    onError(std::nullopt);
    std::exception_ptr failure;
    try {
        co_await services.sendEmailVerify(email, forPasswordReset);
    } catch (...) {
        failure = std::current_exception();
    }
    // Once the page is gone, neither callback runs, the countdown is not started and no message
    // appears.
    if (!shown)
        co_return;
    if (!failure) {
        if (timer)
            timer->start();
        if (services.showSnackBar)
            services.showSnackBar(appLocalizations().emailCodeSendSuccess(), 4000);
    } else {
        onError(panelErrorStatus(failure));
    }
    // Reached after success and failure alike, so the sending state ends either way.
    onSending(false);
}
