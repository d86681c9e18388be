#pragma once
// The connections page's state: polls the core's connections every second
// while the page is shown (ActivePolling), keeps them sorted by traffic in a
// TrackerInfoListController, and feeds the shown ones, filtered by the query
// and keywords, to a keyed list model. Close-all and block ask the core and
// then read again; a failed read keeps the list.

#include "views/connection/connection_list_model.h"
#include "views/connection/connection_rules.h"

#include <QCoro/QCoroTask>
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
    void rebuildShown();

    ConnectionsSeams m_seams;
    TrackerInfoListController m_controller;
    ConnectionListModel m_model;
    QList<TrackerInfo> m_shown;
    std::unique_ptr<ActivePolling> m_polling;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_pageActive = true;
    bool m_attached = false;
    bool m_foreground = true;
};
