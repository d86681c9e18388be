/*
 * Fixes the rules behind the proxies page as plain functions, without a model or a view: chip text
 * and colour, what a tap does, which proxies can be tested, when tabs are remade, and the sizes
 * and scroll targets of the grid. Most cases are tables or direct calls with exact results. The
 * tap tests go further and run the whole coroutine against a small world of maps, where the order
 * of the recorded calls matters as much as the final state.
 */
#include "pages/proxies/delay_test.h"
#include "pages/proxies/proxy_card_rules.h"

#include "l10n/l10n.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace proxy_card;

namespace {

// The default type is not a group type, so a member made from a name alone is left out of delay
// tests only if the name itself is a built-in one.
Proxy member(const QString &name, const QString &type = QStringLiteral("Shadowsocks"))
{
    Proxy p;
    p.name = name;
    p.type = type;
    return p;
}

Group groupOf(const QString &name, const QList<Proxy> &all, GroupType type = GroupType::Selector)
{
    Group g;
    g.name = name;
    g.type = type;
    g.all = all;
    return g;
}

} // namespace

TEST(DelayChip, ColourAndTextFollowTheDelay)
{
    struct Row {
        std::optional<int> delay;
        ChipKind kind;
        QString text;
        QRgb color;
    };
    // The rows sit on the borders: -1 is a timeout in red, 599 the last green value and 600 the
    // first amber one. No delay at all is a kind of its own with no text.
    const QList<Row> rows{
        {-1, ChipKind::value, QStringLiteral("Timeout"), kDelayRed},
        {0, ChipKind::value, QStringLiteral("Timeout"), kDelayGreen},
        {1, ChipKind::value, QStringLiteral("1 ms"), kDelayGreen},
        {599, ChipKind::value, QStringLiteral("599 ms"), kDelayGreen},
        {600, ChipKind::value, QStringLiteral("600 ms"), kDelayAmber},
        {std::nullopt, ChipKind::untested, QString(), 0},
    };
    for (const Row &row : rows) {
        const DelayChip chip = delayChip(row.delay, false);
        // The -999 only labels a failure in the row that has no delay.
        EXPECT_EQ(chip.kind, row.kind) << row.delay.value_or(-999);
        EXPECT_EQ(chip.text, row.text);
        EXPECT_TRUE(chip.tappable);
        // The colour is compared for measured values only; the 0 in the untested row is a filler.
        if (row.kind == ChipKind::value)
            EXPECT_EQ(chip.color.rgba(), row.color);
    }
    // Pending wins over a known delay of 120 and makes the chip ignore taps, so a second test
    // cannot start over a running one.
    const DelayChip pending = delayChip(120, true);
    EXPECT_EQ(pending.kind, ChipKind::pending);
    EXPECT_FALSE(pending.tappable);
}

// A group's stored and effective names as the cells would hold them, and
// every call the tap makes.
struct TapWorld {
    // A group without a key was never set, while an empty string means a fixed member was
    // released. storedName keeps the two apart.
    QMap<QString, QString> stored;
    // What the core picks by itself in an automatic group; taps never write here.
    QMap<QString, QString> coreChoice;
    QMap<QString, GroupType> types;
    QStringList calls;
    int selectedRuns = 0;

    // The callbacks work on the maps of this object, so a fresh set made after a tap reads the
    // state the tap left behind.
    ProxyTapSeams seams()
    {
        ProxyTapSeams s;
        s.storedName = [this](const QString &g) -> std::optional<QString> {
            if (!stored.contains(g))
                return std::nullopt;
            return stored.value(g);
        };
        s.effectiveName = [this](const QString &g) -> std::optional<QString> {
            // A fixed member beats the core in automatic groups. With the core at A, a stored B
            // gives B, and an empty stored name falls through to A.
            if (isComputedSelected(types.value(g)) && !stored.value(g).isEmpty())
                return stored.value(g);
            if (coreChoice.contains(g))
                return coreChoice.value(g);
            // For a group found in no map this is an empty string and not nullopt.
            return stored.value(g);
        };
        s.updateCurrentSelectedMap = [this](const QString &g, const QString &name) {
            calls << QStringLiteral("store %1=%2").arg(g, name);
            stored[g] = name;
            return name;
        };
        // The name is taken by value because a coroutine copies its parameters into its own frame;
        // a reference could outlive the string it points to.
        s.clearComputedGroupFixedSelection = [this](QString g) -> QCoro::Task<> {
            // Recorded before the check, so the call shows up even when there is nothing to
            // release, as with the plain member "a" below.
            calls << QStringLiteral("clear %1").arg(g);
            if (isComputedSelected(types.value(g)) && !stored.value(g).isEmpty())
                stored[g] = QString();
            co_return;
        };
        s.changeProxyDebounce = [this](const QString &g, const QString &name, const QString &prev) {
            calls << QStringLiteral("send %1=%2 (was %3)").arg(g, name, prev);
        };
        s.toast = [this](const QString &text) { calls << QStringLiteral("toast ") + text; };
        return s;
    }

