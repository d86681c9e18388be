// The payment page's submission: from "Pay now" until the order is paid,
// cancelled or left waiting in the checkout dialog.
#include "pages/store/checkout_flow.h"
#include "pages/store/payment_vm.h"

#include "foundation/clock.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/error_funnel.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The success path; it needs nothing of the page, which may be gone.
void paymentPageSucceeded(PanelApi *panel)
{
    if (panel)
        panel->notifyPaymentSuccess();
    if (PanelNavigator *navigator = appSeams().navigator) {
        navigator->toPage(PageLabel::dashboard);
        navigator->popToFirst();
    }
    PaymentVM::showSuccessMessage();
}

// The page is held weakly: once it is gone the answer is kNoStatus, without a call to the panel.
QCoro::Task<qint64> paymentPageStatus(QPointer<PaymentVM> page, QString orderNo, bool fromDialog)
{
    if (!page)
        co_return checkout::kNoStatus;
    co_return co_await page->checkOrderStatus(std::move(orderNo), fromDialog);
}

QCoro::Task<bool> paymentPageCancel(QPointer<PaymentVM> page)
{
    if (!page)
        co_return false;
    co_return co_await page->onCancelOrder();
}

} // namespace

// The deduction wording needs a surplus of at least 1; a missing surplus counts as 0, and so does
// a missing order.
QString PaymentVM::changePlanText() const
{
    const auto &t = appLocalizations();
    const bool deducted = m_orderDetail && m_orderDetail->surplusAmount.value_or(0) >= 1;
    return deducted ? t.changePlanConfirm() : t.changePlanConfirmDesc();
}

// Waits until answerChangePlan or the destructor completes the promise; only 1 confirms. The
// stored copy and the local one share one result, and the local copy lets the wait go on after the
// member is reset.
QCoro::Task<bool> PaymentVM::showChangePlanConfirmDialog()
{
    Promise<int> answer;
    m_changePlanAnswer = answer;
    changed();
    auto alive = life();
    const int value = co_await answer;
    co_return alive && value == 1;
}

void PaymentVM::answerChangePlan(int answer)
{
    if (!m_changePlanAnswer)
        return;
    const Promise<int> pending = *m_changePlanAnswer;
    // Cleared before completing, so that a waiter resumed by complete finds no question open; the
    // local copy keeps the promise usable.
    m_changePlanAnswer.reset();
    changed();
    pending.complete(answer);
}

QCoro::Task<> PaymentVM::submitPayment()
{
    // A press is dropped while a payment runs, the methods still load or a change-plan question is
    // open, so one page doesn't start two submissions at once.
    if (m_isProcessing || m_isLoading || m_changePlanAnswer)
        co_return;
    const auto &t = appLocalizations();
    if (!m_selectedMethod) {
        showMessage(t.selectPaymentMethod());
        co_return;
    }
    auto alive = life();
    if (m_orderDetail && m_orderDetail->type == 3) {
        const bool confirmed = co_await showChangePlanConfirmDialog();
        // The dialog may stay open for long: the page can have gone, another payment begun or the
        // selection been dropped meanwhile, so each is checked again.
        if (!confirmed || !alive || m_isProcessing || !m_selectedMethod)
            co_return;
    }
    PanelApi *panel = api();
    if (!panel)
        co_return;
    const qint64 methodId = m_selectedMethod->id;
    setProcessing(true);

    QPointer<PaymentVM> self(this);
    CheckoutHooks hooks;
    hooks.shown = [alive]() { return alive.alive(); };
    hooks.checkOrderStatus = [self](QString orderNo, bool fromDialog) { return paymentPageStatus(self, std::move(orderNo), fromDialog); };
    // Captures only the panel, so a payment confirmed after the page has closed still notifies and
    // navigates.
    hooks.onPaid = [panel]() { paymentPageSucceeded(panel); };
    hooks.onCancel = [self]() { return paymentPageCancel(self); };
    hooks.onDirectPaid = [self]() {
        if (self)
            self->handleDirectPaymentSuccess();
    };
    // Ends the busy state although the flow may still be going on; checkOrderStatus refuses to ask
    // the panel until the flag is cleared.
    hooks.onAnswered = [self, alive]() {
        if (self && alive)
            self->setProcessing(false);
    };
    hooks.awaitDialog = false;
    CheckoutFlow flow(*panel, std::move(hooks));

    std::exception_ptr failure;
    try {
        // One order per page: the second dialect creates it while none is
        // known, later presses pay that one.
        QString number = effectiveOrderNo();
        std::optional<Json> instructions;
        // An order number already known skips creation, so a new press after a failed checkout
        // pays the same order. The created order may bring its checkout instructions along, which
        // are passed on to the flow.
        if (panel->isSecondDialect() && number.isEmpty()) {
            PpanelOrderCreation created = co_await panel->createPpanelPlanOrderWithPayment(m_params.couponCode, methodId, m_params.periodType,
                                                                                           m_params.planId, m_params.ppanelQuantity);
            number = created.orderNo;
            instructions = std::move(created.checkout);
            // A page that has gone only misses the update; the payment goes on with the local
            // number.
            if (alive) {
                m_orderNo = number;
                changed();
                co_await fetchOrderDetail(number);
            }
        }
        co_await flow.run(number, methodId, std::move(instructions));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive)
        co_return;
    setProcessing(false);
    const std::optional<QString> text = co_await funnelError(*panel, failure);
    if (text && alive)
        showMessage(t.paymentFailed() + QStringLiteral(": ") + PanelApi::localizePanelOrderMessage(*text));
}

