// The shell's rules without a window: the manager chain, layout modes and
// navigation items, the text scale, the render pause, the state manager's
// commands and the connectivity handler's network-restore table.

#include "foundation/timing.h"
#include "manager/app_state_manager.h"
#include "manager/connectivity_manager.h"
#include "manager/init_error_details.h"
#include "manager/manager_chain.h"
#include "manager/render.h"
#include "manager/root_state.h"
#include "manager/theme_manager.h"
#include "providers/app_cells.h"
#include "providers/navigation_items.h"
#include "support/fake_clock.h"
#include "support/task_result.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <QCoreApplication>

namespace {

// Drives the shell's managers with collaborators the tests control: cells set by hand, callbacks
// that count or record, and a clock that moves only when told. Timer tests create the clock before
// the object under test, then step to just short of a limit and onto it. Where a result comes from
// a coroutine, the clock is flushed before it is read. The recording type here writes its own
// construction and destruction to a shared log, which makes the build and teardown order visible.
class RecordingManager : public QObject {
public:
    RecordingManager(QString name, QStringList *log) : m_name(std::move(name)), m_log(log) { m_log->append("+" + m_name); }
    ~RecordingManager() override { m_log->append("-" + m_name); }

private:
    QString m_name;
    QStringList *m_log;
};

} // namespace

TEST(ManagerChainTest, BuildsOutermostFirstAndTearsDownInnermostFirst)
{
    EXPECT_EQ(ManagerChain::names(),
              (QStringList{"TvInputScope", "AppEnvManager", "LocaleManager", "StatusManager", "ThemeManager", "WindowManager",
                           "TrayManager", "ProxyManager", "AppStateManager", "CoreManager", "ConnectivityManager",
                           "WindowHeaderContainer"}));
    // Declared outside the block because the managers still write to it while the chain is being
    // destroyed.
    QStringList log;
    {
        ManagerChain chain;
        // Installed in another order than the chain's; two slots stay empty.
        for (const char *name : {"ConnectivityManager", "ThemeManager", "TvInputScope", "AppStateManager", "LocaleManager",
                                 "StatusManager", "WindowHeaderContainer", "AppEnvManager", "TrayManager", "WindowManager"}) {
            const QString n = QString::fromLatin1(name);
            chain.install(n, [n, &log]() { return std::make_unique<RecordingManager>(n, &log); });
        }
        // A name that is not a slot of the chain is refused at once, not at build time.
        EXPECT_THROW(chain.install("DashboardManager", []() { return std::make_unique<QObject>(); }), std::invalid_argument);
        chain.build();
        // After build() the chain is closed, even for a slot that is still empty.
        EXPECT_THROW(chain.install("ProxyManager", []() { return std::make_unique<QObject>(); }), std::logic_error);
        // Follows the chain's order, not the order of installation, and leaves out the two empty
        // slots, ProxyManager and CoreManager.
        EXPECT_EQ(chain.filled(),
                  (QStringList{"TvInputScope", "AppEnvManager", "LocaleManager", "StatusManager", "ThemeManager",
                               "WindowManager", "TrayManager", "AppStateManager", "ConnectivityManager",
                               "WindowHeaderContainer"}));
        // An empty slot answers with null, so callers have to check before use.
        EXPECT_EQ(chain.manager("ProxyManager"), nullptr);
        EXPECT_NE(chain.manager("ThemeManager"), nullptr);
    }
    // Teardown is the exact reverse of building, so an inner manager can still rely on the outer
    // ones while it is destroyed.
    EXPECT_EQ(log, (QStringList{"+TvInputScope", "+AppEnvManager", "+LocaleManager", "+StatusManager", "+ThemeManager",
                                "+WindowManager", "+TrayManager", "+AppStateManager", "+ConnectivityManager",
                                "+WindowHeaderContainer", "-WindowHeaderContainer", "-ConnectivityManager",
                                "-AppStateManager", "-TrayManager", "-WindowManager", "-ThemeManager", "-StatusManager",
                                "-LocaleManager", "-AppEnvManager", "-TvInputScope"}));
}

