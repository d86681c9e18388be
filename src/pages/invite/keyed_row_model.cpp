/*
 * Edits the held rows into a new list step by step, so views get remove, insert, move and change
 * signals instead of a reset. Vanished keys go first; then one forward pass settles position i on
 * each turn, leaving the rows before i as the new list has them. A role's name doubles as the key
 * into the row's map when data() reads a value.
 */
#include "pages/invite/keyed_row_model.h"

namespace {

QString keyedRowKey(const QVariantMap &row) { return row.value(QStringLiteral("key")).toString(); }

} // namespace

KeyedRowModel::KeyedRowModel(QList<QByteArray> roles, QObject *parent) : QAbstractListModel(parent)
{
    m_roleNames.insert(Qt::UserRole, "key");
    int next = Qt::UserRole + 1;
    for (auto &role : roles)
        m_roleNames.insert(next++, std::move(role));
}

QHash<int, QByteArray> KeyedRowModel::roleNames() const { return m_roleNames; }

QVariant KeyedRowModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto name = m_roleNames.constFind(role);
    if (name == m_roleNames.constEnd())
        return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(*name));
}

void KeyedRowModel::setRows(QList<QVariantMap> next)
{
    QSet<QString> wanted;
    for (const auto &row : next)
        wanted.insert(keyedRowKey(row));
    // Backwards, so a removal does not shift the indexes still to be visited.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (wanted.contains(keyedRowKey(m_rows.at(i))))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }
    for (int i = 0; i < next.size(); ++i) {
        const QString key = keyedRowKey(next.at(i));
        int from = -1;
        // Rows before i are settled, so the search starts at i. From [A,B,C] to [C,A]: B is
        // removed, C moves from 1 to 0, and A is then already at 1.
        for (int j = i; j < m_rows.size(); ++j)
            if (keyedRowKey(m_rows.at(j)) == key) {
                from = j;
                break;
            }
        if (from < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next.at(i));
            endInsertRows();
            continue;
        }
        if (from > i) {
            // A row found at i itself must skip this: Qt refuses a move onto its own place.
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            endMoveRows();
        }
        if (m_rows.at(i) != next.at(i)) {
            m_rows[i] = next.at(i);
            emit dataChanged(index(i), index(i));
        }
    }
}
