#pragma once
// The order list: a list model of the panel's orders kept in step by trade
// number, and the list's view model (visible and quiet loads, cancellation
// keyed by trade number, Pay, copying a trade number, the count of unpaid
// orders after each successful load).

#include "models/order.h"
#include "pages/store/payment_vm.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>

// One row per order in the panel's order. Rows are matched by trade number
// (with the occurrence for repeated numbers), so a reload inserts, removes,
// moves and updates rows instead of resetting the list.
class OrderListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the order list")
public:
    enum Roles {
        TradeNo = Qt::UserRole + 1,
        Title,
        PeriodText,
        AmountText,
        CreatedText,
        PaidText, // "" without a paid time
        StatusText,
        StatusIcon,
        AccentRole,
        HeaderRole,
        HeaderOpacity,
        Waiting, // status 0: the Pay and Cancel row shows
        Cancelling,
    };
    Q_ENUM(Roles)
    // Follows the language: the rows are asked for their texts again.
    explicit OrderListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_orders.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Order> &orders() const { return m_orders; }
    void setOrders(QList<Order> orders);
    // The title rule and the money text read these; a change redraws every row.
    void setSecondDialect(bool second);
    void setCurrencySymbol(const QString &symbol);
    void setCancelling(const QString &tradeNo, bool cancelling);
    void clearCancelling();
    bool isCancelling(const QString &tradeNo) const { return m_cancelling.contains(tradeNo); }

private:
    void rowsChangedFor(const QString &tradeNo);
    bool m_secondDialect = false;
    QString m_symbol = QStringLiteral("¥");
    QList<Order> m_orders;
    QSet<QString> m_cancelling;
};

class OrdersVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(OrderListModel *model READ model CONSTANT)
    // Loading, then the failure, then the empty view, then the list.
    Q_PROPERTY(int view READ view NOTIFY stateChanged)
public:
    enum View { Loading = 0, Error = 1, Empty = 2, Content = 3 };
    Q_ENUM(View)
    static constexpr qint64 kRefreshTailMs = 300;
    static constexpr qint64 kCopyMessageMs = 1000;

    // QML: over the run's panel.
    OrdersVM() : OrdersVM(static_cast<PanelApi *>(nullptr)) {}
    explicit OrdersVM(PanelApi *api, QObject *parent = nullptr);
    ~OrdersVM() override;

    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool empty() const { return m_model.rowCount() == 0; }
    int view() const;
    OrderListModel *model() { return &m_model; }

    // Never fail.
    QCoro::Task<> fetchOrders(bool silent = false);
    QCoro::Task<> handleRefresh();
    QCoro::Task<> cancelOrder(QString tradeNo);

    // What Pay hands the payment page for an order of the list.
    static PaymentPageParams paymentParamsFor(const Order &order, bool secondDialect = false);
    // Tests replace how the payment page opens (default: pushed over context);
    // the task ends when the page has closed.
    using PaymentOpener = std::function<QCoro::Task<>(QObject *context, PaymentPageParams params)>;
    void setPaymentOpener(PaymentOpener opener) { m_openPayment = std::move(opener); }

    // The first visible load; the QML view calls it once shown.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void cancel(const QString &tradeNo);
    Q_INVOKABLE void pay(const QString &tradeNo, QObject *context = nullptr);
    Q_INVOKABLE void copyTradeNo(const QString &tradeNo);

private:
    const Order *orderOf(const QString &tradeNo) const;
    // Opens the payment page and, once it has closed, reads the list again
    // quietly: the order may have been paid or cancelled there.
    QCoro::Task<> payThenReload(QObject *context, PaymentPageParams params);

    OrderListModel m_model;
    bool m_isLoading = true;
    bool m_isRefreshing = false;
    bool m_started = false;
    std::optional<QString> m_errorMessage;
    PaymentOpener m_openPayment;
};