TEST(LayoutModeTest, WidthsAroundTheBreakpoints)
{
    // Both limits belong to the smaller layout: 600 is still mobile and 600.5 is laptop, 840 is
    // still laptop and 841 is desktop.
    const std::vector<std::pair<double, ViewMode>> table{
        {0, ViewMode::mobile},     {500, ViewMode::mobile},  {600, ViewMode::mobile},  {600.5, ViewMode::laptop},
        {601, ViewMode::laptop},   {700, ViewMode::laptop},  {840, ViewMode::laptop},  {841, ViewMode::desktop},
        {1000, ViewMode::desktop},
    };
    for (const auto &[width, mode] : table)
        EXPECT_EQ(viewModeForWidth(width), mode) << width;

    // The view mode follows the view size cell.
    RuntimeCells runtime;
    for (const auto &[width, mode] : table) {
        // The same table is run through the cells, so the derived mode must be recomputed for each
        // new size. The height stays at 700 because only the width decides.
        runtime.viewSize->set(QSizeF(width, 700));
        EXPECT_EQ(runtime.viewMode->value(), mode) << width;
        EXPECT_EQ(runtime.isMobileView->value(), mode == ViewMode::mobile) << width;
    }
    runtime.dispose();
}

namespace {
// The pages of a layout: the items whose modes contain the layout's mode.
QList<PageLabel> managerPagesFor(const QList<NavigationItem> &items, NavigationItemMode mode)
{
    // Items keep their order, so comparing the result checks the order of navigation as well as
    // its contents.
    QList<PageLabel> out;
    for (const NavigationItem &item : items)
        if (item.modes.contains(mode))
            out << item.label;
    return out;
}
} // namespace

TEST(NavigationItemsTest, ItemsPerModeAndArguments)
{
    using P = PageLabel;
    using M = NavigationItemMode;
    // The three flags are the arguments of getItems in the same order; the lists are the pages
    // expected in each mode.
    struct Case {
        bool hasMore, hasStore, openLogs;
        QList<P> desktop, mobile, more;
    };
    const std::vector<Case> table{
        // No remote configuration: plans shown, more hidden.
        {false, true, false, {P::dashboard, P::plans, P::profile}, {P::dashboard, P::plans, P::profile}, {P::connections, P::resources}},
        // Store 0 hides plans in both layouts.
        {false, false, false, {P::dashboard, P::profile}, {P::dashboard, P::profile}, {P::connections, P::resources}},
        // openLogs adds logs to the wide layout only; "more" offers it.
        {false, true, true, {P::dashboard, P::logs, P::plans, P::profile}, {P::dashboard, P::plans, P::profile},
         {P::connections, P::resources, P::logs}},
        {true, true, true, {P::dashboard, P::logs, P::plans, P::more, P::profile}, {P::dashboard, P::plans, P::more, P::profile},
         {P::connections, P::resources, P::logs}},
    };
    for (const Case &c : table) {
        // A hidden page is still among the items but has no matching mode. With openLogs off, for
        // example, logs is missing from all three lists while the size stays seven.
        const QList<NavigationItem> items = Navigation::getItems(c.hasMore, c.hasStore, c.openLogs);
        ASSERT_EQ(items.size(), 7); // always seven; only the modes differ
        EXPECT_EQ(managerPagesFor(items, M::desktop), c.desktop);
        EXPECT_EQ(managerPagesFor(items, M::mobile), c.mobile);
        EXPECT_EQ(managerPagesFor(items, M::more), c.more);
    }
}