    void tap(const QString &group, const QString &proxy)
    {
        // Waits for the coroutine to end, so all calls are recorded when the expectations run. The
        // callback is only counted; a tap that changes nothing must leave the count alone.
        auto task = changeProxy(seams(), group, types.value(group), proxy, [this] { ++selectedRuns; });
        QCoro::waitFor(task);
    }
};

TEST(ProxyTap, SelectorRetapStillSendsAndRunsTheCallback)
{
    TapWorld w;
    w.types[QStringLiteral("Pick")] = GroupType::Selector;
    w.stored[QStringLiteral("Pick")] = QStringLiteral("a");
    w.tap(QStringLiteral("Pick"), QStringLiteral("a"));
    // A selector sends its choice even when it is the stored one already. The clear names the
    // tapped member, which may itself be an automatic group; "a" is not one, so its state stays as
    // it was.
    EXPECT_EQ(w.calls, (QStringList{QStringLiteral("store Pick=a"), QStringLiteral("clear a"), QStringLiteral("send Pick=a (was a)")}));
    EXPECT_EQ(w.stored.value(QStringLiteral("Pick")), QStringLiteral("a"));
    EXPECT_EQ(w.selectedRuns, 1);
}

TEST(ProxyTap, AutomaticGroupFixesAndReleases)
{
    TapWorld w;
    const QString g = QStringLiteral("Auto");
    w.types[g] = GroupType::URLTest;
    w.coreChoice[g] = QStringLiteral("A");

    // The core's own choice: nothing happens.
    w.tap(g, QStringLiteral("A"));
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_EQ(w.selectedRuns, 0);
    // A is in effect but nothing is stored, and the badge needs a stored name.
    EXPECT_FALSE(showsFixedBadge(GroupType::URLTest, w.seams().storedName(g), QStringLiteral("A")));

    // Another member: fixed.
    w.tap(g, QStringLiteral("B"));
    // The previous name is the stored one, which is empty, and not the core's A. Unlike a
    // selector, an automatic group makes no clear call.
    EXPECT_EQ(w.calls, (QStringList{QStringLiteral("store Auto=B"), QStringLiteral("send Auto=B (was )")}));
    EXPECT_TRUE(showsFixedBadge(GroupType::URLTest, w.seams().storedName(g), QStringLiteral("B")));
    EXPECT_EQ(w.selectedRuns, 1);

    // The fixed member again: released, the core chooses again.
    w.calls.clear();
    w.tap(g, QStringLiteral("B"));
    // Releasing is an ordinary change to the empty name: it is stored and sent like any other,
    // with B as the previous name.
    EXPECT_EQ(w.calls, (QStringList{QStringLiteral("store Auto="), QStringLiteral("send Auto= (was B)")}));
    EXPECT_FALSE(showsFixedBadge(GroupType::URLTest, w.seams().storedName(g), QStringLiteral("B")));
    // With the stored name empty the lookup falls through to the core's choice.
    EXPECT_EQ(w.seams().effectiveName(g), QStringLiteral("A"));
    // The count runs on from the tap that fixed B, so releasing a member runs the callback too.
    EXPECT_EQ(w.selectedRuns, 2);
}

TEST(ProxyTap, LoadBalanceAndRelayOnlyToast)
{
    for (GroupType type : {GroupType::LoadBalance, GroupType::Relay}) {
        // A new world for each type, so the calls of one do not show up in the other's list.
        TapWorld w;
        w.types[QStringLiteral("LB")] = type;
        w.tap(QStringLiteral("LB"), QStringLiteral("x"));
        EXPECT_EQ(w.calls, QStringList{QStringLiteral("toast ") + appLocalizations().notSelectedTip()});
        EXPECT_EQ(w.selectedRuns, 0);
    }
}

