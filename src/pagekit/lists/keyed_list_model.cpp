/*
 * Turns a new list of keys into inserts, moves and data changes on a live model, and removes
 * leaving rows once their animation time is over. plan() computes the work from a snapshot of the
 * rows, and apply() carries it out at once or leaves it to applyMore() in slices. finishPlan()
 * then sets the final flags and starts one timer for the rows that grow or shrink, which ends in
 * finishAnimations(). Applying a plan, clearing and ending a batch each raise m_revision, so a
 * plan made before one of them is refused.
 */
#include "pagekit/lists/keyed_list_model.h"

#include "foundation/clock.h"

#include <algorithm>

namespace {

// Change masks: bit (role - Key) for the model's own roles, so the item role
// FirstItemRole + k is bit 4 + k.
constexpr int kItemShift = KeyedListModel::FirstItemRole - KeyedListModel::Key;

// The role must lie between Key and Key + 63, the width of the mask. A 32-bit item mask shifted by
// 4 ends at bit 35, so it fits.
constexpr quint64 bitOf(int role) { return quint64(1) << (role - KeyedListModel::Key); }

} // namespace

KeyedListModel::KeyedListModel(QObject *parent) : QAbstractListModel(parent) {}

KeyedListModel::~KeyedListModel() = default;

int KeyedListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : shownCount(); }

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Read through entryAt() instead of m_entries directly, because m_entries holds a gap of gone
    // entries while finishAnimations() removes rows.
    const KeyedEntry &entry = entryAt(index.row());
    switch (role) {
    case Key:
        return entry.key;
    case Removing:
        return entry.removing;
    case Entering:
        return entry.animating && !entry.removing;
    case Last:
        return index.row() == shownCount() - 1;
    default:
        return role >= FirstItemRole ? itemData(entry.key, role) : QVariant();
    }
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    QHash<int, QByteArray> names = itemRoleNames();
    // Inserted last, so these names win if itemRoleNames() uses one of the same role numbers.
    names.insert({{Key, "rowKey"}, {Removing, "removing"}, {Entering, "entering"}, {Last, "last"}});
    return names;
}

// Leaving rows are included, and during a sliced update the keys come in the order reached so far.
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
    // Batches already running keep the time they were started with; the new one counts from the
    // next batch.
    m_duration = ms;
    emit durationChanged();
}

void KeyedListModel::setStepsPerSlice(int steps)
{
    steps = std::max(steps, 0);
    if (steps == m_stepsPerSlice)
        return;
    m_stepsPerSlice = steps;
    // Zero means no slicing, so an update that is still waiting is completed here instead of
    // staying half done.
    if (steps == 0)
        finishApplying();
    emit stepsPerSliceChanged();
}

void KeyedListModel::setKeys(const QStringList &keys, const QList<quint32> &changedItems)
{
    apply(plan(rows(), keys, changedItems));
}

