// The app's checkout surfaces: the checkout dialog (PaymentCheckoutDialog.qml
// over a CheckoutDialogModel) on the navigator of the context, not closed by
// a tap outside, and the in-app payment page (PaymentWebViewPage.qml over a
// PaymentWebViewModel) pushed as a full page.
#include "pages/store/checkout_dialog_model.h"
#include "pages/store/checkout_flow.h"
#include "pages/store/payment_web_view_model.h"
#include "pagekit/webgate/web_gate.h"
#include "widgets/dialogs.h"

#include <QPointer>

namespace {

class QmlCheckoutSurfaces final : public CheckoutSurfaces {
public:
    QCoro::Task<> showCheckoutDialog(QObject *context, CheckoutDialogSetup setup) override
    {
        QPointer<CheckoutDialogModel> model = new CheckoutDialogModel(std::move(setup));
        QVariantMap props{{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.data())}};
        const QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/PaymentCheckoutDialog.qml")), props);
        try {
            co_await Dialogs::showDialog(view, context, false);
        } catch (...) {
            // No navigator to show it in: the dialog counts as closed.
        }
        if (model) {
            model->teardown();
            model->deleteLater();
        }
    }

    QCoro::Task<std::optional<bool>> openPaymentWebView(QObject *context, QUrl url) override
    {
        QPointer<PaymentWebViewModel> model = new PaymentWebViewModel(std::move(url));
        QVariantMap props{{QStringLiteral("model"), QVariant::fromValue<QObject *>(model.data())}};
        // The page's browser is a web view: the engine loads first.
        webgate::host();
        const QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/PaymentWebViewPage.qml")), props);
        std::optional<QVariant> result;
        try {
            result = co_await pushPage(context, view);
        } catch (...) {
            result.reset();
        }
        if (model) {
            model->teardown();
            model->deleteLater();
        }
        co_return resultAs<bool>(result);
    }
};

} // namespace

CheckoutSurfaces &qmlCheckoutSurfaces()
{
    static QmlCheckoutSurfaces surfaces;
    return surfaces;
}