TEST(ThemeManagerTest, TextScaleClampInsetAndViewSize)
{
    // The user's scale is held between 0.8 and 1.4, so 2.0 becomes 1.4, 0.5 becomes 0.8 and 1.1
    // passes unchanged.
    EXPECT_DOUBLE_EQ(theme_rules::textScale(TextScale{true, 2.0}, 1.0), 1.4);
    EXPECT_DOUBLE_EQ(theme_rules::textScale(TextScale{true, 0.5}, 1.0), 0.8);
    EXPECT_DOUBLE_EQ(theme_rules::textScale(TextScale{true, 1.1}, 1.0), 1.1);
    EXPECT_DOUBLE_EQ(theme_rules::textScale(TextScale{false, 2.0}, 1.2), 1.2); // the platform's when off
    // The upper limit applies to the platform's scale too: 3.0 is cut to 1.4.
    EXPECT_DOUBLE_EQ(theme_rules::textScale(TextScale{false, 1.0}, 3.0), 1.4);

    // The limit is 30 % of the height, here 240. An inset of 300 exceeds it and is replaced by 20,
    // while exactly 240 is kept.
    EXPECT_DOUBLE_EQ(theme_rules::topInset(300, 800), 20); // above 30 %
    EXPECT_DOUBLE_EQ(theme_rules::topInset(240, 800), 240);
    EXPECT_DOUBLE_EQ(theme_rules::topInset(28, 800), 28);

    QList<QSizeF> reported;
    auto themeSetting = std::make_shared<cells::Cell<ThemeProps>>(QStringLiteral("themeSettingProvider"));
    ThemeManagerDeps deps;
    deps.themeSetting = themeSetting;
    deps.platformTextScale = []() { return 1.0; };
    // Records each size the manager passes on, so both repeated and missing reports show up in the
    // list.
    deps.updateViewSize = [&reported](QSizeF size) { reported << size; };
    ThemeManager manager(deps);
    manager.layout(0, 0);             // not laid out yet: nothing
    // With no logical size yet, the physical one is divided by the pixel ratio: 2000 / 2 by 1400 /
    // 2 gives 1000 by 700. The next call brings that same size and so reports nothing new.
    manager.layout(0, 0, 2000, 1400, 2); // the window's physical size
    manager.layout(1000, 700);        // the same size again: once
    manager.layout(601, 700);
    EXPECT_EQ(reported, (QList<QSizeF>{QSizeF(1000, 700), QSizeF(601, 700)}));

    ThemeProps props;
    props.textScale = TextScale{true, 2.0};
    // The setting changes after the manager was built, so the new scale must be picked up from the
    // cell.
    themeSetting->set(props);
    EXPECT_DOUBLE_EQ(manager.textScale(), 1.4);
}

TEST(InitErrorDetailsTest, CopiedTextKeepsMarkersAndLineBreaks)
{
    // Both markers stay even when there is nothing to put under them. A blank line separates the
    // two parts, and no line break is added after the stack trace.
    EXPECT_EQ(InitErrorDetails::copyText("", ""), "=== ERROR ===\n\n\n=== STACK TRACE ===\n");
    EXPECT_EQ(InitErrorDetails::copyText("boom", "#0 a\n#1 b"), "=== ERROR ===\nboom\n\n=== STACK TRACE ===\n#0 a\n#1 b");
}

// ---- render pause ----

namespace {
// Counts what Render asks for without drawing anything, so stopping, starting and requesting a
// frame can be told apart.
class CountingFrames : public FrameControl {
public:
    int stops = 0, starts = 0, requests = 0;
    void stopFrames() override { ++stops; }
    void startFrames() override { ++starts; }
    void requestFrame() override { ++requests; }
};
} // namespace

TEST(RenderTest, PauseRunsFiveSecondsAfterTheFirstRequest)
{
    FakeClock clock;
    CountingFrames frames;
    Render render(&frames);
    render.pause();
    clock.advance(3000);
    render.pause(); // within the period: ignored
    // The clock is now at 3000 + 1999 = 4999 ms after the first request. Had the second request
    // restarted the period, the pause would come at 8000 instead of 5000.
    clock.advance(1999);
    EXPECT_FALSE(render.paused());
    clock.advance(1);
    EXPECT_TRUE(render.paused()); // 5 s after the first call, once
    EXPECT_EQ(frames.stops, 1);
    // Time passing while paused must not stop the frames a second time.
    clock.advance(10000);
    EXPECT_EQ(frames.stops, 1);

    render.resume();
    EXPECT_FALSE(render.paused());
    EXPECT_EQ(frames.starts, 1);
    EXPECT_EQ(frames.requests, 1); // a fresh frame at once
}

TEST(RenderTest, ResumeCancelsAPendingPauseAndForceResumeAsksForAFrame)
{
    FakeClock clock;
    CountingFrames frames;
    Render render(&frames);
    render.pause();
    clock.advance(4000);
    render.resume(); // not paused: changes nothing, asks for no frame
    EXPECT_EQ(frames.requests, 0);
    // The clock reaches 9000 ms, well past the 5000 at which the first request would have taken
    // effect.
    clock.advance(5000);
    EXPECT_FALSE(render.paused()); // the pending pause was cancelled

    render.forceResume(); // not paused: still a new frame
    EXPECT_EQ(frames.requests, 1);
    // The frames were never stopped, so there is nothing to start; only a frame is requested.
    EXPECT_EQ(frames.starts, 0);

    render.active(); // resume, then pause again 5 s later
    clock.advance(5000);
    EXPECT_TRUE(render.paused());
    // This time the frames had been stopped, so forcing also starts them, once.
    render.forceResume();
    EXPECT_FALSE(render.paused());
    EXPECT_EQ(frames.starts, 1);
}

