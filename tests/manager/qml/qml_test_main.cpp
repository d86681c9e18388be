// Qt Quick tests of the shell's overlays: each tst_*.qml runs offscreen.
#include "manager/update_flow.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_ManagerPlugin)

class ShellQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        // A download held at 33.5 % for the downloading dialog.
        auto *download = new UpdateDownload(QStringLiteral("https://127.0.0.1/preview.dmg"), QStringLiteral("2.0"), {}, {}, {},
                                            engine);
        download->setPreview(0.335, QString());
        engine->rootContext()->setContextProperty(QStringLiteral("previewDownload"), download);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(manager_qml, ShellQmlSetup)

#include "qml_test_main.moc"
