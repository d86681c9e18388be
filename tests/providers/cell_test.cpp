/*
 * Fixes the contract of the generic cells that the application state is built from. Plain cells
 * are written and watched, derived ones recompute from their inputs or on request, and families
 * create one cell per key. Most tests attach a listener, write, and compare the number or content
 * of the calls. The others follow ownership: which handles, watchers or context objects keep a
 * cell or a subscription alive, and what is left once they are gone.
 */
#include "providers/cell.h"

#include "foundation/fixed_list.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>

// The cells' names are used bare inside this file's own namespace only, so
// the directive stays out of the other files of the unity batch.
namespace cell_test {
using namespace cells;

namespace {

// A value type with memberwise equality, which is what lets the test tell an equal copy from a
// changed value.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point &) const = default;
};

} // namespace

TEST(Cell, NotifiesOnlyWhenTheValueDiffers)
{
    auto cell = std::make_shared<Cell<Point>>("pointProvider");
    std::vector<std::pair<Point, Point>> seen;
    auto sub = cell->listen([&](const Point &previous, const Point &next) { seen.emplace_back(previous, next); });

    EXPECT_FALSE(cell->set(Point{})); // equal to the first value
    EXPECT_TRUE(cell->set(Point{1, 2}));
    EXPECT_FALSE(cell->set(Point{1, 2})); // an equal copy
    // The function gets the current value and returns the next one, here turning (1, 2) into (1,
    // 3). The write counts because the result differs.
    EXPECT_TRUE(cell->update([](Point p) {
        p.y = 3;
        return p;
    }));

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, Point{});
    EXPECT_EQ(seen[0].second, (Point{1, 2}));
    EXPECT_EQ(seen[1].second, (Point{1, 3}));
}

TEST(Cell, UpdateReturningNoneKeepsTheValue)
{
    Cell<std::optional<QString>> selected("selectedItemProvider(x)");
    int calls = 0;
    auto sub = selected.listen([&] { ++calls; });
    selected.update([](const auto &) { return std::optional<QString>("a"); });
    // An empty result means "no change" to update(), even though the cell's own type can be empty.
    // That is why clearing has to go through set().
    selected.update([](const auto &) { return std::optional<QString>(); });
    EXPECT_EQ(selected.value(), "a");
    EXPECT_EQ(calls, 1);
    selected.set(std::nullopt); // clearing takes an assignment
    EXPECT_FALSE(selected.value().has_value());
    EXPECT_EQ(calls, 2);
}

TEST(Cell, SharedCollectionsNotifyOnEveryReplacement)
{
    Cell<Shared<QStringList>> names("excludeSSIDsProvider", share(QStringList{"home"}));
    int calls = 0;
    auto sub = names.listen([&] { ++calls; });
    // Shared values are compared by the object they point to, not by content. A new list with the
    // same names is thus a change, while setting the same handle again is not.
    names.set(share(QStringList{"home"})); // same names, new list
    names.set(names.value());              // the same list object
    EXPECT_EQ(calls, 1);
}

TEST(Cell, BoundedListNotifiesOnEveryAppend)
{
    Cell<FixedList<int>> list("trafficsProvider", FixedList<int>(2));
    int calls = 0;
    auto sub = list.listen([&] { ++calls; });
    list.update([](FixedList<int> l) { return l.append(1); });
    list.update([](FixedList<int> l) { return l.append(1); });
    // The capacity is 2, so this third append pushes out the oldest 1 and leaves 1 and 2.
    list.update([](FixedList<int> l) { return l.append(2); });
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(list.value().list(), (QList<int>{1, 2}));
}

TEST(Cell, WatchersMayUnwatchAndWriteDuringANotification)
{
    auto cell = std::make_shared<Cell<int>>("n");
    std::vector<QString> log;
    // Declared before the first listener because that lambda captures it by reference and cancels
    // it. It is filled only after the first listener is registered, which puts it later in the
    // calling order.
    cells::Subscription second; // a ::Subscription (event streams) exists too
    auto first = cell->listen([&](int v) {
        log.push_back("first " + QString::number(v));
        second.cancel();                   // the later watcher is skipped
        if (v == 1)
            cell->set(2);                  // a nested change reaches everyone
    });
    second = cell->listen([&](int v) { log.push_back("second " + QString::number(v)); });
    cell->set(1);
    // The write of 1 enters the first listener, which cancels the second and writes 2. That nested
    // write calls the first listener again, and the check for 1 ends the recursion. No "second"
    // line may appear.
    EXPECT_EQ(log, (std::vector<QString>{"first 1", "first 2"}));
    EXPECT_EQ(cell->watcherCount(), 1);
    first.cancel();
    EXPECT_EQ(cell->watcherCount(), 0);
}