// Needs the mounted page, unlike paymentPageSucceeded: the pop waits on a timer bound to this
// page, and if the page goes first, neither the pop nor the later success message follows.
void PaymentVM::handleDirectPaymentSuccess()
{
    if (!mounted())
        return;
    showMessage(appLocalizations().paymentSuccess());
    if (api())
        api()->notifyPaymentSuccess();
    if (PanelNavigator *navigator = appSeams().navigator)
        navigator->toPage(PageLabel::dashboard);
    auto alive = life();
    Clock::instance().singleShot(kDirectSuccessPopDelayMs, this, [alive]() {
        if (!alive)
            return;
        if (PanelNavigator *navigator = appSeams().navigator)
            navigator->popToFirst();
        showSuccessMessage();
    });
}

void PaymentVM::onPaymentSuccess()
{
    paymentPageSucceeded(api());
}

// The counterpart for a paid status found by checking: it has its own delay and passes
// buySuccessDesc in place of the default text.
void PaymentVM::navigateToHomeWithSuccess()
{
    if (api())
        api()->notifyPaymentSuccess();
    if (PanelNavigator *navigator = appSeams().navigator)
        navigator->toPage(PageLabel::dashboard);
    auto alive = life();
    Clock::instance().singleShot(kStatusSuccessPopDelayMs, this, [alive]() {
        if (!alive)
            return;
        if (PanelNavigator *navigator = appSeams().navigator)
            navigator->popToFirst();
        showSuccessMessage(appLocalizations().buySuccessDesc());
    });
}

void PaymentVM::showSuccessMessage(std::optional<QString> text)
{
    // Resolved now and captured by value, since the timer belongs to the application and may fire
    // after the page is destroyed.
    const QString shown = text.value_or(appLocalizations().buySuccess());
    // The page is gone by then: the root navigator's context decides.
    Clock::instance().singleShot(kSuccessMessageDelayMs, QCoreApplication::instance(), [shown]() {
        PanelNavigator *navigator = appSeams().navigator;
        Messenger *messenger = appSeams().messenger;
        if (!navigator || !navigator->hasCurrentContext() || !messenger)
            return;
        SnackMessage m;
        m.text = shown;
        m.tone = MessageTone::success;
        messenger->show(std::move(m));
    });
}

// Says the status first, then goes home if it counts as paid; an unlisted number gets the general
// text.
void PaymentVM::showStatusMessage(qint64 status)
{
    const auto &t = appLocalizations();
    QString text;
    switch (status) {
    case 0: text = t.orderPaidWaiting(); break;
    case 1: text = t.orderPaidSuccess(); break;
    case 2: text = t.orderCanceled(); break;
    case 3: text = t.orderCompleted(); break;
    case 4: text = t.orderDeduction(); break;
    default: text = t.orderStatusUpdated(); break;
    }
    showMessage(text);
    if (checkout::isPaidStatus(status))
        navigateToHomeWithSuccess();
}

// A blank orderNo falls back to the page's own number. From the dialog this only reports: no page
// message, no reload, and a failed request is thrown on. From the page the order is read again
// before the status message, and a failure becomes a message with kNoStatus.
QCoro::Task<qint64> PaymentVM::checkOrderStatus(QString orderNo, bool fromDialog)
{
    if (m_isProcessing)
        co_return checkout::kNoStatus;
    const auto &t = appLocalizations();
    const QString number = orderNo.trimmed().isEmpty() ? effectiveOrderNo() : orderNo;
    if (number.isEmpty()) {
        if (!fromDialog)
            showMessage(t.checkOrderStatusFailed());
        co_return checkout::kNoStatus;
    }
    PanelApi *panel = api();
    if (!panel)
        co_return checkout::kNoStatus;
    auto alive = life();
    try {
        const qint64 status = co_await panel->checkOrderStatus(number);
        if (!alive)
            co_return checkout::kNoStatus;
        if (!fromDialog) {
            co_await fetchOrderDetail();
            if (alive)
                showStatusMessage(status);
        }
        co_return status;
    } catch (...) {
        // The dialog reports the failure itself, with its text.
        if (fromDialog)
            throw;
        if (alive)
            showMessage(t.checkOrderStatusFailed() + QStringLiteral(": ") + userErrorText(std::current_exception()));
    }
    co_return checkout::kNoStatus;
}

// Returns true only for a cancellation the panel accepted while the page lived; the page then
// closes with false after kCancelCloseDelayMs. A refusal or an error clears the busy flag, so the
// user can try again.
QCoro::Task<bool> PaymentVM::onCancelOrder()
{
    auto alive = life();
    PanelApi *panel = api();
    if (!alive || !panel)
        co_return false;
    const auto &t = appLocalizations();
    setProcessing(true);
    try {
        const bool cancelled = co_await panel->cancelOrder(effectiveOrderNo());
        if (!alive)
            co_return false;
        setProcessing(false);
        if (!cancelled) {
            showMessage(t.orderCancelFailed());
            co_return false;
        }
        showMessage(t.orderCanceled());
        Clock::instance().singleShot(kCancelCloseDelayMs, this, [this, alive]() {
            if (alive)
                emit closeWithFalse();
        });
        co_return true;
    } catch (...) {
        if (alive) {
            setProcessing(false);
            showMessage(t.cancelOrderFailed() + QStringLiteral(": ") + userErrorText(std::current_exception()));
        }
    }
    co_return false;
}
