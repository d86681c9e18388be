/*
 * Keeps the payment page's state and turns it into what QML shows. start loads the order and the
 * payment methods side by side; selectMethod then fixes the method whose fee goes into the price,
 * and pay hands over to submitPayment. The amounts come from one chain, priceBeforeFee to
 * finalPayAmount, which depends on the dialect and on whether the order came from the server, so
 * the rows and the pay button agree. Loads that change members after a wait take a life() token
 * first and check it before doing so.
 */
#include "pages/store/payment_vm.h"

#include "common/panel/payment_handling_fee.h"
#include "common/panel/plan_renew_gate.h"
#include "foundation/async.h"
#include "foundation/clock.h"
#include "l10n/l10n.h"
#include "pages/store/payment_method_icon.h"
#include "providers/cell.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/panel_formats.h"

#include <QVariantMap>

#include <cmath>

namespace paymentpage {

// A value outside the listed kinds gives an empty name. Without a default case, compilers that
// check switches can point out a kind added later.
QString kindName(PaymentInfoRow::Kind kind)
{
    switch (kind) {
    case PaymentInfoRow::Kind::heading: return QStringLiteral("heading");
    case PaymentInfoRow::Kind::text: return QStringLiteral("text");
    case PaymentInfoRow::Kind::price: return QStringLiteral("price");
    case PaymentInfoRow::Kind::struckPrice: return QStringLiteral("struck");
    case PaymentInfoRow::Kind::deduction: return QStringLiteral("deduction");
    case PaymentInfoRow::Kind::fee: return QStringLiteral("fee");
    case PaymentInfoRow::Kind::amount: return QStringLiteral("amount");
    case PaymentInfoRow::Kind::status: return QStringLiteral("status");
    }
    return {};
}

QString valueRole(const PaymentInfoRow &row)
{
    switch (row.kind) {
    case PaymentInfoRow::Kind::deduction: return QStringLiteral("tertiary");
    case PaymentInfoRow::Kind::fee: return QStringLiteral("error");
    case PaymentInfoRow::Kind::amount: return QStringLiteral("primary");
    case PaymentInfoRow::Kind::status:
        switch (row.status) {
        case 0: return QStringLiteral("primary");
        case 2: return QStringLiteral("error");
        case 3: return QStringLiteral("tertiary");
        default: return QStringLiteral("onSurface");
        }
    default: return QStringLiteral("onSurface");
    }
}

} // namespace paymentpage

// m_orderNo reads the member, not the moved-from argument, which needs m_params declared before
// it.
PaymentVM::PaymentVM(PaymentPageParams params, PanelApi *api, QObject *parent)
    : PanelViewModel(api, parent), m_params(std::move(params)), m_orderNo(m_params.orderNo)
{
    // Prices are formatted with the panel's symbol, so its change has to redraw them. this-> is
    // needed because the argument api hides the accessor.
    if (auto *panel = this->api())
        cells::watchWhileAlive(this, panel->currencySymbol(), [this] { emit stateChanged(); });
}

PaymentVM::~PaymentVM()
{
    // An open change-plan confirmation ends unanswered.
    if (m_changePlanAnswer)
        m_changePlanAnswer->complete(-1);
}

QString PaymentVM::formatPrice(std::optional<qint64> cents) const
{
    const QString symbol = shownCurrencySymbol(api());
    MoneyFormat format;
    // The sign is left out here; orderRows puts its own minus or plus in front.
    format.absolute = true;
    return formatMoney(cents, symbol, format);
}

// The number set on this page wins over the loaded order's, and the one the page was opened with
// comes last. Empty means no order is known yet, which makes submitPayment create one on the
// second dialect.
QString PaymentVM::effectiveOrderNo() const
{
    if (!m_orderNo.isEmpty())
        return m_orderNo;
    if (m_orderDetail && !m_orderDetail->tradeNo.isEmpty())
        return m_orderDetail->tradeNo;
    return m_params.orderNo;
}

bool PaymentVM::secondDialect() const { return api() && api()->isSecondDialect(); }

