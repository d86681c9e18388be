/*
 * Tests the keyed list diff, first as a plain function and then through the item model that puts
 * timed exits and entries on top of it. States are written as comma-separated keys, where a bare
 * key is at rest, "-" marks a leaving row and "+" a growing one. The model tests feed lists
 * through set(), advance a fake clock by hand and compare the rows shown before and after the 300
 * ms an animation lasts.
 */
#include "features/keyed_diff.h"
#include "features/keyed_list_model.h"

#include "support/fake_clock.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Both flags start false, so the list describes rows of which none is leaving or growing.
QList<KeyedEntry> atRest(const QStringList &keys)
{
    QList<KeyedEntry> out;
    for (const QString &k : keys)
        out.append(KeyedEntry{k, false, false});
    return out;
}

// The removing flag is looked at first, so an entry with both flags set prints as "-". A leaving
// A, a growing B and a resting C give "A-", "B+", "C".
QStringList keysOf(const QList<KeyedEntry> &entries)
{
    QStringList out;
    for (const KeyedEntry &e : entries)
        out.append(e.key + (e.removing ? QStringLiteral("-") : e.animating ? QStringLiteral("+") : QString()));
    return out;
}

// Skipping empty parts turns "" into an empty list instead of a list holding one empty key. The
// table rows without exits or enters depend on this.
QStringList split(const char *text) { return QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts); }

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
    };
    // From "A,B,C" to "C,A", B is gone and its old follower C now stands first, so B is shown
    // ahead of C at the top. In "A,B,C" to "A,B" the gone C has no follower and keeps the end.
    const QList<Row> rows{
        {"same order", "A,B,C", "A,B,C", "A,B,C", "", ""},
        {"middle gone", "A,B,C", "A,C", "A,B-,C", "B", ""},
        {"rotated", "A,B,C", "C,A,B", "C,A,B", "", ""},
        {"gone row stays above its follower", "A,B,C", "C,A", "B-,C,A", "B", ""},
        {"gone last row stays last", "A,B,C", "A,B", "A,B,C-", "C", ""},
        {"new rows grow", "A", "B,A,C", "B+,A,C+", "", "B,C"},
        {"everything gone", "A,B", "", "A-,B-", "A,B", ""},
    };
    for (const Row &r : rows) {
        const KeyedDiffResult d = keyedDiff(atRest(split(r.from)), split(r.to));
        EXPECT_EQ(keysOf(d.entries), split(r.shown)) << r.name;
        EXPECT_EQ(d.exits, split(r.exits)) << r.name;
        EXPECT_EQ(d.enters, split(r.enters)) << r.name;
    }
}

TEST(KeyedDiff, LeavingRowThatComesBackGrowsBack)
{
    const KeyedDiffResult first = keyedDiff(atRest(split("A,B")), split("B"));
    EXPECT_EQ(keysOf(first.entries), split("A-,B"));
    // This diff starts from the entries of the first one, where A is still present but leaving.
    // Its return therefore counts as an enter, although the key never left the list.
    const KeyedDiffResult second = keyedDiff(first.entries, split("A,B"));
    EXPECT_EQ(keysOf(second.entries), split("A+,B"));
    EXPECT_TRUE(second.exits.isEmpty());
    EXPECT_EQ(second.enters, split("A"));
    // Still gone on the next update: the exit is not started again.
    const KeyedDiffResult third = keyedDiff(first.entries, split("B"));
    EXPECT_TRUE(third.exits.isEmpty());
    EXPECT_EQ(keysOf(third.entries), split("A-,B"));
}

class KeyedListModelTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the clock exists before the model
    // and outlives it, and the tester is gone before the model it watches.
    FakeClock clock;
    KeyedListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // The label is the key plus the tag, so the same keys with another tag change only the
    // content: "B" goes from "Bv" to "Bw".
    void set(const char *keys, const QString &tag = QStringLiteral("v"))
    {
        QList<KeyedListModel::Row> rows;
        for (const QString &k : split(keys))
            rows.append({k, QVariantMap{{QStringLiteral("label"), k + tag}}});
        model.setRows(rows);
    }
    QStringList shown() { return keysOf(model.entries()); }
    QVariant role(int row, int r) { return model.data(model.index(row), r); }
};

TEST_F(KeyedListModelTest, FirstListIsAtRestAndTheSameListChangesNothing)
{
    set("A,B,C");
    EXPECT_EQ(shown(), split("A,B,C"));
    EXPECT_EQ(clock.activeTimerCount(), 0);
    // The spies are created after the first list, so its insertions are not counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    set("A,B,C");
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    // Argument 2 of dataChanged is the list of roles. Setting an equal list may announce the Last
    // role but no other, and sending no signal passes too.
    for (const QList<QVariant> &args : changed)
        EXPECT_EQ(args.at(2).value<QList<int>>(), QList<int>{KeyedListModel::Last});
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(KeyedListModelTest, GoneRowsLeaveAfterTheirExit)
{
    set("A,B,C");
    set("C,A");
    EXPECT_EQ(shown(), split("B-,C,A"));
    EXPECT_TRUE(role(0, KeyedListModel::Removing).toBool());
    // These two steps pin the boundary: the leaving row still counts at 299 ms and is gone at 300
    // ms.
    clock.advance(299);
    EXPECT_EQ(model.rowCount(), 3);
    clock.advance(1);
    EXPECT_EQ(shown(), split("C,A"));
    EXPECT_TRUE(role(1, KeyedListModel::Last).toBool());
}

TEST_F(KeyedListModelTest, GoneLastRowStaysAtTheEnd)
{
    set("A,B,C");
    set("A,B");
    EXPECT_EQ(shown(), split("A,B,C-"));
    set("B,A");
    EXPECT_EQ(shown(), split("B,A,C-"));
    clock.advance(300);
    EXPECT_EQ(shown(), split("B,A"));
}

TEST_F(KeyedListModelTest, ReturningRowReversesAndEndsAtRest)
{
    set("A,B");
    set("B");
    // The exit starts at 0 ms and would end at 300. A returns at 150, so its entry runs until 450:
    // at 300 it must still be growing, and at 450 it is at rest.
    clock.advance(150);
    set("A,B");
    EXPECT_EQ(shown(), split("A+,B"));
    EXPECT_TRUE(role(0, KeyedListModel::Entering).toBool());
    clock.advance(150); // the first exit's time: no longer counts
    EXPECT_EQ(shown(), split("A+,B"));
    clock.advance(150);
    EXPECT_EQ(shown(), split("A,B"));
    EXPECT_FALSE(role(0, KeyedListModel::Entering).toBool());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(KeyedListModelTest, NewRowsEnterAndMovedRowsMoveByKey)
{
    set("A,B,C");
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    set("C,A,B,D");
    EXPECT_EQ(shown(), split("C,A,B,D+"));
    // Moving C to the front is enough to get from "A,B,C" to "C,A,B", but the model may use more
    // moves, so only a lower bound is checked.
    EXPECT_GE(moved.count(), 1);
    clock.advance(300);
    EXPECT_EQ(shown(), split("C,A,B,D"));
}

TEST_F(KeyedListModelTest, ChangedContentUpdatesInPlaceWithoutAnimation)
{
    set("A,B");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    set("A,B", QStringLiteral("w"));
    EXPECT_EQ(shown(), split("A,B"));
    EXPECT_EQ(role(1, KeyedListModel::Item).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Bw"));
    bool itemChanged = false;
    // The update may arrive as several signals, so it is enough that one of them names the Item
    // role.
    for (const QList<QVariant> &args : changed)
        itemChanged |= args.at(2).value<QList<int>>().contains(KeyedListModel::Item);
    EXPECT_TRUE(itemChanged);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}
