/*
 * Pays an existing order by handing a CheckoutFlow the hooks for one calling screen: whether it is
 * still shown, how to check the order's status and how to cancel it. run builds the shown test
 * first, and the cancel and failure messages both pass through it, so a closed screen gets
 * neither. An exception from the flow ends as a message and false instead of reaching the caller.
 */
#include "pages/store/payment_checkout_runner.h"

#include "foundation/async.h"
#include "l10n/l10n.h"
#include "pages/store/checkout_flow.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QPointer>

namespace {

// The calling screen is shown: its object lives and, for a view model, its
// page is mounted.
std::function<bool()> checkoutRunnerShown(QObject *context)
{
    QPointer<QObject> guard(context);
    // The flag tells a context that was null from the start, which counts as shown, from one
    // destroyed since, which also leaves the guard null.
    const bool hadContext = context != nullptr;
    return [guard, hadContext]() {
        if (!hadContext)
            return true;
        if (!guard)
            return false;
        if (auto *vm = qobject_cast<PanelViewModel *>(guard.data()))
            return vm->mounted();
        return true;
    };
}

void checkoutRunnerMessage(const std::function<bool()> &shown, const QString &text)
{
    if (!shown())
        return;
    if (Messenger *messenger = appSeams().messenger) {
        SnackMessage m;
        m.text = text;
        messenger->show(std::move(m));
    }
}

// The dialog's confirmed cancel; its outcome shows on the calling screen
// (the dialog has closed by then).
QCoro::Task<bool> checkoutRunnerCancel(PanelApi *api, QString tradeNo, std::function<bool()> shown)
{
    const auto &t = appLocalizations();
    try {
        const bool cancelled = co_await api->cancelOrder(tradeNo);
        checkoutRunnerMessage(shown, cancelled ? t.orderCanceled() : t.orderCancelFailed());
        co_return cancelled;
    } catch (...) {
        checkoutRunnerMessage(shown, t.cancelOrderFailed() + QStringLiteral(": ") + userErrorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<qint64> checkoutRunnerStatus(PanelApi *api, QString tradeNo)
{
    co_return co_await api->checkOrderStatus(tradeNo);
}

} // namespace

QCoro::Task<bool> PaymentCheckoutRunner::run(QObject *context, QString tradeNo, qint64 paymentMethodId, std::optional<Json> instructions,
                                             PanelApi *api)
{
    PanelApi *panel = api ? api : panelApi();
    const std::function<bool()> shown = checkoutRunnerShown(context);
    if (!panel || !shown())
        co_return false;
    CheckoutHooks hooks;
    hooks.context = context;
    hooks.shown = shown;
    hooks.awaitDialog = true;
    // The hook lambdas only start free coroutines that take their arguments by value, so a
    // suspended task doesn't depend on the lambda's captures.
    hooks.checkOrderStatus = [panel](QString orderNo, bool) { return checkoutRunnerStatus(panel, std::move(orderNo)); };
    hooks.onCancel = [panel, tradeNo, shown]() { return checkoutRunnerCancel(panel, tradeNo, shown); };
    CheckoutFlow flow(*panel, std::move(hooks));
    std::exception_ptr failure;
    try {
        co_return co_await flow.run(tradeNo, paymentMethodId, std::move(instructions));
    } catch (...) {
        // co_await isn't allowed inside a catch handler, so the exception is kept and funnelled
        // after it.
        failure = std::current_exception();
    }
    if (!shown())
        co_return false;
    // No text from the funnel means no message, but the result is still false.
    const std::optional<QString> text = co_await funnelError(*panel, failure);
    if (text)
        checkoutRunnerMessage(shown, appLocalizations().paymentFailed() + QStringLiteral(": ") + *text);
    co_return false;
}
