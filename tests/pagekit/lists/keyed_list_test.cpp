#include "pagekit/lists/keyed_diff.h"
#include "pagekit/lists/keyed_list_model.h"
#include "pagekit/lists/keyed_list_mirror.h"

#include "support/fake_clock.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

QList<KeyedEntry> atRest(const QStringList &keys)
{
    QList<KeyedEntry> out;
    for (const QString &k : keys)
        out.append(KeyedEntry{k, false, false});
    return out;
}

QStringList keysOf(const QList<KeyedEntry> &entries)
{
    QStringList out;
    for (const KeyedEntry &e : entries)
        out.append(e.key + (e.removing ? QStringLiteral("-") : e.animating ? QStringLiteral("+") : QString()));
    return out;
}

QStringList plainKeys(const QList<KeyedEntry> &entries)
{
    QStringList out;
    for (const KeyedEntry &e : entries)
        out.append(e.key);
    return out;
}

QStringList split(const char *text) { return QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts); }

// Applies steps the way a view applies the model's signals.
QStringList replay(QStringList rows, const QList<KeyedStep> &steps, const QStringList &target)
{
    for (const KeyedStep &s : steps) {
        if (s.kind == KeyedStep::Insert) {
            for (int k = 0; k < s.count; ++k)
                rows.insert(s.first + k, target[s.first + k]);
            continue;
        }
        const QStringList block = rows.mid(s.first, s.count);
        rows.remove(s.first, s.count);
        const int to = s.to > s.first ? s.to - s.count : s.to;
        for (int k = 0; k < s.count; ++k)
            rows.insert(to + k, block[k]);
    }
    return rows;
}

int movedRows(const QList<KeyedStep> &steps)
{
    int n = 0;
    for (const KeyedStep &s : steps)
        n += s.kind == KeyedStep::Move ? s.count : 0;
    return n;
}

} // namespace

TEST(KeyedDiff, Table)
{
    struct Row {
        const char *name;
        const char *from;
        const char *to;
        const char *shown; // "-" leaving, "+" growing
        const char *exits;
        const char *enters;
        QList<int> sources;
    };
    const QList<Row> rows{
        {"same order", "A,B,C", "A,B,C", "A,B,C", "", "", {0, 1, 2}},
        {"middle gone", "A,B,C", "A,C", "A,B-,C", "B", "", {0, 1, 2}},
        {"rotated", "A,B,C", "C,A,B", "C,A,B", "", "", {2, 0, 1}},
        {"gone row stays above its follower", "A,B,C", "C,A", "B-,C,A", "B", "", {1, 2, 0}},
        {"gone last row stays last", "A,B,C", "A,B", "A,B,C-", "C", "", {0, 1, 2}},
        {"new rows grow", "A", "B,A,C", "B+,A,C+", "", "B,C", {-1, 0, -1}},
        {"everything gone", "A,B", "", "A-,B-", "A,B", "", {0, 1}},
    };
    for (const Row &r : rows) {
        const KeyedDiffResult d = keyedDiff(atRest(split(r.from)), split(r.to));
        EXPECT_EQ(keysOf(d.entries), split(r.shown)) << r.name;
        EXPECT_EQ(d.exits, split(r.exits)) << r.name;
        EXPECT_EQ(d.enters, split(r.enters)) << r.name;
        EXPECT_EQ(d.sources, r.sources) << r.name;
    }
}

TEST(KeyedDiff, LeavingRowThatComesBackGrowsBack)
{
    const KeyedDiffResult first = keyedDiff(atRest(split("A,B")), split("B"));
    EXPECT_EQ(keysOf(first.entries), split("A-,B"));
    const KeyedDiffResult second = keyedDiff(first.entries, split("A,B"));
    EXPECT_EQ(keysOf(second.entries), split("A+,B"));
    EXPECT_TRUE(second.exits.isEmpty());
    EXPECT_EQ(second.enters, split("A"));
    // Still gone on the next update: the exit is not started again.
    const KeyedDiffResult third = keyedDiff(first.entries, split("B"));
    EXPECT_TRUE(third.exits.isEmpty());
    EXPECT_EQ(keysOf(third.entries), split("A-,B"));
}