// A second-dialect server order of 1050 with a fee of 50 gives 1000; otherwise totalAmount is
// taken as it stands, or finalPrice while there is no order detail.
qint64 PaymentVM::priceBeforeFee() const
{
    if (!m_orderDetail)
        return m_params.finalPrice;
    // the second dialect's server puts the fee into the order's amount
    if (secondDialect() && m_orderFromServer)
        return m_orderDetail->totalAmount - m_orderDetail->handlingAmount.value_or(0);
    return m_orderDetail->totalAmount;
}

std::optional<PpanelOrderPre> PaymentVM::methodPreview() const
{
    // A preview answered for a method chosen earlier is ignored, as its fee belongs to that
    // method.
    if (m_methodPreview && m_selectedMethod && m_methodPreview->first == m_selectedMethod->id)
        return m_methodPreview->second;
    return std::nullopt;
}

// On the second dialect the server's order comes first, then the preview for the chosen method,
// then the local fee rounded toward zero. The first dialect adds the fee locally with halves
// rounded away from zero: 12.5 cents becomes 12 on the second dialect and 13 on the first.
qint64 PaymentVM::finalPayAmount() const
{
    if (secondDialect()) {
        // the order's amount is what the server charges, its fee included
        if (m_orderFromServer && m_orderDetail)
            return m_orderDetail->totalAmount;
        if (const auto preview = methodPreview())
            return preview->amount;
        return calculatePayAmountWithHandlingFee(priceBeforeFee(), m_selectedMethod, CentRounding::towardZero);
    }
    return calculatePayAmountWithHandlingFee(priceBeforeFee(), m_selectedMethod, CentRounding::halfAwayFromZero);
}

// A deduction or fee that is present counts even when it is 0, although orderRows leaves such a
// row out.
bool PaymentVM::shouldShowFinalAmount() const
{
    if (m_params.originalPrice != m_params.finalPrice)
        return true;
    if (!m_orderDetail)
        return false;
    const auto &d = *m_orderDetail;
    return d.totalAmount >= 1 || d.surplusAmount || d.discountAmount || d.balanceAmount || d.handlingAmount;
}

// Stands in for an order the panel has not made: no trade number, status 0 as for a waiting order,
// times in seconds. m_orderFromServer stays false with it, so pricing still uses the preview or
// the local fee.
OrderDetail PaymentVM::ppanelPendingOrderDetail() const
{
    OrderDetail d;
    d.planId = m_params.planId;
    d.type = 1;
    d.period = m_params.periodType;
    d.totalAmount = m_params.finalPrice;
    d.status = 0;
    const qint64 now = Clock::instance().nowMs() / 1000;
    d.createdAt = now;
    d.updatedAt = now;
    return d;
}

