// The plan detail page's purchase: the renewal gate, the order of the
// primary dialect and the hand-over to the payment page.
#include "pages/store/plan_detail_vm.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "l10n/l10n.h"
#include "pages/store/store_routes.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pages/store/plans_vm.h"

#include <QPointer>

namespace {

// How long a refused order's message stays up, in milliseconds.
constexpr qint64 kPurchaseMessageMs = 6000;
// Presses of "Buy now" this soon after a refused order are ignored.
constexpr qint64 kRefusedOrderPressGuardMs = 1000;

} // namespace

bool PlanDetailVM::renewBlocked() const
{
    return api() && PanelApi::isPanelExpiredRenewBlocked(m_plan, api()->subscribeInfo()->value());
}

std::optional<PaymentPageParams> PlanDetailVM::handOver(const QString &orderNo) const
{
    if (!m_choice.selected)
        return std::nullopt;
    // The option as the list shows it now (its preview and price).
    PriceOption option = *m_choice.selected;
    // The choice was stored when it was made, so its price may be older than the list's. Matching
    // by type takes the current entry; if the list no longer has that type, the stored option
    // stands.
    for (const auto &o : options())
        if (o.type == option.type)
            option = o;
    PaymentPageParams p;
    p.orderNo = orderNo;
    p.planId = m_plan.id;
    p.periodType = option.type;
    p.ppanelQuantity = ppanelQuantityFromOption(option);
    if (m_appliedCoupon)
        p.couponCode = m_appliedCoupon->code;
    std::optional<qint64> original;
    // The original price falls back in steps: the preview's price for this quantity, then the
    // option's tier list price, then its plain price, and 0 when none is known.
    if (usesPpanelOrderPre() && p.ppanelQuantity) {
        const auto shown = shownPreviews();
        const auto preview = shown.constFind(*p.ppanelQuantity);
        if (preview != shown.constEnd())
            original = preview->price;
    }
    if (!original)
        original = option.tierListPrice ? option.tierListPrice : option.price;
    p.originalPrice = original.value_or(0);
    p.finalPrice = amountToPay(option).value_or(0);
    return p;
}

QCoro::Task<> PlanDetailVM::handleBuyNow(QObject *context)
{
    if (!m_choice.selected || m_isBuying)
        co_return;
    if (m_refusedAtMs && Clock::instance().monotonicMs() - *m_refusedAtMs < kRefusedOrderPressGuardMs)
        co_return;
    PanelApi *panel = api();
    if (!panel)
        co_return;
    const auto &t = appLocalizations();
    if (renewBlocked()) {
        showMessage(t.planExpiredRenewBlocked(), MessageTone::error, kPurchaseMessageMs);
        co_return;
    }
    // Set before the first co_await, so a second press during the order request returns at the top
    // and creates no second order.
    m_isBuying = true;
    changed();
    auto alive = life();
    QPointer<QObject> where(context);
    std::exception_ptr failure;
    std::optional<PaymentPageParams> params;
    try {
        QString orderNo;
        // Only the primary dialect creates its order here. For the second one orderNo stays empty
        // and the payment page gets the plan, period and quantity instead.
        if (!panel->isSecondDialect()) {
            const std::optional<QString> coupon = m_appliedCoupon ? std::optional<QString>(m_appliedCoupon->code) : std::nullopt;
            orderNo = co_await panel->createOrder(m_plan.id, m_choice.selected->type, coupon);
        }
        if (alive)
            params = handOver(orderNo);
    } catch (...) {
        // A coroutine may not co_await inside a catch block, so the exception is kept and handled
        // further down.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_isBuying = false;
    changed();
    if (params) {
        if (m_paymentOpener)
            m_paymentOpener(where.data(), *params);
        else
            fireAndForget(StoreRoutes::openPaymentPage(where.data(), *params), QStringLiteral("payment page"));
        co_return;
    }
    if (!failure)
        co_return;
    // Stamped twice because m_isBuying is already false while funnelError runs. If the funnel ends
    // 800 ms after the refusal, the second stamp moves the guard's end from 1000 to 1800 ms.
    m_refusedAtMs = Clock::instance().monotonicMs();
    const std::optional<QString> text = co_await funnelError(*panel, failure);
    if (!text || !alive)
        co_return;
    m_refusedAtMs = Clock::instance().monotonicMs();
    const QString message = PanelApi::localizePanelOrderMessage(*text);
    SnackMessage m;
    m.text = message;
    m.durationMs = kPurchaseMessageMs;
    m.tone = MessageTone::error;
    m.origin = where;
    if (PanelApi::messageIndicatesPendingOrder(message)) {
        m.actionLabel = t.orders();
        // Captures only the guarded context, not this, so the action doesn't depend on the view
        // model still existing.
        m.action = [where]() { PlansVM::showOrders(where.data()); };
    }
    if (Messenger *messenger = appSeams().messenger)
        messenger->show(std::move(m));
}

void PlanDetailVM::buyNow(QObject *context)
{
    fireAndForget(handleBuyNow(context), QStringLiteral("plan detail buy"));
}