// The steps turn the old rows into the new order, moving only the rows that
// left the longest run kept in order, in blocks where they travel together.
TEST(KeyedSteps, Table)
{
    struct Row {
        const char *name;
        const char *from;
        const char *to;
        int moves;     // move steps
        int moved;     // rows moved
        int inserts;   // insert steps
    };
    const QList<Row> rows{
        {"same order", "A,B,C,D", "A,B,C,D", 0, 0, 0},
        {"one row climbs to the top", "A,B,C,D,E,F", "F,A,B,C,D,E", 1, 1, 0},
        {"one row sinks to the bottom", "A,B,C,D,E,F", "B,C,D,E,F,A", 1, 1, 0},
        {"two neighbours climb together", "A,B,C,D,E,F", "E,F,A,B,C,D", 1, 2, 0},
        {"two rows swap", "A,B,C,D", "A,C,B,D", 1, 1, 0},
        {"reversed", "A,B,C,D,E", "E,D,C,B,A", 4, 4, 0},
        {"new rows in two runs", "A,B", "X,Y,A,B,Z", 0, 0, 2},
        {"gone row travels with its follower", "A,B,C,D,E", "D,A,B,E", 1, 2, 0}, // C leaves above D
        {"climb, sink and new rows", "A,B,C,D,E,F,G,H", "H,A,N,B,D,E,F,C,G,M", 2, 2, 2},
    };
    for (const Row &r : rows) {
        const QStringList from = split(r.from);
        const KeyedDiffResult d = keyedDiff(atRest(from), split(r.to));
        const QList<KeyedStep> steps = keyedSteps(d.sources, int(from.size()));
        EXPECT_EQ(replay(from, steps, plainKeys(d.entries)), plainKeys(d.entries)) << r.name;
        EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](const KeyedStep &s) { return s.kind == KeyedStep::Move; }), r.moves)
            << r.name;
        EXPECT_EQ(movedRows(steps), r.moved) << r.name;
        EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](const KeyedStep &s) { return s.kind == KeyedStep::Insert; }), r.inserts)
            << r.name;
    }
}

// Random reorders with rows coming and going: the steps always reach the
// new order and move exactly the rows outside one longest kept run.
TEST(KeyedSteps, RandomUpdatesReachTheNewOrderWithFewestMovedRows)
{
    QRandomGenerator random(7);
    QList<KeyedEntry> shown = atRest({});
    int next = 0;
    for (int round = 0; round < 300; ++round) {
        QStringList keys;
        for (const KeyedEntry &e : shown)
            if (!e.removing && random.bounded(10) != 0)
                keys.append(e.key);
        for (int k = int(random.bounded(4)); k > 0; --k)
            keys.insert(int(random.bounded(int(keys.size()) + 1)), QStringLiteral("k%1").arg(next++));
        for (int k = int(random.bounded(4)); k > 0 && keys.size() > 1; --k)
            keys.move(int(random.bounded(int(keys.size()))), int(random.bounded(int(keys.size()))));
        const KeyedDiffResult d = keyedDiff(shown, keys);
        const QList<KeyedStep> steps = keyedSteps(d.sources, int(shown.size()));
        ASSERT_EQ(replay(plainKeys(shown), steps, plainKeys(d.entries)), plainKeys(d.entries)) << round;

        // Longest increasing run of new positions, in the old order.
        QList<int> positions(shown.size());
        for (int i = 0; i < d.sources.size(); ++i)
            if (d.sources[i] >= 0)
                positions[d.sources[i]] = i;
        QList<int> tails;
        for (int p : positions) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), p);
            if (at == tails.end())
                tails.append(p);
            else
                *at = p;
        }
        ASSERT_EQ(movedRows(steps), int(shown.size() - tails.size())) << round;
        // Leaving rows drop out after a while.
        shown = d.entries;
        if (round % 3 == 2)
            shown.removeIf([](const KeyedEntry &e) { return e.removing; });
    }
}

namespace {

// A keyed list whose items are a label per key.
class LabelModel : public KeyedListModel {
public:
    enum { Label = FirstItemRole };
    QHash<QString, QString> labels;
    QStringList dropped;

    void set(const char *keys, const QString &tag = QStringLiteral("v"))
    {
        const QStringList list = split(keys);
        QList<quint32> changed;
        for (const QString &k : list) {
            const QString label = k + tag;
            const auto before = labels.constFind(k);
            changed.append(before != labels.cend() && *before != label ? 1u : 0u);
            labels.insert(k, label);
        }
        setKeys(list, changed);
    }

protected:
    QVariant itemData(const QString &key, int role) const override { return role == Label ? labels.value(key) : QVariant(); }
    QHash<int, QByteArray> itemRoleNames() const override { return {{Label, "label"}}; }
    void rowDropped(const QString &key) override { dropped.append(key); }
};

} // namespace

