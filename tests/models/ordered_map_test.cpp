/*
 * Tests the insertion-ordered map against simple references. The first test drives it and a plain
 * vector of pairs through the same random steps and compares them at intervals; the second sends a
 * large map through its JSON codec and checks order, content and equality.
 */
#include "models/record.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

using Reference = std::vector<std::pair<QString, int>>;

// Checks position and lookup separately, because the entry list and the key index could drift
// apart. The ASSERT lines leave only this helper, not the calling test.
void expectSame(const OrderedMap<int> &map, const Reference &ref)
{
    ASSERT_EQ(map.size(), qsizetype(ref.size()));
    for (std::size_t i = 0; i < ref.size(); ++i) {
        EXPECT_EQ(map.entries()[qsizetype(i)].first, ref[i].first) << "position " << i;
        const int *v = map.find(ref[i].first);
        ASSERT_NE(v, nullptr) << ref[i].first.toStdString();
        EXPECT_EQ(*v, ref[i].second);
    }
}

// Random inserts, overwrites and removals around the size where the map
// starts keeping its key index agree with a plain ordered list.
TEST(OrderedMap, AgreesWithAPlainListAcrossItsIndexSize)
{
    // The fixed seed repeats the same steps on each run, so a failure can be reproduced.
    QRandomGenerator rng(7);
    OrderedMap<int> map;
    Reference ref;
    for (int step = 0; step < 4000; ++step) {
        // Just 70 possible keys make repeats frequent, so overwrites and removals of present keys
        // happen often.
        const QString key = QStringLiteral("k%1").arg(rng.bounded(70));
        const auto at = std::find_if(ref.begin(), ref.end(), [&](const auto &e) { return e.first == key; });
        if (rng.bounded(3) == 0) {
            EXPECT_EQ(map.remove(key), at != ref.end());
            if (at != ref.end())
                ref.erase(at);
        } else {
            // An overwrite keeps the key's old position, as the reference does by changing the
            // value in place; a removed key that returns goes to the end.
            map.insert(key, step);
            if (at != ref.end())
                at->second = step;
            else
                ref.emplace_back(key, step);
        }
        if (step % 97 == 0)
            expectSame(map, ref);
        EXPECT_EQ(map.contains(QStringLiteral("absent")), false);
    }
    expectSame(map, ref);
    map.clear();
    // After clear a leftover index entry would still find k1, and the insert that follows shows
    // the map is usable again.
    EXPECT_EQ(map.find(QStringLiteral("k1")), nullptr);
    map.insert(QStringLiteral("k1"), 1);
    expectSame(map, {{QStringLiteral("k1"), 1}});
}

// A large map travels as a JSON object in its order and back unchanged;
// equality ignores order.
TEST(OrderedMap, LargeMapsTravelInOrderAndCompareByContent)
{
    OrderedMap<Json> map;
    // Counting down makes insertion order differ from any ascending order, so a codec that sorted
    // its keys would fail.
    for (int i = 5000; i > 0; --i)
        map.insert(QStringLiteral("proxy-%1").arg(i), Json{{"delay", i}});
    const Json written = rec::Codec<OrderedMap<Json>>::write(map);
    ASSERT_EQ(written.size(), 5000u);
    EXPECT_EQ(written.begin().key(), "proxy-5000");
    EXPECT_EQ(written["proxy-1"]["delay"], 1);
    const OrderedMap<Json> back = rec::Codec<OrderedMap<Json>>::read(written);
    EXPECT_EQ(back.keys(), map.keys());
    EXPECT_EQ(back, map);

    OrderedMap<Json> reversed;
    for (int i = 1; i <= 5000; ++i)
        reversed.insert(QStringLiteral("proxy-%1").arg(i), Json{{"delay", i}});
    EXPECT_EQ(reversed, map);
    reversed.insert(QStringLiteral("proxy-77"), Json{{"delay", 0}});
    EXPECT_NE(reversed, map);
}

} // namespace