namespace {
// Every Behavior under root, with whether it is on.
QList<bool> behaviorStates(QObject *root)
{
    QList<bool> states;
    QList<QObject *> todo{root};
    // An item can be reached both as a QObject child and as a visual child; without this set its
    // behaviors would be counted twice.
    QSet<QObject *> seen;
    while (!todo.isEmpty()) {
        QObject *o = todo.takeLast();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        // Testing by class name avoids the need for Qt's private header for this type.
        if (o->inherits("QQuickBehavior"))
            states << o->property("enabled").toBool();
        // Both trees are walked because an item's visual parent can differ from its QObject
        // parent. The order of the visit is not meaningful, so callers compare lists of equal
        // values.
        todo << o->children();
        if (auto *item = qobject_cast<QQuickItem *>(o))
            for (QQuickItem *child : item->childItems())
                todo << child;
    }
    return states;
}
} // namespace

TEST(RenderTest, BehaviorsMadeWhileStoppedAreOffFromTheStart)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // One Behavior exists from the start. Activating the loader brings two more, and the repeater
    // adds one for each delegate.
    component.setData(R"(
import QtQuick
Item {
    property alias loader: loader
    property alias repeater: repeater
    Rectangle { Behavior on x { NumberAnimation { duration: 1000 } } }
    Loader {
        id: loader
        active: false
        sourceComponent: Rectangle {
            objectName: "late"
            Behavior on x { NumberAnimation { duration: 1000 } }
            Item { Behavior on y { NumberAnimation { duration: 1000 } } }
        }
    }
    Repeater { id: repeater; model: 0; Item { Behavior on y { NumberAnimation { duration: 1000 } } } }
}
)",
                      QUrl());
    QQuickWindow window;
    std::unique_ptr<QObject> made(component.create());
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto *root = qobject_cast<QQuickItem *>(made.get());
    // Puts the tree into the window's scene, since the frame control is given the window and not
    // this item.
    root->setParentItem(window.contentItem());
    QuickWindowFrames frames(&window);

    frames.stopFrames();
    EXPECT_EQ(frames.settledBehaviors(), 1);
    // a page loaded and delegates made while the window draws nothing
    root->property("loader").value<QObject *>()->setProperty("active", true);
    // Three delegates make three more behaviors, on top of the one at the start and the two from
    // the loader.
    root->property("repeater").value<QObject *>()->setProperty("model", 3);
    // Lets pending events run, so the new items have been dealt with before they are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(frames.settledBehaviors(), 1 + 2 + 3);
    EXPECT_EQ(behaviorStates(root), QList<bool>(6, false));
    // a change jumps to its value instead of animating for nobody
    QObject *late = root->findChild<QObject *>(QStringLiteral("late"));
    ASSERT_TRUE(late);
    // With the animation of 1000 ms running, x would not yet read 50 right after being set; the
    // immediate value shows that the behavior is off.
    late->setProperty("x", 50);
    EXPECT_EQ(late->property("x").toReal(), 50);

    frames.startFrames();
    // All six come back on, including those created while the window was stopped.
    EXPECT_EQ(behaviorStates(root), QList<bool>(6, true));
    // once drawing again, new items are left as they are made
    root->property("repeater").value<QObject *>()->setProperty("model", 4);
    QCoreApplication::processEvents();
    // One behavior from the start, two from the loader and four delegates make seven. None is held
    // off any longer, so the settled count is back to zero.
    EXPECT_EQ(behaviorStates(root), QList<bool>(7, true));
    EXPECT_EQ(frames.settledBehaviors(), 0);
}

// ---- the application state manager ----

namespace {
// Holds the cells, counters and clock behind the manager's dependencies. The callbacks made by
// deps() capture this object, so it has to outlive the manager and must not move; the tests
// declare it first.
struct StateManagerFixture {
    FakeClock clock;
    std::shared_ptr<cells::Cell<bool>> suspend = std::make_shared<cells::Cell<bool>>(QStringLiteral("suspendProvider"), false);
    std::shared_ptr<cells::Cell<bool>> isStart = std::make_shared<cells::Cell<bool>>(QStringLiteral("isStartProvider"), true);
    std::shared_ptr<cells::Cell<bool>> focused = std::make_shared<cells::Cell<bool>>(QStringLiteral("desktopWindowFocusedProvider"), true);
    std::shared_ptr<cells::Cell<VM3<bool, int, bool>>> checkIp =
        std::make_shared<cells::Cell<VM3<bool, int, bool>>>(QStringLiteral("checkIpProvider"), VM3<bool, int, bool>{false, 0, true});
    QStringList commands;
    int ipChecks = 0;
    int networkChecks = 0;