class KeyedListModelTest : public ::testing::Test {
protected:
    FakeClock clock;
    LabelModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    KeyedListMirror mirror{&model};

    void set(const char *keys, const QString &tag = QStringLiteral("v")) { model.set(keys, tag); }
    QStringList shown() { return keysOf(model.entries()); }
    QVariant role(int row, int r) { return model.data(model.index(row), r); }
};

TEST_F(KeyedListModelTest, FirstListIsAtRestAndTheSameListChangesNothing)
{
    set("A,B,C");
    EXPECT_EQ(shown(), split("A,B,C"));
    EXPECT_EQ(clock.activeTimerCount(), 0);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    set("A,B,C");
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(KeyedListModelTest, GoneRowsLeaveAfterTheirExit)
{
    set("A,B,C");
    set("C,A");
    EXPECT_EQ(shown(), split("B-,C,A"));
    EXPECT_TRUE(role(0, KeyedListModel::Removing).toBool());
    // A leaving row still shows its item.
    EXPECT_EQ(role(0, LabelModel::Label).toString(), QStringLiteral("Bv"));
    clock.advance(299);
    EXPECT_EQ(model.rowCount(), 3);
    clock.advance(1);
    EXPECT_EQ(shown(), split("C,A"));
    EXPECT_EQ(model.dropped, split("B"));
    EXPECT_TRUE(role(1, KeyedListModel::Last).toBool());
    EXPECT_EQ(mirror.rows, split("C,A"));
}

TEST_F(KeyedListModelTest, GoneLastRowStaysAtTheEnd)
{
    set("A,B,C");
    set("A,B");
    EXPECT_EQ(shown(), split("A,B,C-"));
    set("B,A");
    EXPECT_EQ(shown(), split("B,A,C-"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    clock.advance(300);
    EXPECT_EQ(shown(), split("B,A"));
    // The row that is last now says so.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0].at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed[0].at(2).value<QList<int>>(), QList<int>{KeyedListModel::Last});
}

TEST_F(KeyedListModelTest, ReturningRowReversesAndEndsAtRest)
{
    set("A,B");
    set("B");
    clock.advance(150);
    set("A,B");
    EXPECT_EQ(shown(), split("A+,B"));
    EXPECT_TRUE(role(0, KeyedListModel::Entering).toBool());
    clock.advance(150); // the first exit's time: no longer counts
    EXPECT_EQ(shown(), split("A+,B"));
    clock.advance(150);
    EXPECT_EQ(shown(), split("A,B"));
    EXPECT_FALSE(role(0, KeyedListModel::Entering).toBool());
    EXPECT_TRUE(model.dropped.isEmpty());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(KeyedListModelTest, NewRowsEnterAndMovedRowsMoveByKey)
{
    set("A,B,C");
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    set("C,A,B,D");
    EXPECT_EQ(shown(), split("C,A,B,D+"));
    // C moves; A and B stay where they are relative to each other.
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved[0].at(1).toInt(), 2);
    EXPECT_EQ(moved[0].at(4).toInt(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(mirror.rows, split("C,A,B,D"));
    clock.advance(300);
    EXPECT_EQ(shown(), split("C,A,B,D"));
}

// Only rows whose item changed are announced, with only the roles that
// changed, in one signal per run of neighbouring rows.
TEST_F(KeyedListModelTest, ChangedItemsAreAnnouncedByRowAndRole)
{
    set("A,B,C,D");
    model.labels.insert(QStringLiteral("B"), QStringLiteral("B2"));
    model.labels.insert(QStringLiteral("C"), QStringLiteral("C2"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setKeys(split("A,B,C,D"), {0, 1, 1, 0});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0].at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed[0].at(1).toModelIndex().row(), 2);
    EXPECT_EQ(changed[0].at(2).value<QList<int>>(), QList<int>{LabelModel::Label});
    EXPECT_EQ(role(1, LabelModel::Label).toString(), QStringLiteral("B2"));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// The animations one update starts end together: one timer, one pass.
TEST_F(KeyedListModelTest, AnimationsOfOneUpdateShareOneTimer)
{
    set("A,B,C,D,E,F");
    set("X,A,C,Y,E,Z");
    EXPECT_EQ(shown(), split("X+,A,B-,C,Y+,D-,E,Z+,F-"));
    EXPECT_EQ(clock.activeTimerCount(), 1);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    clock.advance(300);
    EXPECT_EQ(shown(), split("X,A,C,Y,E,Z"));
    EXPECT_EQ(removed.count(), 3);
    EXPECT_EQ(mirror.rows, split("X,A,C,Y,E,Z"));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// Rows leaving in many runs at once (first, last, neighbours, lone ones): at
// every removal the model answers for the rows the view holds, with their
// own items and flags, and the last row is announced when it changes.
TEST_F(KeyedListModelTest, ManyLeavingRunsKeepEveryRowReadableOnTheWay)
{
    set("A,B,C,D,E,F,G,H,I,J,K,L");
    set("C,F,G,J,K", QStringLiteral("w"));
    ASSERT_EQ(shown(), split("A-,B-,C,D-,E-,F,G,H-,I-,J,K,L-"));
    QStringList seen;
    int checks = 0;
    const auto read = [&]() {
        seen.clear();
        for (int r = 0; r < model.rowCount(); ++r) {
            seen.append(role(r, KeyedListModel::Key).toString());
            const bool leaving = role(r, KeyedListModel::Removing).toBool();
            EXPECT_EQ(role(r, LabelModel::Label).toString(), seen.last() + (leaving ? QStringLiteral("v") : QStringLiteral("w")));
            EXPECT_EQ(role(r, KeyedListModel::Last).toBool(), r == model.rowCount() - 1);
        }
    };
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, &model, [&] {
        read();
        EXPECT_EQ(seen, mirror.rows);
        ++checks;
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model, [&] {
        read();
        EXPECT_EQ(seen, mirror.rows);
        ++checks;
    });
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    clock.advance(300);
    EXPECT_EQ(checks, 8);
    EXPECT_EQ(shown(), split("C,F,G,J,K"));
    EXPECT_EQ(mirror.rows, split("C,F,G,J,K"));
    read();
    EXPECT_EQ(seen, split("C,F,G,J,K"));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 4);
    EXPECT_EQ(changed.last().at(2).value<QList<int>>(), QList<int>{KeyedListModel::Last});
}

// Whatever the updates, a view that follows the signals holds the model's
// rows, and the model's checks hold (the tester).
TEST_F(KeyedListModelTest, ViewFollowingTheSignalsHoldsTheRows)
{
    QRandomGenerator random(11);
    QStringList keys;
    int next = 0;
    for (int round = 0; round < 200; ++round) {
        QStringList now;
        for (const QString &k : std::as_const(keys))
            if (random.bounded(8) != 0)
                now.append(k);
        for (int k = int(random.bounded(5)); k > 0; --k)
            now.insert(int(random.bounded(int(now.size()) + 1)), QStringLiteral("k%1").arg(next++));
        for (int k = int(random.bounded(5)); k > 0 && now.size() > 1; --k)
            now.move(int(random.bounded(int(now.size()))), int(random.bounded(int(now.size()))));
        keys = now;
        model.setKeys(keys);
        ASSERT_EQ(mirror.rows, model.keys()) << round;
        clock.advance(int(random.bounded(400)));
        ASSERT_EQ(mirror.rows, model.keys()) << round;
    }
}

// A plan lands only on the rows it was made from: once an exit has ended or
// another update has landed, it is refused and changes nothing.
TEST_F(KeyedListModelTest, PlanIsRefusedOnceTheRowsHaveChanged)
{
    set("A,B,C");
    set("A,C");
    const KeyedPlan beforeExit = KeyedListModel::plan(model.rows(), split("C,A,D"));
    clock.advance(300);
    ASSERT_EQ(shown(), split("A,C"));
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    EXPECT_FALSE(model.apply(beforeExit));
    EXPECT_EQ(shown(), split("A,C"));
    EXPECT_EQ(moved.count() + inserted.count(), 0);

    const KeyedPlan fresh = KeyedListModel::plan(model.rows(), split("C,A,D"));
    const KeyedPlan other = KeyedListModel::plan(model.rows(), split("D"));
    EXPECT_TRUE(model.apply(fresh));
    EXPECT_EQ(shown(), split("C,A,D+"));
    EXPECT_FALSE(model.apply(other));
    EXPECT_EQ(shown(), split("C,A,D+"));
    EXPECT_EQ(mirror.rows, split("C,A,D"));
}

// A long update carried out a slice at a time: each slice's signals keep a
// following view on the model's rows, rows() is already the outcome, and
// whatever changes the rows in between (the next update, an exit ending,
// clear) first carries out the rest.
TEST_F(KeyedListModelTest, SlicedUpdateKeepsTheViewOnTheRows)
{
    model.setStepsPerSlice(1);
    set("A,B,C,D,E,F");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    set("F,E,D,C,B,A", QStringLiteral("w"));
    // Nothing is carried out before the first slice, but the next plan is
    // made against the outcome.
    EXPECT_TRUE(model.applying());
    EXPECT_EQ(mirror.rows, split("A,B,C,D,E,F"));
    EXPECT_EQ(plainKeys(model.rows().entries), split("F,E,D,C,B,A"));
    int slices = 0;
    while (model.applying()) {
        model.applyMore();
        ++slices;
        ASSERT_EQ(mirror.rows, model.keys()) << slices;
        // The data changes come with the last slice.
        ASSERT_EQ(changed.count() > 0, !model.applying()) << slices;
    }
    EXPECT_EQ(slices, 5);
    EXPECT_EQ(shown(), split("F,E,D,C,B,A"));
    EXPECT_EQ(role(0, LabelModel::Label).toString(), QStringLiteral("Fw"));

    // A is leaving when the next long update starts.
    struct Case {
        const char *name;
        std::function<void()> meanwhile;
        const char *staying;
        bool aLeft;
    };
    const Case cases[] = {
        {"next update", [this] { set("B,C,D"); }, "B,C,D", false},
        {"exit ends", [this] { clock.advance(300); }, "B,C,D,E,F", true},
        {"clear", [this] { model.clear(); }, "", true},
        {"slicing off", [this] { model.setStepsPerSlice(0); }, "B,C,D,E,F", false},
    };
    for (const Case &c : cases) {
        model.setStepsPerSlice(0);
        model.clear();
        set("F,E,D,C,B,A");
        set("F,E,D,C,B");
        model.setStepsPerSlice(1);
        set("B,C,D,E,F");
        model.applyMore();
        ASSERT_TRUE(model.applying()) << c.name;
        ASSERT_EQ(mirror.rows, model.keys()) << c.name;
        c.meanwhile();
        EXPECT_FALSE(model.applying()) << c.name;
        EXPECT_EQ(mirror.rows, model.keys()) << c.name;
        QStringList staying;
        for (const KeyedEntry &e : model.entries())
            if (!e.removing)
                staying.append(e.key);
        EXPECT_EQ(staying, split(c.staying)) << c.name;
        EXPECT_EQ(model.keys().contains(QStringLiteral("A")), !c.aLeft) << c.name;
        clock.advance(300);
    }
}

// Random updates carried out in slices, with time passing and new updates
// landing between them: the view always follows, and once carried out the
// rows are the newest keys.
TEST_F(KeyedListModelTest, RandomSlicedUpdatesEndInTheNewestKeys)
{
    QRandomGenerator random(31);
    model.setStepsPerSlice(2);
    QStringList keys;
    int next = 0;
    for (int round = 0; round < 300; ++round) {
        QStringList now;
        for (const QString &k : std::as_const(keys))
            if (random.bounded(8) != 0)
                now.append(k);
        for (int k = int(random.bounded(6)); k > 0; --k)
            now.insert(int(random.bounded(int(now.size()) + 1)), QStringLiteral("k%1").arg(next++));
        for (int k = int(random.bounded(6)); k > 0 && now.size() > 1; --k)
            now.move(int(random.bounded(int(now.size()))), int(random.bounded(int(now.size()))));
        keys = now;
        model.setKeys(keys);
        ASSERT_EQ(mirror.rows, model.keys()) << round;
        for (int k = int(random.bounded(4)); k > 0; --k) {
            model.applyMore();
            ASSERT_EQ(mirror.rows, model.keys()) << round;
        }
        if (random.bounded(3) == 0)
            clock.advance(int(random.bounded(400)));
        ASSERT_EQ(mirror.rows, model.keys()) << round;
        QStringList staying;
        for (const KeyedEntry &e : model.rows().entries)
            if (!e.removing)
                staying.append(e.key);
        ASSERT_EQ(staying, keys) << round;
    }
    model.finishApplying();
    EXPECT_EQ(mirror.rows, model.keys());
}
