/*
 * Replaces the dialog and web view of the checkout with objects a test drives by hand. Each show
 * call appends an entry and suspends on its promise; the model's closeRequested signal, or the
 * test completing a web view's result, lets the caller go on. The constructor installs the object
 * as the current surfaces and the destructor clears it, so it must outlive the checkouts under
 * test.
 */
#pragma once
// Checkout surfaces for tests: each shown checkout dialog is a real
// CheckoutDialogModel the test presses, closed when the model asks; each
// payment page waits for the result the test gives it.
#include "foundation/async.h"
#include "pages/store/checkout_dialog_model.h"
#include "pages/store/checkout_flow.h"

#include <QUrl>

#include <memory>
#include <vector>

struct FakeCheckoutSurfaces final : CheckoutSurfaces {
    struct Dialog {
        std::unique_ptr<CheckoutDialogModel> model;
        Promise<> closed;
        bool isClosed = false;
    };
    struct WebView {
        QUrl url;
        Promise<std::optional<bool>> result;
    };
    std::vector<std::unique_ptr<Dialog>> dialogs;
    std::vector<std::unique_ptr<WebView>> webViews;

    FakeCheckoutSurfaces() { setCheckoutSurfaces(this); }
    ~FakeCheckoutSurfaces() override { setCheckoutSurfaces(nullptr); }

    QCoro::Task<> showCheckoutDialog(QObject *, CheckoutDialogSetup setup) override
    {
        auto dialog = std::make_unique<Dialog>();
        dialog->model = std::make_unique<CheckoutDialogModel>(std::move(setup));
        // The entry is on the heap, so this pointer stays valid when the vector grows. It dies if
        // a test clears dialogs, so that may happen only after the dialog closed.
        Dialog *d = dialog.get();
        QObject::connect(d->model.get(), &CheckoutDialogModel::closeRequested, [d]() {
            d->isClosed = true;
            d->closed.complete();
        });
        dialogs.push_back(std::move(dialog));
        co_await d->closed;
        d->model->teardown();
    }

    QCoro::Task<std::optional<bool>> openPaymentWebView(QObject *, QUrl url) override
    {
        auto view = std::make_unique<WebView>();
        view->url = std::move(url);
        WebView *v = view.get();
        webViews.push_back(std::move(view));
        co_return co_await v->result;
    }

    CheckoutDialogModel *lastDialog() const { return dialogs.empty() ? nullptr : dialogs.back()->model.get(); }
    bool lastDialogOpen() const { return !dialogs.empty() && !dialogs.back()->isClosed; }
};
