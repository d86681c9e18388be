// Qt Quick tests of the dashboard views: each tst_*.qml runs offscreen as its own CTest.
#include "widgets/theme.h"

#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_DashboardPlugin)

class DashboardQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(dashboard_qml, DashboardQmlSetup)

#include "qml_test_main.moc"