// Works on its arguments alone and changes nothing in the model; the revision it copies lets
// apply() tell whether the rows are still the ones planned for.
KeyedPlan KeyedListModel::plan(const KeyedRows &rows, const QStringList &keys, const QList<quint32> &changedItems)
{
    KeyedPlan out;
    out.revision = rows.revision;
    if (!rows.started) {
        out.first = true;
        out.keys = keys;
        return out;
    }
    const QList<KeyedEntry> &current = rows.entries;
    out.diff = keyedDiff(current, keys);
    out.steps = keyedSteps(out.diff.sources, int(current.size()));

    // After the steps the rows stand in the new order with their old flags:
    // what changed in place. Rows that are not leaving are the new keys, in
    // order.
    const KeyedDiffResult &diff = out.diff;
    const int oldLast = int(current.size()) - 1;
    out.masks = QList<quint64>(diff.entries.size(), 0);
    out.rowOfKey.reserve(keys.size());
    // Counts the rows that stay or come, new ones included, so that changedItems[k] belongs to
    // keys[k]. A changedItems shorter than the keys leaves the remaining rows unmarked.
    int keyIndex = 0;
    for (int i = 0; i < diff.entries.size(); ++i) {
        const KeyedEntry &want = diff.entries[i];
        quint64 mask = 0;
        if (diff.sources[i] >= 0) {
            const KeyedEntry &have = current[diff.sources[i]];
            // Entering is computed from both flags, so a row that turns round announces it
            // together with Removing.
            if (have.removing != want.removing)
                mask |= bitOf(Removing) | bitOf(Entering);
            else if (have.animating != want.animating)
                mask |= bitOf(Entering);
            // Last depends on position, not on the entry. Rows A B with new keys B A give sources
            // 1, 0: B was last and no longer is, A now is, so both get the bit.
            if (diff.sources[i] == oldLast && i != diff.entries.size() - 1)
                mask |= bitOf(Last);
            if (i == diff.entries.size() - 1 && diff.sources[i] != oldLast)
                mask |= bitOf(Last);
            if (!want.removing && keyIndex < changedItems.size())
                mask |= quint64(changedItems[keyIndex]) << kItemShift;
        }
        if (!want.removing) {
            // With rows A B C and new keys A C, B stays at row 1 as a leaving row, so rowOfKey
            // becomes 0, 2.
            out.rowOfKey.append(i);
            ++keyIndex;
        }
        out.masks[i] = mask;
    }
    return out;
}

// Adds to the bits already set, so it may be called repeatedly for a key, but before apply(),
// which reads or copies the masks.
void KeyedListModel::addChanges(KeyedPlan &plan, int keyIndex, quint32 items)
{
    // A first list shows every row as it is: nothing to announce.
    if (plan.first || keyIndex < 0 || keyIndex >= plan.rowOfKey.size())
        return;
    const int row = plan.rowOfKey[keyIndex];
    // New rows are read whole when they come.
    if (plan.diff.sources[row] >= 0)
        plan.masks[row] |= quint64(items) << kItemShift;
}

bool KeyedListModel::apply(const KeyedPlan &plan)
{
    // Step positions make sense only against the rows they were computed from; a stale plan leaves
    // the model untouched.
    if (plan.revision != m_revision)
        return false;
    // The plan's steps start from the rows as the previous update leaves them, so the rest of that
    // update goes in first.
    finishApplying();
    ++m_revision;
    if (plan.first) {
        m_started = true;
        // beginInsertRows() needs at least one row. An empty first list still counts as started,
        // so the rows of the next list grow in, while those of a filled first list appear at rest.
        if (!plan.keys.isEmpty()) {
            beginInsertRows({}, 0, int(plan.keys.size()) - 1);
            m_entries.reserve(plan.keys.size());
            for (const QString &key : plan.keys)
                m_entries.append(KeyedEntry{key, false, false});
            endInsertRows();
        }
        ++m_generation;
        emit generationChanged();
        return true;
    }

    if (m_stepsPerSlice == 0 || plan.steps.size() <= m_stepsPerSlice) {
        applySteps(plan, 0, plan.steps.size());
        finishPlan(plan);
        return true;
    }
    // The first slice comes with the next frame.
    m_pending = Pending{plan, 0};
    emit applyingChanged();
    return true;
}

void KeyedListModel::applyMore() { carryOut(m_stepsPerSlice == 0 ? -1 : m_stepsPerSlice); }

void KeyedListModel::finishApplying() { carryOut(-1); }

// Applies up to the given number of steps, or all that remain when it is negative. Ten steps in
// slices of four take three calls: 4, 4 and 2, the last of which also finishes the plan.
void KeyedListModel::carryOut(qsizetype steps)
{
    if (!m_pending)
        return;
    const qsizetype total = m_pending->plan.steps.size();
    const qsizetype from = m_pending->nextStep;
    const qsizetype to = steps < 0 ? total : std::min(total, from + steps);
    m_pending->nextStep = to;
    applySteps(m_pending->plan, from, to);
    if (to < total)
        return;
    // Taken out and reset before finishPlan() emits signals, so a handler that sets new keys finds
    // no pending update and cannot apply this one twice.
    const KeyedPlan plan = std::move(m_pending->plan);
    m_pending.reset();
    finishPlan(plan);
    emit applyingChanged();
}

