// Qt Quick tests of the kit: each tst_*.qml runs offscreen as its own CTest.
#include "widgets/theme.h"

#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Deterministic pictures and timings.
        Theme::instance()->setReducedMotion(true);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(widgets_qml, Setup)

#include "qml_test_main.moc"
