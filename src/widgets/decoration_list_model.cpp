/*
 * Edits the current rows step by step into a newly given list, so views see removals, moves,
 * insertions and changed roles instead of a reset. Selection is held apart from the rows as a set
 * of keys, so it survives moves and text changes and is pruned after the diff. A row's position is
 * not stored but computed from its index and the count, so setRows compares positions from before
 * and after to notify the kept rows.
 */
#include "widgets/decoration_list_model.h"

#include <algorithm>
#include <utility>

ItemPosition itemPositionOf(int row, int count)
{
    // Checked first, since a lone row is both the first and the last.
    if (count <= 1)
        return ItemPosition::startAndEnd;
    if (row == 0)
        return ItemPosition::start;
    if (row == count - 1)
        return ItemPosition::end;
    return ItemPosition::middle;
}

int DecorationListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant DecorationListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Title:
        return row.title;
    case Key:
        return row.key;
    case Subtitle:
        return row.subtitle;
    case Position:
        return int(itemPositionOf(index.row(), count()));
    case Selected:
        return m_selected.contains(row.key);
    default:
        return {};
    }
}

QHash<int, QByteArray> DecorationListModel::roleNames() const
{
    return {{Key, "key"}, {Title, "title"}, {Subtitle, "subtitle"}, {Position, "itemPosition"}, {Selected, "selected"}};
}

QStringList DecorationListModel::selectedKeys() const
{
    // Walks the rows rather than the set, whose order is arbitrary, so the keys come in row order.
    QStringList keys;
    for (const Row &row : m_rows)
        if (m_selected.contains(row.key))
            keys.append(row.key);
    return keys;
}

void DecorationListModel::setRows(const QList<Row> &given)
{
    // keys serves three times: to drop duplicates here, to find the rows to remove, and to prune
    // the selection at the end.
    QList<Row> rows;
    QSet<QString> keys;
    for (const Row &row : given)
        if (!keys.contains(row.key)) {
            keys.insert(row.key);
            rows.append(row);
        }

    // before runs parallel to m_rows: each removal, move and insertion below is applied to both,
    // so before[i] stays the old position of the row now at i.
    QList<ItemPosition> before;
    for (int i = 0; i < count(); ++i)
        before.append(itemPositionOf(i, count()));
    const int oldCount = count();

    // Removed keys, from the back so indexes stay valid.
    for (int i = count() - 1; i >= 0; --i) {
        if (keys.contains(m_rows[i].key))
            continue;
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        before.removeAt(i);
        endRemoveRows();
    }
    // Kept keys move to their place, new ones come in there.
    for (int i = 0; i < rows.size(); ++i) {
        // Rows in front of i are already final, so the search starts at i and a match lies behind
        // it. From A B C to C A B, C moves from 2 to 0, after which A and B already match at 1 and
        // 2.
        const Row &want = rows[i];
        if (i < count() && m_rows[i].key == want.key) {
            if (!(m_rows[i] == want)) {
                m_rows[i] = want;
                emit dataChanged(index(i), index(i), {Qt::DisplayRole, Title, Subtitle});
            }
            continue;
        }
        const auto found = std::find_if(m_rows.begin() + i, m_rows.end(),
                                        [&](const Row &row) { return row.key == want.key; });
        if (found != m_rows.end()) {
            const int from = int(found - m_rows.begin());
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            before.move(from, i);
            endMoveRows();
            if (!(m_rows[i] == want)) {
                m_rows[i] = want;
                emit dataChanged(index(i), index(i), {Qt::DisplayRole, Title, Subtitle});
            }
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(i, want);
            // A new row has no old position; the -1 makes notifyPositions pass over it.
            before.insert(i, ItemPosition(-1));
            endInsertRows();
        }
    }
    // Appending a third row to two turns the second from end to middle, although its own data did
    // not change.
    notifyPositions(before);

    bool selectionLost = false;
    for (auto it = m_selected.begin(); it != m_selected.end();) {
        if (keys.contains(*it)) {
            ++it;
        } else {
            it = m_selected.erase(it);
            selectionLost = true;
        }
    }
    // These two signals come last, when rows and selection agree again. Swapping one key for
    // another keeps the count, so countChanged stays silent.
    if (oldCount != count())
        emit countChanged();
    if (selectionLost)
        emit selectionChanged();
}

void DecorationListModel::notifyPositions(const QList<ItemPosition> &before)
{
    for (int i = 0; i < count(); ++i)
        if (before[i] != ItemPosition(-1) && before[i] != itemPositionOf(i, count()))
            emit dataChanged(index(i), index(i), {Position});
}

void DecorationListModel::setItems(const QVariantList &items)
{
    QList<Row> rows;
    for (const QVariant &item : items) {
        const QVariantMap map = item.toMap();
        rows.append({map.value(QStringLiteral("key")).toString(), map.value(QStringLiteral("title")).toString(),
                     map.value(QStringLiteral("subtitle")).toString()});
    }
    setRows(rows);
}

void DecorationListModel::notifySelected(const QString &key)
{
    for (int i = 0; i < count(); ++i)
        if (m_rows[i].key == key)
            emit dataChanged(index(i), index(i), {Selected});
}

void DecorationListModel::toggleSelected(const QString &key)
{
    // A key without a row is refused, so the selection cannot gain keys that no row shows.
    const bool known = std::any_of(m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.key == key; });
    if (!known)
        return;
    if (!m_selected.remove(key))
        m_selected.insert(key);
    notifySelected(key);
    emit selectionChanged();
}

void DecorationListModel::clearSelection()
{
    if (m_selected.isEmpty())
        return;
    // The set is emptied before the signals, so a view that rereads Selected gets false.
    const QSet<QString> was = std::exchange(m_selected, {});
    for (const QString &key : was)
        notifySelected(key);
    emit selectionChanged();
}