void KeyedListModel::finishPlan(const KeyedPlan &plan)
{
    // The steps have already brought the rows into this order, but kept and moved rows still carry
    // their old flags. The new flags must be in place before emitChanges(), since views read the
    // data on that signal.
    m_entries = plan.diff.entries;
    emitChanges(plan.masks);
    ++m_generation;
    emit generationChanged();
    startAnimations(plan.diff.exits + plan.diff.enters);
}

void KeyedListModel::applySteps(const KeyedPlan &plan, qsizetype from, qsizetype to)
{
    const KeyedDiffResult &diff = plan.diff;
    for (qsizetype s = from; s < to; ++s) {
        const KeyedStep &step = plan.steps[s];
        if (step.kind == KeyedStep::Insert) {
            beginInsertRows({}, step.first, step.first + step.count - 1);
            m_entries.insert(step.first, step.count, KeyedEntry{});
            // Inserts follow the moves and run from the top down, so all rows above are final and
            // a new row's place equals its index in diff.entries. The blanks are filled before
            // endInsertRows(), when views may read them.
            std::copy(diff.entries.cbegin() + step.first, diff.entries.cbegin() + step.first + step.count,
                      m_entries.begin() + step.first);
            endInsertRows();
            continue;
        }
        // step.to counts in the order before the move. Taking a b c d e, first 3, count 2, to 1
        // gives a d e b c; first 0, count 2, to 4 gives c d a b e.
        beginMoveRows({}, step.first, step.first + step.count - 1, {}, step.to);
        if (step.to < step.first)
            std::rotate(m_entries.begin() + step.to, m_entries.begin() + step.first, m_entries.begin() + step.first + step.count);
        else
            std::rotate(m_entries.begin() + step.first, m_entries.begin() + step.first + step.count, m_entries.begin() + step.to);
        endMoveRows();
    }
}

// The reverse of bitOf(): a mask of binary 101 gives Key and Key + 2.
QList<int> KeyedListModel::rolesOf(quint64 mask) const
{
    QList<int> roles;
    for (int bit = 0; mask != 0; ++bit, mask >>= 1)
        if (mask & 1)
            roles.append(Key + bit);
    return roles;
}

void KeyedListModel::emitChanges(const QList<quint64> &masks)
{
    // One signal per run of neighbouring rows with the same changes.
    for (int i = 0; i < masks.size();) {
        if (masks[i] == 0) {
            ++i;
            continue;
        }
        // Masks 0, 4, 4, 1 give one signal for rows 1 to 2 and another for row 3.
        int end = i + 1;
        while (end < masks.size() && masks[end] == masks[i])
            ++end;
        emit dataChanged(index(i), index(end - 1), rolesOf(masks[i]));
        i = end;
    }
}

void KeyedListModel::clear()
{
    // The rows drop as the view knows them; the rest of an update is moot.
    if (std::exchange(m_pending, std::nullopt))
        emit applyingChanged();
    ++m_revision;
    // Destroys the timers too, so no batch ends later for rows that are gone.
    m_batches.clear();
    m_batchOf.clear();
    if (!m_entries.isEmpty()) {
        beginRemoveRows({}, 0, int(m_entries.size()) - 1);
        // Moved to a local list so that the model is already empty at endRemoveRows() and
        // rowDropped() runs after the views have let go of the rows.
        const QList<KeyedEntry> gone = std::exchange(m_entries, {});
        endRemoveRows();
        for (const KeyedEntry &entry : gone)
            rowDropped(entry.key);
    }
    if (m_started) {
        // The next list counts as a first one again and appears without growing in.
        m_started = false;
        ++m_generation;
        emit generationChanged();
    }
}

