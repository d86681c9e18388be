// Qt Quick tests of the check-in dialog over the hand-settled fake panel
// ("panelFake"); "written" lists the dates the dialog stored.
#include "pages/checkin/checkin_model.h"
#include "support/panel/fake_panel_api.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_CheckinPlugin)

class CheckinWrites : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList keys MEMBER keys NOTIFY changed)
public:
    // Appending to the member from C++ does not emit the notify signal by itself. Whoever changes
    // the list has to emit changed(), or QML bindings keep the old value.
    QStringList keys;
signals:
    void changed();
};

class CheckinQmlSetup : public QObject {
    Q_OBJECT
public slots:
    // Qt Quick Test finds this slot by its name and calls it for each QML test file before loading
    // it. The setup object is shared, so keys recorded by one file are still listed in the next.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        setPanelApi(&m_panel);
        // Set as a default because no model is built here that could be given a writer. Only the
        // key is kept; the date is ignored.
        CheckinModel::setDefaultDateWriter([this](const QString &key, const QString &) {
            m_writes.keys.append(key);
            emit m_writes.changed();
        });
        engine->rootContext()->setContextProperty(QStringLiteral("panelFake"), &m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("written"), &m_writes);
    }

private:
    FakePanelApi m_panel;
    CheckinWrites m_writes;
};

QUICK_TEST_MAIN_WITH_SETUP(checkin_qml, CheckinQmlSetup)

#include "checkin_qml_test_main.moc"
