/*
 * Checks how a name is followed through nested groups to the member in use, how delays are read
 * along that chain, how members are sorted, and how holders of delay-test keys are counted. The
 * group helper builds small records, and the cases pass them with a SelectedMap or a DelayMap to
 * free functions. DelayTestKeys is the one type here that carries state from step to step: its
 * steps run in order on a single object, so each expectation depends on the steps before it.
 */
#include "models/proxy_sort.h"

#include <gtest/gtest.h>

namespace {

// Every member gets the same type, even one that names another group, so a chain can go on only by
// finding a group of that name in the list.
Group group(const char *name, GroupType type, QStringList members, std::optional<QString> now = std::nullopt,
            std::optional<QString> testUrl = std::nullopt)
{
    Group g;
    g.name = QString::fromUtf8(name);
    g.type = type;
    for (const auto &m : members)
        g.all.append(Proxy{m, QStringLiteral("Shadowsocks"), std::nullopt});
    g.now = now;
    g.testUrl = testUrl;
    return g;
}

QStringList names(const Group &g)
{
    QStringList out;
    for (const auto &p : g.all)
        out << p.name;
    return out;
}

// Three different addresses, so a delay read from the wrong table shows up as a wrong number.
const QString kDefault = QStringLiteral("http://default");
const QString kInner = QStringLiteral("http://inner");
const QString kOuter = QStringLiteral("http://outer");

} // namespace

TEST(ProxySort, ResolvesChainsWithTestUrlsAndStopsOnCycles)
{
    // Outer and Inner both have a test URL, so the result tells which one wins; A and B hold each
    // other and form a loop.
    const QList<Group> groups{
        group("Outer", GroupType::Selector, {"Inner", "p1"}, std::nullopt, kOuter),
        group("Inner", GroupType::Selector, {"p2", "p3"}, std::nullopt, kInner),
        group("NoUrl", GroupType::Selector, {"p3"}),
        group("Auto", GroupType::URLTest, {"p1", "p2"}, QStringLiteral("p2")),
        group("A", GroupType::Selector, {"B"}),
        group("B", GroupType::Selector, {"A"}),
    };
    // Auto has p1 stored here but p2 as its current member, so the two sources disagree. NoUrl has
    // no entry, so its chain cannot move on.
    const SelectedMap selected{{QStringLiteral("Outer"), QStringLiteral("Inner")},
                               {QStringLiteral("Inner"), QStringLiteral("p3")},
                               {QStringLiteral("Auto"), QStringLiteral("p1")},
                               {QStringLiteral("A"), QStringLiteral("B")},
                               {QStringLiteral("B"), QStringLiteral("A")}};

    struct Case {
        const char *start;
        // The name at the end of the chain, a flag that is false here just for the empty name, and
        // the last test URL met: Outer -> Inner -> p3 passes kOuter, then kInner, and gives
        // kInner.
        SelectedProxyState expected;
    };
    const Case cases[] = {
        {"", {QString(), false, std::nullopt}},
        {"p1", {QStringLiteral("p1"), true, std::nullopt}},
        {"Outer", {QStringLiteral("p3"), true, kInner}},
        {"Auto", {QStringLiteral("p2"), true, std::nullopt}},  // the core's choice wins for url-test
        {"A", {QStringLiteral("A"), true, std::nullopt}},      // A -> B -> A: stops at the group met twice
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(computeRealSelectedProxyState(QString::fromUtf8(c.start), groups, selected), c.expected);
    }
    // A group with neither a stored selection nor a current member ends the chain at itself.
    EXPECT_EQ(computeRealSelectedProxyState(QStringLiteral("NoUrl"), groups, selected),
              (SelectedProxyState{QStringLiteral("NoUrl"), true, std::nullopt}));
    // A selection naming something that is not a group ends there.
    EXPECT_EQ(computeRealSelectedProxyState(QStringLiteral("ghost"), groups, selected),
              (SelectedProxyState{QStringLiteral("ghost"), true, std::nullopt}));
}

