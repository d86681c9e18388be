// The exit sequence, the system action's switches and local address, the
// network detection cell and the update marks, on a fake clock.

#include "providers/actions/exit_coordinator.h"
#include "providers/actions/geo_resource_action.h"
#include "providers/actions/system_action.h"
#include "providers/derived_cells.h"
#include "providers/network_detection.h"
#include "providers/state_container.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

// Gives a task that stays suspended for good: the promise lives in the coroutine's own frame, so
// no other code can complete it. The tests use it for a step that hangs, where progress can come
// only from a time bound.
QCoro::Task<> never()
{
    Promise<> endless;
    co_await endless;
}

QCoro::Task<> done() { co_return; }

// The window and the tray, recording what was asked of them.
class RecordingShell final : public DesktopShell {
public:
    bool hasWindow() const override { return window; }
    bool hasTray() const override { return tray; }
    QCoro::Task<> updateTray(Traffic traffic, TrayState state) override
    {
        calls << "updateTray";
        lastTraffic = traffic;
        lastTray = state;
        return done();
    }
    QCoro::Task<> shutdownTray() override
    {
        calls << "shutdownTray";
        if (events)
            *events << "tray:gone";
        return done();
    }
    QCoro::Task<> showClosing() override
    {
        calls << "showClosing";
        if (events)
            *events << "tray:closing";
        return done();
    }
    QCoro::Task<> back() override
    {
        calls << "back";
        return done();
    }
    QCoro::Task<> hideWindow() override
    {
        calls << "hideWindow";
        return done();
    }
    QCoro::Task<> closeWindow() override
    {
        calls << "closeWindow";
        // The call is noted before the hang, so a close that never finishes still shows up in
        // calls.
        return hangClose ? never() : done();
    }
    // A maximised window has no normal geometry to report and gives nullopt. Otherwise the current
    // properties come back with the size replaced by 1000 x 700.
    std::optional<WindowProps> captureNormalGeometry(const WindowProps &current) override
    {
        calls << "capture";
        if (maximised)
            return std::nullopt;
        WindowProps next = current;
        next.width = 1000;
        next.height = 700;
        return next;
    }

    bool window = true;
    bool tray = true;
    bool maximised = false;
    bool hangClose = false;
    // Every request made of the shell, in order, apart from the hasWindow and hasTray queries. The
    // tests check the minimise path by the whole list and the exit path by single entries.
    QStringList calls;
    // The exit's steps, when given: the tray's part among them.
    QStringList *events = nullptr;
    Traffic lastTraffic;
    TrayState lastTray;
};

// A profile store without profiles. It reports an empty list from inside watchAll, before
// returning, so whoever watches has its data without the clock moving. The returned object is a
// bare handle, and writes are dropped.
class ListStore final : public ProfilesStore {
public:
    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        onData({});
        return std::make_unique<QObject>();
    }
    QCoro::Task<void> put(Profile) override { co_return; }
    QCoro::Task<void> setAll(QList<Profile>) override { co_return; }
    QCoro::Task<void> remove(qint64) override { co_return; }
};