TEST(ProxyTap, SelectorChoosingAnAutomaticGroupReleasesItsFixedMemberFirst)
{
    TapWorld w;
    w.types[QStringLiteral("Pick")] = GroupType::Selector;
    w.types[QStringLiteral("Auto")] = GroupType::Fallback;
    w.stored[QStringLiteral("Pick")] = QStringLiteral("a");
    w.stored[QStringLiteral("Auto")] = QStringLiteral("B");
    w.tap(QStringLiteral("Pick"), QStringLiteral("Auto"));
    // The order is the point: Auto has to drop its fixed B before the selector sends it as the
    // choice. The previous name is still "a" although the store came first, so it must be read
    // before the store.
    EXPECT_EQ(w.calls, (QStringList{QStringLiteral("store Pick=Auto"), QStringLiteral("clear Auto"),
                                    QStringLiteral("send Pick=Auto (was a)")}));
    EXPECT_EQ(w.stored.value(QStringLiteral("Auto")), QString());
}

TEST(ProxyTap, PlanTable)
{
    // A plan holds the outcome, the name to store and the name stored before. The tests above
    // cover the calls; this table covers the decision alone.
    struct Row {
        GroupType type;
        std::optional<QString> stored, effective;
        QString tapped;
        TapPlan plan;
    };
    const QString A = QStringLiteral("A"), B = QStringLiteral("B");
    // Tapping B in a Fallback group fixed to B plans a change to the empty name, the release. In a
    // URLTest group with nothing stored, tapping the effective A is alreadyChosen, while the same
    // tap on a Selector is a change. The last field repeats the stored name in every row and is
    // empty when there is none.
    const QList<Row> rows{
        {GroupType::Selector, std::nullopt, std::nullopt, A, {TapOutcome::change, A, {}}},
        {GroupType::Selector, A, A, A, {TapOutcome::change, A, A}},
        {GroupType::URLTest, std::nullopt, A, A, {TapOutcome::alreadyChosen, {}, {}}},
        {GroupType::URLTest, QString(), A, B, {TapOutcome::change, B, {}}},
        {GroupType::Fallback, B, B, B, {TapOutcome::change, {}, B}},
        {GroupType::Fallback, B, B, A, {TapOutcome::change, A, B}},
        {GroupType::Relay, A, A, B, {TapOutcome::notSelectable, {}, A}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(planProxyTap(r.type, r.stored, r.effective, r.tapped), r.plan) << r.tapped.toStdString();
}

TEST(ProxyCardMarks, CheckIconOnlyForGroupsTheUserPicks)
{
    // Two conditions must hold: the card is selected and the type is one that shows the icon.
    // URLTest fails the second, an unselected Selector the first.
    EXPECT_TRUE(showsCheckIcon(GroupType::Selector, true));
    EXPECT_TRUE(showsCheckIcon(GroupType::LoadBalance, true));
    EXPECT_FALSE(showsCheckIcon(GroupType::URLTest, true));
    EXPECT_FALSE(showsCheckIcon(GroupType::Selector, false));
}

TEST(DelayTestHelpers, UntestableAndGroupMembers)
{
    using namespace delay_tests;
    struct Row {
        QString name;
        bool untestable;
    };
    // Names match in full and without regard to case: "Reject-Drop" is built in, but "REJECT2" is
    // not, so a test by prefix would be wrong.
    for (const Row &r : QList<Row>{{QStringLiteral("direct"), true},
                                   {QStringLiteral("Reject-Drop"), true},
                                   {QStringLiteral("REJECT"), true},
                                   {QStringLiteral("REJECT2"), false},
                                   {QStringLiteral("pass"), true},
                                   {QStringLiteral("Compatible"), true},
                                   {QStringLiteral("HK 01"), false}})
        EXPECT_EQ(isBuiltinUntestableProxy(member(r.name)), r.untestable) << r.name.toStdString();

    // Types, unlike the built-in names, are compared with their case: "Selector" is a group and
    // "selector" is not.
    for (const QString &t : {QStringLiteral("Selector"), QStringLiteral("URLTest"), QStringLiteral("Fallback"),
                             QStringLiteral("LoadBalance"), QStringLiteral("Relay")})
        EXPECT_TRUE(isGroupProxy(member(QStringLiteral("g"), t))) << t.toStdString();
    for (const QString &t : {QStringLiteral("selector"), QStringLiteral("Direct"), QStringLiteral("Vmess"), QString()})
        EXPECT_FALSE(isGroupProxy(member(QStringLiteral("g"), t))) << t.toStdString();

    // Of the four members, DIRECT drops out by its name and Auto by its group type. The remaining
    // two keep their order.
    const Group g = groupOf(QStringLiteral("Pick"), {member(QStringLiteral("a")), member(QStringLiteral("DIRECT"), QStringLiteral("Direct")),
                                                     member(QStringLiteral("Auto"), QStringLiteral("URLTest")), member(QStringLiteral("b"))});
    const QList<Proxy> testable = selectableDelayTestProxies(g);
    // Stops the test on a wrong size, since the next lines index the list.
    ASSERT_EQ(testable.size(), 2);
    EXPECT_EQ(testable[0].name, QStringLiteral("a"));
    EXPECT_EQ(testable[1].name, QStringLiteral("b"));
}

TEST(DelayTestHelpers, PreferredGroup)
{
    using namespace delay_tests;
    const QList<Group> groups{groupOf(QStringLiteral("One"), {}), groupOf(QStringLiteral("Two"), {})};
    // With no groups there is nothing to fall back to. The lines after it may dereference the
    // result because a list that is not empty gives a group in each of them, the first one when
    // the name is empty or unknown.
    EXPECT_FALSE(preferredDelayTestGroup(QStringLiteral("One"), {}).has_value());
    EXPECT_EQ(preferredDelayTestGroup(QString(), groups)->name, QStringLiteral("One"));
    EXPECT_EQ(preferredDelayTestGroup(QStringLiteral("None"), groups)->name, QStringLiteral("One"));
    EXPECT_EQ(preferredDelayTestGroup(QStringLiteral("Two"), groups)->name, QStringLiteral("Two"));
}

TEST(ProxiesTabRules, TabSync)
{
    const QStringList names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // First value: made with the current name's index.
    EXPECT_EQ(tabSync(std::nullopt, {names, QStringLiteral("B")}), (TabRemake{3, 1}));
    // Same names, only the current name changed: the tabs stay.
    EXPECT_EQ(tabSync(TabSyncValue{names, QStringLiteral("B")}, {names, QStringLiteral("C")}), std::nullopt);
    // An equal value must not remake the tabs either, or every repeated state would throw the
    // pages away.
    EXPECT_EQ(tabSync(TabSyncValue{names, QStringLiteral("B")}, {names, QStringLiteral("B")}), std::nullopt);
    // Missing current name: the first tab.
    EXPECT_EQ(tabSync(TabSyncValue{names, QStringLiteral("B")}, {{QStringLiteral("X"), QStringLiteral("Y")}, QStringLiteral("B")}),
              (TabRemake{2, 0}));
    // No current name is treated like an unknown one and gives index 0.
    EXPECT_EQ(tabSync(std::nullopt, {names, std::nullopt}), (TabRemake{3, 0}));
    // No groups: nothing made, nothing written.
    EXPECT_EQ(tabSync(TabSyncValue{names, QStringLiteral("B")}, {{}, std::nullopt}), std::nullopt);
    // An empty list of names gives no remake even on the first value, so callers never get a
    // remake with zero tabs.
    EXPECT_EQ(tabSync(std::nullopt, {{}, QStringLiteral("B")}), std::nullopt);
}

TEST(ProxiesTabRules, PagesBuiltWhenVisitedOrNextToTheCurrent)
{
    // A jump from 0 to 5 through the picker.
    const QSet<int> visited{0, 5};
    QList<int> built;
    for (int i = 0; i < 9; ++i) {
        if (pageBuilt(i, 5, visited))
            built << i;
    }
    // 4 and 6 are built as neighbours of the current page 5, and 0 because it was visited. Page 1
    // is not, since being next to a visited page is not enough.
    EXPECT_EQ(built, (QList<int>{0, 4, 5, 6}));
}

TEST(ProxiesTabRules, ScrollTargetUsesTheGridGeometry)
{
    // The step from one row to the next is 86 in the results below, 10 more than the cell height.
    const double cell = 76, max = 5000;
    struct Row {
        int index;
        int columns;
        double maxExtent;
        std::optional<double> target;
    };
    // The target is the row number times the step. Index 1 of two columns is still row 0, index 2
    // is row 1 at 86, and index 80 is row 40 at 3440, which an extent of 1000 cuts to 1000.
    const QList<Row> rows{
        {0, 2, max, 0.0},
        {1, 2, max, 0.0},
        {2, 2, max, 86.0},
        {80, 2, max, 40 * 86.0},
        {80, 2, 1000, 1000.0},   // clamped to the extent
        {80, 2, 0, std::nullopt}, // a grid that does not scroll stays
    };
    for (const Row &r : rows)
        EXPECT_EQ(scrollToSelectedTarget(r.index, r.columns, cell, r.maxExtent), r.target) << r.index;

    const QList<Proxy> shown{member(QStringLiteral("a")), member(QStringLiteral("b")), member(QStringLiteral("c"))};
    EXPECT_EQ(selectedIndex(shown, QStringLiteral("c")), 2);
    // An unknown name and no name both give 0, so the result can always be used as a scroll index,
    // but it does not prove that the name was found.
    EXPECT_EQ(selectedIndex(shown, QStringLiteral("zz")), 0);
    EXPECT_EQ(selectedIndex(shown, std::nullopt), 0);
}

TEST(ProxiesTabRules, CardHeights)
{
    const TextMetrics m{10, 8, 7};
    // The terms add up to 53. Shrink is 10 less, the 7 + 3 at the end of the sum, and min is
    // another 10 less.
    EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::expand, m), 20 + 10 + 8 + 4 + 1 + 7 + 3);
    EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::shrink, m), 43);
    EXPECT_DOUBLE_EQ(getItemHeight(ProxyCardType::min, m), 33);
    // The same metrics give 53 on the page and 76 in the sheet, so the two functions cannot stand
    // in for each other.
    EXPECT_DOUBLE_EQ(getSheetItemHeight(ProxyCardType::expand, m), 76);
    EXPECT_DOUBLE_EQ(getSheetItemHeight(ProxyCardType::shrink, TextMetrics{24, 8, 7}), 74);
    EXPECT_DOUBLE_EQ(getSheetItemHeight(ProxyCardType::min, TextMetrics{40, 8, 7}), 72);
}

