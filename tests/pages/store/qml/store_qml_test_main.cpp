// Qt Quick tests of the store's pages: the plan detail grid and the payment
// page over view models on the hand-settled fake panel ("panelFake"),
// offscreen, reduced motion. "storeModels" makes the view models.
#include "pages/store/payment_vm.h"
#include "pages/store/plan_detail_vm.h"
#include "support/panel/fake_panel_api.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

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

private:
    PanelApi *m_api;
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
        // Where tst_StoreScreens saves its pictures; empty: it saves none.
        engine->rootContext()->setContextProperty(QStringLiteral("shotDir"), qEnvironmentVariable("STORE_SHOT_DIR"));
    }

private:
    FakePanelApi m_panel;
    StoreModels m_models{&m_panel};
};

QUICK_TEST_MAIN_WITH_SETUP(store_qml, StoreQmlSetup)

#include "store_qml_test_main.moc"
