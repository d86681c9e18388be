#pragma once
// The notice centre's state: every published notice in the panel client's
// order, the first load, the error text, the refreshing flag and the cards.
// A forced load (refresh button, pull, retry) also refreshes the client
// notices so the dashboard follows; forced loads are spaced by 2 s (a
// refused one only shows "Do not refresh frequently" for 4 s). The load at
// creation is never refused and does not start the 2-s window.

#include "pages/notice/notice_list_model.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

class ClientNotices;

class NoticeCenterModel : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(NoticeListModel *notices READ notices CONSTANT)
public:
    static constexpr qint64 kRefreshGuardMs = 2000;

    // api: null takes the run's panelApi(); notices: null takes ClientNotices::instance().
    explicit NoticeCenterModel(QObject *parent = nullptr);
    NoticeCenterModel(PanelApi *api, ClientNotices *notices, QObject *parent = nullptr);
    ~NoticeCenterModel() override;

    bool loading() const { return m_loading; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    bool refreshing() const { return m_refreshing; }
    bool empty() const { return m_list->rowCount() == 0; }
    NoticeListModel *notices() const { return m_list; }

    // The load at creation (once).
    Q_INVOKABLE void start();
    // A forced load: refresh button, pull-to-refresh and retry.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggleExpanded(int row) { m_list->toggleExpanded(row); }

    QCoro::Task<> fetchNotices(bool forceRefresh);

private:
    ClientNotices *clientNotices() const;

    ClientNotices *m_notices = nullptr;
    NoticeListModel *m_list;
    bool m_started = false;
    bool m_loading = true;
    bool m_refreshing = false;
    std::optional<QString> m_error;
    std::optional<qint64> m_lastForcedMs;
};