TEST(ProxiesTabRules, GlobalModeHidesDirectAndRejectInGlobal)
{
    const Group global = groupOf(QStringLiteral("GLOBAL"), {member(QStringLiteral("DIRECT")), member(QStringLiteral("REJECT")),
                                                           member(QStringLiteral("REJECT-DROP")), member(QStringLiteral("PASS")),
                                                           member(QStringLiteral("a"))});
    QStringList names;
    for (const Proxy &p : shownProxies(global, Mode::global))
        names << p.name;
    // Only the exact names DIRECT and REJECT are hidden; REJECT-DROP and PASS stay.
    EXPECT_EQ(names, (QStringList{QStringLiteral("REJECT-DROP"), QStringLiteral("PASS"), QStringLiteral("a")}));
    EXPECT_EQ(shownProxies(global, Mode::rule).size(), 5);
    // The same five members under another group name are all shown, so hiding takes both the group
    // name GLOBAL and the global mode.
    Group other = global;
    other.name = QStringLiteral("Pick");
    EXPECT_EQ(shownProxies(other, Mode::global).size(), 5);
}

TEST(ProxiesTabRules, PageStoreKeysPerProfileAndGroup)
{
    // Having no profile is a key of its own, spelled "null", so its offsets never mix with those
    // of a numbered profile.
    EXPECT_EQ(pageStoreKey(std::nullopt, QStringLiteral("G")), QStringLiteral("null_proxiesTabList_G"));
    EXPECT_EQ(pageStoreKey(7, QStringLiteral("G")), QStringLiteral("7_proxiesTabList_G"));
    EXPECT_NE(pageStoreKey(7, QStringLiteral("G")), pageStoreKey(8, QStringLiteral("G")));
}