TEST(Cell, DisposedCellIgnoresWritesAndDropsWatchers)
{
    auto cell = std::make_shared<Cell<int>>("n");
    int calls = 0;
    auto sub = cell->listen([&] { ++calls; });
    cell->dispose();
    EXPECT_FALSE(cell->set(5));
    EXPECT_EQ(cell->value(), 0);
    EXPECT_EQ(calls, 0);
    // Disposal ends the subscription from the cell's side, so the holder can see that no further
    // calls will come.
    EXPECT_FALSE(sub.isActive());
}

TEST(Derived, RecomputesFromInputsAndNotifiesOnlyOnChange)
{
    auto a = std::make_shared<Cell<int>>("a", 1);
    auto b = std::make_shared<Cell<int>>("b", 2);
    int computations = 0;
    auto sumIsOdd = Derived<bool>::create(
        "sumIsOddProvider",
        [&](int x, int y) {
            ++computations;
            return (x + y) % 2 == 1;
        },
        a, b);
    EXPECT_TRUE(sumIsOdd->value());
    std::vector<bool> seen;
    auto sub = sumIsOdd->listen([&](bool v) { seen.push_back(v); });

    a->set(3);  // 5: still odd, computed, nobody notified
    b->set(3);  // 6: even
    EXPECT_EQ(seen, std::vector<bool>{false});
    // One computation for the first value and one for each of the two writes. Reading the value
    // and adding a listener must not cost another.
    EXPECT_EQ(computations, 3);

    sumIsOdd.reset();
    EXPECT_EQ(a->watcherCount(), 1); // its watcher keeps it alive
    sub.cancel();                    // the last holder gone: it stops watching its inputs
    EXPECT_EQ(a->watcherCount(), 0);
}

TEST(Derived, InvalidateReadsOutsideValuesAgain)
{
    QString outside = "one";
    // With no input cells, nothing can tell this one that its source changed, so the function runs
    // again only on invalidate().
    auto cell = std::make_shared<Derived<QString>>("remoteProvider", [&] { return outside; });
    int calls = 0;
    auto sub = cell->listen([&] { ++calls; });
    outside = "two";
    EXPECT_EQ(cell->value(), "one"); // the cell never polls
    cell->invalidate();
    EXPECT_EQ(cell->value(), "two");
    // Reads "two" again and finds it equal, so the call count stays at one.
    cell->invalidate();
    EXPECT_EQ(calls, 1);
}

TEST(Family, OneCellPerKeyResetWhenNobodyHoldsIt)
{
    auto items = cellFamily<QString, Shared<QStringList>>("itemsProvider", share(QStringList{}));
    auto x = items("x");
    EXPECT_EQ(x->name(), "itemsProvider(x)");
    EXPECT_EQ(items("x"), x); // equal keys, same cell
    EXPECT_NE(items("y"), x);
    x->set(share(QStringList{"chosen"}));

    {
        // The handle returned by the lookup is a temporary. After x is reset, this subscription
        // alone keeps the cell and its chosen entry alive.
        auto sub = items("x")->listen([] {});
        x.reset(); // the watcher still holds it
        EXPECT_EQ(items("x")->value()->size(), 1);
    }
    // The page closed: no handle and no watcher left.
    EXPECT_EQ(items.find("x"), nullptr);
    // The lookup creates a new cell with the family's first value, so the earlier choice is gone.
    EXPECT_TRUE(items("x")->value()->isEmpty());
}

TEST(Family, KeepAliveFamilyHoldsItsCells)
{
    auto loading = cellFamily<LoadingTag, bool>("loadingProvider", false, /*keepAlive=*/true);
    // No handle outlives this statement. Without keepAlive the cell would vanish here and the next
    // line would read false.
    loading(LoadingTag::proxies)->set(true);
    EXPECT_TRUE(loading(LoadingTag::proxies)->value());
    EXPECT_EQ(loading(LoadingTag::proxies)->name(), "loadingProvider(LoadingTag.proxies)");
    loading.dispose();
    // Disposing the family releases the cells it held, so this key starts again from false.
    EXPECT_FALSE(loading(LoadingTag::proxies)->value());
}

TEST(WatchWhileAlive, EndsWithTheContextObject)
{
    auto cell = std::make_shared<Cell<int>>("n");
    int calls = 0;
    {
        // Its scope stands for the lifetime of a page or widget. Leaving the block must remove the
        // watcher without any explicit cancel.
        QObject context;
        watchWhileAlive(&context, cell, [&] { ++calls; });
        cell->set(1);
        EXPECT_EQ(cell->watcherCount(), 1);
    }
    cell->set(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cell->watcherCount(), 0);
}

} // namespace cell_test
