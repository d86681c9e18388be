/*
 * Runs the tab model on cells and callbacks owned by the test, so a change of state is one set()
 * on a cell and every outgoing write lands in a local list. State flows from the tab cell into the
 * model, which keeps the front tab, the set of visited tabs and one row model per group. The first
 * test follows tab changes and the deferred write of the front tab's name, the second the scroll
 * offsets kept per profile and group. The third watches a row model's signals while the mode and
 * the group members change, as rows must be edited in place and not reset.
 */
#include "pages/proxies/proxies_tab_model.h"

#include <QSignalSpy>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Gives each name one group with a single member, so "A" yields group A holding "A-a". The current
// name is stored as passed, even when no group has it; that is how a test gets a state whose
// current tab does not exist.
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
    // Z is neither A nor B, so the model has to fall back to index 0 and report A as the new front
    // tab.
    auto cell = std::make_shared<cells::Cell<ProxiesTabState>>(QStringLiteral("tab"),
                                                                tabOf({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("Z")));
    QStringList written;
    auto sources = std::make_shared<ProxiesTabSources>();
    sources->tabState = cell;
    sources->updateCurrentGroupName = [&](const QString &name) { written << name; };
    ProxiesTabModel model(sources);
    // Missing current name: the first tab, stored after the frame.
    EXPECT_EQ(model.currentIndex(), 0);
    // The write must not happen inside the constructor; it waits for the event loop, which
    // processEvents() runs next.
    EXPECT_TRUE(written.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(written, QStringList{QStringLiteral("A")});

    // Only the current name changes: the tabs stay where they are.
    QSignalSpy tabs(&model, &ProxiesTabModel::tabsChanged);
    // The model moves to B first and the cell follows with the same name, as it would once the
    // write had come back. The names are equal, so tabsChanged stays silent.
    model.setCurrentIndex(1);
    cell->set(tabOf({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("B")));
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(model.currentIndex(), 1);

    // No groups: nothing made and nothing written.
    QCoreApplication::processEvents();
    // The events are run before this clear so that a write still queued from the move to B cannot
    // be taken for one caused by the empty state.
    written.clear();
    cell->set(tabOf({}, QStringLiteral("B")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(model.empty());

    // New names: made anew at the current name, the visited set starts over.
    cell->set(tabOf({QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("B")}, QStringLiteral("B")));
    // B now sits at index 2 of C, D, B. The visited set holds just that index; 0 and 1 from the
    // earlier tabs would point at other groups.
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_EQ(model.visited(), QSet<int>{2});
    // A was a tab before the names changed, so a jump to it now reports false. C exists at index 0
    // and the jump moves there.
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
    // Reads the variable at call time, so assigning to profile below switches the profile under a
    // living model.
    sources->currentProfileId = [&]() { return profile; };
    {
        ProxiesTabModel first(sources);
        first.saveOffset(QStringLiteral("G"), 240);
    }
    // The model that saved 240 is gone by now, so the offset has to live outside the model for
    // this one to find it.
    ProxiesTabModel reopened(sources);
    EXPECT_EQ(reopened.savedOffset(QStringLiteral("G")), 240);
    profile = 2;
    // Nothing was saved for profile 2, which reads as 0, the top of the list.
    EXPECT_EQ(reopened.savedOffset(QStringLiteral("G")), 0);
    profile = std::nullopt;
    // Saved with no profile set; the check after it proves that this 30 did not replace the 240 of
    // profile 1.
    reopened.saveOffset(QStringLiteral("G"), 30);
    profile = 1;
    EXPECT_EQ(reopened.savedOffset(QStringLiteral("G")), 240);
}

TEST(ProxiesTabModel, SwitchingToGlobalModeWhileOpenHidesDirectAndRejectInGlobal)
{
    // The group starts with "GLOBAL-a" from the helper; the loop appends the other three, so
    // DIRECT and REJECT are neighbours at rows 1 and 2.
    ProxiesTabState state = tabOf({QStringLiteral("GLOBAL")}, std::nullopt);
    for (const char *name : {"DIRECT", "REJECT", "HK 01"}) {
        Proxy p;
        p.name = QString::fromLatin1(name);
        state.groups[0].all.append(p);
    }
    auto cell = std::make_shared<cells::Cell<ProxiesTabState>>(QStringLiteral("tab"), state);
    auto mode = std::make_shared<cells::Cell<Mode>>(QStringLiteral("mode"), Mode::rule);
    auto sources = std::make_shared<ProxiesTabSources>();
    sources->tabState = cell;
    sources->mode = [mode]() { return mode->value(); };
    // The model reads the mode through one callback and learns of changes through this one.
    // Without the listener an open page would keep its old rows.
    sources->watchMode = [mode](std::function<void()> changed) { return mode->listen(std::move(changed)); };
    ProxiesTabModel model(sources);
    ProxyGroupModel *rows = model.groupModel(0);
    ASSERT_NE(rows, nullptr);
    // The same pointer has to come back for the same tab, as the spies below stay attached to it.
    // Index 1 is past the only group and gives null.
    EXPECT_EQ(model.groupModel(0), rows);
    EXPECT_EQ(model.groupModel(1), nullptr);
    auto shownNames = [&]() {
        QStringList names;
        for (const Proxy &proxy : rows->proxies())
            names << proxy.name;
        return names;
    };
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("GLOBAL-a"), QStringLiteral("DIRECT"), QStringLiteral("REJECT"), QStringLiteral("HK 01")}));

    // The rows change in place: DIRECT and REJECT go, the others stay.
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    mode->set(Mode::global);
    // Two rows go but one signal is expected, because rows 1 and 2 form a single run.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("GLOBAL-a"), QStringLiteral("HK 01")}));

    // Another change of the record that keeps the mode changes nothing.
    mode->set(Mode::global);
    EXPECT_EQ(removed.count(), 1);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    mode->set(Mode::direct);
    // Leaving global mode brings both rows back as one run, 2 + 2 = 4 rows.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(shownNames().size(), 4);
    EXPECT_EQ(reset.count(), 0);

    // A new state with the same members leaves the rows alone; a member's
    // new type changes that row only.
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy layout(rows, &QAbstractItemModel::layoutChanged);
    ProxiesTabState next = state;
    next.columns = 3;
    cell->set(next);
    EXPECT_EQ(model.columns(), 3);
    // Index 3 is "HK 01" in the full list. The mode is direct here, so all four rows are shown and
    // just this one may report a change.
    next.groups[0].all[3].type = QStringLiteral("Trojan");
    cell->set(next);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(layout.count() + reset.count(), 0);
}
