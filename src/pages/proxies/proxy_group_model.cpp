#include "pages/proxies/proxy_group_model.h"

#include <QSet>

namespace {

QStringList namesOf(const QList<Proxy> &proxies)
{
    QStringList names;
    names.reserve(proxies.size());
    for (const Proxy &proxy : proxies)
        names.append(proxy.name);
    return names;
}

bool hasDuplicates(const QStringList &names) { return QSet<QString>(names.cbegin(), names.cend()).size() != names.size(); }

} // namespace

ProxyGroupModel::ProxyGroupModel(QObject *parent) : QAbstractListModel(parent) {}

int ProxyGroupModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ProxyGroupModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Proxy &proxy = m_rows.at(index.row());
    switch (role) {
    case ProxyName:
        return proxy.name;
    case ProxyType:
        return proxy.type.text();
    default:
        return {};
    }
}

QHash<int, QByteArray> ProxyGroupModel::roleNames() const { return {{ProxyName, "proxyName"}, {ProxyType, "proxyType"}}; }

void ProxyGroupModel::setGroup(const QString &name, GroupType type, const QString &testUrl, const QList<Proxy> &proxies)
{
    setRows(proxies);
    if (name == m_name && type == m_type && testUrl == m_testUrl)
        return;
    m_name = name;
    m_type = type;
    m_testUrl = testUrl;
    emit groupChanged();
}

void ProxyGroupModel::setRows(const QList<Proxy> &proxies)
{
    const QStringList oldNames = namesOf(m_rows);
    const QStringList newNames = namesOf(proxies);
    if (oldNames != newNames) {
        // Names are unique within a group; should a list repeat one, rows
        // cannot be told apart and the list is made anew.
        if (hasDuplicates(oldNames) || hasDuplicates(newNames)) {
            beginResetModel();
            m_rows = proxies;
            endResetModel();
            return;
        }
        const QSet<QString> newSet(newNames.cbegin(), newNames.cend());
        removeGone(newSet);
        // The rows left, in the new order: a sort moves the cards' data,
        // never their delegates.
        QHash<QString, Proxy> current;
        for (const Proxy &proxy : std::as_const(m_rows))
            current.insert(proxy.name, proxy);
        QList<Proxy> kept;
        for (const Proxy &proxy : proxies)
            if (const auto it = current.constFind(proxy.name); it != current.constEnd())
                kept.append(*it);
        if (namesOf(kept) != namesOf(m_rows)) {
            emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            QHash<QString, int> rowOf;
            for (int i = 0; i < kept.size(); ++i)
                rowOf.insert(kept.at(i).name, i);
            const QModelIndexList before = persistentIndexList();
            QModelIndexList after;
            after.reserve(before.size());
            for (const QModelIndex &index : before)
                after.append(index.isValid() ? createIndex(rowOf.value(m_rows.at(index.row()).name), index.column()) : index);
            m_rows = kept;
            changePersistentIndexList(before, after);
            emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        }
        insertNew(proxies);
    }
    // Same names in the same order now: only the types may differ.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).type != proxies.at(i).type || m_rows.at(i).now != proxies.at(i).now) {
            const bool typeChanged = m_rows.at(i).type != proxies.at(i).type;
            m_rows[i] = proxies.at(i);
            if (typeChanged)
                emit dataChanged(index(i), index(i), {ProxyType});
        }
    }
    // The rows equal the given ones now: hold the given list itself, so an
    // earlier build of a large group is not kept alive by this model.
    m_rows = proxies;
}

void ProxyGroupModel::removeGone(const QSet<QString> &kept)
{
    // From the end, one call per run of neighbouring rows.
    int row = int(m_rows.size()) - 1;
    while (row >= 0) {
        if (kept.contains(m_rows.at(row).name)) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !kept.contains(m_rows.at(first - 1).name))
            --first;
        beginRemoveRows({}, first, row);
        m_rows.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
}

void ProxyGroupModel::insertNew(const QList<Proxy> &proxies)
{
    // The rows present are those of the new list, in its order: each new
    // member goes to its final place, in ascending order.
    QSet<QString> present;
    for (const Proxy &proxy : m_rows)
        present.insert(proxy.name);
    int row = 0;
    while (row < proxies.size()) {
        if (present.contains(proxies.at(row).name)) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < proxies.size() && !present.contains(proxies.at(last + 1).name))
            ++last;
        beginInsertRows({}, row, last);
        m_rows = m_rows.mid(0, row) + proxies.mid(row, last - row + 1) + m_rows.mid(row);
        endInsertRows();
        row = last + 1;
    }
}
