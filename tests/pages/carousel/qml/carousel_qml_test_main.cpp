// Qt Quick tests of the banner carousel.
#include "widgets/theme.h"

#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_RichTextPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_CarouselPlugin)

class CarouselQmlSetup : public QObject {
    Q_OBJECT
public slots:
    // Qt Quick Test finds this slot by its name and calls it before loading the test file, so the
    // import path and reduced motion already hold for the first component.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(carousel_qml, CarouselQmlSetup)

#include "carousel_qml_test_main.moc"