// Wires a real SystemAction to real state cells and replaces the outside world with lambdas that
// log to events. The switches below are read when a step runs, so a test sets them after
// construction and before handleExit. The lambdas hold this and the shell holds the address of
// events, so the fixture has to stay where it was built.
struct SystemFixture {
    SystemFixture()
        : profiles(std::make_shared<Profiles>(std::make_shared<ListStore>())),
          profileCells(profiles, container.settings.currentProfileId, &remote),
          derived(DerivedInputs{&container.runtime, &container.settings, &profileCells, nullptr, nullptr, nullptr}),
          shell(std::make_shared<RecordingShell>())
    {
        SystemActionDeps deps;
        deps.container = &container;
        deps.derived = &derived;
        deps.shell = shell;
        // Keeps each written configuration, so a test can count the saves, and always reports
        // success.
        deps.saveConfig = [this](const Json &config) {
            saved.append(config);
            return true;
        };
        deps.stopSystemProxy = [this](bool flush) -> QCoro::Task<bool> {
            // Logged before any wait, so a clearing that hangs or is cut still counts as started.
            // "proxyCleared" follows only for a slow clearing that ran to its end.
            events << (flush ? "stopProxy(flush)" : "stopProxy");
            if (hangProxy) {
                QCoro::Task<> hang = never();
                co_await std::move(hang);
            }
            if (proxyStopMs > 0) {
                // One host command after another, as on a slow machine.
                QCoro::Task<> slow = sleepFor(proxyStopMs);
                co_await std::move(slow);
                events << "proxyCleared";
            }
            co_return true;
        };
        deps.shutdownSystemDns = [this]() {
            events << "dnsShutdown";
            Promise<> p;
            // The delay applies until a restore has finished. With dnsRestoreMs at 4000 the first
            // call takes four seconds; a retry after that completes at once and logs "dnsShutdown"
            // without a second "dnsRestored".
            if (dnsRestoreMs > 0 && !dnsRestored) {
                // A write through the administrator shell and a read-back.
                fireAndForget([](SystemFixture *f, Promise<> done) -> QCoro::Task<> {
                    // The fixture and the promise come in as parameters because parameters are
                    // copied into the coroutine frame. Captures would live in the temporary
                    // closure, which is gone by the time the sleep ends.
                    QCoro::Task<> slow = sleepFor(f->dnsRestoreMs);
                    co_await std::move(slow);
                    f->dnsRestored = true;
                    f->events << "dnsRestored";
                    done.complete();
                }(this, p));
            } else {
                p.complete();
            }
            // Copies of a promise share one state: completing the copy handed to the coroutine
            // above also completes this one.
            return p;
        };
        deps.disposeCoreEvents = [this]() { events << "coreEvents"; };
        deps.closeCore = [this]() {
            events << "closeCore";
            return hangCore ? never() : done();
        };
        // Only records the moment, so the test goes on running after the "process end" and can
        // look at the order and the time. A second exit would show as a second entry in events.
        deps.forceExit = [this]() {
            events << "exit";
            exitedAtMs = clock.monotonicMs();
        };
        deps.localIpAddress = [this]() {
            ++ipReads;
            return QStringLiteral("192.168.1.5");
        };
        action = std::make_unique<SystemAction>(std::move(deps));
        shell->events = &events;
    }
    // Runs before any member is destroyed, so the cells that derived points into in container and
    // profileCells still exist while it lets go of them.
    ~SystemFixture() { derived.dispose(); }

    // Declared first, so it is in place before the other members are built and outlives them all.
    // The cells after it follow the same rule: derived takes pointers into container and
    // profileCells, which must come before it.
    FakeClock clock;
    StateContainer container;
    RemoteConfigHolder remote;
    std::shared_ptr<Profiles> profiles;
    ProfileCells profileCells;
    DerivedCells derived;
    std::shared_ptr<RecordingShell> shell;
    std::unique_ptr<SystemAction> action;
    QList<Json> saved;
    QStringList events;
    bool hangProxy = false;
    qint64 proxyStopMs = 0;
    qint64 dnsRestoreMs = 0;
    bool dnsRestored = false;
    bool hangCore = false;
    int ipReads = 0;
    // Empty until forceExit runs, which makes it the stop condition of the loops that advance the
    // clock.
    std::optional<qint64> exitedAtMs;
};

} // namespace

TEST(SystemExit, SecondRequestJoinsAndTheProxyIsClearedTwice)
{
    SystemFixture f;
    Promise<> first = f.action->handleExit();
    EXPECT_TRUE(f.action->isExiting());
    Promise<> second = f.action->handleExit();
    // Equality here means the same shared state: the second request gets the running exit's
    // promise and starts no sequence of its own, which the single set of events below confirms.
    EXPECT_TRUE(first == second);
    f.clock.advance(10);
    f.clock.advance(10);
    ASSERT_TRUE(f.exitedAtMs);
    // The tray says the application is closing until the proxy is cleared
    // and DNS restored the last time (proxy and DNS side by side, twice: the
    // last time a retry), to the process's end.
    EXPECT_EQ(f.events, (QStringList{"tray:closing", "coreEvents", "stopProxy(flush)", "dnsShutdown", "closeCore",
                                     "stopProxy(flush)", "dnsShutdown", "tray:gone", "exit"}));
    EXPECT_TRUE(f.shell->calls.contains("hideWindow"));
    EXPECT_TRUE(f.shell->calls.contains("shutdownTray"));
    EXPECT_TRUE(f.shell->calls.contains("closeWindow"));
    EXPECT_TRUE(first.isCompleted());
    EXPECT_FALSE(first.hasError());
}