TEST(ProxySort, DelayOfMembersFollowsChains)
{
    const QList<Group> groups{
        group("Outer", GroupType::Selector, {"Inner", "Bare", "p1"}, std::nullopt, kOuter),
        group("Inner", GroupType::Selector, {"p2"}, std::nullopt, kInner),
        group("Bare", GroupType::Selector, {"p3"}),
    };
    const SelectedMap selected{{QStringLiteral("Inner"), QStringLiteral("p2")}, {QStringLiteral("Bare"), QStringLiteral("p3")}};
    DelayMap delays;
    delays[kInner][QStringLiteral("p2")] = 80;
    // A second result for p2 under the caller's address: Inner must give 80 from its own URL and
    // not this 999.
    delays[kOuter][QStringLiteral("p2")] = 999;
    delays[kOuter][QStringLiteral("p3")] = 40;
    // A key without a number reads as 0 below, the same as a missing key.
    delays[kOuter][QStringLiteral("p1")] = std::nullopt;

    EXPECT_EQ(computeProxyDelayState(delays, groups, QStringLiteral("Inner"), selected, kOuter), (DelayState{80, true}));
    // Bare -> p3 meets no test URL on the way, so the address passed by the caller is used and
    // gives 40.
    EXPECT_EQ(computeProxyDelayState(delays, groups, QStringLiteral("Bare"), selected, kOuter), (DelayState{40, true}));
    EXPECT_EQ(computeProxyDelayState(delays, groups, QStringLiteral("p1"), selected, kOuter), (DelayState{0, true}));
    // There is no table for kDefault at all; the lookup gives 0 and does not fail.
    EXPECT_EQ(computeProxyDelayState(delays, groups, QStringLiteral("p3"), selected, kDefault), (DelayState{0, true}));
    EXPECT_EQ(computeProxyDelayState(delays, groups, QString(), selected, kOuter), (DelayState{0, false}));
}

TEST(ProxySort, SortOrders)
{
    const QList<Group> groups{
        group("G", GroupType::Selector, {"c", "a", "B", "fail", "b"}),
        group("H", GroupType::Selector, {"z", "y"}, std::nullopt, kOuter),
    };
    DelayMap delays;
    // b has no entry, a has 0 and fail has -1, so the delay order meets each of these kinds beside
    // two real numbers.
    delays[kDefault] = {{QStringLiteral("c"), 300}, {QStringLiteral("a"), 0}, {QStringLiteral("B"), 20}, {QStringLiteral("fail"), -1}};
    delays[kOuter] = {{QStringLiteral("y"), 5}, {QStringLiteral("z"), 10}};

    const auto none = computeSort(kDefault, delays, groups, {}, ProxiesSortType::none);
    EXPECT_EQ(none, groups);

    const auto byName = computeSort(kDefault, delays, groups, {}, ProxiesSortType::name);
    // Names compare by character code, so capital B (66) comes before a (97).
    EXPECT_EQ(names(byName[0]), (QStringList{"B", "a", "b", "c", "fail"}));
    EXPECT_EQ(byName[0].name, "G");

    const auto byDelay = computeSort(kDefault, delays, groups, {}, ProxiesSortType::delay);
    ASSERT_EQ(byDelay.size(), 2);
    // Positive delays come first and rise (20, 300). Then a with 0 and b without a result rank
    // alike and stand in their input order, and the negative one is last.
    EXPECT_EQ(names(byDelay[0]), (QStringList{"B", "c", "a", "b", "fail"}));
    EXPECT_EQ(names(byDelay[1]), (QStringList{"y", "z"})); // the group's own test URL
    EXPECT_EQ(byDelay[1].testUrl, kOuter);
    // The result is a new list: the one passed in keeps its order.
    EXPECT_EQ(names(groups[0]), (QStringList{"c", "a", "B", "fail", "b"}));
}

