/*
 * Keeps a flat list of rows in step with each new item list. Once started, setRows runs keyedDiff,
 * applies the result as inserts, moves and data changes, and then starts a timer for each row that
 * begins to enter or leave. When a timer fires, finishAnimation removes a leaving row or puts an
 * entering one at rest. Order and flags sit in m_entries, item data in m_items and running timers
 * in m_anims, joined by key, so keys must be unique within a list.
 */
#include "features/keyed_list_model.h"

#include "foundation/clock.h"

KeyedListModel::KeyedListModel(QObject *parent) : QAbstractListModel(parent) {}

KeyedListModel::~KeyedListModel() = default;

int KeyedListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const KeyedEntry &entry = m_entries.at(index.row());
    switch (role) {
    case Key:
        return entry.key;
    case Item:
        return m_items.value(entry.key);
    case Removing:
        return entry.removing;
    case Entering:
        return entry.animating && !entry.removing;
    case Last:
        // Leaving rows count too: one at the end holds this flag until it is removed.
        return index.row() == m_entries.size() - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    return {{Key, "rowKey"}, {Item, "item"}, {Removing, "removing"}, {Entering, "entering"}, {Last, "last"}};
}

QStringList KeyedListModel::keys() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const KeyedEntry &e : m_entries)
        out.append(e.key);
    return out;
}

void KeyedListModel::setDuration(int ms)
{
    if (ms == m_duration)
        return;
    m_duration = ms;
    emit durationChanged();
}

int KeyedListModel::indexOfKey(const QString &key) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].key == key)
            return i;
    }
    return -1;
}

void KeyedListModel::setRows(const QList<Row> &rows)
{
    QStringList newKeys;
    newKeys.reserve(rows.size());
    for (const Row &row : rows)
        newKeys.append(row.key);

    if (!m_started) {
        // Set even for an empty list, so rows arriving in the next call animate in.
        m_started = true;
        if (!rows.isEmpty()) {
            beginInsertRows({}, 0, int(rows.size()) - 1);
            for (const Row &row : rows) {
                m_entries.append(KeyedEntry{row.key, false, false});
                m_items.insert(row.key, row.item);
            }
            endInsertRows();
        }
        ++m_generation;
        emit generationChanged();
        return;
    }

    const KeyedDiffResult diff = keyedDiff(m_entries, newKeys);
    // Holds the new list only; a leaving row has no entry here and so keeps its old item in
    // m_items while it shrinks.
    QHash<QString, QVariantMap> newItems;
    for (const Row &row : rows)
        newItems.insert(row.key, row.item);

    // Turn the shown order into the diff's order: rows never vanish here (gone
    // ones are still leaving), so each position is either already right, moved
    // up from below, or new.
    const QList<int> lastRole{Last};
    // Positions before i already match the diff, so the search for a key starts after i. Shown A B
    // C with new keys C A B: at i = 0, C is found at 2 and moved to 0, giving C A B, and the other
    // two then match in place.
    for (int i = 0; i < diff.entries.size(); ++i) {
        const KeyedEntry &want = diff.entries[i];
        int at = -1;
        if (i < m_entries.size() && m_entries[i].key == want.key) {
            at = i;
        } else {
            for (int j = i + 1; j < m_entries.size(); ++j) {
                if (m_entries[j].key == want.key) {
                    at = j;
                    break;
                }
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_entries.insert(i, want);
            m_items.insert(want.key, newItems.value(want.key));
            endInsertRows();
            continue;
        }
        if (at != i) {
            // Here at is greater than i, so the row moves up and i is the destination as it
            // stands; Qt counts a downward move's destination one further.
            beginMoveRows({}, at, at, {}, i);
            m_entries.move(at, i);
            endMoveRows();
        }
        // Compared before the entry is overwritten below. Entering depends on both flags, so a
        // change of removing reports it too.
        QList<int> changed;
        if (m_entries[i].removing != want.removing)
            changed << Removing << Entering;
        else if (m_entries[i].animating != want.animating)
            changed << Entering;
        m_entries[i] = want;
        if (newItems.contains(want.key)) {
            const QVariantMap &item = newItems.value(want.key);
            if (m_items.value(want.key) != item) {
                m_items.insert(want.key, item);
                changed << Item;
            }
        }
        if (!changed.isEmpty())
            emit dataChanged(index(i), index(i), changed);
    }
    // The last-row flag moves with the end of the list.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), lastRole);

    ++m_generation;
    emit generationChanged();
    for (const QString &key : diff.exits)
        startAnimation(key);
    for (const QString &key : diff.enters)
        startAnimation(key);
}

void KeyedListModel::clear()
{
    // Drops the timers first, so no exit ends on a row that is gone.
    m_anims.clear();
    if (!m_entries.isEmpty()) {
        beginRemoveRows({}, 0, int(m_entries.size()) - 1);
        m_entries.clear();
        m_items.clear();
        endRemoveRows();
    }
    if (m_started) {
        m_started = false;
        ++m_generation;
        emit generationChanged();
    }
}

void KeyedListModel::startAnimation(const QString &key)
{
    // A row that turns round (leaving, then back) starts its time again.
    auto anim = std::make_shared<Anim>();
    anim->timer = Clock::instance().createTimer();
    anim->timer->setSingleShot(true);
    Timer *timer = anim->timer.get();
    // The raw pointer identifies this run of the animation: a timeout from one since replaced or
    // cleared finds another entry, or none, and does nothing.
    connect(timer, &Timer::timeout, this, [this, key, raw = anim.get()] {
        const auto found = m_anims.constFind(key);
        if (found == m_anims.cend() || found->get() != raw)
            return;
        finishAnimation(key);
    });
    m_anims.insert(key, anim);
    timer->start(m_duration);
}

void KeyedListModel::finishAnimation(const QString &key)
{
    // Dropped after this event: the timer that called us belongs to it.
    std::shared_ptr<Anim> done = m_anims.take(key);
    if (done) {
        // The timer is still emitting its signal, so ownership is released and Qt deletes it once
        // control is back in the event loop.
        Timer *timer = done->timer.release();
        timer->deleteLater();
    }
    const int i = indexOfKey(key);
    if (i < 0)
        return;
    if (m_entries[i].removing) {
        beginRemoveRows({}, i, i);
        m_entries.removeAt(i);
        m_items.remove(key);
        endRemoveRows();
        if (!m_entries.isEmpty())
            emit dataChanged(index(int(m_entries.size()) - 1), index(int(m_entries.size()) - 1), {Last});
        return;
    }
    m_entries[i].animating = false;
    emit dataChanged(index(i), index(i), {Entering});
}
