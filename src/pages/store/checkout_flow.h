#pragma once
// Following one payment from the panel's checkout instructions to its end,
// shared by the payment page's submission and PaymentCheckoutRunner: the
// instructions lead to one of three roads (already paid, a QR code shown in
// the checkout dialog, a payment link opened in the system browser or in the
// in-app payment page, then confirmed in the dialog). The two callers differ
// only in their hooks: what the dialog's status check, paid and cancel
// callbacks do, and whether the dialog is awaited.

#include "foundation/json.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class PanelApi;
class QObject;

namespace checkout {

// A status check that got no answer.
inline constexpr qint64 kNoStatus = -1;

// The payment kind of the instructions' "type": an integer as it is; "link"
// or "url" 1; "qrcode" or "qr" 0 (exact, case-sensitive); anything else read
// from its text form as a decimal integer, 1 when that fails (an absent type
// included). 0 is a QR code, anything else a link.
qint64 parsePaymentType(const Json &type);

// The instructions' data says the order is already paid: "true", "1" or
// "success", whatever the letter case and surrounding blanks.
bool isDirectSuccess(const QString &data);

// 1 (paid, service opening) and 3 (completed).
bool isPaidStatus(qint64 status);

enum class Road { paid, qrCode, link };

struct Answer {
    Road road = Road::link;
    // The text form of "data" ("" when absent): the QR content or the link.
    QString data;
};

// The road of the checkout instructions {"type", "data"}.
Answer readAnswer(const Json &instructions);

// A payment link the app hands on: an absolute http or https address with a
// host; none for anything else.
std::optional<QUrl> paymentLinkUrl(const QString &text);

} // namespace checkout

// What the checkout dialog is shown with.
struct CheckoutDialogSetup {
    QString orderNo;
    // QR mode when true, confirmation mode when false.
    bool isQrCode = false;
    // The QR code's content (QR mode).
    std::optional<QString> qrCodeUrl;
    // Called after the dialog closed itself on a paid status.
    std::function<void()> onPaid;
    // Started after the dialog closed itself on a confirmed cancel.
    std::function<QCoro::Task<bool>()> onCancel;
    // The order's status; the dialog passes fromDialog true. May fail.
    std::function<QCoro::Task<qint64>(QString orderNo, bool fromDialog)> checkOrderStatus;
};

// Where a checkout is shown: the checkout dialog (modal, not closed by a tap
// outside) and the in-app payment page. The app's default draws them with
// QML; tests install their own.
class CheckoutSurfaces {
public:
    virtual ~CheckoutSurfaces() = default;
    // Completes once the dialog has closed, by whatever path.
    virtual QCoro::Task<> showCheckoutDialog(QObject *context, CheckoutDialogSetup setup) = 0;
    // Pushes the payment page for url as a full-screen route; its result:
    // true (paid), false (given up) or none.
    virtual QCoro::Task<std::optional<bool>> openPaymentWebView(QObject *context, QUrl url) = 0;
};

// The installed surfaces, else the QML ones.
CheckoutSurfaces &checkoutSurfaces();
// Null restores the QML ones.
void setCheckoutSurfaces(CheckoutSurfaces *surfaces);

struct CheckoutHooks {
    // Where the dialog and the payment page open (the root navigator when null).
    QObject *context = nullptr;
    // The calling screen is still shown; after every wait the flow stops
    // (result false, no message) when it is not.
    std::function<bool()> shown;
    // The dialog's status check; also verifies a payment page closed as paid.
    std::function<QCoro::Task<qint64>(QString orderNo, bool fromDialog)> checkOrderStatus;
    // The payment is known to be done: a paid status in the dialog or a
    // verified payment page.
    std::function<void()> onPaid;
    // The dialog's confirmed cancel.
    std::function<QCoro::Task<bool>()> onCancel;
    // The panel answered that the order is already paid.
    std::function<void()> onDirectPaid;
    // The checkout answer arrived (before its road is taken).
    std::function<void()> onAnswered;
    // Wait for the dialog to close (the runner) or leave it open (the page).
    bool awaitDialog = false;
};

class CheckoutFlow {
public:
    CheckoutFlow(PanelApi &api, CheckoutHooks hooks) : m_api(api), m_hooks(std::move(hooks)) {}

    // Obtains the instructions (submitPayment) unless given, and follows
    // them. True when the order is known to be paid by the end of the run
    // (with a dialog left open: false). Fails with the panel's failure, or
    // submitPaymentFailedServerError for a link without an address; the
    // callers show it. The paid flag of a shown dialog belongs to this run.
    QCoro::Task<bool> run(QString tradeNo, qint64 paymentMethodId, std::optional<Json> instructions);

private:
    bool shown() const { return !m_hooks.shown || m_hooks.shown(); }
    void message(const QString &text, qint64 durationMs) const;
    QCoro::Task<bool> handleExternalPayment(QString address, QString tradeNo);
    QCoro::Task<bool> showCheckoutDialog(bool qrMode, QString tradeNo, std::optional<QString> qrCodeUrl);

    PanelApi &m_api;
    CheckoutHooks m_hooks;
};
