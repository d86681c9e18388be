// Qt Quick tests of the shell's overlays: each tst_*.qml runs offscreen.
#include "widgets/theme.h"

#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ManagerPlugin)

class ShellQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(manager_qml, ShellQmlSetup)

#include "qml_test_main.moc"