QList<PaymentInfoRow> PaymentVM::orderRows() const
{
    using Kind = PaymentInfoRow::Kind;
    const auto &t = appLocalizations();
    QList<PaymentInfoRow> rows;
    rows.append({Kind::heading, t.orderInfo(), {}, 0});
    const QString orderNo = effectiveOrderNo();
    if (!orderNo.isEmpty())
        rows.append({Kind::text, t.tradeNo(), orderNo, 0});
    if (m_params.couponCode)
        rows.append({Kind::text, t.couponCode(), *m_params.couponCode, 0});
    // With 2000 before and 1500 now, 2000 is shown struck through; when the current price is not
    // lower, it is shown plain under the same label.
    const qint64 current = priceBeforeFee();
    if (current < m_params.originalPrice)
        rows.append({Kind::struckPrice, t.originalPrice(), formatPrice(m_params.originalPrice), 0});
    else
        rows.append({Kind::price, t.originalPrice(), formatPrice(current), 0});
    const bool second = api() && api()->isSecondDialect();
    // This reduction, 500 for 2000 against 1500, comes from the page's parameters and so can show
    // before an order exists.
    if (second && m_params.finalPrice < m_params.originalPrice)
        rows.append({Kind::deduction, t.discountAmount(), QStringLiteral("-") + formatPrice(m_params.originalPrice - m_params.finalPrice), 0});
    if (m_orderDetail) {
        const auto &d = *m_orderDetail;
        if (d.surplusAmount.value_or(0) > 0)
            rows.append({Kind::deduction, t.oldPlanDeduction() + QStringLiteral(":"), QStringLiteral("-") + formatPrice(*d.surplusAmount), 0});
        if (d.discountAmount.value_or(0) > 0)
            rows.append({Kind::deduction, t.couponDeduction(), QStringLiteral("-") + formatPrice(*d.discountAmount), 0});
        if (d.balanceAmount.value_or(0) > 0)
            rows.append({Kind::deduction, t.balanceDeduction(), QStringLiteral("-") + formatPrice(*d.balanceAmount), 0});
        if (d.handlingAmount.value_or(0) > 0)
            rows.append({Kind::fee, t.handlingAmount(), QStringLiteral("+") + formatPrice(*d.handlingAmount), 0});
        // a second-dialect order not yet made: the chosen method's fee as the server will add it
        if (secondDialect() && !m_orderFromServer && m_selectedMethod && finalPayAmount() > priceBeforeFee())
            rows.append({Kind::fee, t.handlingAmount(), QStringLiteral("+") + formatPrice(finalPayAmount() - priceBeforeFee()), 0});
    }
    if (shouldShowFinalAmount())
        rows.append({Kind::amount, t.amountToPay() + QStringLiteral(":"), formatPrice(finalPayAmount()), 0});
    if (m_orderDetail)
        rows.append({Kind::status, t.status(), orderStatusText(m_orderDetail->status), m_orderDetail->status});
    return rows;
}

void PaymentVM::setOrderNo(const QString &orderNo)
{
    m_orderNo = orderNo;
    changed();
}

void PaymentVM::setProcessing(bool processing)
{
    m_isProcessing = processing;
    changed();
}

int PaymentVM::view() const
{
    // Loading hides an error: a failed order load shows only once the methods have answered.
    if (m_isLoading)
        return Loading;
    return m_errorMessage ? Error : Ready;
}

QVariantList PaymentVM::orderRowsVariant() const
{
    QVariantList list;
    for (const auto &row : orderRows()) {
        list << QVariantMap{{QStringLiteral("kind"), paymentpage::kindName(row.kind)},
                            {QStringLiteral("label"), row.label},
                            {QStringLiteral("value"), row.value},
                            {QStringLiteral("status"), row.status},
                            {QStringLiteral("valueRole"), paymentpage::valueRole(row)}};
    }
    return list;
}

QVariantList PaymentVM::methodsVariant() const
{
    QVariantList list;
    auto money = [this](qint64 cents) { return formatPrice(cents); };
    for (const auto &method : m_paymentMethods) {
        const bool fee = paymentMethodHasHandlingFee(method);
        const auto icon = api() ? paymentMethodIconUrl(method, *api()) : std::nullopt;
        list << QVariantMap{{QStringLiteral("methodId"), method.id},
                            {QStringLiteral("name"), method.name},
                            {QStringLiteral("iconUrl"), icon.value_or(QString())},
                            {QStringLiteral("feeLabel"), fee ? formatPaymentHandlingFeeLabel(method, money) : QString()},
                            {QStringLiteral("selected"), m_selectedMethod && m_selectedMethod->id == method.id}};
    }
    return list;
}

QString PaymentVM::payLabel() const
{
    const auto &t = appLocalizations();
    if (m_paymentMethods.isEmpty())
        return t.noPaymentMethod();
    return t.immediatelyPay() + QStringLiteral(" ") + formatPrice(finalPayAmount());
}

// ---- loads ----

QCoro::Task<> PaymentVM::loadInitialData()
{
    // Both tasks are started before either is waited for, so the loads overlap; the wait ends only
    // when both have settled.
    auto detail = promiseOf(fetchOrderDetail());
    auto methods = promiseOf(fetchPaymentMethods());
    co_await detail.settled();
    co_await methods.settled();
}