TEST(SystemExit, HungStepsAreCutByTheirBounds)
{
    SystemFixture f;
    f.hangProxy = true;
    f.hangCore = true;
    f.shell->hangClose = true;
    f.action->handleExit();
    // Small steps let each bound start from the moment the step before it was cut. The count
    // limits the run to 20 seconds of fake time, so an exit that never ends fails the assertion
    // below instead of looping forever.
    for (int i = 0; i < 200 && !f.exitedAtMs; ++i)
        f.clock.advance(100);
    ASSERT_TRUE(f.exitedAtMs);
    // proxy + dns (answers at once) + window + core + the last proxy clearing.
    EXPECT_LE(*f.exitedAtMs, SystemAction::kStopProxyMs + 300 + 700 + SystemAction::kFinalStopProxyMs + 200);
    EXPECT_EQ(f.events.count("exit"), 1);
    // Both clearings hang, yet the second is still tried: cutting the first one does not cancel
    // the retry.
    EXPECT_EQ(f.events.count("stopProxy(flush)"), 2);
}

// Five host commands of half a second for the proxy kinds: the exit waits
// for the clearing to finish instead of ending the process in the middle of
// it (which left the SOCKS proxy on), both times.
TEST(SystemExit, ASlowClearingFinishesBeforeTheProcessEnds)
{
    SystemFixture f;
    f.proxyStopMs = 2500;
    f.action->handleExit();
    for (int i = 0; i < 200 && !f.exitedAtMs; ++i)
        f.clock.advance(100);
    ASSERT_TRUE(f.exitedAtMs);
    // The tray says it is closing until the network settings are restored.
    EXPECT_EQ(f.events, (QStringList{"tray:closing", "coreEvents", "stopProxy(flush)", "dnsShutdown", "proxyCleared", "closeCore",
                                     "stopProxy(flush)", "dnsShutdown", "proxyCleared", "tray:gone", "exit"}));
    // 2500 ms for each of two clearings, one after the other. An earlier exit would mean that a
    // bound had cut one of them short.
    EXPECT_GE(*f.exitedAtMs, 2 * 2500);
}

// Restoring the DNS takes seconds on a slow host (a refused write, the
// administrator shell, a read-back): the exit waits for it within the
// proxy's bound, beside the proxy clearing, instead of ending the process
// with the DNS still patched.
TEST(SystemExit, ASlowDnsRestoreFinishesBeforeTheProcessEndsBesideTheProxy)
{
    SystemFixture f;
    // The proxy takes less time than the DNS, so "proxyCleared" at about 3000 ms comes before
    // "dnsRestored" at about 4000 ms. The order of events thus shows that both were under way
    // together.
    f.proxyStopMs = 3000;
    f.dnsRestoreMs = 4000;
    f.action->handleExit();
    for (int i = 0; i < 200 && !f.exitedAtMs; ++i)
        f.clock.advance(100);
    ASSERT_TRUE(f.exitedAtMs);
    EXPECT_EQ(f.events, (QStringList{"tray:closing", "coreEvents", "stopProxy(flush)", "dnsShutdown", "proxyCleared", "dnsRestored",
                                     "closeCore", "stopProxy(flush)", "dnsShutdown", "proxyCleared", "tray:gone", "exit"}));
    // Side by side: the first round takes the longer of the two, not both.
    EXPECT_LT(*f.exitedAtMs, 3000 + 4000 + 3000);
    EXPECT_LE(*f.exitedAtMs, SystemAction::kStopProxyMs + 300 + 700 + SystemAction::kFinalStopProxyMs + 200);

    // Hung: both halves are cut at the bound, the process still ends.
    SystemFixture hung;
    hung.hangProxy = true;
    // Longer than the 40 seconds the loop below can cover, so this restore cannot finish within
    // the test and the exit has to come from the bound.
    hung.dnsRestoreMs = 60000;
    hung.action->handleExit();
    for (int i = 0; i < 400 && !hung.exitedAtMs; ++i)
        hung.clock.advance(100);
    ASSERT_TRUE(hung.exitedAtMs);
    EXPECT_LE(*hung.exitedAtMs, SystemAction::kStopProxyMs + 300 + 700 + SystemAction::kFinalStopProxyMs + 200);
    EXPECT_FALSE(hung.dnsRestored);
}

