// Qt Quick tests of the store's pages: the plan detail grid and the payment
// page over view models on the hand-settled fake panel ("panelFake"),
// offscreen, reduced motion. "storeModels" makes the view models.
#include "color/color_scheme.h"
#include "color/material_color.h"
#include "pages/store/checkout_dialog_model.h"
#include "pages/store/payment_vm.h"
#include "pages/store/payment_web_view_model.h"
#include "pages/store/plan_detail_vm.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "pagekit/webgate/web_gate.h"
#include "widgets/theme.h"

#include "panel_sim.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_StorePlugin)

class StoreModels : public QObject {
    Q_OBJECT
public:
    explicit StoreModels(PanelApi *api) : m_api(api) {}
    // A plan detail model for the plan's JSON (PlanDetail::fromJson).
    Q_INVOKABLE QObject *planDetail(const QString &planJson, const QString &periodType)
    {
        DefaultOptionHints hints;
        if (!periodType.isEmpty())
            hints.periodType = periodType;
        auto *vm = new PlanDetailVM(PlanDetail::fromJson(Json::parse(planJson.toStdString())), hints, m_api, this);
        return vm;
    }
    Q_INVOKABLE QObject *payment(const QString &orderNo, int originalPrice, int finalPrice)
    {
        PaymentPageParams p;
        p.orderNo = orderNo;
        p.planId = 1;
        p.periodType = QStringLiteral("month_price");
        p.originalPrice = originalPrice;
        p.finalPrice = finalPrice;
        return new PaymentVM(p, m_api, this);
    }

    // A checkout dialog whose status check is the fake panel's "checkOrderStatus".
    Q_INVOKABLE QObject *checkoutDialog(bool qrMode, const QVariant &content)
    {
        CheckoutDialogSetup setup;
        setup.orderNo = QStringLiteral("T1");
        setup.isQrCode = qrMode;
        if (content.isValid() && !content.isNull())
            setup.qrCodeUrl = content.toString();
        PanelApi *api = m_api;
        setup.checkOrderStatus = [api](QString orderNo, bool) { return api->checkOrderStatus(std::move(orderNo)); };
        setup.onPaid = [this]() { ++m_paidCalls; };
        return new CheckoutDialogModel(std::move(setup), this);
    }
    Q_INVOKABLE int paidCalls() const { return m_paidCalls; }
    // The default seed's scheme, light or dark.
    Q_INVOKABLE void setDark(bool dark)
    {
        Theme::instance()->colors()->setColors(
            MaterialColor::seededScheme(0xFF1976D2, dark ? Brightness::dark : Brightness::light, Theme::instance()->schemeVariant()));
    }
    Q_INVOKABLE QObject *webView(const QString &url) { return new PaymentWebViewModel(QUrl(url), this); }

private:
    PanelApi *m_api;
    int m_paidCalls = 0;
};

// Time for the tests that install it: a fake clock moved by hand.
class ClockDriver : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void install()
    {
        if (!m_clock)
            m_clock = std::make_unique<FakeClock>();
    }
    Q_INVOKABLE void uninstall() { m_clock.reset(); }
    Q_INVOKABLE void advance(int ms)
    {
        if (m_clock)
            m_clock->advance(ms);
    }

private:
    std::unique_ptr<FakeClock> m_clock;
};

class StoreQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        setPanelApi(&m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("panelFake"), &m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("storeModels"), &m_models);
        engine->rootContext()->setContextProperty(QStringLiteral("fakeClock"), &m_clock);
        // The payment provider's pages of the panel simulator, for the real browser.
        if (m_sim.httpPort() == 0 && m_sim.start())
            m_sim.fixture()["orders"] = Json::array({Json{{"trade_no", "SMOKE1"}, {"status", 0}, {"total_amount", 1000}}});
        engine->rootContext()->setContextProperty(QStringLiteral("simBase"), m_sim.httpBase());
        // Where tst_StoreScreens saves its pictures; empty: it saves none.
        engine->rootContext()->setContextProperty(QStringLiteral("shotDir"), qEnvironmentVariable("STORE_SHOT_DIR"));
    }

private:
    FakePanelApi m_panel;
    StoreModels m_models{&m_panel};
    ClockDriver m_clock;
    panelsim::PanelSim m_sim;
};

int main(int argc, char **argv)
{
    webgate::prepareApplication();
    QTEST_SET_MAIN_SOURCE_PATH
    StoreQmlSetup setup;
    return quick_test_main_with_setup(argc, argv, "store_qml", nullptr, &setup);
}

#include "store_qml_test_main.moc"