// An empty number asks the panel for nothing: the second dialect then gets the local order, the
// first keeps what it has. A failure keeps the earlier detail and only sets the error.
QCoro::Task<> PaymentVM::fetchOrderDetail(std::optional<QString> orderNo)
{
    const QString number = orderNo.value_or(effectiveOrderNo());
    auto alive = life();
    auto *panel = api();
    if (!number.isEmpty()) {
        if (!panel)
            co_return;
        try {
            OrderDetail detail = co_await panel->fetchOrderDetail(number);
            if (!alive)
                co_return;
            m_orderDetail = std::move(detail);
            m_orderFromServer = true;
        } catch (...) {
            if (!alive)
                co_return;
            m_errorMessage = appLocalizations().failedGetOrderInfo() + userErrorText(std::current_exception());
        }
        changed();
        co_return;
    }
    if (panel && panel->isSecondDialect()) {
        m_orderDetail = ppanelPendingOrderDetail();
        changed();
    }
}

QCoro::Task<> PaymentVM::previewWithMethod(qint64 methodId)
{
    // The second dialect's plan purchase before its order exists: the
    // server's price with this method's fee (a preview with its id).
    auto *panel = api();
    // Any known order number rules the preview out, since the price then comes from that order; so
    // do a missing quantity, a reset_price purchase and a plan id that is not positive.
    if (!panel || !panel->isSecondDialect() || m_orderFromServer || !effectiveOrderNo().isEmpty() || !m_params.ppanelQuantity
        || m_params.periodType == QLatin1String("reset_price") || m_params.planId <= 0)
        co_return;
    if (m_methodPreview && m_methodPreview->first == methodId)
        co_return;
    auto alive = life();
    try {
        PpanelOrderPre preview = co_await panel->previewPpanelOrder(m_params.couponCode, *m_params.ppanelQuantity, m_params.planId, methodId);
        if (!alive)
            co_return;
        // Stored with its method's id because the selection may have changed during the wait;
        // methodPreview compares the two.
        m_methodPreview = std::make_pair(methodId, preview);
        changed();
    } catch (...) {
        // the fee worked out here stands in
    }
}

QCoro::Task<> PaymentVM::fetchPaymentMethods()
{
    auto alive = life();
    auto *panel = api();
    if (!panel)
        co_return;
    try {
        QList<PaymentMethod> methods = co_await panel->fetchPaymentMethods();
        if (!alive)
            co_return;
        // Loading ends with the methods' answer or failure, not with the order's.
        m_isLoading = false;
        if (methods.isEmpty())
            showMessage(appLocalizations().noPaymentMethod(), MessageTone::plain, 2000);
        else
            m_paymentMethods = std::move(methods);
    } catch (...) {
        if (!alive)
            co_return;
        m_errorMessage = appLocalizations().failedGetPaymentMethod() + userErrorText(std::current_exception());
        m_isLoading = false;
    }
    changed();
}

// Goes through the Loading view, whereas refreshData leaves the page up and reports by message.
QCoro::Task<> PaymentVM::retryInitialLoad()
{
    m_isLoading = true;
    m_errorMessage.reset();
    changed();
    co_await loadInitialData();
}

QCoro::Task<> PaymentVM::refreshData()
{
    if (m_isRefreshing || m_isProcessing)
        co_return;
    const qint64 now = Clock::instance().monotonicMs();
    // The spacing counts from the end of the last refresh, failed ones included.
    if (m_lastRefreshAtMs && now - *m_lastRefreshAtMs < kRefreshSpacingMs) {
        // The message counts whole seconds: the time left, rounded up.
        const qint64 leftMs = kRefreshSpacingMs - (now - *m_lastRefreshAtMs);
        // 1001 ms left gives 2000 / 1000 = 2 seconds and 1000 ms gives 1999 / 1000 = 1, so a wait
        // never reads as 0.
        const int seconds = int((leftMs + 999) / 1000);
        showMessage(appLocalizations().pleaseWaitSeconds(seconds), MessageTone::plain, 1000);
        co_return;
    }
    m_isRefreshing = true;
    // Cleared so that the check after the load sees only this refresh's failure.
    m_errorMessage.reset();
    changed();
    auto alive = life();
    co_await loadInitialData();
    if (!alive)
        co_return;
    m_isRefreshing = false;
    m_lastRefreshAtMs = Clock::instance().monotonicMs();
    if (!m_errorMessage)
        showMessage(appLocalizations().refreshSuccess(), MessageTone::success, 1000);
    else
        showMessage(appLocalizations().refreshFailed(*m_errorMessage), MessageTone::error, 2000);
    changed();
}

