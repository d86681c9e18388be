// Qt Quick tests of the ticket pages over the hand-settled fake panel
// ("panelFake"); time moves by "clock.advance(ms)".
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

// Runs the ticket pages' QML tests in one process. When the engine is ready, the setup object
// turns on reduced motion, makes its fake panel the application's panel, and gives the scripts
// that panel and a hand-moved clock as context properties.
Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_TicketsPlugin)

class ClockHook : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void advance(int ms) { m_clock.advance(ms); }

private:
    // Held for the whole run, unlike a clock that tests install themselves.
    FakeClock m_clock;
};

class TicketsQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        setPanelApi(&m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("panelFake"), &m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("clock"), &m_clock);
    }

private:
    ClockHook m_clock;
    FakePanelApi m_panel;
};

QUICK_TEST_MAIN_WITH_SETUP(tickets_qml, TicketsQmlSetup)

#include "tickets_qml_test_main.moc"
