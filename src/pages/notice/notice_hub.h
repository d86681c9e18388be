#pragma once
// What the notice views read of the application: the client notices, the
// dashboard's activity (focused window, dashboard page) and the way the
// notice centre opens (a 400-wide side sheet, or a pushed page in the mobile
// layout). The composition root makes the one instance; QML sees it as the
// singleton NoticeHub.

#include "pages/notice/client_notices.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

class NoticeHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ClientNotices *clientNotices READ clientNotices NOTIFY changed)
    Q_PROPERTY(bool dashboardActive READ dashboardActive NOTIFY changed)
public:
    static constexpr double kNoticeCenterWidth = 400;

    // Not default-constructible, so QML takes the instance from create().
    explicit NoticeHub(QObject *parent);
    ~NoticeHub() override;

    static NoticeHub *instance();
    static NoticeHub *create(QQmlEngine *, QJSEngine *);

    // The notice centre's and the notice dialog's views.
    static QUrl noticePageUrl();
    static QUrl noticeDialogUrl();
    static QUrl noticeBarUrl();

    ClientNotices *clientNotices() const { return m_notices; }
    void setClientNotices(ClientNotices *notices);
    bool dashboardActive() const { return m_dashboardActive; }
    void setDashboardActive(bool active);
    void setOpenNoticeCenter(std::function<void()> open) { m_open = std::move(open); }

    Q_INVOKABLE void openNoticeCenter();

signals:
    void changed();

private:
    QPointer<ClientNotices> m_notices;
    bool m_dashboardActive = false;
    std::function<void()> m_open;
};
