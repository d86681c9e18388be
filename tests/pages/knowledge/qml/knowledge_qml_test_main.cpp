// Qt Quick tests of the knowledge pages and the article rich text: the
// hand-settled fake panel ("panelFake") and panel-sim serving images
// ("simBase": "/assets/notice-banner.png" loads, other names are 404).
#include "panel_sim.h"
#include "support/panel/fake_panel_api.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_RichTextPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_KnowledgePlugin)

class KnowledgeQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        m_sim.start();
        setPanelApi(&m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("panelFake"), &m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("simBase"), m_sim.httpBase());
    }

private:
    FakePanelApi m_panel;
    panelsim::PanelSim m_sim;
};

QUICK_TEST_MAIN_WITH_SETUP(knowledge_qml, KnowledgeQmlSetup)

#include "knowledge_qml_test_main.moc"