void KeyedListModel::startAnimations(const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    // A row that turns round (leaving, then back) joins the newest batch and
    // starts its time again.
    const int batch = ++m_nextBatch;
    // Replaces an older batch number. A row that leaves in batch 1 and returns in batch 2 is
    // passed over when the timer of batch 1 fires.
    for (const QString &key : keys)
        m_batchOf.insert(key, batch);
    std::unique_ptr<Timer> timer = Clock::instance().createTimer();
    timer->setSingleShot(true);
    connect(timer.get(), &Timer::timeout, this, [this, batch] { finishAnimations(batch); });
    timer->start(m_duration);
    m_batches.emplace(batch, std::move(timer));
}

void KeyedListModel::finishAnimations(int batch)
{
    const auto found = m_batches.find(batch);
    if (found == m_batches.end())
        return;
    // The steps still waiting count rows that are about to be removed, so they must be carried out
    // before any row goes.
    finishApplying();
    // Deleted after this event: it is the timer calling us.
    found->second.release()->deleteLater();
    m_batches.erase(found);
    ++m_revision;

    QList<quint64> masks(m_entries.size(), 0);
    QList<int> leaving;
    for (int i = 0; i < m_entries.size(); ++i) {
        KeyedEntry &entry = m_entries[i];
        if (!entry.animating)
            continue;
        const auto mine = m_batchOf.constFind(entry.key);
        if (mine == m_batchOf.cend() || *mine != batch)
            continue;
        m_batchOf.erase(mine);
        if (entry.removing) {
            // Collected in ascending order, which the grouping into runs below relies on.
            leaving.append(i);
        } else {
            entry.animating = false;
            masks[i] = bitOf(Entering);
        }
    }
    // The masks are indexed by the rows as they are now, so they go out before any removal shifts
    // them.
    emitChanges(masks);

    if (leaving.isEmpty())
        return;
    const qsizetype total = m_entries.size();
    const bool lastGoes = leaving.constLast() == total - 1;
    // From the top down, one signal per run of neighbouring rows. The rows
    // that stay close up once, however many runs there are: while the runs
    // go out, entries [m_gapBegin, m_gapEnd) are the ones gone so far, and
    // the rows below them are still where they were.
    qsizetype write = leaving.constFirst(); // the next place of a row that stays
    qsizetype read = write;                 // the next entry not yet looked at
    // With A b C d E and b, d leaving, the first pass removes row 1. The second moves C to place 1
    // and removes d as row 2, its position now that b is gone. The tail loop then moves E to place
    // 2 and three entries remain.
    for (qsizetype r = 0; r < leaving.size();) {
        qsizetype end = r + 1;
        while (end < leaving.size() && leaving[end] == leaving[end - 1] + 1)
            ++end;
        const qsizetype first = leaving[r];
        const qsizetype count = end - r;
        for (; read < first; ++read, ++write)
            m_entries[write] = std::move(m_entries[read]);
        // Both ends shift by the same number of rows, so the gap keeps its size and the run about
        // to go is still visible at beginRemoveRows().
        m_gapBegin = write;
        m_gapEnd = read;
        QStringList gone;
        gone.reserve(count);
        for (qsizetype i = first; i < first + count; ++i)
            gone.append(m_entries[i].key);
        beginRemoveRows({}, int(write), int(write + count - 1));
        read += count;
        // Widened between begin and end, so the rows disappear from the model exactly where Qt
        // expects the change.
        m_gapEnd = read;
        endRemoveRows();
        for (const QString &key : std::as_const(gone))
            rowDropped(key);
        r = end;
    }
    for (; read < total; ++read, ++write)
        m_entries[write] = std::move(m_entries[read]);
    // Cuts off the moved-from leftovers; only then can the gap be reset, as the row count would
    // otherwise include them.
    m_entries.resize(write);
    m_gapBegin = m_gapEnd = 0;
    // If the final row stayed, it was last before and still is; otherwise the row now at the end
    // has become last.
    if (lastGoes && !m_entries.isEmpty())
        emit dataChanged(index(int(m_entries.size()) - 1), index(int(m_entries.size()) - 1), {Last});
}
