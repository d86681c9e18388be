// The home pager without a window: jumping to the current label, a vanished
// page, the refresh signal reaching the loader once per tick, the 8 s
// cold-start fallback and the back action's navigator lookup.

#include "pages/home_pager.h"
#include "providers/navigation_items.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>

namespace {

QList<NavigationItem> homeItemsFor(bool hasMore, bool hasStore, bool openLogs, bool mobile)
{
    QList<NavigationItem> out;
    for (const NavigationItem &item : Navigation::getItems(hasMore, hasStore, openLogs))
        if (item.modes.contains(mobile ? NavigationItemMode::mobile : NavigationItemMode::desktop))
            out << item;
    return out;
}

class FakeNavigator : public BackNavigator {
public:
    int depth = 1;
    int pops = 0;
    bool canPop() const override { return depth > 1; }
    void pop() override
    {
        --depth;
        ++pops;
    }
};

struct HomeFixture {
    FakeClock clock;
    std::shared_ptr<cells::Cell<PageLabel>> label =
        std::make_shared<cells::Cell<PageLabel>>(QStringLiteral("currentPageLabelProvider"), PageLabel::dashboard);
    std::shared_ptr<cells::Cell<NavigationItemsState>> items = std::make_shared<cells::Cell<NavigationItemsState>>(
        QStringLiteral("currentNavigationItemsStateProvider"), NavigationItemsState{homeItemsFor(false, true, false, false)});
    std::shared_ptr<cells::Cell<PanelRefreshSignalValue>> signal =
        std::make_shared<cells::Cell<PanelRefreshSignalValue>>(QStringLiteral("panelRefreshSignalProvider"));
    std::shared_ptr<cells::Cell<cells::Shared<QList<Group>>>> groups =
        std::make_shared<cells::Cell<cells::Shared<QList<Group>>>>(QStringLiteral("groupsProvider"), cells::share(QList<Group>{}));
    bool token = true;
    std::optional<RemoteConfig> remote;
    QList<PanelRefreshSignalValue> handled;
    QList<bool> loads;
    int dismissals = 0;
    int closes = 0;
    int disposals = 0;
    std::unique_ptr<HomePager> pager;

    HomePager &make()
    {
        HomePagerDeps deps;
        deps.currentPageLabel = label;
        deps.currentItems = items;
        deps.refreshSignal = signal;
        deps.groups = groups;
        deps.toPage = [this](PageLabel l) { label->set(l); };
        deps.hasSessionToken = [this]() { return token; };
        deps.remoteConfig = [this]() { return remote; };
        deps.handleClose = [this]() { ++closes; };
        pager = std::make_unique<HomePager>(deps);
        HomeLoaderHooks hooks;
        hooks.handlePanelRefresh = [this](PanelRefreshSignalValue v) { handled << v; };
        hooks.checkAndLoad = [this](bool force) { loads << force; };
        hooks.dismissLoadingIfReady = [this]() { ++dismissals; };
        hooks.dispose = [this]() { ++disposals; };
        pager->setLoaderHooks(hooks);
        pager->start();
        return *pager;
    }
};

} // namespace