// Unlike onCancelOrder it sets no busy flag and closes nothing; answerCancelConfirm leaves the
// page when this gives true.
QCoro::Task<bool> PaymentVM::cancelOrderSilently()
{
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel)
        co_return false;
    const auto &t = appLocalizations();
    try {
        const bool cancelled = co_await panel->cancelOrder(effectiveOrderNo());
        if (!alive)
            co_return false;
        showMessage(cancelled ? t.orderCanceled() : t.orderCancelFailed());
        co_return cancelled;
    } catch (...) {
        if (alive)
            showMessage(t.cancelOrderFailed() + QStringLiteral(": ") + userErrorText(std::current_exception()));
    }
    co_return false;
}

// ---- invokables ----

void PaymentVM::start() { fireAndForget(loadInitialData(), QStringLiteral("payment page load")); }
void PaymentVM::retry() { fireAndForget(retryInitialLoad(), QStringLiteral("payment page retry")); }
void PaymentVM::refresh() { fireAndForget(refreshData(), QStringLiteral("payment page refresh")); }

// An unknown id changes nothing. The method is copied, so the selection survives a reload of the
// list.
void PaymentVM::selectMethod(qint64 id)
{
    for (const auto &method : m_paymentMethods) {
        if (method.id != id)
            continue;
        m_selectedMethod = method;
        changed();
        if (!m_orderDetail)
            fireAndForget(fetchOrderDetail(), QStringLiteral("payment page order detail"));
        fireAndForget(previewWithMethod(method.id), QStringLiteral("payment page method preview"));
        return;
    }
}

// payEnabled has to guarantee a selected method, which is dereferenced right after. The signal
// carries the amount as it stood before the submission changes anything.
void PaymentVM::pay()
{
    if (!payEnabled())
        return;
    emit payRequested(m_selectedMethod->id, finalPayAmount());
    fireAndForget(submitPayment(), QStringLiteral("payment submission"));
}

void PaymentVM::goBack()
{
    if (interceptsBack())
        back();
    else
        emit leaveRequested();
}

// Ignored while a payment runs or the question is already open. Otherwise the page is left at once
// unless a waiting order with a number exists; then it stays and asks, and answerCancelConfirm
// carries on.
void PaymentVM::back()
{
    if (m_isProcessing || m_confirmingCancel)
        return;
    if (!m_orderDetail) {
        emit leaveRequested();
        return;
    }
    // The second dialect's local order has no panel order to cancel yet.
    if (m_orderDetail->status == 0 && !effectiveOrderNo().isEmpty()) {
        m_confirmingCancel = true;
        changed();
        return;
    }
    emit leaveRequested();
}

void PaymentVM::answerCancelConfirm(int answer)
{
    if (!m_confirmingCancel)
        return;
    m_confirmingCancel = false;
    changed();
    if (answer != 1)
        return;
    // The page comes in as a parameter because a coroutine's parameters live in its own frame,
    // while captures would die with the lambda once this method returns.
    auto run = [](PaymentVM *self) -> QCoro::Task<> {
        auto alive = self->life();
        const bool cancelled = co_await self->cancelOrderSilently();
        if (cancelled && alive)
            emit self->leaveRequested();
    };
    fireAndForget(run(this), QStringLiteral("payment page cancel"));
}