// Uses the coordinator without the action. The preparation hangs, so neither the window step nor
// the core step can bring about the exit and the total timeout has to.
TEST(SystemExit, WatchdogEndsAHangingSequenceOnce)
{
    FakeClock clock;
    int exits = 0;
    qint64 exitAt = -1;
    SystemExitCoordinator coordinator(
        SystemExitCoordinator::kTimeoutMs, []() { return never(); }, []() { return done(); },
        [&]() -> QCoro::Task<> {
            ++exits;
            exitAt = clock.monotonicMs();
            co_return;
        });
    coordinator.exit([]() { return never(); });
    // One millisecond short of the limit and then exactly on it, which pins the timeout to 8000
    // ms. The further 20 seconds show that the exit step is not run again.
    clock.advance(7999);
    EXPECT_EQ(exits, 0);
    clock.advance(1);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(exitAt, 8000);
    clock.advance(20000);
    EXPECT_EQ(exits, 1);
}

TEST(SystemExit, FailingStepsDoNotStopTheSequence)
{
    FakeClock clock;
    QStringList ran;
    SystemExitCoordinator coordinator(
        1000, [&]() -> QCoro::Task<> {
            ran << "window";
            return done();
        },
        [&]() -> QCoro::Task<> {
            ran << "core";
            // These lambdas contain no co_await or co_return, so they are plain functions and the
            // exception leaves the call itself rather than a returned task. The coordinator has to
            // catch it there as well for the exit step to be reached.
            throw AppException(QStringLiteral("core gone"));
        },
        [&]() -> QCoro::Task<> {
            ran << "exit";
            return done();
        });
    // Two steps fail, this one and the core. The later steps still run, and the promise then
    // carries the first error, "prepare failed", not "core gone".
    Promise<> run = coordinator.exit([&]() -> QCoro::Task<> { throw AppException(QStringLiteral("prepare failed")); });
    clock.advance(1);
    EXPECT_EQ(ran, (QStringList{"window", "core", "exit"}));
    ASSERT_TRUE(run.hasError());
    try {
        run.get();
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "prepare failed");
    }
}

TEST(SystemAction, CloseMinimisesOrExits)
{
    SystemFixture f;
    // Without a normal geometry to capture, the stored window setting must stay as it was. The
    // configuration is still saved once and the window still hidden.
    f.shell->maximised = true;
    const WindowProps before = f.container.settings.windowSetting->value();
    f.action->handleClose();
    f.clock.advance(1);
    EXPECT_EQ(f.shell->calls, (QStringList{"capture", "back", "hideWindow"}));
    ASSERT_EQ(f.saved.size(), 1);
    EXPECT_EQ(f.container.settings.windowSetting->value(), before);
    EXPECT_FALSE(f.action->isExiting());

    // The cell holds a whole value, so a single field is changed by copying, editing and setting
    // it back. With minimizeOnExit off, the same handleClose call takes the exit path.
    AppSettingProps app = f.container.settings.appSetting->value();
    app.minimizeOnExit = false;
    f.container.settings.appSetting->set(app);
    f.action->handleClose();
    EXPECT_TRUE(f.action->isExiting());
    f.action->handleClose(); // joins
    f.clock.advance(10);
    EXPECT_EQ(f.events.count("exit"), 1);
}

