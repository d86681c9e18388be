/*
 * Loads the panel's orders and keeps them as rows for a list view. OrdersVM starts its coroutines
 * from plain methods through fireAndForget, and OrderListModel turns each answer into row
 * removals, moves, inserts and changes instead of a reset. A successful cancel and a closed
 * payment page both lead back to fetchOrders, which also feeds the shared count of pending orders.
 * The coroutines take life() first and test it after a wait before they touch members again,
 * because the view model may be gone by then.
 */
#include "pages/store/orders_vm.h"
#include "pagekit/panelkit/list_view_state.h"

#include "foundation/async.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"
#include "pages/store/content_services.h"
#include "pages/store/order_rules.h"
#include "pages/store/store_routes.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/panel_formats.h"

#include <QHash>

#include <utility>

// ---- the model ----

namespace {

// Row keys: the trade number and its occurrence, so repeated (or empty)
// numbers still match one row each.
QStringList orderRowKeys(const QList<Order> &orders)
{
    QHash<QString, int> seen;
    QStringList keys;
    keys.reserve(orders.size());
    // The count starts at 0 for a new number: the trade numbers A, B, A give "A#0", "B#0", "A#1".
    for (const auto &o : orders)
        keys.append(o.tradeNo + QLatin1Char('#') + QString::number(seen[o.tradeNo]++));
    return keys;
}

} // namespace

OrderListModel::OrderListModel(QObject *parent) : QAbstractListModel(parent) { followLanguage(this); }

QHash<int, QByteArray> OrderListModel::roleNames() const
{
    return {{TradeNo, "tradeNo"},       {Title, "title"},           {PeriodText, "periodText"},   {AmountText, "amountText"},
            {CreatedText, "createdText"}, {PaidText, "paidText"},   {StatusText, "statusText"},   {StatusIcon, "statusIcon"},
            {AccentRole, "accentRole"},   {HeaderRole, "headerRole"}, {HeaderOpacity, "headerOpacity"}, {Waiting, "waiting"},
            {Cancelling, "cancelling"}};
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Order &o = m_orders.at(index.row());
    static const QString dateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    switch (role) {
    case TradeNo: return o.tradeNo;
    case Title: return orderTitle(o, m_secondDialect);
    case PeriodText: return orderPeriodText(o.period, o.plan ? o.plan->unitTime : std::nullopt);
    case AmountText: return formatMoney(o.totalAmount, m_symbol);
    case CreatedText: return formatLocalDate(o.createdAt, dateFormat);
    case PaidText: return o.paidAt ? formatLocalDate(*o.paidAt, dateFormat) : QString();
    case StatusText: return orderStatusStyle(o.status).text;
    case StatusIcon: return orderStatusStyle(o.status).icon;
    case AccentRole: return orderStatusStyle(o.status).accentRole;
    case HeaderRole: return orderStatusStyle(o.status).headerRole;
    case HeaderOpacity: return orderStatusStyle(o.status).headerOpacity;
    case Waiting: return o.status == 0;
    case Cancelling: return m_cancelling.contains(o.tradeNo);
    default: return {};
    }
}

