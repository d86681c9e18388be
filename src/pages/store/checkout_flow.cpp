/*
 * Reads the panel's checkout instructions into a road and a text, then follows that road as a
 * chain of coroutines. run picks the road. A link goes through handleExternalPayment, which tries
 * the system browser first and the in-app page second, and both the QR code and the link can end
 * in showCheckoutDialog. Before going on from a wait, run and handleExternalPayment ask shown()
 * again and stop with false once the calling screen is gone. The surfaces that draw the dialog and
 * the page come from checkoutSurfaces(), so they can be swapped without touching the flow.
 */
#include "pages/store/checkout_flow.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"
#include "pagekit/panelkit/app_seams.h"
#include "pagekit/panelkit/panel_api.h"

#include <memory>

namespace checkout {

qint64 parsePaymentType(const Json &type)
{
    if (type.is_number_integer())
        return type.get<qint64>();
    if (type.is_string()) {
        const QString text = QString::fromStdString(type.get<std::string>());
        if (text == QLatin1String("link") || text == QLatin1String("url"))
            return 1;
        if (text == QLatin1String("qrcode") || text == QLatin1String("qr"))
            return 0;
    }
    const QString text = type.is_null() ? QString() : paneljson::textForm(type);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // "QR" in capitals matches neither word list and is no number, so it ends here as 1, a link.
    return ok ? value : 1;
}

bool isDirectSuccess(const QString &data)
{
    const QString text = data.trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("success");
}

bool isPaidStatus(qint64 status)
{
    return status == 1 || status == 3;
}

Answer readAnswer(const Json &instructions)
{
    const Json &type = json::at(instructions, "type");
    const Json &data = json::at(instructions, "data");
    Answer answer;
    answer.data = data.is_null() ? QString() : paneljson::textForm(data);
    // The data is tested before the type: "success" with type 0 counts as paid and is not drawn as
    // a QR code holding that word.
    if (isDirectSuccess(answer.data))
        answer.road = Road::paid;
    else
        answer.road = parsePaymentType(type) == 0 ? Road::qrCode : Road::link;
    return answer;
}

std::optional<QUrl> paymentLinkUrl(const QString &text)
{
    // Strict mode refuses a malformed address instead of repairing it, so the blanks around it
    // have to be trimmed first.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Text such as "pay/123" is a valid but relative URL, which is why validity alone is not
    // enough.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

} // namespace checkout

namespace {

// Borrowed, not owned: whoever installs surfaces keeps them alive until others, or null, are set.
CheckoutSurfaces *installedCheckoutSurfaces = nullptr;

} // namespace

CheckoutSurfaces &qmlCheckoutSurfaces(); // checkout_surfaces.cpp

CheckoutSurfaces &checkoutSurfaces()
{
    return installedCheckoutSurfaces ? *installedCheckoutSurfaces : qmlCheckoutSurfaces();
}

void setCheckoutSurfaces(CheckoutSurfaces *surfaces)
{
    installedCheckoutSurfaces = surfaces;
}

void CheckoutFlow::message(const QString &text, qint64 durationMs) const
{
    if (!shown())
        return;
    if (Messenger *messenger = appSeams().messenger) {
        SnackMessage m;
        m.text = text;
        m.durationMs = durationMs;
        messenger->show(std::move(m));
    }
}

// The parameters are taken by value because the coroutine's frame has to own them across its
// waits.
QCoro::Task<bool> CheckoutFlow::run(QString tradeNo, qint64 paymentMethodId, std::optional<Json> instructions)
{
    if (!shown())
        co_return false;
    if (!instructions) {
        // A failed submission leaves run from here, so onAnswered does not hear of it.
        Json answer = co_await m_api.submitPayment(tradeNo, paymentMethodId);
        instructions = std::move(answer);
        if (!shown())
            co_return false;
    }
    // Also called when the caller brought the instructions along and nothing was submitted.
    if (m_hooks.onAnswered)
        m_hooks.onAnswered();
    const checkout::Answer answer = checkout::readAnswer(*instructions);
    switch (answer.road) {
    case checkout::Road::paid:
        if (m_hooks.onDirectPaid)
            m_hooks.onDirectPaid();
        co_return true;
    case checkout::Road::qrCode:
        co_return co_await showCheckoutDialog(true, tradeNo, answer.data);
    case checkout::Road::link:
        break;
    }
    // A link without an address is no instruction the app can follow.
    if (answer.data.trimmed().isEmpty())
        throwError(MessageException(appLocalizations().submitPaymentFailedServerError()));
    co_return co_await handleExternalPayment(answer.data, tradeNo);
}

QCoro::Task<bool> CheckoutFlow::handleExternalPayment(QString address, QString tradeNo)
{
    if (!shown())
        co_return false;
    const auto &t = appLocalizations();
    // The address is checked before either browser sees it; a refused one is shown to the user as
    // text and ends the flow without a dialog.
    const std::optional<QUrl> url = checkout::paymentLinkUrl(address);
    if (!url) {
        message(t.openPaymentPageFailed() + QStringLiteral(" ") + address, SnackMessage::kDefaultDurationMs);
        co_return false;
    }
    bool launched = false;
    // A missing opener, a refusal and an exception all count as not launched and lead to the
    // in-app page.
    try {
        UrlOpener *opener = appSeams().urlOpener;
        launched = opener && opener->open(*url);
    } catch (...) {
        launched = false;
    }
    if (!shown())
        co_return false;
    if (launched) {
        message(t.redirectingToPayment(), SnackMessage::kDefaultDurationMs);
    } else {
        message(t.openInAppBrowser(), 2000);
        const std::optional<bool> result = co_await checkoutSurfaces().openPaymentWebView(m_hooks.context, *url);
        if (!shown())
            co_return false;
        // No result counts as given up. The flow then goes on to the dialog, where the order can
        // still be confirmed or cancelled.
        if (result.value_or(false)) {
            // The page's word alone (an address marker or the user's
            // "Payment completed") is no payment: the panel decides.
            qint64 status = checkout::kNoStatus;
            if (m_hooks.checkOrderStatus) {
                try {
                    // A failed check leaves kNoStatus (-1), which isPaidStatus refuses, so the
                    // user gets the dialog instead of an error.
                    status = co_await m_hooks.checkOrderStatus(tradeNo, true);
                } catch (...) {
                    status = checkout::kNoStatus;
                }
            }
            if (!shown())
                co_return false;
            if (checkout::isPaidStatus(status)) {
                if (m_hooks.onPaid)
                    m_hooks.onPaid();
                co_return true;
            }
        }
    }
    co_return co_await showCheckoutDialog(false, tradeNo, std::nullopt);
}

QCoro::Task<bool> CheckoutFlow::showCheckoutDialog(bool qrMode, QString tradeNo, std::optional<QString> qrCodeUrl)
{
    if (!shown())
        co_return false;
    // A dialog that is not awaited outlives this coroutine, so the flag is shared with the
    // callback; a reference to a local would dangle. The hooks are copied into the setup for the
    // same reason.
    auto wasPaid = std::make_shared<bool>(false);
    CheckoutDialogSetup setup;
    setup.orderNo = tradeNo;
    setup.isQrCode = qrMode;
    setup.qrCodeUrl = std::move(qrCodeUrl);
    setup.onPaid = [wasPaid, paid = m_hooks.onPaid]() {
        *wasPaid = true;
        if (paid)
            paid();
    };
    setup.onCancel = m_hooks.onCancel;
    setup.checkOrderStatus = m_hooks.checkOrderStatus;
    // With the dialog left open nothing is known about the payment yet, so the result is false and
    // a later payment is reported through onPaid alone.
    if (!m_hooks.awaitDialog) {
        fireAndForget(checkoutSurfaces().showCheckoutDialog(m_hooks.context, std::move(setup)), QStringLiteral("checkout dialog"));
        co_return false;
    }
    co_await checkoutSurfaces().showCheckoutDialog(m_hooks.context, std::move(setup));
    co_return *wasPaid;
}