TEST(SystemAction, SwitchesAndTray)
{
    SystemFixture f;
    // Kept whole rather than just the flag: after two toggles the entire tun value has to match,
    // which shows that switching leaves its other fields alone.
    const Tun tun = f.container.settings.patchClashConfig->value().tun;
    f.action->updateTun();
    EXPECT_NE(f.container.settings.patchClashConfig->value().tun.enable, tun.enable);
    f.action->updateTun();
    EXPECT_EQ(f.container.settings.patchClashConfig->value().tun, tun);
    const bool proxy = f.container.settings.networkSetting->value().systemProxy;
    f.action->updateSystemProxy();
    EXPECT_NE(f.container.settings.networkSetting->value().systemProxy, proxy);
    f.action->updateAutoLaunch();
    EXPECT_TRUE(f.container.settings.appSetting->value().autoLaunch);

    f.action->updateTray();
    EXPECT_EQ(f.shell->lastTraffic, Traffic{});
    // Compared with the derived cell instead of fixed values, so the check is that the action
    // passes on the current tray state, whatever the switches above made of it.
    EXPECT_EQ(f.shell->lastTray, f.derived.trayState->value());
}

// The wait runs from the first event of a burst and later ones do not extend it. With events at 0
// and 100 ms nothing is read at 999 ms and one read happens at 1000 ms; a wait restarted by the
// second event would end at 1100 ms.
TEST(SystemAction, ConnectivityBurstReadsTheAddressOnce)
{
    SystemFixture f;
    f.action->updateLocalIpDebounced();
    f.clock.advance(100);
    f.action->updateLocalIpDebounced();
    f.clock.advance(600);
    EXPECT_FALSE(f.container.runtime.localIp->value());
    EXPECT_EQ(f.ipReads, 0);
    f.clock.advance(299);
    EXPECT_EQ(f.ipReads, 0);
    f.clock.advance(1); // 1000 ms after the first event
    EXPECT_EQ(f.ipReads, 1);
    EXPECT_EQ(f.container.runtime.localIp->value(), "192.168.1.5");
}

// ---- network detection ----

namespace {
// Stands in for the address service: each lookup is parked until the test completes its answer, so
// answers can arrive in any order. The lookup holds this, so an instance has to be declared before
// the detection that uses it.
struct Lookups {
    struct Pending {
        Promise<Result<IpInfo>> answer;
        std::shared_ptr<CheckCancellation> token;
    };
    IpLookup lookup()
    {
        return [this](std::shared_ptr<CheckCancellation> token) -> QCoro::Task<Result<IpInfo>> {
            // The list gets a copy that shares the promise's state, while the coroutine waits on
            // its own. Later lookups may make the list move its entries without disturbing a
            // waiting one.
            Pending p{Promise<Result<IpInfo>>(), token};
            calls.append(p);
            co_return co_await p.answer;
        };
    }
    QList<Pending> calls;
};
} // namespace

TEST(NetworkDetection, ABurstGivesOneCheckAndANewerCheckWins)
{
    FakeClock clock;
    Lookups lookups;
    auto init = std::make_shared<cells::Cell<bool>>("init", true);
    // A value means the proxy is running, and an empty cell means it is stopped. Here it runs
    // throughout, so the rule for skipping stopped checks does not come into play.
    auto runTime = std::make_shared<cells::Cell<std::optional<qint64>>>("runTime", 1);
    NetworkDetection detection(lookups.lookup(), init, runTime);
    detection.startCheck();
    clock.advance(100);
    detection.startCheck();
    clock.advance(100);
    detection.startCheck();
    // Unlike the local address read, this delay restarts with each call. The calls came at 0, 100
    // and 200 ms, so the lookup starts at 500 ms and not at 300; this step stops at 499.
    clock.advance(299);
    EXPECT_EQ(lookups.calls.size(), 0);
    clock.advance(1);
    ASSERT_EQ(lookups.calls.size(), 1);
    EXPECT_TRUE(detection.value().isLoading);

    // A newer check cancels the first; the first answer arriving later is dropped.
    detection.startCheck();
    clock.advance(300);
    ASSERT_EQ(lookups.calls.size(), 2);
    // Cancelling only marks the token. The old lookup can still deliver its answer, as the next
    // step does, so the detection must also ignore results from a check that is no longer the
    // latest.
    EXPECT_TRUE(lookups.calls[0].token->isCancelled());
    lookups.calls[0].answer.complete(Result<IpInfo>::success(IpInfo{"1.1.1.1", "AU"}));
    clock.advance(1);
    EXPECT_FALSE(detection.value().ipInfo);
    lookups.calls[1].answer.complete(Result<IpInfo>::success(IpInfo{"2.2.2.2", "DE"}));
    clock.advance(1);
    EXPECT_EQ(detection.value(), (NetworkDetectionState{false, IpInfo{"2.2.2.2", "DE"}}));
    detection.dispose();
}