// Brings the rows to next in two passes: drop what is no longer wanted, then settle the positions
// from the top. With rows A, B, C and next C, A, D, B is removed, C moves to the front, A already
// fits and D is inserted. keys must change together with m_orders at every step, since it is what
// the rows are matched by.
void OrderListModel::setOrders(QList<Order> next)
{
    const QStringList nextKeys = orderRowKeys(next);
    const QSet<QString> wanted(nextKeys.cbegin(), nextKeys.cend());
    QStringList keys = orderRowKeys(m_orders);
    // Backwards, so that a removal does not shift the rows still to be tested.
    for (int i = int(m_orders.size()) - 1; i >= 0; --i) {
        if (wanted.contains(keys.at(i)))
            continue;
        beginRemoveRows({}, i, i);
        m_orders.removeAt(i);
        keys.removeAt(i);
        endRemoveRows();
    }
    // Rows before i already equal next. The keys are unique and the unwanted ones are gone, so no
    // row is left over at the end.
    for (int i = 0; i < next.size(); ++i) {
        if (i < keys.size() && keys.at(i) == nextKeys.at(i)) {
            if (!(m_orders.at(i) == next.at(i))) {
                m_orders[i] = next.at(i);
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        // The search starts below i because the rows above are settled. indexOf gives -1 when the
        // key is new, which the test for from > i also turns away.
        const int from = int(keys.indexOf(nextKeys.at(i), i + 1));
        if (from > i) {
            // Rows only ever move up here, so i is the destination as it stands; a move down would
            // need the row after the target.
            beginMoveRows({}, from, from, {}, i);
            m_orders.move(from, i);
            keys.move(from, i);
            endMoveRows();
            // A move tells the view about the position only, so changed contents need their own
            // signal.
            if (!(m_orders.at(i) == next.at(i))) {
                m_orders[i] = next.at(i);
                emit dataChanged(index(i), index(i));
            }
            continue;
        }
        beginInsertRows({}, i, i);
        m_orders.insert(i, next.at(i));
        keys.insert(i, nextKeys.at(i));
        endInsertRows();
    }
}

void OrderListModel::setSecondDialect(bool second)
{
    if (m_secondDialect == second)
        return;
    m_secondDialect = second;
    // Only the title depends on the dialect, so the other roles are not read again.
    if (!m_orders.isEmpty())
        emit dataChanged(index(0), index(int(m_orders.size()) - 1), {Title});
}

void OrderListModel::setCurrencySymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    if (!m_orders.isEmpty())
        emit dataChanged(index(0), index(int(m_orders.size()) - 1), {AmountText});
}

void OrderListModel::rowsChangedFor(const QString &tradeNo)
{
    // No stop at the first match: repeated trade numbers share one cancelling mark, and each of
    // their rows has to be redrawn.
    for (int i = 0; i < m_orders.size(); ++i)
        if (m_orders.at(i).tradeNo == tradeNo)
            emit dataChanged(index(i), index(i), {Cancelling});
}

// The mark belongs to the trade number and not to a row, so it holds while setOrders moves or
// replaces rows.
void OrderListModel::setCancelling(const QString &tradeNo, bool cancelling)
{
    const bool was = m_cancelling.contains(tradeNo);
    if (was == cancelling)
        return;
    if (cancelling)
        m_cancelling.insert(tradeNo);
    else
        m_cancelling.remove(tradeNo);
    rowsChangedFor(tradeNo);
}

void OrderListModel::clearCancelling()
{
    // The set is emptied before the signals go out, so a view that reads the role in answer
    // already gets false.
    const QSet<QString> was = std::exchange(m_cancelling, {});
    for (const auto &tradeNo : was)
        rowsChangedFor(tradeNo);
}

// ---- the view model ----

int OrdersVM::view() const
{
    return listview::shown(m_isLoading, m_errorMessage.has_value(), empty());
}

OrdersVM::OrdersVM(PanelApi *api, QObject *parent) : PanelViewModel(api, parent)
{
    if (auto *panel = this->api()) {
        m_model.setCurrencySymbol(panel->currencySymbol()->value());
        cells::watchWhileAlive(this, panel->currencySymbol(), [this](const QString &symbol) { m_model.setCurrencySymbol(symbol); });
    }
    // Kept as a replaceable function; pay() does nothing when it is empty.
    m_openPayment = [](QObject *context, PaymentPageParams params) { return StoreRoutes::openPaymentPage(context, std::move(params)); };
}

// The members are still alive while this body runs, so the model can signal its rows.
OrdersVM::~OrdersVM() { m_model.clearCancelling(); }

// The first order with the number wins, null when there is none. The pointer leads into the
// model's list and must not be kept across a wait or a setOrders call.
const Order *OrdersVM::orderOf(const QString &tradeNo) const
{
    for (const auto &o : m_model.orders())
        if (o.tradeNo == tradeNo)
            return &o;
    return nullptr;
}

// A silent load shows neither the loading state nor a failure, but its success still replaces the
// rows and clears an earlier error.
QCoro::Task<> OrdersVM::fetchOrders(bool silent)
{
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel)
        co_return;
    if (!silent) {
        m_isLoading = true;
        m_errorMessage.reset();
        changed();
    }
    try {
        OrderResponse response = co_await panel->fetchOrders();
        if (!alive)
            co_return;
        // Counted before the list is moved into the model, after which response.data can no longer
        // be relied on.
        int pending = 0;
        for (const auto &o : response.data)
            pending += o.status == 0 ? 1 : 0;
        // Set before the rows, so that new orders are titled in the right dialect from the start.
        m_model.setSecondDialect(panel->isSecondDialect());
        m_model.setOrders(std::move(response.data));
        if (!silent)
            m_isLoading = false;
        m_errorMessage.reset();
        changed();
        TicketUnreadState::instance().pendingOrderCount->set(pending);
    } catch (...) {
        // After a silent failure the rows and an earlier message stay as they were.
        if (!alive || silent)
            co_return;
        m_errorMessage = appLocalizations().failedGetOrderInfo() + userErrorText(std::current_exception());
        m_isLoading = false;
        changed();
    }
}

