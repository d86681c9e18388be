/*
 * Runs the checkout dialog's state: each button starts a coroutine that asks the owner for the
 * order status, then shows a note, closes the dialog or asks for confirmation. State changes pass
 * mostly through safeSetState, which stops applying them once the dialog is closed or torn down.
 * The model can be destroyed during a status request, so each coroutine holds a copy of m_alive
 * and tests it before touching a member again.
 */
#include "pages/store/checkout_dialog_model.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/app_seams.h"

CheckoutDialogModel::CheckoutDialogModel(CheckoutDialogSetup setup, QObject *parent) : QObject(parent), m_setup(std::move(setup)) {}

CheckoutDialogModel::~CheckoutDialogModel()
{
    teardown();
    *m_alive = false;
}

QString CheckoutDialogModel::title() const
{
    const auto &t = appLocalizations();
    return m_setup.isQrCode ? t.scanCodeToPay() : t.paymentConfirmTitle();
}

int CheckoutDialogModel::statusArea() const
{
    // The order is a priority: a running check hides an earlier message, and a message replaces
    // the scan hint.
    if (m_checking)
        return Checking;
    if (m_statusMessage)
        return Message;
    return m_setup.isQrCode ? ScanHint : None;
}

QString CheckoutDialogModel::paidLabel() const
{
    const auto &t = appLocalizations();
    return m_countdown < 1 ? t.iHavePaid() : t.iHavePaidCountdown(m_countdown);
}

// One changed() signal serves all the notifying properties. After close() or teardown() the change
// is not run at all, so the state stays frozen.
void CheckoutDialogModel::safeSetState(const std::function<void()> &change)
{
    if (m_disposed || m_closed)
        return;
    change();
    emit changed();
}

void CheckoutDialogModel::message(const QString &text)
{
    if (Messenger *messenger = appSeams().messenger) {
        SnackMessage m;
        m.text = text;
        messenger->show(std::move(m));
    }
}

void CheckoutDialogModel::close()
{
    if (m_closed)
        return;
    // Set before the signal, so a slot that calls back into the model finds it closed already.
    m_closed = true;
    if (m_countdownTimer)
        m_countdownTimer->stop();
    emit closeRequested();
}

void CheckoutDialogModel::teardown()
{
    if (m_countdownTimer) {
        m_countdownTimer->stop();
        m_countdownTimer.reset();
    }
    m_disposed = true;
}

void CheckoutDialogModel::startCountdownOnce()
{
    // The flag is never reset, so only the first press causes a wait; once that has run out, later
    // checks leave the button free.
    if (m_countdownStarted)
        return;
    m_countdownStarted = true;
    m_countdown = kCountdownSeconds;
    m_countdownTimer = Clock::instance().createTimer(this);
    connect(m_countdownTimer.get(), &Timer::timeout, this, [this]() {
        if (m_countdown > 0)
            safeSetState([this]() { --m_countdown; });
        // The tick that brings the count from 1 to 0 ends the timer. It is the sender of the
        // running signal, so it must not be destroyed here; release() also leaves the pointer
        // null, which close() and teardown() check for.
        if (m_countdown <= 0 && m_countdownTimer) {
            m_countdownTimer->stop();
            // Forgotten after this tick returns.
            m_countdownTimer.release()->deleteLater();
        }
    });
    m_countdownTimer->start(1000);
    emit changed();
}

// The coroutine runs at once up to its first wait, so m_checking is set before this returns and a
// second press is refused.
void CheckoutDialogModel::confirmPayment()
{
    if (m_checking || m_countdown > 0 || m_disposed || m_closed)
        return;
    fireAndForget(handleConfirmPayment(), QStringLiteral("checkout dialog: I have paid"));
}

void CheckoutDialogModel::cancelPressed()
{
    if (m_checking || m_disposed || m_closed || m_confirmingCancel)
        return;
    fireAndForget(handleCancelPressed(), QStringLiteral("checkout dialog: cancel"));
}

QCoro::Task<> CheckoutDialogModel::handleConfirmPayment()
{
    startCountdownOnce();
    safeSetState([this]() { m_checking = true; });
    const std::shared_ptr<bool> alive = m_alive;
    const auto &t = appLocalizations();
    qint64 status = checkout::kNoStatus;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing status function is reported the same way as a
        // failed request.
        if (!m_setup.checkOrderStatus)
            throwError(MessageException(t.checkOrderStatusFailed()));
        status = co_await m_setup.checkOrderStatus(m_setup.orderNo, true);
    } catch (...) {
        failure = std::current_exception();
    }
    // *alive must be tested first: it lives outside the model, while the other two flags are
    // members and unreadable once the model is gone.
    if (!*alive || m_disposed || m_closed)
        co_return;
    safeSetState([this]() { m_checking = false; });
    if (failure) {
        // The failure's own text, unaltered.
        message(t.checkOrderStatusFailed() + QStringLiteral(": ") + exceptionText(failure));
        co_return;
    }
    if (status == checkout::kNoStatus) {
        // No status was read (the page was busy or had no order): nothing was updated.
        message(t.checkOrderStatusFailed());
        co_return;
    }
    if (checkout::isPaidStatus(status)) {
        // Copied to a local because closeRequested may lead to the model's destruction, after
        // which m_setup could not be read.
        auto paid = m_setup.onPaid;
        close();
        if (paid)
            paid();
        co_return;
    }
    // Status 0 leaves a lasting note in the status area and 2 closes without calling either owner
    // callback. The rest only show a message and keep the dialog open.
    switch (status) {
    case 0:
        safeSetState([this, &t]() { m_statusMessage = t.orderPaidWaiting(); });
        break;
    case 2:
        message(t.orderCanceled());
        close();
        break;
    case 4:
        message(t.orderDeduction());
        break;
    default:
        message(t.orderStatusUpdated());
        break;
    }
}

// Checks the status before offering to cancel, so an order already paid ends in onPaid instead. A
// failed check or a missing status function leads on to the confirmation.
QCoro::Task<> CheckoutDialogModel::handleCancelPressed()
{
    safeSetState([this]() { m_checking = true; });
    const std::shared_ptr<bool> alive = m_alive;
    qint64 status = checkout::kNoStatus;
    try {
        if (m_setup.checkOrderStatus)
            status = co_await m_setup.checkOrderStatus(m_setup.orderNo, true);
    } catch (...) {
        // Silent: as for an unpaid order.
        status = checkout::kNoStatus;
    }
    if (!*alive || m_disposed || m_closed)
        co_return;
    safeSetState([this]() { m_checking = false; });
    if (checkout::isPaidStatus(status)) {
        auto paid = m_setup.onPaid;
        close();
        if (paid)
            paid();
        co_return;
    }
    safeSetState([this]() { m_confirmingCancel = true; });
}

void CheckoutDialogModel::answerCancelConfirm(int answer)
{
    if (!m_confirmingCancel || m_disposed || m_closed)
        return;
    // Must come before close(), after which safeSetState would drop the change. Answers 0 and -1
    // stop here, with the dialog still open.
    safeSetState([this]() { m_confirmingCancel = false; });
    if (answer != 1)
        return;
    // Started after the dialog closed; it runs on without the model.
    auto cancel = m_setup.onCancel;
    close();
    if (cancel)
        fireAndForget(cancel(), QStringLiteral("checkout dialog: cancel order"));
}