TEST(NetworkDetection, FailureShowsAfterTwoSecondsAndStoppedChecksAreSkipped)
{
    FakeClock clock;
    Lookups lookups;
    auto init = std::make_shared<cells::Cell<bool>>("init", false);
    auto runTime = std::make_shared<cells::Cell<std::optional<qint64>>>("runTime");
    NetworkDetection detection(lookups.lookup(), init, runTime);
    detection.startCheck();
    clock.advance(300);
    EXPECT_EQ(lookups.calls.size(), 0); // not initialised
    init->set(true);

    detection.startCheck();
    clock.advance(300);
    ASSERT_EQ(lookups.calls.size(), 1);
    // A lookup that found no address is a success holding nullopt. It is not shown at once: the
    // state stays loading for two seconds before the empty result appears.
    lookups.calls[0].answer.complete(Result<IpInfo>::success(std::nullopt));
    clock.advance(1999);
    EXPECT_TRUE(detection.value().isLoading);
    clock.advance(2);
    EXPECT_EQ(detection.value(), (NetworkDetectionState{false, std::nullopt}));

    // The proxy is still stopped, but the last check found no address, so this one is not skipped.
    detection.startCheck();
    clock.advance(300);
    ASSERT_EQ(lookups.calls.size(), 2);
    lookups.calls[1].answer.complete(Result<IpInfo>::success(IpInfo{"3.3.3.3", "FR"}));
    clock.advance(1);
    // Stopped before and an address known: a stopped check is skipped.
    detection.startCheck();
    clock.advance(300);
    EXPECT_EQ(lookups.calls.size(), 2);
    // Once the proxy ran, the next stopped check runs again.
    runTime->set(5);
    detection.startCheck();
    clock.advance(300);
    ASSERT_EQ(lookups.calls.size(), 3);
    lookups.calls[2].answer.complete(Result<IpInfo>::success(IpInfo{"4.4.4.4", "NL"}));
    clock.advance(1);
    // The check before this ran while the proxy was running. That lifts the skip, so the stopped
    // check below looks the address up again although one is already known. Its lookup is left
    // unanswered when the detection is disposed.
    runTime->set(std::nullopt);
    detection.startCheck();
    clock.advance(300);
    EXPECT_EQ(lookups.calls.size(), 4);
    detection.dispose();
}

// ---- update marks ----

