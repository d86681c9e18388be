/*
 * Pins FixedList, a bounded list whose copies and append() results share storage while each object
 * carries its own revision, and retainTrimmedHead, which puts dropped older items back in front of
 * a newer list. A change through one object shows in the others over the same storage. Equality
 * looks at storage and revision, not at the items, while list() hands out a snapshot that later
 * changes leave alone.
 */
#include "foundation/fixed_list.h"

#include "print_qt.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

QList<int> ints(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out.append(i);
    return out;
}

TEST(FixedList, KeepsTheNewestItemsUpToCapacityAndZeroIsUnbounded)
{
    FixedList<int> bounded(30);
    for (int i = 1; i <= 31; ++i)
        bounded = bounded.append(i);
    // 31 appends into room for 30 push out the 1. The revision counts appends and not items, hence
    // 31.
    EXPECT_EQ(bounded.list(), ints(2, 31));
    EXPECT_EQ(bounded[0], 2);
    EXPECT_EQ(bounded.revision(), 31);

    FixedList<int> unbounded(0);
    for (int i = 1; i <= 5000; ++i)
        unbounded.add(i);
    EXPECT_EQ(unbounded.size(), 5000);

    FixedList<int> fromList(3, {1, 2, 3, 4, 5});
    // Starting items are trimmed from the front as well, and the revision still begins at 0.
    EXPECT_EQ(fromList.list(), ints(3, 5));
    EXPECT_EQ(fromList.revision(), 0);

    QList<int> raw = ints(1, 5);
    // The number is how many items to keep, counted from the end.
    ListExt::truncate(raw, 2);
    EXPECT_EQ(raw, ints(4, 5));
}

TEST(FixedList, AppendSharesStorageAndGivesANewIdentity)
{
    FixedList<int> base(10);
    const FixedList<int> sameBase = base;
    // Both calls start from base at revision 0, so both results carry revision 1, although the
    // storage holds two items by the time they are compared.
    const auto first = base.append(1);
    const auto second = base.append(2);

    EXPECT_EQ(first, second) << "same storage and same revision";
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_NE(first, base);
    // append() leaves the revision of base alone, so base still equals its earlier copy even
    // though its items have changed.
    EXPECT_EQ(base, sameBase);
    for (const FixedList<int> *list : std::initializer_list<const FixedList<int> *>{&base, &first, &second})
        EXPECT_EQ(list->list(), ints(1, 2));

    // Equal contents in separate storage are a different list.
    const auto copy = first.copyWith();
    EXPECT_EQ(copy.list(), first.list());
    EXPECT_EQ(copy.revision(), 0);
    EXPECT_NE(copy, first);
    auto grown = copy;
    grown.add(3);
    EXPECT_EQ(first.size(), 2) << "the copy owns its storage";
}

TEST(FixedList, ClearKeepsTheRevisionSoHoldersSeeNoChange)
{
    FixedList<int> list(5, {1, 2});
    list = list.append(3);
    const FixedList<int> before = list;
    list.clear();
    // before shares the emptied storage and the revision stays at 1, so comparing lists does not
    // reveal a clear.
    EXPECT_EQ(list, before);
    EXPECT_TRUE(before.isEmpty());
    EXPECT_EQ(list.revision(), 1);
}

TEST(FixedList, ReadOnlyViewIsReusedUntilAnyChangeToTheStorage)
{
    FixedList<int> list(3, {1, 2});
    const auto view = list.list();
    // Comparing data pointers tells a reused view from one rebuilt with equal contents.
    EXPECT_EQ(view.constData(), list.list().constData()) << "built once";

    const auto next = list.append(3); // the change made through this object...
    EXPECT_EQ(view, ints(1, 2)) << "a view handed out never changes";
    EXPECT_EQ(next.list(), ints(1, 3));

    const auto later = list.append(4); // ...is seen by every list over the storage
    // With room for 3, the fourth item pushes out the 1, so next now shows 2 to 4 although nothing
    // was called on it.
    EXPECT_EQ(next.list(), ints(2, 4));
    EXPECT_EQ(later.list(), ints(2, 4));
}

TEST(FixedList, IndexOutsideTheItemsThrows)
{
    FixedList<int> list(3, {7});
    EXPECT_EQ(list.at(0), 7);
    EXPECT_THROW(list.at(1), std::out_of_range);
    EXPECT_THROW(list.at(-1), std::out_of_range);
}

using Item = std::shared_ptr<const QString>;

Item item(const char *text) { return std::make_shared<const QString>(QString::fromUtf8(text)); }

QStringList texts(const QList<Item> &items)
{
    QStringList out;
    for (const auto &i : items)
        out.append(*i);
    return out;
}

TEST(RetainTrimmedHead, KeepsDroppedItemsBeforeTheSharedOne)
{
    const auto a = item("a"), b = item("b"), c = item("c"), d = item("d"), e = item("e");
    const QList<Item> previous{a, b, c, d};

    using L = QList<Item>;
    // c is in both lists, so a and b, which stood before it in previous, go in front.
    EXPECT_EQ(texts(retainTrimmedHead(previous, L{c, d, e})), QStringList({"a", "b", "c", "d", "e"}));
    // With no shared item, all of previous is kept in front.
    EXPECT_EQ(texts(retainTrimmedHead(previous, L{item("x"), item("y")})),
              QStringList({"a", "b", "c", "d", "x", "y"}));
    EXPECT_EQ(texts(retainTrimmedHead(previous, L{a, b, c, d, e})), QStringList({"a", "b", "c", "d", "e"}));
    // An empty new list stays empty; the old items are not brought back.
    EXPECT_TRUE(retainTrimmedHead(previous, L{}).isEmpty());
    EXPECT_EQ(texts(retainTrimmedHead(L{}, L{e})), QStringList({"e"}));

    // Equal text is not the same item.
    EXPECT_EQ(texts(retainTrimmedHead(previous, L{item("c"), e})), QStringList({"a", "b", "c", "d", "c", "e"}));
}

TEST(RetainTrimmedHead, KeepsOnlyTheOldestTenThousand)
{
    QList<int> previous = ints(1, 10000);
    const auto result = retainTrimmedHead(previous, ints(20001, 20005));
    // Nothing is shared, so 10000 old and 5 new items make 10005. The cut falls at the end, which
    // drops the new ones.
    ASSERT_EQ(result.size(), kRetainedHeadLimit);
    EXPECT_EQ(result.first(), 1);
    EXPECT_EQ(result.last(), 10000);
}

} // namespace
