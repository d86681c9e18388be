// Qt Quick tests of the dashboard: the page over demonstration cells (signed
// in, stopped, rule mode) and the subscription card over a hand-settled
// panel, offscreen, reduced motion.
#include "l10n/l10n.h"
#include "support/panel/fake_panel_api.h"
#include "pages/config/config_settings.h"
#include "view-gallery/dashboard_demo.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_DashboardPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ConfigPlugin)

// Lets a test switch the interface language as the language setting does.
class LanguageSwitch : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void load(const QString &localeName) { AppLocalizations::load(LocaleId::fromName(localeName)); }
};

class DashboardQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("LanguageSwitch"), &m_languages);
        Theme::instance()->setReducedMotion(true);
        m_demo = makeDashboardDemo(QStringLiteral("signed-in"));
        DashboardModel::setInstance(m_demo->model.get());
        // The switch sheets' rows write the same cells as the cards.
        auto sources = ConfigSources::standalone();
        sources->patchClashConfig = m_demo->cells.patchClashConfig;
        sources->networkSetting = m_demo->cells.networkSetting;
        sources->vpnSetting = m_demo->cells.vpnSetting;
        ConfigSettings::install(std::move(sources));
        // The subscription card's panel: settled by the tests through "panelFake".
        setPanelApi(&m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("panelFake"), &m_panel);
    }

private:
    LanguageSwitch m_languages;
    std::unique_ptr<DashboardDemo> m_demo;
    FakePanelApi m_panel;
};

QUICK_TEST_MAIN_WITH_SETUP(dashboard_qml, DashboardQmlSetup)

#include "dashboard_qml_test_main.moc"