TEST(HomePagerTest, JumpsToTheCurrentLabelAndKeepsBuiltPages)
{
    HomeFixture f;
    HomePager &pager = f.make();
    QAbstractItemModelTester tester(pager.pages(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(pager.currentLabel(), "dashboard");
    f.label->set(PageLabel::profile);
    EXPECT_EQ(pager.currentIndex(), 2);
    EXPECT_EQ(pager.currentLabel(), "profile");
    // The logs page comes in before it: the pager stays on the label.
    f.items->set({homeItemsFor(false, true, true, false)});
    EXPECT_EQ(pager.currentIndex(), 3);
    EXPECT_EQ(pager.currentLabel(), "profile");
    f.label->set(PageLabel::plans);
    EXPECT_EQ(pager.builtPages(), (QStringList{"dashboard", "profile", "plans"}));
    EXPECT_EQ(pager.pages()->rowCount(), 3);
}

TEST(HomePagerTest, AVanishedPageMovesThePagerToTheFirstItem)
{
    HomeFixture f;
    HomePager &pager = f.make();
    f.items->set({homeItemsFor(false, true, true, false)});
    f.label->set(PageLabel::logs);
    ASSERT_EQ(pager.currentLabel(), "logs");
    // openLogs switched off: the logs page leaves the items.
    f.items->set({homeItemsFor(false, true, false, false)});
    EXPECT_EQ(pager.currentIndex(), 0);
    EXPECT_EQ(pager.currentLabel(), "dashboard");
    EXPECT_EQ(f.label->value(), PageLabel::dashboard);

    // Store set to 0 while the plans page is shown.
    f.label->set(PageLabel::plans);
    ASSERT_EQ(pager.currentLabel(), "plans");
    f.items->set({homeItemsFor(false, false, false, false)});
    EXPECT_EQ(pager.currentLabel(), "dashboard");
    EXPECT_EQ(f.label->value(), PageLabel::dashboard);

    // A label asked for while hidden shows the first item too.
    f.label->set(PageLabel::profile);
    f.label->set(PageLabel::plans);
    EXPECT_EQ(pager.currentLabel(), "dashboard");
}

TEST(HomePagerTest, EachSignalReachesTheLoaderOnceAndCancelsTheFallback)
{
    HomeFixture f;
    f.make();
    QCoreApplication::processEvents(); // the post-frame step
    EXPECT_TRUE(f.handled.isEmpty()); // the initial value (login, 0) is not handled
    EXPECT_TRUE(f.pager->fallbackArmed());
    f.signal->set({PanelRefreshKind::startup, 1});
    f.signal->set({PanelRefreshKind::login, 1}); // same tick: one load
    f.signal->set({PanelRefreshKind::payment, 2});
    ASSERT_EQ(f.handled.size(), 2);
    EXPECT_EQ(f.handled[0].tick, 1);
    EXPECT_EQ(f.handled[1].kind, PanelRefreshKind::payment);
    EXPECT_FALSE(f.pager->fallbackArmed());
    f.clock.advance(8000);
    EXPECT_TRUE(f.loads.isEmpty());
}

TEST(HomePagerTest, ColdStartFallbackAfterEightSeconds)
{
    {
        HomeFixture f; // a session, no signal, no remote configuration: forced
        f.make();
        QCoreApplication::processEvents();
        f.clock.advance(7999);
        EXPECT_TRUE(f.loads.isEmpty());
        f.clock.advance(1);
        EXPECT_EQ(f.loads, QList<bool>{true});
    }
    {
        HomeFixture f; // UpdateSubscribeOnLaunch 0: unforced
        f.remote = RemoteConfig{};
        f.remote->updateSubscribeOnLaunch = 0;
        f.make();
        f.clock.advance(8000);
        EXPECT_EQ(f.loads, QList<bool>{false});
    }
    {
        HomeFixture f; // no session: the overlay goes after the first frame, no load
        f.token = false;
        HomePager &pager = f.make();
        pager.setLoading(true);
        QCoreApplication::processEvents();
        EXPECT_FALSE(pager.loading());
        f.clock.advance(8000);
        EXPECT_TRUE(f.loads.isEmpty());
    }
    {
        HomeFixture f; // disposed before the timer fires
        f.make();
        f.pager->dispose();
        EXPECT_EQ(f.disposals, 1);
        f.clock.advance(8000);
        EXPECT_TRUE(f.loads.isEmpty());
        f.signal->set({PanelRefreshKind::startup, 5});
        EXPECT_TRUE(f.handled.isEmpty());
    }
}

TEST(HomePagerTest, BackFindsThePagesOwnNavigatorByItsKey)
{
    HomeFixture f;
    HomePager &pager = f.make();
    FakeNavigator root, plans, profile;
    pager.registerNavigator("root", &root);
    pager.registerNavigator(HomePager::navigatorKey(PageLabel::plans), &plans);
    pager.registerNavigator(HomePager::navigatorKey(PageLabel::profile), &profile);
    EXPECT_EQ(HomePager::navigatorKey(PageLabel::plans), "plans_navigator");

    // Wide layout, a sub-page pushed inside the plans page: back pops it,
    // never the root navigator nor the window.
    root.depth = 2;
    plans.depth = 2;
    f.label->set(PageLabel::plans);
    pager.back(false);
    EXPECT_EQ(plans.pops, 1);
    EXPECT_EQ(root.pops, 0);
    EXPECT_EQ(f.closes, 0);
    // Nothing left in the page: hide or exit.
    pager.back(false);
    EXPECT_EQ(f.closes, 1);
    EXPECT_EQ(root.pops, 0);

    profile.depth = 3;
    f.label->set(PageLabel::profile);
    pager.back(false);
    EXPECT_EQ(profile.pops, 1);

    // Mobile layout: pages are pushed on the root navigator.
    pager.back(true);
    EXPECT_EQ(root.pops, 1);
    pager.back(true);
    EXPECT_EQ(f.closes, 2);

    // A page without a navigator of its own falls back to the root.
    f.label->set(PageLabel::dashboard);
    root.depth = 2;
    pager.back(false);
    EXPECT_EQ(root.pops, 2);
    pager.unregisterNavigator("root", &root);
    pager.back(false);
    EXPECT_EQ(f.closes, 3);
}
