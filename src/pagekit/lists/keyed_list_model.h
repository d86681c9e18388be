#pragma once
// A list model that receives its whole key list anew on every update and
// changes its rows by key (moves, inserts, data changes), never by a reset.
// Rows whose key is gone stay where the diff puts them, flagged as leaving,
// until their exit of `duration` ends on the clock; new rows are flagged as
// entering until theirs ends. A row at rest carries neither flag, so the view
// animates nothing for it.
//
// The items themselves live in a subclass, which answers their roles by key
// (itemData) and says with each update which of them changed. One update
// costs a hash of the keys, a longest-run search and one signal per moved
// block, inserted run and run of rows with the same changes; the animations
// started by one update end together on one timer.
//
// An update can be worked out on any thread from a snapshot of the rows
// (plan) and carried out later on the model's thread (apply); it is carried
// out only on the very rows it was worked out from, so a plan made before an
// exit ended or another update landed is refused.
//
// A view that draws frames can have a long update carried out a slice at a
// time (stepsPerSlice moves and inserts now, the next ones at each
// applyMore(), the data changes and the animations with the last slice), so
// that no single frame pays for thousands of rows. In between, the signals
// sent so far describe the rows exactly; rows() is already the update's
// outcome, so the next plan is made against it, and anything that changes
// the rows (the next apply, an exit ending, clear) first carries out the rest.

#include "pagekit/lists/keyed_diff.h"

#include <QAbstractListModel>
#include <QHash>

#include <map>
#include <memory>
#include <optional>

class Timer;

// The rows a plan starts from; revision counts every change of them.
struct KeyedRows {
    QList<KeyedEntry> entries;
    bool started = false;
    int revision = 0;
};

// One update, ready to be carried out: the signals to send and the rows after.
struct KeyedPlan {
    int revision = 0;
    bool first = false;         // the first list: rows inserted at rest
    QStringList keys;           // the first list's keys
    KeyedDiffResult diff;
    QList<KeyedStep> steps;
    QList<quint64> masks;       // per row after the update: the roles that changed
    QList<int> rowOfKey;        // per new key: its row after the update
};

class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
    Q_PROPERTY(int stepsPerSlice READ stepsPerSlice WRITE setStepsPerSlice NOTIFY stepsPerSliceChanged)
    Q_PROPERTY(bool applying READ applying NOTIFY applyingChanged)
public:
    static constexpr int kDefaultDurationMs = 300;
    // The roles of a subclass's items are FirstItemRole, FirstItemRole + 1, …
    // (at most 32 of them).
    enum Roles { Key = Qt::UserRole + 1, Removing, Entering, Last, FirstItemRole };
    Q_ENUM(Roles)

    explicit KeyedListModel(QObject *parent = nullptr);
    ~KeyedListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first call shows the rows at rest; later calls diff by key.
    // changedItems, when given, has one entry per key: bit k set when the
    // item role FirstItemRole + k of that key changed since the last update.
    void setKeys(const QStringList &keys, const QList<quint32> &changedItems = {});
    // setKeys in two halves. plan touches nothing but its arguments (any
    // thread); apply carries the plan out when the rows are still those of
    // `rows` and returns false, changing nothing, when they are not.
    // The rows once the update being carried out is done.
    KeyedRows rows() const { return {m_pending ? m_pending->plan.diff.entries : m_entries, m_started, m_revision}; }
    static KeyedPlan plan(const KeyedRows &rows, const QStringList &keys, const QList<quint32> &changedItems = {});
    // Adds item changes (bits as in setKeys) to the new key at keyIndex.
    static void addChanges(KeyedPlan &plan, int keyIndex, quint32 items);
    bool apply(const KeyedPlan &plan);
    int revision() const { return m_revision; }
    // Drops every row at once (leaving ones too, their exits stopped); the
    // next setKeys is a first call again.
    void clear();
    QStringList keys() const;
    const QList<KeyedEntry> &entries() const { return m_entries; }
    int duration() const { return m_duration; }
    void setDuration(int ms);
    int generation() const { return m_generation; }
    // At most this many moves and inserts per slice; 0 (the default): every
    // update at once.
    int stepsPerSlice() const { return m_stepsPerSlice; }
    void setStepsPerSlice(int steps);
    // An update is partly carried out: applyMore() goes on with it.
    bool applying() const { return m_pending.has_value(); }
    // The next slice of the update being carried out (the view calls it once
    // a frame); finishApplying carries out all that is left.
    Q_INVOKABLE void applyMore();
    void finishApplying();

signals:
    void durationChanged();
    void generationChanged();
    void stepsPerSliceChanged();
    void applyingChanged();

protected:
    virtual QVariant itemData(const QString &key, int role) const = 0;
    virtual QHash<int, QByteArray> itemRoleNames() const = 0;
    // The row of that key has left for good (its exit ended, or clear()).
    virtual void rowDropped(const QString &key) { Q_UNUSED(key) }

private:
    struct Pending {
        KeyedPlan plan;
        qsizetype nextStep = 0;
    };
    void applySteps(const KeyedPlan &plan, qsizetype from, qsizetype to);
    void finishPlan(const KeyedPlan &plan);
    // The next `steps` moves and inserts of the pending update (-1: all).
    void carryOut(qsizetype steps);
    void emitChanges(const QList<quint64> &masks);
    void startAnimations(const QStringList &keys);
    void finishAnimations(int batch);
    QList<int> rolesOf(quint64 mask) const;
    // The rows as the view knows them: while leaving rows go out, the entries
    // of the gap are gone already.
    int shownCount() const { return int(m_entries.size() - (m_gapEnd - m_gapBegin)); }
    const KeyedEntry &entryAt(int row) const { return m_entries.at(row < m_gapBegin ? row : row + (m_gapEnd - m_gapBegin)); }

    QList<KeyedEntry> m_entries;
    // The batch of animations each animating key belongs to; one timer each.
    QHash<QString, int> m_batchOf;
    std::map<int, std::unique_ptr<Timer>> m_batches;
    int m_nextBatch = 0;
    bool m_started = false;
    int m_duration = kDefaultDurationMs;
    int m_generation = 0;
    int m_revision = 0;
    int m_stepsPerSlice = 0;
    std::optional<Pending> m_pending;
    qsizetype m_gapBegin = 0;
    qsizetype m_gapEnd = 0;
};
