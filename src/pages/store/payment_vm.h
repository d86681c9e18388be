#pragma once
// The payment page's view model: the order as last read and the panel's
// payment methods (both loaded together), the order-information rows, the
// methods with their fee labels, the final amount with the chosen method's
// fee, the spaced manual refresh and back with the cancel confirmation.
// "Pay now" runs the submission (payment_submission.cpp): the change-plan
// confirmation, the second dialect's order creation, the checkout through
// CheckoutFlow, the checkout dialog's callbacks and the success paths.

#include "common/panel/ppanel_order_adapters.h"
#include "foundation/async.h"
#include "models/payment.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QColor>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What an opener hands the page.
struct PaymentPageParams {
    // Empty when the second dialect's plan detail opens the page: the order
    // is created only when paying.
    QString orderNo;
    qint64 planId = 0;
    QString periodType;
    std::optional<qint64> ppanelQuantity;
    std::optional<QString> couponCode;
    qint64 originalPrice = 0;
    qint64 finalPrice = 0;
};

// One row of the order-information card.
struct PaymentInfoRow {
    enum class Kind { heading, text, price, struckPrice, deduction, fee, amount, status };
    Kind kind = Kind::text;
    QString label;
    QString value;
    qint64 status = 0; // Kind::status only
    bool operator==(const PaymentInfoRow &) const = default;
};

namespace paymentpage {
// The colour role of a row's value (a name of the colour scheme): deduction
// tertiary, fee error, amount primary; the status by its number (0 waiting
// primary, 2 cancelled error, 3 completed tertiary, others on-surface);
// every other row on-surface.
QString valueRole(const PaymentInfoRow &row);
} // namespace paymentpage

class PaymentVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page's opener")
    // 0 loading, 1 error, 2 ready.
    Q_PROPERTY(int view READ view NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    // Back (the window's and the header's) goes through goBack() in the ready view.
    Q_PROPERTY(bool interceptsBack READ interceptsBack NOTIFY stateChanged)
    Q_PROPERTY(QVariantList orderRows READ orderRowsVariant NOTIFY stateChanged)
    Q_PROPERTY(QVariantList methods READ methodsVariant NOTIFY stateChanged)
    Q_PROPERTY(bool hasMethods READ hasMethods NOTIFY stateChanged)
    Q_PROPERTY(bool payEnabled READ payEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString payLabel READ payLabel NOTIFY stateChanged)
    Q_PROPERTY(bool processing READ processing NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
    Q_PROPERTY(bool confirmingCancel READ confirmingCancel NOTIFY stateChanged)
    // The change-plan confirmation is open, with its notice text.
    Q_PROPERTY(bool confirmingChangePlan READ confirmingChangePlan NOTIFY stateChanged)
    Q_PROPERTY(QString changePlanText READ changePlanText NOTIFY stateChanged)
    // The orange of the cancel confirmation's warning tones.
    Q_PROPERTY(QColor warningColor READ warningColor CONSTANT)
public:
    enum View { Loading = 0, Error = 1, Ready = 2 };
    Q_ENUM(View)

    // Starts nothing: start() runs the initial load.
    explicit PaymentVM(PaymentPageParams params, PanelApi *api = nullptr, QObject *parent = nullptr);
    ~PaymentVM() override;

    static constexpr qint64 kRefreshSpacingMs = 1500;
    // Delays of the submission's endings.
    static constexpr qint64 kCancelCloseDelayMs = 300;
    static constexpr qint64 kSuccessMessageDelayMs = 500;
    static constexpr qint64 kDirectSuccessPopDelayMs = 1000;
    static constexpr qint64 kStatusSuccessPopDelayMs = 2000;

    // ---- state ----
    const PaymentPageParams &params() const { return m_params; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const QList<PaymentMethod> &paymentMethods() const { return m_paymentMethods; }
    const std::optional<OrderDetail> &orderDetail() const { return m_orderDetail; }
    const std::optional<PaymentMethod> &selectedMethod() const { return m_selectedMethod; }
    QString effectiveOrderNo() const;
    // The amount to pay: the second dialect's order amount once the server
    // made the order (its fee is in it); before, the price with the chosen
    // method's fee (the server's preview for that method when it came).
    qint64 finalPayAmount() const;
    // The order's price without the handling fee.
    qint64 priceBeforeFee() const;
    bool shouldShowFinalAmount() const;
    QList<PaymentInfoRow> orderRows() const;
    // The second-dialect order made locally before the panel knows it.
    OrderDetail ppanelPendingOrderDetail() const;
    // Set by the submission when it created an order while paying.
    void setOrderNo(const QString &orderNo);
    void setProcessing(bool processing);

    // ---- properties ----
    int view() const;
    bool interceptsBack() const { return view() == Ready; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    QVariantList orderRowsVariant() const;
    QVariantList methodsVariant() const;
    bool hasMethods() const { return !m_paymentMethods.isEmpty(); }
    bool payEnabled() const { return m_selectedMethod && hasMethods() && !m_isProcessing; }
    QString payLabel() const;
    bool processing() const { return m_isProcessing; }
    bool refreshing() const { return m_isRefreshing; }
    bool confirmingCancel() const { return m_confirmingCancel; }
    bool confirmingChangePlan() const { return m_changePlanAnswer.has_value(); }
    QString changePlanText() const;
    static QColor warningColor() { return QColor(0xFB, 0x8C, 0x00); }

    // ---- actions (each task never fails) ----
    QCoro::Task<> loadInitialData();
    QCoro::Task<> fetchOrderDetail(std::optional<QString> orderNo = std::nullopt);
    QCoro::Task<> fetchPaymentMethods();
    // The second dialect's price preview with the chosen method (its fee).
    QCoro::Task<> previewWithMethod(qint64 methodId);
    QCoro::Task<> retryInitialLoad();
    QCoro::Task<> refreshData();
    QCoro::Task<bool> cancelOrderSilently();

    // ---- the submission (payment_submission.cpp) ----
    // Never fails: failures end in the "Payment failed" snack bar.
    QCoro::Task<> submitPayment();
    // The dialog's status check: -1 while processing, for no number and on
    // failure (with a snack bar unless fromDialog).
    QCoro::Task<qint64> checkOrderStatus(QString orderNo, bool fromDialog = false);
    // The dialog's cancel: true when the panel cancelled the order (the page
    // then closes with false 300 ms later).
    QCoro::Task<bool> onCancelOrder();
    // The success path: the payment signal, the dashboard, back to the first
    // route, the green message 500 ms later.
    void onPaymentSuccess();
    // 500 ms later on the root navigator, when it shows a route: the green
    // message (buySuccess when none is given).
    static void showSuccessMessage(std::optional<QString> text = std::nullopt);

    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectMethod(qint64 id);
    Q_INVOKABLE void pay();
    // Back in the ready view: leaves, stays, or asks (confirmingCancel).
    Q_INVOKABLE void back();
    // Either back: asks the model in the ready view (back()), else leaves
    // at once (leaveRequested).
    Q_INVOKABLE void goBack();
    // The confirmation's answer: 1 "Continue cancel", 0 "Return", -1 dismissed.
    Q_INVOKABLE void answerCancelConfirm(int answer);
    // The change-plan confirmation's answer: 1 confirm, 0 cancel, -1 dismissed.
    Q_INVOKABLE void answerChangePlan(int answer);

signals:
    // The page pops itself (no result).
    void leaveRequested();
    // "Pay now" with the chosen method (the submission flow takes over).
    void payRequested(qint64 methodId, qint64 amountCents);
    // The page closes with the result false (after a cancel from the checkout dialog).
    void closeWithFalse();

private:
    QString formatPrice(std::optional<qint64> cents) const;
    bool secondDialect() const;
    std::optional<PpanelOrderPre> methodPreview() const;
    void handleDirectPaymentSuccess();
    void navigateToHomeWithSuccess();
    void showStatusMessage(qint64 status);
    QCoro::Task<bool> showChangePlanConfirmDialog();

    PaymentPageParams m_params;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    QList<PaymentMethod> m_paymentMethods;
    std::optional<OrderDetail> m_orderDetail;
    // The detail was read from the panel (not the second dialect's local stand-in).
    bool m_orderFromServer = false;
    // The second dialect's preview with a method: (method id, preview).
    std::optional<std::pair<qint64, PpanelOrderPre>> m_methodPreview;
    std::optional<PaymentMethod> m_selectedMethod;
    bool m_isProcessing = false;
    QString m_orderNo;
    bool m_isRefreshing = false;
    std::optional<qint64> m_lastRefreshAtMs; // monotonic
    bool m_confirmingCancel = false;
    // Open change-plan confirmation: its answer.
    std::optional<Promise<int>> m_changePlanAnswer;
};