TEST(DelayTestKeys, CountsHoldersPerAddressAndName)
{
    // Each step: acquire (true) or release (false) of (url, name), what it
    // returns, then the holders of ("u", "p") and the number of keys.
    struct Step {
        bool acquire;
        const char *url;
        const char *name;
        // True when the set of keys itself changed, by the first acquire of a pair or the release
        // of its last holder.
        bool changed;
        int holdersOfUP;
        // Distinct pairs, not holders: after the second step u/p has two holders but the size is
        // still 1.
        qsizetype size;
    };
    const Step steps[] = {
        {true, "u", "p", true, 1, 1},
        {true, "u", "p", false, 2, 1},   // a second holder: no new key
        {true, "v", "p", true, 2, 2},    // the same name at another address
        {true, "u", "pp", true, 2, 3},
        {false, "u", "q", false, 2, 3},  // not held: nothing
        {false, "w", "p", false, 2, 3},  // an address never used: nothing
        {false, "u", "p", false, 1, 3},
        {false, "u", "p", true, 0, 2},
        {false, "u", "p", false, 0, 2},  // released once too often: nothing
        {false, "u", "pp", true, 0, 1},
        {false, "v", "p", true, 0, 0},
    };
    DelayTestKeys keys;
    EXPECT_TRUE(keys.isEmpty());
    DelayTestKeys copyAfterSecond;
    int index = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(index);
        const QString url = QString::fromUtf8(step.url);
        const QString name = QString::fromUtf8(step.name);
        EXPECT_EQ(step.acquire ? keys.acquire(url, name) : keys.release(url, name), step.changed);
        EXPECT_EQ(keys.count(QStringLiteral("u"), QStringLiteral("p")), step.holdersOfUP);
        EXPECT_EQ(keys.contains(QStringLiteral("u"), QStringLiteral("p")), step.holdersOfUP > 0);
        EXPECT_EQ(keys.size(), step.size);
        EXPECT_EQ(keys.isEmpty(), step.size == 0);
        // The index starts at 0, so the copy is taken after the third step, when u/p has two
        // holders and v/p has one.
        if (index == 2)
            copyAfterSecond = keys;
        ++index;
    }
    // A copy keeps what it had when it was made.
    EXPECT_EQ(copyAfterSecond.size(), 2);
    // keys is empty by now, so a count of 2 shows that the later releases did not reach the copy.
    EXPECT_EQ(copyAfterSecond.count(QStringLiteral("u"), QStringLiteral("p")), 2);
    QStringList seen;
    // A key is visited once however many holders it has: u/p is held twice and listed once.
    copyAfterSecond.forEach([&](const QString &url, const QString &name) { seen << url + QLatin1Char('/') + name; });
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"u/p", "v/p"}));

    // A held key gives its texts; any other leaves them.
    keys.acquire(QStringLiteral("u"), QStringLiteral("p"));
    // These copies share the storage of the held key's texts, so their data pointers identify it
    // below. The steps above released everything else, so forEach meets just u/p.
    QString heldUrl, heldName;
    keys.forEach([&](const QString &url, const QString &name) {
        heldUrl = url;
        heldName = name;
    });
    struct Share {
        const char *url;
        const char *name;
        bool shared;
    };
    // Each of the two misses matches half of the held pair: the address alone or the name alone is
    // not enough.
    const Share shares[] = {{"u", "p", true}, {"u", "q", false}, {"v", "p", false}};
    for (const Share &c : shares) {
        SCOPED_TRACE(testing::Message() << c.url << "/" << c.name);
        // fromUtf8 builds new storage, so pointers equal to the held ones can come only from
        // shareTexts.
        QString url = QString::fromUtf8(c.url);
        QString name = QString::fromUtf8(c.name);
        keys.shareTexts(url, name);
        EXPECT_EQ(url, QString::fromUtf8(c.url));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(url.constData() == heldUrl.constData() && name.constData() == heldName.constData(), c.shared);
    }
    // clear drops a key that still has a holder; no release is needed first.
    keys.clear();
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_FALSE(keys.contains(QStringLiteral("u"), QStringLiteral("p")));
}
