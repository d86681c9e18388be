#pragma once
// The connections page's state: polls the core's connections every second
// while the page is shown (ActivePolling), keeps them sorted by traffic in a
// TrackerInfoListController, and feeds the shown ones, filtered by the query
// and keywords, to a keyed list model. Close-all and block ask the core and
// then read again; a failed read keeps the list.
//
// A new read, query or keywords is worked out on a pool thread (sorting,
// filtering, the comparison with the rows shown and the model's plan); only
// the model's signals are sent on the GUI thread. One plan is worked on at a
// time: one made from inputs that have changed since, or from rows that have
// changed since (an exit ended), is dropped and made again from what is
// current, so what lands is always the newest list.

#include "pages/connection/connection_list_model.h"
#include "pages/connection/connection_rules.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ActivePolling;

// What the page needs of the core and the settings.
struct ConnectionsSeams {
    std::function<QCoro::Task<QList<TrackerInfo>>()> getConnections;
    std::function<QCoro::Task<>()> closeConnections;
    std::function<QCoro::Task<>(QString id)> closeConnection;
    std::function<bool()> developerMode;
    std::function<void(const QString &)> copyText;
    std::function<void(const QString &)> toast;
    // Runs the list's planning off the GUI thread (QtConcurrent::run when
    // unset); tests hold it to change the rows in the meantime.
    std::function<QFuture<void>(std::function<void()>)> runPlanning;
};

class ConnectionsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *model READ model CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY shownChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
    Q_PROPERTY(QString query READ query NOTIFY shownChanged)
    Q_PROPERTY(QStringList keywords READ keywords NOTIFY shownChanged)
    Q_PROPERTY(bool pageActive READ pageActive WRITE setPageActive NOTIFY pageActiveChanged)
    Q_PROPERTY(bool attached READ attached WRITE setAttached NOTIFY attachedChanged)
    Q_PROPERTY(bool foreground READ foreground WRITE setForeground NOTIFY foregroundChanged)
public:
    explicit ConnectionsPage(QObject *parent = nullptr);
    ConnectionsPage(ConnectionsSeams seams, QObject *parent = nullptr);
    ~ConnectionsPage() override;

    // The seams of pages made from QML (the running app's core).
    static void setDefaultSeams(ConnectionsSeams seams);

    QAbstractItemModel *model() { return &m_model; }
    ConnectionListModel &keyedModel() { return m_model; }
    bool empty() const { return m_shown.isEmpty(); }
    int shownCount() const { return int(m_shown.size()); }
    QString query() const { return m_controller.state().query; }
    QStringList keywords() const { return m_controller.state().keywords; }
    bool pageActive() const { return m_pageActive; }
    void setPageActive(bool active);
    bool attached() const { return m_attached; }
    void setAttached(bool attached);
    bool foreground() const { return m_foreground; }
    void setForeground(bool foreground);
    const QList<TrackerInfo> &shown() const { return m_shown; }
    TrackerInfoListController &controller() { return m_controller; }
    ActivePolling &polling() { return *m_polling; }
    // A new list is being worked out (shown() is still the last one).
    bool planning() const { return m_planning; }

    Q_INVOKABLE void search(const QString &query);
    Q_INVOKABLE void updateKeywords(const QStringList &keywords);
    Q_INVOKABLE void closeAll();
    Q_INVOKABLE void block(const QString &id);
    // A snapshot of the connection's detail sections (see connection_rules.h).
    Q_INVOKABLE QVariantList detail(const QString &id) const;
    // Copies the shown value and says so.
    Q_INVOKABLE void copy(const QString &value);

    QCoro::Task<> refresh();
    QCoro::Task<> blockNow(QString id);

signals:
    void shownChanged();
    void pageActiveChanged();
    void attachedChanged();
    void foregroundChanged();

private:
    QCoro::Task<std::optional<QList<TrackerInfo>>> readConnections();
    QCoro::Task<void> poll(std::function<bool()> isCurrent);
    void applyConnections(QList<TrackerInfo> infos);
    void planShown();
    QCoro::Task<> planUntilLanded();

    ConnectionsSeams m_seams;
    TrackerInfoListController m_controller;
    ConnectionListModel m_model;
    QList<TrackerInfo> m_shown;
    // The newest read not shown yet; whether the query or keywords changed
    // since the shown list was made; a count of both.
    std::optional<QList<TrackerInfo>> m_read;
    bool m_filterChanged = false;
    int m_wanted = 0;
    bool m_planning = false;
    bool m_landing = false;
    std::unique_ptr<ActivePolling> m_polling;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_pageActive = true;
    bool m_attached = false;
    bool m_foreground = true;
};
