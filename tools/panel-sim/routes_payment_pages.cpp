// The payment provider's pages that checkout links point to: "/pay/<no>"
// shows the order with a Pay link ("?auto=1" follows it at once);
// "/pay/done/<no>" marks the order paid in either dialect's list and
// redirects to "/pay/success?trade_status=TRADE_SUCCESS", the provider's
// success address.
#include "panel_sim.h"

namespace panelsim {

namespace {

// Plays the payment provider in a checkout, from the order page to the success address. The order
// page leads to the done address by link or by refresh; that step changes the order's status in
// the live fixture and redirects onwards. The page builder escapes the title alone, so callers
// pass body and head as finished markup and escape what they put in them.
QByteArray paymentPageHtml(const QString &title, const QString &body, const QString &head = {})
{
    // One arg call with all three values fills the placeholders in a single pass, so a "%2" inside
    // an order number is not taken for a placeholder.
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>%1</title>%3</head>"
                          "<body style=\"font-family:sans-serif;text-align:center;padding:40px\">%2</body></html>")
        .arg(title.toHtmlEscaped(), body, head)
        .toUtf8();
}

// Marks the order of number no paid; false when no waiting order has it.
bool markPaymentPageOrderPaid(PanelSim &sim, const std::string &no)
{
    // A reference into the live fixture, so the new status is visible to later reads. operator[]
    // adds a null entry when the key is absent, which the array check then skips. This list is
    // searched first: a number waiting in both lists is paid here only.
    Json &primary = sim.fixture()["orders"];
    if (primary.is_array())
        for (Json &o : primary)
            if (o.value("trade_no", std::string()) == no && o.value("status", -1) == 0) {
                // Waiting is 0 and becomes 3 here, while "v1Orders" goes from 1 to 2. A repeated
                // visit finds no waiting order and gets the 404 page.
                o["status"] = 3;
                return true;
            }
    Json &second = sim.fixture()["v1Orders"];
    if (second.is_array())
        for (Json &o : second)
            if (o.value("order_no", std::string()) == no && o.value("status", -1) == 1) {
                o["status"] = 2;
                return true;
            }
    return false;
}

} // namespace

void addPaymentPageRoutes(PanelSim &sim)
{
    sim.route("GET", QStringLiteral("/pay/success"), [](const Request &) {
        return Reply::text(paymentPageHtml(QStringLiteral("Paid"), QStringLiteral("<h1>Payment completed</h1>")), 200, "text/html; charset=utf-8");
    });
    sim.routePrefix("GET", QStringLiteral("/pay/done/"), [&sim](const Request &r) {
        const QString no = r.path.mid(QStringLiteral("/pay/done/").size());
        if (!markPaymentPageOrderPaid(sim, no.toStdString()))
            return Reply::text(paymentPageHtml(QStringLiteral("Failed"), QStringLiteral("<h1>Order not payable</h1>")), 404,
                               "text/html; charset=utf-8");
        Reply reply = Reply::text(QByteArray(), 302);
        reply.headers.append({"Location", QStringLiteral("/pay/success?trade_status=TRADE_SUCCESS&no=%1").arg(no).toUtf8()});
        return reply;
    });
    // This prefix also covers the success and done addresses, so those routes have to win over it
    // for the flow to work.
    sim.routePrefix("GET", QStringLiteral("/pay/"), [](const Request &r) {
        const QString no = r.path.mid(QStringLiteral("/pay/").size());
        const QString target = QStringLiteral("/pay/done/") + QString::fromUtf8(QUrl::toPercentEncoding(no));
        const QString head = r.query.queryItemValue(QStringLiteral("auto")) == QLatin1String("1")
                                 ? QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1\">").arg(target)
                                 : QString();
        // The number is escaped twice over for two uses: "A&B" is shown as "A&amp;B" and linked as
        // "/pay/done/A%26B".
        const QString body = QStringLiteral("<h1>Order %1</h1><p><a id=\"pay\" href=\"%2\" style=\"font-size:24px\">Pay</a></p>")
                                 .arg(no.toHtmlEscaped(), target);
        return Reply::text(paymentPageHtml(QStringLiteral("Pay"), body, head), 200, "text/html; charset=utf-8");
    });
}

} // namespace panelsim