QCoro::Task<> OrdersVM::handleRefresh()
{
    // A second refresh during a running one is dropped, so the flag is lowered once, by the run
    // that raised it.
    if (m_isRefreshing)
        co_return;
    auto alive = life();
    m_isRefreshing = true;
    changed();
    // fetchOrders handles a failed request itself, so the flag below is lowered after such a
    // failure too.
    co_await fetchOrders(true);
    co_await sleepFor(kRefreshTailMs);
    if (!alive)
        co_return;
    m_isRefreshing = false;
    changed();
}

QCoro::Task<> OrdersVM::cancelOrder(QString tradeNo)
{
    auto alive = life();
    auto *panel = api();
    // Refuses a repeated cancel of the same order while one is running; different orders can be
    // cancelled side by side.
    if (!alive || !panel || m_model.isCancelling(tradeNo))
        co_return;
    m_model.setCancelling(tradeNo, true);
    const auto &t = appLocalizations();
    try {
        const bool cancelled = co_await panel->cancelOrder(tradeNo);
        if (!alive)
            co_return;
        // The mark is lowered before the message and the reload, so the row does not stay busy
        // while the list loads.
        m_model.setCancelling(tradeNo, false);
        if (cancelled) {
            showMessage(t.orderCancelSuccess(), MessageTone::success);
            // A failed reload is reported by fetchOrders as a list error and does not reach the
            // catch below as a failed cancel.
            co_await fetchOrders(false);
        } else {
            showMessage(t.orderCancelFailed(), MessageTone::error);
        }
    } catch (...) {
        if (!alive)
            co_return;
        m_model.setCancelling(tradeNo, false);
        showMessage(t.orderCancelFailed() + QStringLiteral(": ") + userErrorText(std::current_exception()), MessageTone::error);
    }
}

// The original price is rebuilt by adding the discount back. In the second dialect an amount of
// 1100 with a fee of 100 and a discount of 200 gives a final price of 1000 and an original price
// of 1200; in the first dialect the fee stays in and the prices are 1100 and 1300.
PaymentPageParams OrdersVM::paymentParamsFor(const Order &order, bool secondDialect)
{
    PaymentPageParams p;
    p.orderNo = order.tradeNo;
    p.planId = order.planId;
    p.periodType = order.period;
    // the second dialect's server puts the fee into the order's amount
    const qint64 price = order.totalAmount - (secondDialect ? order.handlingAmount.value_or(0) : 0);
    p.originalPrice = price + order.discountAmount.value_or(0);
    p.finalPrice = price;
    return p;
}

void OrdersVM::start()
{
    // Only the first call loads; later loads go through reload() or refresh().
    if (m_started)
        return;
    m_started = true;
    reload();
}

void OrdersVM::reload() { fireAndForget(fetchOrders(false), QStringLiteral("order list load")); }
void OrdersVM::refresh() { fireAndForget(handleRefresh(), QStringLiteral("order list refresh")); }
void OrdersVM::cancel(const QString &tradeNo) { fireAndForget(cancelOrder(tradeNo), QStringLiteral("order cancel")); }

void OrdersVM::pay(const QString &tradeNo, QObject *context)
{
    const Order *order = orderOf(tradeNo);
    if (!order || !mounted() || !m_openPayment)
        return;
    // The parameters are copied out of the order before the page opens, so a reload that replaces
    // the rows meanwhile cannot touch them.
    fireAndForget(payThenReload(context, paymentParamsFor(*order, api() && api()->isSecondDialect())), QStringLiteral("order payment page"));
}

QCoro::Task<> OrdersVM::payThenReload(QObject *context, PaymentPageParams params)
{
    auto alive = life();
    // The list is loaded again however the page was closed, since the order may have been paid or
    // cancelled there. The load is silent, so the old rows stay visible until the answer comes.
    co_await m_openPayment(context, std::move(params));
    if (!alive || !mounted())
        co_return;
    co_await fetchOrders(true);
}

void OrdersVM::copyTradeNo(const QString &tradeNo)
{
    Clipboard *clipboard = appSeams().clipboard;
    // The message appears only after the clipboard took the text and while the page is still
    // mounted.
    if (!clipboard || !clipboard->setText(tradeNo) || !mounted())
        return;
    showMessage(appLocalizations().copyTradeNo(), MessageTone::plain, kCopyMessageMs);
}
