// Qt Quick tests of the invite page (tabs, both money dialogs, the QR
// dialog) and the traffic detail page over view models on the hand-settled
// fake panel ("panelFake"), offscreen, reduced motion. "inviteModels" makes
// the view models; "inviteSeams" records the snack bar and the save dialog.
#include "pages/invite/invite_vm.h"
#include "pages/invite/traffic_detail_vm.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_InvitePlugin)

class InviteModels : public QObject {
    Q_OBJECT
public:
    InviteModels(PanelApi *api, RecordingSeams *seams) : m_api(api), m_seams(seams) {}
    Q_INVOKABLE QObject *invite() { return new InviteVM(m_api, this); }
    Q_INVOKABLE QObject *traffic() { return new TrafficDetailVM(m_api, this); }
    // The snack bar's last text, "" before any.
    Q_INVOKABLE QString lastMessage() const { return m_seams->messenger.shown.isEmpty() ? QString() : m_seams->messenger.shown.last().text; }
    Q_INVOKABLE int messageCount() const { return int(m_seams->messenger.shown.size()); }
    Q_INVOKABLE void answerSave(const QString &place) { m_seams->appCore.saveAnswer = place.isEmpty() ? std::nullopt : std::optional<QString>(place); }
    Q_INVOKABLE int savedCount() const { return int(m_seams->appCore.saved.size()); }
    Q_INVOKABLE void clear()
    {
        m_seams->messenger.shown.clear();
        m_seams->appCore.saved.clear();
    }

private:
    PanelApi *m_api;
    RecordingSeams *m_seams;
};

class InviteQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        setPanelApi(&m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("panelFake"), &m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("inviteModels"), &m_models);
        // Where tst_InviteScreens saves its pictures; empty: it saves none.
        engine->rootContext()->setContextProperty(QStringLiteral("shotDir"), qEnvironmentVariable("INVITE_SHOT_DIR"));
    }

private:
    FakePanelApi m_panel;
    RecordingSeams m_seams;
    InviteModels m_models{&m_panel, &m_seams};
};

QUICK_TEST_MAIN_WITH_SETUP(invite_qml, InviteQmlSetup)

#include "invite_qml_test_main.moc"
