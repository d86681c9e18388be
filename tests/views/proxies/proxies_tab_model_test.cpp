/*
 * Drives the tab model through a cell that the test writes into, and reads back the current index,
 * the visited set, the names passed to the update callback and the saved scroll offsets. The
 * sources are shared pointers holding lambdas that capture test locals by reference, so a changed
 * local is seen at the model's next call. Name writes arrive only after the event loop has run, so
 * the order of checks around processEvents matters.
 */
#include "views/proxies/proxies_tab_model.h"

#include <QSignalSpy>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Each name becomes a group with a single proxy, so "A" holds "A-a". An empty list gives a state
// without groups, and nullopt stands for no stored name.
ProxiesTabState tabOf(const QStringList &names, std::optional<QString> current)
{
    ProxiesTabState state;
    for (const QString &name : names) {
        Group g;
        g.name = name;
        Proxy p;
        p.name = name + QStringLiteral("-a");
        g.all = {p};
        state.groups.append(g);
    }
    state.currentGroupName = std::move(current);
    state.columns = 2;
    return state;
}

} // namespace

TEST(ProxiesTabModel, TabsFollowTheNamesAndTheFrontTabIsStored)
{
    auto cell = std::make_shared<cells::Cell<ProxiesTabState>>(QStringLiteral("tab"),
                                                                tabOf({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("Z")));
    QStringList written;
    auto sources = std::make_shared<ProxiesTabSources>();
    sources->tabState = cell;
    sources->updateCurrentGroupName = [&](const QString &name) { written << name; };
    ProxiesTabModel model(sources);
    // Missing current name: the first tab, stored after the frame.
    EXPECT_EQ(model.currentIndex(), 0);
    EXPECT_TRUE(written.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(written, QStringList{QStringLiteral("A")});

    // Only the current name changes: the tabs stay where they are.
    QSignalSpy tabs(&model, &ProxiesTabModel::tabsChanged);
    // Index 1 is "B" in the list A, B, so the state set next agrees with the tab already in front.
    model.setCurrentIndex(1);
    cell->set(tabOf({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("B")));
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(model.currentIndex(), 1);

    // No groups: nothing made and nothing written.
    QCoreApplication::processEvents();
    // Writes still queued by the move to tab 1 are drained above before the list is cleared; a
    // name recorded later can then only come from the empty state.
    written.clear();
    cell->set(tabOf({}, QStringLiteral("B")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(model.empty());

    // New names: made anew at the current name, the visited set starts over.
    cell->set(tabOf({QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("B")}, QStringLiteral("B")));
    // "B" is now third in C, D, B. The visited set holds just that index, because indexes kept
    // from the old tabs would point at other groups.
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_EQ(model.visited(), QSet<int>{2});
    EXPECT_FALSE(model.jumpTo(QStringLiteral("A")));
    EXPECT_TRUE(model.jumpTo(QStringLiteral("C")));
    EXPECT_EQ(model.currentIndex(), 0);
}

TEST(ProxiesTabModel, ScrollPositionsPerProfileAndGroup)
{
    auto cell = std::make_shared<cells::Cell<ProxiesTabState>>(QStringLiteral("tab"), tabOf({QStringLiteral("G")}, std::nullopt));
    std::optional<qint64> profile = 1;
    auto sources = std::make_shared<ProxiesTabSources>();
    sources->tabState = cell;
    sources->currentProfileId = [&]() { return profile; };
    {
        // The first model is destroyed before the second is built, so the offset has to outlive
        // the model that saved it.
        ProxiesTabModel first(sources);
        first.saveOffset(QStringLiteral("G"), 240);
    }
    ProxiesTabModel reopened(sources);
    EXPECT_EQ(reopened.savedOffset(QStringLiteral("G")), 240);
    profile = 2;
    EXPECT_EQ(reopened.savedOffset(QStringLiteral("G")), 0);
    profile = std::nullopt;
    // With no profile the 30 must not land under profile 1, which still reads 240 below.
    reopened.saveOffset(QStringLiteral("G"), 30);
    profile = 1;
    EXPECT_EQ(reopened.savedOffset(QStringLiteral("G")), 240);
}
