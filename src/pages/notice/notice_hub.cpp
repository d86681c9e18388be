/*
 * Gives QML and C++ one shared object for the client notices, the dashboard's activity and the
 * notice centre's opener. The first hub constructed registers itself, and instance() makes one
 * only when none is registered.
 */
#include "pages/notice/notice_hub.h"

#include <QQmlEngine>

namespace {
NoticeHub *&hubInstance()
{
    static NoticeHub *hub = nullptr;
    return hub;
}
} // namespace

NoticeHub::NoticeHub(QObject *parent) : QObject(parent)
{
    if (!hubInstance())
        hubInstance() = this;
}

NoticeHub::~NoticeHub()
{
    if (hubInstance() == this)
        hubInstance() = nullptr;
}

NoticeHub *NoticeHub::instance()
{
    // The constructor stores the pointer, so the result of new is not needed here; the application
    // object becomes the parent and deletes the hub.
    if (!hubInstance())
        new NoticeHub(QCoreApplication::instance());
    return hubInstance();
}

NoticeHub *NoticeHub::create(QQmlEngine *, QJSEngine *)
{
    NoticeHub *hub = instance();
    // Keeps the QML engine from deleting an object that C++ owns.
    QJSEngine::setObjectOwnership(hub, QJSEngine::CppOwnership);
    return hub;
}

QUrl NoticeHub::noticePageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Notice/NoticePage.qml")); }
QUrl NoticeHub::noticeDialogUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Notice/NoticeDialog.qml")); }
QUrl NoticeHub::noticeBarUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Notice/ScrollingNoticeBar.qml")); }

void NoticeHub::setClientNotices(ClientNotices *notices)
{
    if (m_notices == notices)
        return;
    m_notices = notices;
    emit changed();
}

void NoticeHub::setDashboardActive(bool active)
{
    if (m_dashboardActive == active)
        return;
    m_dashboardActive = active;
    emit changed();
}

void NoticeHub::openNoticeCenter()
{
    // Calling an empty std::function would throw, so without an opener this does nothing.
    if (m_open)
        m_open();
}