TEST(UpdatingKeys, TokensSweepAndCoreStatus)
{
    FakeClock clock;
    LogCapture log;
    auto status = std::make_shared<cells::Cell<CoreStatus>>("coreStatus", CoreStatus::connected);
    auto keys = std::make_shared<UpdatingKeys>(status);
    auto sweeper = std::make_shared<UpdatingAction>(keys);

    // Each start gives its own token, and the key stays marked while any token is open. Two
    // overlapping updates of one key therefore cannot clear each other's mark: stopping a twice
    // leaves b's mark in place.
    const int a = keys->start("k");
    const int b = keys->start("k");
    keys->stop("k", a);
    EXPECT_TRUE(keys->contains("k"));
    keys->stop("k", a); // stale stop
    EXPECT_TRUE(keys->contains("k"));
    keys->stop("k", b);
    EXPECT_FALSE(keys->contains("k"));
    EXPECT_FALSE(sweeper->sweepRunning());

    keys->start("geo_resource_GEOIP");
    // Nothing was called on the sweeper itself: it follows the set of keys, starting its timer
    // when a mark appears and stopping once none is left.
    EXPECT_TRUE(sweeper->sweepRunning());
    // Sweeps come every 30 seconds. A mark survives five of them and is discarded with a warning
    // at the sixth, after 180 seconds, so an update whose end is never reported does not stay
    // marked forever.
    clock.advance(150'000); // five sweeps
    EXPECT_TRUE(keys->contains("geo_resource_GEOIP"));
    clock.advance(30'000); // the sixth
    EXPECT_FALSE(keys->contains("geo_resource_GEOIP"));
    EXPECT_EQ(log.warnings().filter("discard stale updating state: geo_resource_GEOIP").size(), 1);
    EXPECT_FALSE(sweeper->sweepRunning());

    keys->start("x");
    // Losing the core drops all marks at once, without waiting for a sweep or for the matching
    // stop.
    status->set(CoreStatus::disconnected);
    EXPECT_TRUE(keys->value()->isEmpty());
}

TEST(GeoResourceAction, NoticesOnlyForRequestedUpdates)
{
    FakeClock clock;
    auto status = std::make_shared<cells::Cell<CoreStatus>>("coreStatus", CoreStatus::connected);
    auto keys = std::make_shared<UpdatingKeys>(status);
    auto patch = std::make_shared<cells::Cell<PatchClashConfig>>("patch");
    QList<QPair<MessageLevel, QString>> notices;
    QString refusal;
    int debouncedApplies = 0;
    GeoResourceDeps deps;
    deps.keys = keys;
    deps.updating = std::make_shared<UpdatingAction>(keys);
    deps.coreStatus = status;
    deps.patchClashConfig = patch;
    deps.applyProfileForced = []() { return done(); };
    deps.applyProfileDebounceForced = [&]() { ++debouncedApplies; };
    // Captures refusal by reference, so the value set later in the test decides what the next
    // update request gets back.
    deps.updateGeoData = [&](QString) -> QCoro::Task<QString> { co_return refusal; };
    deps.showNotice = [&](MessageLevel level, QString text) { notices.append({level, text}); };
    GeoResourceAction action(deps);

    // The core's name is matched without regard to case: "geoip" marks the same key as GEOIP.
    // Updates the core starts by itself set and clear the mark but show no notice, as nobody
    // requested them.
    action.handleCoreUpdate("geoip", true, false, "");
    EXPECT_TRUE(keys->contains("geo_resource_GEOIP"));
    action.handleCoreUpdate("geoip", false, false, "");
    EXPECT_FALSE(keys->contains("geo_resource_GEOIP"));
    EXPECT_TRUE(notices.isEmpty());

    action.updateGeoResource(GeoResource::GEOIP);
    clock.advance(1);
    // The request outlives the call that made it. It is what lets the core's later report produce
    // a notice, in contrast to the unrequested update above.
    EXPECT_TRUE(action.isRequested(GeoResource::GEOIP));
    action.handleCoreUpdate("GEOIP", false, true, "");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].second, "GEOIP is up to date");

    // A refused update must leave nothing behind: both the request and the mark are taken back,
    // since no report from the core would follow to clear them.
    refusal = "busy";
    action.updateGeoResource(GeoResource::ASN);
    clock.advance(1);
    EXPECT_FALSE(action.isRequested(GeoResource::ASN));
    EXPECT_FALSE(keys->contains("geo_resource_ASN"));

    const PatchClashConfig before = patch->value();
    // An address without a scheme is rejected before anything is written. The final count of one
    // apply also covers this call: had it scheduled an apply, there would be two.
    EXPECT_THROW(action.updateGeoResourceUrl(GeoResource::MMDB, "example.com/db"), MessageException);
    EXPECT_EQ(patch->value(), before);
    action.updateGeoResourceUrl(GeoResource::MMDB, "https://example.com/db");
    EXPECT_EQ(patch->value().geoXUrl.value(GeoResource::MMDB), "https://example.com/db");
    EXPECT_EQ(debouncedApplies, 1);
}