    AppStateManagerDeps deps(Render *render = nullptr)
    {
        AppStateManagerDeps d;
        d.suspend = suspend;
        d.isStart = isStart;
        d.checkIp = checkIp;
        d.desktopWindowFocused = focused;
        // A QCoro task starts running when called, so the command is logged at the call itself.
        // The co_return is what makes the lambda a coroutine.
        d.stopListener = [this]() -> QCoro::Task<> {
            commands << "stopListener";
            co_return;
        };
        d.startListener = [this]() -> QCoro::Task<> {
            commands << "startListener";
            co_return;
        };
        d.requestIpCheck = [this]() { ++ipChecks; };
        d.startNetworkCheck = [this]() { ++networkChecks; };
        d.render = render;
        return d;
    }
};
} // namespace

TEST(AppStateManagerTest, SuspendIsDebouncedAndRecheckedWhenItFires)
{
    StateManagerFixture f;
    AppStateManager manager(f.deps());

    // A Wi-Fi flap within 600 ms sends one command, the last state's.
    f.suspend->set(true);
    f.clock.advance(300);
    f.suspend->set(false);
    f.clock.advance(300);
    f.suspend->set(true);
    // Each change restarts the 600 ms wait. The last one came at 600 ms, so the command is due at
    // 1200; a wait that did not restart would have fired by now.
    f.clock.advance(599);
    EXPECT_TRUE(f.commands.isEmpty());
    f.clock.advance(1);
    EXPECT_EQ(f.commands, QStringList{"stopListener"});
    // The command that was sent is followed by one IP check.
    EXPECT_EQ(f.ipChecks, 1);

    // The proxy stops during the quiet period: nothing reaches the core.
    f.suspend->set(false);
    f.clock.advance(200);
    // Stops the proxy with the timer already running. Whether it runs is read again when the wait
    // ends, so a check made only at the moment of the change would not be enough.
    f.isStart->set(false);
    f.clock.advance(600);
    EXPECT_EQ(f.commands, QStringList{"stopListener"});
    EXPECT_EQ(f.ipChecks, 1);

    // A change while stopped sends nothing.
    f.suspend->set(true);
    f.clock.advance(1000);
    EXPECT_EQ(f.commands, QStringList{"stopListener"});
}

TEST(AppStateManagerTest, IpCheckOnlyWhenInitialisedAndShownAndHoverWakesAtMostEvery200Ms)
{
    StateManagerFixture f;
    CountingFrames frames;
    Render render(&frames);
    AppStateManager manager(f.deps(&render));
    // The first value must be true for initialised and the last for shown; the middle one is a
    // running number. Only the third step meets both conditions and starts a network check.
    f.checkIp->set({false, 1, true});
    EXPECT_EQ(f.networkChecks, 0);
    f.checkIp->set({true, 1, false});
    EXPECT_EQ(f.networkChecks, 0);
    f.checkIp->set({true, 2, true});
    EXPECT_EQ(f.networkChecks, 1);

    // Hover resumes a pending pause away; at most once per 200 ms.
    render.pause();
    manager.hovered();
    // The full pause period passes without a pause, so the hover cancelled the request and did not
    // just delay it.
    f.clock.advance(5000);
    EXPECT_FALSE(render.paused());
    render.pause();
    f.clock.advance(5000);
    ASSERT_TRUE(render.paused());
    manager.hovered(); // 5 s after the last wake-up
    EXPECT_FALSE(render.paused());
    render.pause();
    f.clock.advance(5000);
    f.focused->set(false);
    manager.hovered(); // window not focused: stays paused
    EXPECT_TRUE(render.paused());
    f.focused->set(true);
    // No time has passed since the hover without focus, and this one still works, so a refused
    // hover does not use up the 200 ms.
    manager.hovered();
    EXPECT_FALSE(render.paused());
    render.pause();
    f.clock.advance(100);
    manager.hovered(); // 100 ms after the last wake-up: ignored, the pause stays pending
    // The total is 100 + 4900 = 5000 ms since the request. Had the ignored hover cancelled it,
    // rendering would still be running.
    f.clock.advance(4900);
    EXPECT_TRUE(render.paused());
}

// ---- connectivity ----

