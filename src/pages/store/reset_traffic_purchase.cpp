#include "pages/store/reset_traffic_purchase.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pages/store/plans_vm.h"
#include "pages/store/store_routes.h"
#include "pagekit/panelkit/error_funnel.h"
#include "widgets/dialogs.h"
#include "widgets/overlay_host.h"

#include <QPointer>

namespace {

const QString kTimeoutLabel = QStringLiteral("reset plan detail");

ResetPurchaseHooks makeDefaults()
{
    ResetPurchaseHooks h;
    h.confirm = [](QObject *) -> QCoro::Task<std::optional<bool>> {
        const auto &l = appLocalizations();
        MessageOptions options;
        options.title = l.resetTraffic();
        options.confirmText = l.confirm();
        options.cancelable = true;
        co_return co_await Dialogs::showMessage(l.resetPackageNotice(), options);
    };
    h.showLoading = [](QObject *context) -> std::function<void()> {
        OverlayHost *host = OverlayHost::nearest(context);
        if (!host)
            return {};
        QPointer<OverlayEntry> entry =
            host->openDialog(QVariant(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/ResetLoadingDialog.qml"))), {}, false);
        return [entry]() {
            if (entry)
                entry->close(QVariant());
        };
    };
    h.openPayment = [](QObject *context, PaymentPageParams params) { return StoreRoutes::openPaymentPage(context, std::move(params)); };
    h.showOrders = [](QObject *context) { PlansVM::showOrders(context); };
    return h;
}

// The calling screen: gone once a given context is destroyed.
struct CallingScreen {
    QPointer<QObject> context;
    bool hadContext;
    explicit CallingScreen(QObject *c) : context(c), hadContext(c != nullptr) {}
    bool shown() const { return !hadContext || context; }
};

} // namespace

ResetPurchaseHooks &ResetPurchaseHooks::defaults()
{
    static ResetPurchaseHooks hooks = makeDefaults();
    return hooks;
}

QCoro::Task<> startResetTrafficPurchase(QObject *context, qint64 planId, PanelApi *api, ResetPurchaseHooks hooks)
{
    if (planId <= 0)
        co_return;
    PanelApi *panel = api ? api : panelApi();
    if (!panel)
        co_return;
    const CallingScreen screen(context);
    const auto &l = appLocalizations();

    std::optional<bool> answer;
    try {
        if (hooks.confirm)
            answer = co_await hooks.confirm(context);
    } catch (...) {
        answer.reset();
    }
    if (answer != std::optional<bool>(true) || !screen.shown())
        co_return;

    // Shown once and closed at most once, whichever way the run ends.
    std::function<void()> closeLoading = hooks.showLoading ? hooks.showLoading(screen.context.data()) : std::function<void()>();
    bool loadingShown = true;
    // The dialog may sit on a navigator that outlives the screen, so it is
    // closed even when the screen is gone: a non-dismissible wait never stays.
    const auto dismissLoading = [&]() {
        if (!loadingShown)
            return;
        loadingShown = false;
        if (closeLoading)
            closeLoading();
    };

    std::exception_ptr failure;
    std::optional<PaymentPageParams> params;
    try {
        const PlanDetail plan = co_await withTimeout(panel->fetchPlanDetail(planId), kResetPlanDetailTimeoutMs, kTimeoutLabel);
        if (!plan.resetPrice || *plan.resetPrice < 1)
            throwError(AppException(l.getPlanDetailFailed()));
        // The second dialect makes the reset order with its payment method:
        // the payment page asks for the method first and makes the order then.
        const QString tradeNo =
            panel->isSecondDialect() ? QString() : co_await panel->createOrder(planId, QStringLiteral("reset_price"), std::nullopt);
        PaymentPageParams p;
        p.orderNo = tradeNo;
        p.planId = planId;
        p.periodType = QStringLiteral("reset_price");
        p.originalPrice = *plan.resetPrice;
        p.finalPrice = *plan.resetPrice;
        params = p;
    } catch (const TimeoutException &e) {
        // This wait's own limit reads as the request time-out; a time-out of
        // the panel client keeps its own text.
        failure = e.limitMs() == kResetPlanDetailTimeoutMs && e.text().endsWith(kTimeoutLabel)
                      ? std::make_exception_ptr(AppException(l.requestTimeout()))
                      : std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    dismissLoading();
    if (!screen.shown())
        co_return;
    if (params) {
        if (hooks.openPayment) {
            try {
                co_await hooks.openPayment(screen.context.data(), *params);
            } catch (...) {
                // The payment page reports its own failures.
            }
        }
        co_return;
    }
    const std::optional<QString> text = co_await funnelError(*panel, failure);
    if (!text || !screen.shown())
        co_return;
    SnackMessage m;
    m.text = *text;
    m.durationMs = 4000;
    m.tone = MessageTone::error;
    if (PanelApi::messageIndicatesPendingOrder(*text) && hooks.showOrders) {
        m.actionLabel = l.orders();
        QPointer<QObject> where = screen.context;
        auto showOrders = hooks.showOrders;
        m.action = [where, showOrders]() { showOrders(where.data()); };
    }
    if (Messenger *messenger = appSeams().messenger)
        messenger->show(std::move(m));
}
