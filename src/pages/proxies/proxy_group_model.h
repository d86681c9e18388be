#pragma once
// One group's shown proxies as rows of a grid. A new group record changes
// only what differs: nothing when the members are the same, the changed
// rows' data when only types differ, a layout change when the members are
// only reordered (a sort), and row removals and insertions for members that
// went or came. The grid's cards stay where they are and keep their state.

#include "models/runtime.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

class ProxyGroupModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ProxiesTabModel")
    Q_PROPERTY(QString groupName READ groupName NOTIFY groupChanged)
    // A GroupType value.
    Q_PROPERTY(int groupType READ groupType NOTIFY groupChanged)
    // The group's test address; empty for none.
    Q_PROPERTY(QString testUrl READ testUrl NOTIFY groupChanged)
public:
    enum Roles { ProxyName = Qt::UserRole + 1, ProxyType };
    Q_ENUM(Roles)

    explicit ProxyGroupModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The group's name, type and test address, and the proxies to show.
    void setGroup(const QString &name, GroupType type, const QString &testUrl, const QList<Proxy> &proxies);

    QString groupName() const { return m_name; }
    int groupType() const { return int(m_type); }
    QString testUrl() const { return m_testUrl; }
    const QList<Proxy> &proxies() const { return m_rows; }

signals:
    void groupChanged();

private:
    void setRows(const QList<Proxy> &proxies);
    void removeGone(const QSet<QString> &kept);
    void insertNew(const QList<Proxy> &proxies);

    QString m_name;
    GroupType m_type = GroupType::Selector;
    QString m_testUrl;
    QList<Proxy> m_rows;
};