namespace {
using CR = ConnectivityResult;

// Counts what the handler asks for. The init flag is read through a callback, so a test can change
// it between events.
struct HandlerProbe {
    bool init = true;
    int restores = 0;
    int ipChecks = 0;
    int localIp = 0;
    ConnectivityHandlerDeps deps()
    {
        ConnectivityHandlerDeps d;
        d.isInit = [this]() { return init; };
        d.onNetworkRestored = [this]() { ++restores; };
        d.requestIpCheck = [this]() { ++ipChecks; };
        d.updateLocalIpDebounced = [this]() { ++localIp; };
        return d;
    }
};
} // namespace

TEST(ConnectivityHandlerTest, NetworkRestoreTable)
{
    // Time moves first, then the event is handled. The expected number of restores is a running
    // total, not the number for that step.
    struct Step {
        qint64 advanceMs;
        QList<CR> results;
        bool init;
        int restoresAfter;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    const QList<CR> off{CR::none};
    const QList<CR> wifi{CR::wifi};
    // A restore needs at least 2000 ms offline: 1999 gives none, 2000 gives one, and a later
    // online event adds nothing since the spell is over. Repeated offline events do not restart
    // it, so 1500 + 500 still counts. In the case that is not initialised, the online event at
    // 3000 ends the first spell silently; the second runs from 3000 to 5000 and restores once.
    const std::vector<Case> table{
        {"first event online: no restore", {{0, wifi, true, 0}, {5000, wifi, true, 0}}},
        {"drop shorter than 2 s", {{0, wifi, true, 0}, {0, off, true, 0}, {1999, wifi, true, 0}}},
        {"offline then online 2 s later: one restore", {{0, wifi, true, 0}, {0, off, true, 0}, {2000, wifi, true, 1}, {3000, wifi, true, 1}}},
        {"first event offline counts as a spell", {{0, off, true, 0}, {2500, wifi, true, 1}}},
        {"the spell starts at the first offline event", {{0, off, true, 0}, {1500, off, true, 0}, {500, wifi, true, 1}}},
        {"not initialised: nothing, the spell is tracked", {{0, off, false, 0}, {3000, wifi, false, 0}, {0, off, false, 0}, {1000, off, true, 0}, {1000, wifi, true, 1}}},
        {"two spells, two restores", {{0, off, true, 0}, {2000, wifi, true, 1}, {0, off, true, 1}, {2000, {CR::ethernet, CR::vpn}, true, 2}}},
    };
    // Each case gets its own clock, probe and handler, so no offline spell carries over into the
    // next.
    for (const Case &c : table) {
        FakeClock clock;
        HandlerProbe probe;
        ConnectivityHandler handler(probe.deps());
        int i = 0;
        for (const Step &step : c.steps) {
            clock.advance(step.advanceMs);
            // Set before the event because the handler asks for it while handling.
            probe.init = step.init;
            handler.handle(step.results);
            EXPECT_EQ(probe.restores, step.restoresAfter) << c.name << " step " << i;
            ++i;
        }
        // The local address is refreshed for every event, including those that come before
        // initialisation.
        EXPECT_EQ(probe.localIp, int(c.steps.size())) << c.name;
    }
}

TEST(ConnectivityHandlerTest, IpCheckOnlyWhenVpnPresenceStaysTheSame)
{
    FakeClock clock;
    HandlerProbe probe;
    ConnectivityHandler handler(probe.deps());
    handler.handle({CR::wifi}); // no VPN, as before (false at first)
    EXPECT_EQ(probe.ipChecks, 1);
    handler.handle({CR::wifi, CR::vpn}); // VPN added
    EXPECT_EQ(probe.ipChecks, 1);
    // Wi-Fi has gone, but a VPN is present before and after. Only that presence is compared, so
    // the check runs.
    handler.handle({CR::vpn});
    EXPECT_EQ(probe.ipChecks, 2);
    handler.handle({CR::ethernet}); // VPN removed
    EXPECT_EQ(probe.ipChecks, 2);
}

TEST(ConnectivityManagerTest, OnlyTheNewestSsidReadPublishes)
{
    FakeClock clock;
    auto exclude = std::make_shared<cells::Cell<cells::Shared<QStringList>>>(QStringLiteral("excludeSSIDsProvider"),
                                                                              cells::share(QStringList{}));
    auto ssid = std::make_shared<cells::Cell<std::optional<QString>>>(QStringLiteral("currentSSIDProvider"));
    // Keeps one promise for each read, so the test can finish the reads in any order it likes.
    std::vector<std::shared_ptr<Promise<std::optional<QString>>>> reads;
    QList<QList<CR>> events;
    ConnectivityManagerDeps deps;
    deps.excludeSSIDs = exclude;
    deps.currentSSID = ssid;
    deps.getSsid = [&reads]() -> QCoro::Task<std::optional<QString>> {
        auto read = std::make_shared<Promise<std::optional<QString>>>();
        reads.push_back(read);
        // The coroutine waits on its own copy, kept in its frame. Completing the stored promise
        // resumes it, so the two share one state.
        Promise<std::optional<QString>> p = *read;
        co_return co_await p;
    };
    deps.onConnectivityChanged = [&events](const QList<CR> &results) { events << results; };
    ConnectivityManager manager(deps);

    // An empty exclusion list: none, and the platform is never asked.
    manager.onEvent({CR::wifi});
    // The name is only needed to compare it with the exclusions, so an empty list makes the read
    // pointless.
    EXPECT_TRUE(reads.empty());
    EXPECT_EQ(ssid->value(), std::nullopt);
    EXPECT_EQ(events.size(), 1);

    exclude->set(cells::share(QStringList{"Office"})); // non-empty now: a refresh
    // Changing the list starts a read without a new network event, because the last event reported
    // Wi-Fi.
    ASSERT_EQ(reads.size(), 1u);
    manager.onEvent({CR::wifi}); // a second read starts later
    ASSERT_EQ(reads.size(), 2u);
    // The newer read ends first and is published while the older one is still open.
    reads[1]->complete(QStringLiteral("Home"));
    FakeClock::flush();
    EXPECT_EQ(ssid->value(), std::optional<QString>("Home"));
    reads[0]->complete(QStringLiteral("Old")); // the first read ends last: discarded
    FakeClock::flush();
    EXPECT_EQ(ssid->value(), std::optional<QString>("Home"));

    manager.onEvent({CR::ethernet}); // no Wi-Fi link: none
    EXPECT_EQ(ssid->value(), std::nullopt);
    // Clearing the name starts no read, so the count stays at two.
    EXPECT_EQ(reads.size(), 2u);
}

TEST(ConnectivitySourceTest, InterfacesAreClassified)
{
    // Having no interface is reported as an explicit none, not as an empty list.
    EXPECT_EQ(SystemConnectivitySource::classify({}), QList<CR>{CR::none});
    // Each kind appears once, in the order first met: tun0 and wg0 are both VPNs, so four
    // interfaces give three results.
    EXPECT_EQ(SystemConnectivitySource::classify({{"wlp2s0", false}, {"tun0", false}, {"eth0", false}, {"wg0", false}}),
              (QList<CR>{CR::wifi, CR::vpn, CR::ethernet}));
    // The flag marks the interface as wireless and outweighs its name, which alone would suggest a
    // cable.
    EXPECT_EQ(SystemConnectivitySource::classify({{"enp3s0", true}}), QList<CR>{CR::wifi});
    EXPECT_EQ(connectivityResultsText({CR::wifi, CR::vpn}), "[ConnectivityResult.wifi, ConnectivityResult.vpn]");
}

// The system source loads the platform's network events only at start();
// a change of links between its construction and start() (the start-up
// window before the first frame) comes as one event then, with the links
// of that moment; no change, no event. A second start() does nothing.
TEST(ConnectivitySourceTest, AChangeBeforeTheStartComesAsOneEventAtTheStart)
{
    struct Case {
        const char *name;
        QList<CR> atConstruction;
        QList<CR> atStart;
        QList<QList<CR>> events;
    };
    const Case cases[] = {
        {"unchanged", {CR::ethernet}, {CR::ethernet}, {}},
        {"went offline", {CR::wifi}, {CR::none}, {{CR::none}}},
        {"came online", {CR::none}, {CR::wifi}, {{CR::wifi}}},
        {"a VPN came up", {CR::ethernet}, {CR::ethernet, CR::vpn}, {{CR::ethernet, CR::vpn}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<CR> links = c.atConstruction;
        // The source reads the links through a reference, so assigning the variable later acts
        // like a change in the system.
        SystemConnectivitySource source(nullptr, [&links]() { return links; });
        QList<QList<CR>> events;
        QObject::connect(&source, &ConnectivitySource::changed, [&events](const QList<CR> &r) { events.append(r); });
        links = c.atStart;
        // Gives any queued signal the chance to arrive, so that the silence checked next means
        // something.
        QCoreApplication::processEvents();
        EXPECT_TRUE(events.isEmpty()) << "nothing before the start";
        EXPECT_FALSE(source.started());
        source.start();
        EXPECT_TRUE(source.started());
        EXPECT_EQ(events, c.events);
        // The links differ from the last ones reported, so a second start that compared them again
        // would send an event.
        links = {CR::none, CR::vpn};
        source.start();
        EXPECT_EQ(events, c.events) << "started once";
        // The current links are read afresh on request, even though no event announced them.
        EXPECT_EQ(source.current(), links);
    }
}

// Wired to the manager as the shell wires it: the start's event reaches the
// root's handler (here: the Wi-Fi name is read for the new Wi-Fi link).
TEST(ConnectivitySourceTest, TheStartsEventReachesTheManager)
{
    FakeClock clock;
    QList<CR> links{CR::ethernet};
    SystemConnectivitySource source(nullptr, [&links]() { return links; });
    // The list must not be empty, or the manager would not ask for the Wi-Fi name at all.
    auto excluded = std::make_shared<cells::Cell<cells::Shared<QStringList>>>(QStringLiteral("excludeSSIDsProvider"),
                                                                               cells::share(QStringList{"Office"}));
    auto ssid = std::make_shared<cells::Cell<std::optional<QString>>>(QStringLiteral("currentSSIDProvider"));
    QList<QList<CR>> handled;
    ConnectivityManagerDeps deps;
    deps.source = &source;
    deps.excludeSSIDs = excluded;
    deps.currentSSID = ssid;
    deps.getSsid = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Home"); };
    deps.onConnectivityChanged = [&handled](const QList<CR> &r) { handled.append(r); };
    // The manager has to be connected before start(), because the event is sent during that call;
    // the handled list is checked right after it without a flush.
    ConnectivityManager manager(deps);
    // Differs from the links seen at construction, which is what makes start() send an event.
    links = {CR::wifi};
    source.start();
    EXPECT_EQ(handled, QList<QList<CR>>{{CR::wifi}});
    EXPECT_TRUE(manager.hasWifi());
    FakeClock::flush();
    EXPECT_EQ(ssid->value(), std::optional<QString>("Home"));
}

TEST(AppStateManagerTest, ResumedWakesRenderingAndRefreshesAfterTheNextFrame)
{
    StateManagerFixture f;
    CountingFrames frames;
    Render render(&frames);
    std::vector<std::function<void()>> afterFrame;
    QStringList calls;
    AppStateManagerDeps deps = f.deps(&render);
    // Stores the work instead of running it, so the test decides when the next frame happens.
    deps.afterNextFrame = [&afterFrame](std::function<void()> fn) { afterFrame.push_back(std::move(fn)); };
    deps.resumeRunningUpdates = [&calls]() { calls << "resumeRunningUpdates"; };
    deps.tryCheckIp = [&calls]() { calls << "tryCheckIp"; };
    deps.updateTray = [&calls]() { calls << "updateTray"; };
    auto manager = std::make_unique<AppStateManager>(deps);
    EXPECT_EQ(AppStateManager::lifecycleName(AppStateManager::Lifecycle::resumed), "AppLifecycleState.resumed");

    manager->onLifecycle(AppStateManager::Lifecycle::inactive);
    // Leaving the foreground schedules no refresh; only the resumed state does.
    EXPECT_TRUE(afterFrame.empty());
    render.pause();
    f.clock.advance(5000);
    ASSERT_TRUE(render.paused());
    manager->onLifecycle(AppStateManager::Lifecycle::resumed);
    EXPECT_FALSE(render.paused());
    // Rendering wakes at once, but the refreshes wait for the frame.
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(afterFrame.size(), 1u);
    afterFrame[0]();
    // The order is checked too: running updates resume first and the tray is updated last.
    EXPECT_EQ(calls, (QStringList{"resumeRunningUpdates", "tryCheckIp", "updateTray"}));

    manager->onLifecycle(AppStateManager::Lifecycle::resumed);
    // The second callback is still stored when its manager is destroyed. It must notice this by
    // itself, since the test runs it afterwards and expects the three earlier calls to remain the
    // only ones.
    manager.reset(); // gone before the frame: nothing runs
    afterFrame[1]();
    EXPECT_EQ(calls.size(), 3);
}
