// Qt Quick tests of the notice views: the dialog's size and wrapping title,
// and the notice bar over client notices on the hand-settled fake panel
// ("panelFake", "noticesFake"); "hub" sets the dashboard's activity.
#include "foundation/async.h"
#include "pages/notice/client_notices.h"
#include "pages/notice/notice_hub.h"
#include "support/panel/fake_panel_api.h"
#include "widgets/theme.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dravik_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_RichTextPlugin)
Q_IMPORT_QML_PLUGIN(Dravik_NoticePlugin)

class NoticeTestHooks : public QObject {
    Q_OBJECT
public:
    explicit NoticeTestHooks(FakePanelApi *api) : m_api(api) {}
    Q_INVOKABLE void setDashboardActive(bool active) { NoticeHub::instance()->setDashboardActive(active); }
    Q_INVOKABLE void setReducedMotion(bool on) { Theme::instance()->setReducedMotion(on); }
    // A fresh client notices object (first read starts its build).
    Q_INVOKABLE QObject *newNotices()
    {
        auto *notices = new ClientNotices(m_api, this);
        NoticeHub::instance()->setClientNotices(notices);
        return notices;
    }

    // A forced reload of the client notices (not awaited).
    Q_INVOKABLE void refreshNotices(QObject *notices)
    {
        if (auto *n = qobject_cast<ClientNotices *>(notices))
            fireAndForget(n->refresh(), QStringLiteral("test refresh"));
    }

private:
    FakePanelApi *m_api;
};

class NoticeQmlSetup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::instance()->setReducedMotion(true);
        setPanelApi(&m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("panelFake"), &m_panel);
        engine->rootContext()->setContextProperty(QStringLiteral("hooks"), &m_hooks);
    }

private:
    FakePanelApi m_panel;
    NoticeTestHooks m_hooks{&m_panel};
};

QUICK_TEST_MAIN_WITH_SETUP(notice_qml, NoticeQmlSetup)

#include "notice_qml_test_main.moc"
