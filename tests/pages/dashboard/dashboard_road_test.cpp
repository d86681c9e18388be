// The connect button's tap road and the core restart from the status pill:
// against the stand-in core and the host-command stand-ins (real child
// processes), and with recording fakes where the core plays no part.

#include "providers/actions/actions_fixture.h"

#include "core/system/network_cleanup.h"
#include "core/system/proxy_manager.h"
#include "foundation/host_command_runner.h"
#include "foundation/timing.h"
#include "l10n/error_texts.h"
#include "l10n/l10n.h"
#include "providers/network_detection.h"
#include "pages/dashboard/connect_road.h"
#include "pages/dashboard/dashboard_wiring.h"
#include "pages/dashboard/dashboard_widgets.h"
#include "pages/dashboard/dashboard_model.h"
#include "pages/dashboard/network_card_rules.h"

#include <QFile>
#include <QSignalSpy>

using namespace actions_test;

namespace {

class DashboardRoadTest : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        // The host commands run for real (the stand-ins), not the fixture's fake.
        HostCommandRunner::setInstance(nullptr);
        qputenv("DRAVIK_HOST_TOOLS_DIR", QByteArray(DRAVIK_BINARY_DIR "/host-standins"));
        // Child processes inherit the environment, so this must be set before the first host
        // command starts. The file lies in the fixture's own temporary directory, so no test sees
        // the host state of another.
        qputenv("DRAVIK_HOST_STATE", QFile::encodeName(hostDir.filePath(QStringLiteral("host.json"))));
    }
    void TearDown() override
    {
        // Goes first because the listener calls through manager: a proxy state that changes during
        // the rest of the teardown would otherwise reach a null pointer.
        proxyWatch.cancel();
        manager.reset();
        ActionsTest::TearDown();
        // The path lies in hostDir, which is removed together with the fixture.
        qunsetenv("DRAVIK_HOST_STATE");
    }

    // A connected core with the sample profile, groups read, initialised,
    // the system proxy switched off and the proxy manager following the
    // derived proxy state.
    void prepareCore(const Json &switches = Json::object())
    {
        build(switches);
        // Kept in the member as well, because webProxyOn() compares the host's proxy port with it.
        port = freePort();
        PatchClashConfig patch = settings().patchClashConfig->value();
        patch.mixedPort = port;
        settings().patchClashConfig->set(patch);
        NetworkProps network = settings().networkSetting->value();
        // Starts switched off so that a test can see the tap switch it on.
        network.systemProxy = false;
        settings().networkSetting->set(network);
        addProfile(1, sampleProfileYaml(freePort(), freePort()));
        applyNow();
        auto groups = finish(actions->proxies.updateGroups());
        ASSERT_FALSE(groups->failed());
        runtime().init->set(true);
        // Checks the preparation as a whole: without permission to connect, a tap would end in the
        // blocked message and the tests of a start would say nothing about the start.
        ASSERT_TRUE(derived->dashboardCanConnect->value());

        manager = std::make_unique<ProxyManager>(std::make_shared<NetworkCleanup>(home.path()), nullptr);
        // Hands over the present state; the listener on the next line covers the changes after it.
        manager->setProxyState(derived->proxyState->value());
        proxyWatch = derived->proxyState->listen([this](const ProxyState &state) { manager->setProxyState(state); });

        // toast is left unset, and the tests that use this road read its messages from ui.toasts.
        DashboardRoadDeps deps;
        deps.canConnect = [this]() { return derived->dashboardCanConnect->value(); };
        deps.blockedMessage = [this]() { return derived->dashboardConnectBlockedMessage->value(); };
        deps.networkSetting = settings().networkSetting;
        deps.updateStatus = [this](bool running) { return actions->setup.updateStatus(running); };
        road = std::make_unique<DashboardRoad>(std::move(deps));
    }

    // The file may not exist before the first host command has run; that reads as an empty object,
    // which webProxyOn() takes as switched off.
    Json hostState() const
    {
        QFile f(hostDir.filePath(QStringLiteral("host.json")));
        return f.open(QIODevice::ReadOnly) ? json::parse(f.readAll()) : Json::object();
    }
    // Looks at the first network service alone and wants both the enabled flag and this test's
    // port, so a proxy switched on for another port counts as off. Missing fields fall back to
    // false and 0.
    bool webProxyOn() const
    {
        const Json state = hostState();
        if (!state.contains("services") || state["services"].empty())
            return false;
        const Json &web = state["services"][0]["web"];
        return web.value("enabled", false) && web.value("port", 0) == int(port);
    }

    QTemporaryDir hostDir;
    quint16 port = 0;
    std::unique_ptr<ProxyManager> manager;
    // Declared after manager, so it is also destroyed before it, as members go in reverse order.
    cells::Subscription proxyWatch;
    std::unique_ptr<DashboardRoad> road;
};

} // namespace

TEST_F(DashboardRoadTest, AStartSwitchesTheSystemProxyOnAndTheHostFollows)
{
    prepareCore();
    ASSERT_FALSE(webProxyOn());
    // A status change still waiting in the debouncer is dropped.
    bool staleRan = false;
    // Queued under the same key that the tap has to clear. If it stayed, an older status change
    // could run after the tap and undo it.
    debouncer().call(TaskKey(FunctionTag::updateStatus), [&staleRan]() { staleRan = true; });

    // The argument is the running state at the time of the tap, not the wanted one: false asks for
    // a start, true for a stop.
    auto tapped = finish(road->quickConnectTap(false));
    ASSERT_FALSE(tapped->failed()) << tapped->errorText().toStdString();
    EXPECT_TRUE(settings().networkSetting->value().systemProxy);
    EXPECT_TRUE(runtime().runTime->value().has_value());
    EXPECT_FALSE(debouncer().isPending(TaskKey(FunctionTag::updateStatus)));
    // The tap can finish before the host commands do, as they run in child processes, so the
    // result is polled in real time with a generous limit.
    EXPECT_TRUE(waitFor([&] { return webProxyOn(); }, 20000)) << hostState().dump();
    EXPECT_TRUE(ui.toasts.isEmpty()) << ui.toasts.join(QStringLiteral(" | ")).toStdString();
    // Gives the queued call time to fire if it had only been delayed instead of dropped.
    clock.advance(700);
    EXPECT_FALSE(staleRan);

    // The stop leaves the setting alone; the host's proxy is cleared.
    auto stopped = finish(road->quickConnectTap(true));
    ASSERT_FALSE(stopped->failed());
    EXPECT_FALSE(runtime().runTime->value().has_value());
    EXPECT_TRUE(settings().networkSetting->value().systemProxy);
    // The setting is still on, so the proxy state must depend on the core running as well as on
    // the setting.
    EXPECT_TRUE(waitFor([&] { return !webProxyOn(); }, 20000));
}

// A refusal the setup reports itself (a false answer) and one that fails the
// start (an error answer) each end in exactly one toast and a stopped proxy.
TEST_F(DashboardRoadTest, ARefusedStartShowsExactlyOneToast)
{
    // Each doubled brace is an object with one pair, so this reads {"methods": {"startListener":
    // {"result": false}}}: the core answers the call, but with a refusal.
    prepareCore({{"methods", {{"startListener", {{"result", false}}}}}});
    auto tapped = finish(road->quickConnectTap(false));
    // The tap itself succeeds: the refusal reaches the user as a toast and not the caller as an
    // error.
    ASSERT_FALSE(tapped->failed()) << tapped->errorText().toStdString();
    EXPECT_FALSE(runtime().runTime->value().has_value());
    EXPECT_EQ(ui.toasts.size(), 1) << ui.toasts.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(DashboardRoadTest, AFailedStartShowsItsErrorAsOneToast)
{
    // Here the answer carries an error with a code and a message instead of a result, and the
    // message must survive into the toast.
    prepareCore({{"methods", {{"startListener", {{"error", {{"code", "7"}, {"message", "mixed port taken"}}}}}}}});
    auto tapped = finish(road->quickConnectTap(false));
    ASSERT_FALSE(tapped->failed()) << tapped->errorText().toStdString();
    EXPECT_FALSE(runtime().runTime->value().has_value());
    // An ASSERT, since the next line takes the first element, which an empty list does not have.
    ASSERT_EQ(ui.toasts.size(), 1) << ui.toasts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(ui.toasts.first().contains(QStringLiteral("mixed port taken"))) << ui.toasts.first().toStdString();
}

// Runs a stopped and a running tap with canConnect fixed at false. The first must end before the
// setting or the core is touched, the second must pass.
TEST(DashboardRoadRules, ABlockedStartToastsTheReasonAndChangesNothing)
{
    auto network = std::make_shared<cells::Cell<NetworkProps>>(QStringLiteral("networkSettingProvider"), NetworkProps{});
    NetworkProps off = network->value();
    // Set explicitly so that a start which switches the proxy on before checking permission would
    // be noticed below.
    off.systemProxy = false;
    network->set(off);
    struct Case {
        std::optional<QString> blocked;
        QString shown;
    };
    // The second case has no reason to give, so the toast falls back to the text for a missing
    // plan.
    for (const Case &c : {Case{QStringLiteral("Click to update nodes"), QStringLiteral("Click to update nodes")},
                          Case{std::nullopt, appLocalizations().noPlan()}}) {
        QStringList toasts;
        QList<bool> requests;
        DashboardRoadDeps deps;
        deps.canConnect = []() { return false; };
        deps.blockedMessage = [&c]() { return c.blocked; };
        deps.networkSetting = network;
        // Records the requested state, which is the opposite of the tap's argument.
        deps.updateStatus = [&requests](bool running) -> QCoro::Task<> {
            requests.append(running);
            co_return;
        };
        deps.toast = [&toasts](const QString &text) { toasts.append(text); };
        DashboardRoad road(deps);
        auto tapped = track(road.quickConnectTap(false));
        ASSERT_TRUE(testutil::waitUntil([&] { return tapped->done; }));
        EXPECT_EQ(toasts, QStringList{c.shown});
        EXPECT_TRUE(requests.isEmpty());
        EXPECT_FALSE(network->value().systemProxy);
        // Stopping is never refused.
        auto stopped = track(road.quickConnectTap(true));
        ASSERT_TRUE(testutil::waitUntil([&] { return stopped->done; }));
        // The list was empty after the refused start, so the single false comes from the stop,
        // although canConnect still answers false.
        EXPECT_EQ(requests, QList<bool>{false});
    }
}

// Covers coreStatusTap() by table: the status picks the question, the answer decides whether the
// restart runs, and a restart that fails in either way gives one toast.
TEST(DashboardRoadRules, CoreRestartAsksFirstAndToastsAFailure)
{
    struct Case {
        const char *name;
        CoreStatus status;
        // nullopt is a dialog closed without an answer and has to act like a no.
        std::optional<bool> answer;
        int outcome; // 0 ok, 1 false, 2 throws
        // The questions expected in order; empty means that the user is not asked at all, as while
        // the core is still connecting.
        QStringList asked;
        int restarts;
        int toasts;
    };
    const AppLocalizations &t = appLocalizations();
    const std::vector<Case> cases{
        {"connecting: nothing", CoreStatus::connecting, true, 0, {}, 0, 0},
        {"connected: force restart", CoreStatus::connected, true, 0, {t.forceRestartCoreTip()}, 1, 0},
        {"disconnected: restart", CoreStatus::disconnected, true, 0, {t.restartCoreTip()}, 1, 0},
        {"cancelled", CoreStatus::connected, false, 0, {t.forceRestartCoreTip()}, 0, 0},
        {"dismissed", CoreStatus::connected, std::nullopt, 0, {t.forceRestartCoreTip()}, 0, 0},
        {"restart reports failure", CoreStatus::disconnected, true, 1, {t.restartCoreTip()}, 1, 1},
        {"restart throws", CoreStatus::disconnected, true, 2, {t.restartCoreTip()}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked, toasts;
        int restarts = 0;
        // Sets the dependencies a tap on the pill uses; the connect side stays empty because no
        // connect tap is made here.
        DashboardRoadDeps deps;
        deps.coreStatus = [&c]() { return c.status; };
        deps.confirm = [&asked, &c](QString message) -> QCoro::Task<std::optional<bool>> {
            asked.append(message);
            co_return c.answer;
        };
        deps.restartCore = [&restarts, &c]() -> QCoro::Task<bool> {
            ++restarts;
            // Two ways to fail: an exception, whose own message becomes the toast, and a plain
            // false, for which the count of toasts is checked but not the text.
            if (c.outcome == 2)
                throwError(MessageException(QStringLiteral("core would not start")));
            co_return c.outcome == 0;
        };
        deps.toast = [&toasts](const QString &text) { toasts.append(text); };
        DashboardRoad road(deps);
        auto tapped = track(road.coreStatusTap());
        ASSERT_TRUE(testutil::waitUntil([&] { return tapped->done; }));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(restarts, c.restarts);
        EXPECT_EQ(toasts.size(), c.toasts);
        if (c.outcome == 2)
            EXPECT_EQ(toasts, QStringList{QStringLiteral("core would not start")});
    }
}

// The public-address check of the network card runs only while the stored
// card list holds the network-detection card, through the real derived cell
// and the real detection cell with a counting lookup.
TEST_F(DashboardRoadTest, ThePublicAddressCheckRunsOnlyWhileTheCardIsListed)
{
    build();
    int lookups = 0;
    // Counts its calls and answers at once with a fixed address, so no network is needed and the
    // number of checks can be compared exactly.
    IpLookup lookup = [&lookups](std::shared_ptr<CheckCancellation>) -> QCoro::Task<Result<IpInfo>> {
        ++lookups;
        co_return Result<IpInfo>::success(IpInfo{QStringLiteral("203.0.113.5"), QStringLiteral("NL")});
    };
    auto detection = std::make_shared<NetworkDetection>(lookup, runtime().init, runtime().runTime);
    // Replaces the whole stored list, so each call must name all the cards that should remain.
    auto setWidgets = [this](QList<DashboardWidget> widgets) {
        AppSettingProps app = settings().appSetting->value();
        app.dashboardWidgets = std::move(widgets);
        settings().appSetting->set(app);
    };
    setWidgets({DashboardWidget::tunButton});
    runtime().init->set(true);
    // Links the derived cell to the detection. The lambda holds its own shared pointer, which
    // keeps the detection alive as long as the trigger has it.
    NetworkCheckTrigger trigger(derived->checkIp, [detection]() { detection->startCheck(); });
    runtime().checkIpNum->add();
    // Without passing the debounce time, zero lookups would prove nothing: a wrongly started check
    // would still be waiting.
    clock.advance(NetworkDetection::kDebounceMs);
    FakeClock::flush();
    EXPECT_EQ(lookups, 0);

    // The counter is not raised this time: listing the card is enough to start the check.
    setWidgets({DashboardWidget::tunButton, DashboardWidget::networkDetection});
    clock.advance(NetworkDetection::kDebounceMs);
    // Waits for the call and then for the value, because the result reaches the cell after the
    // lookup has been counted.
    ASSERT_TRUE(waitFor([&] { return lookups == 1; }));
    ASSERT_TRUE(waitFor([&] { return detection->value().ipInfo.has_value(); }));
    EXPECT_EQ(detection->value().ipInfo->ip, QStringLiteral("203.0.113.5"));

    // Taken off the list again: counter changes start nothing.
    setWidgets({DashboardWidget::intranetIp});
    // The same trigger as in the first part, now after a successful check, so the result already
    // held must not matter.
    runtime().checkIpNum->add();
    clock.advance(NetworkDetection::kDebounceMs);
    FakeClock::flush();
    EXPECT_EQ(lookups, 1);
    detection->dispose();
}

// The model over the real cells: without nodes the button is blocked with
// the derived reason; once the groups hold a proxy it can be tapped.
TEST_F(DashboardRoadTest, TheModelFollowsTheRunsCells)
{
    build();
    runtime().init->set(true);
    // Start-up is done and the core is connected, so the missing nodes are what is left to block
    // the button, and the reason can be compared exactly.
    runtime().coreStatus->set(CoreStatus::connected);
    DashboardModel model(dashboardCellsFrom(state(), *derived, *actions, nullptr, QStringLiteral("2.0.1")),
                         dashboardRoadDepsFrom(state(), *derived, *actions));
    EXPECT_FALSE(model.canConnect());
    EXPECT_FALSE(model.tappable());
    EXPECT_EQ(model.blockedText(), appLocalizations().clickToUpdateNodes());
    EXPECT_EQ(model.versionText(), QStringLiteral("V2.0.1"));
    int changes = 0;
    QObject::connect(&model, &DashboardModel::changed, [&changes]() { ++changes; });
    Group group;
    group.name = QStringLiteral("Pick");
    // One default proxy is enough: the rule asks whether a group holds any, not what the proxy is.
    group.all = {Proxy{}};
    runtime().groups->set(cells::share(QList<Group>{group}));
    // Asks for at least one signal, not an exact number, since one change of the groups may reach
    // the model through more than one cell.
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(model.tappable());
    EXPECT_TRUE(model.blockedText().isEmpty());
    EXPECT_EQ(model.innerLabel(), appLocalizations().openConnect());
    // A tap on the segment of the current mode changes nothing.
    const PatchClashConfig before = settings().patchClashConfig->value();
    model.applyMode(int(before.mode));
    // Compares the whole configuration, so a write to any other field would show up too.
    EXPECT_EQ(settings().patchClashConfig->value(), before);
}

// Connected, the run time and the rates arrive every second: each wakes only
// its own text, and only when that text changed; starting and stopping wake
// the whole page.
TEST_F(DashboardRoadTest, TheSecondlyTicksWakeOnlyThePillsTexts)
{
    build();
    DashboardModel model(dashboardCellsFrom(state(), *derived, *actions, nullptr, QStringLiteral("2.0.1")),
                         dashboardRoadDepsFrom(state(), *derived, *actions));
    // Three spies on one model separate the page's own signal from those of the two texts; they
    // are cleared before each step so that the counts belong to that step alone.
    QSignalSpy page(&model, &DashboardModel::changed);
    QSignalSpy time(&model, &DashboardModel::runTimeTextChanged);
    QSignalSpy rates(&model, &DashboardModel::ratesChanged);
    struct Step {
        const char *what;
        std::function<void()> act;
        bool wakesPage; // the derived cells of a start or stop add their own wakes
        int time, rates;
    };
    // The steps build on each other and must keep their order: each starts from the run time and
    // traffic left by the one before.
    const std::vector<Step> steps = {
        {"start", [&] { runtime().runTime->set(0); }, true, 0, 0},
        {"a second", [&] { runtime().runTime->set(1000); }, false, 1, 0},
        {"a few ms more: the same text", [&] { runtime().runTime->set(1010); }, false, 0, 0},
        {"a rate", [&] { runtime().traffics->addTraffic(Traffic{2048, 40960}); }, false, 0, 1},
        {"a new sample of the same rates",
         [&] {
             // One byte more in each direction: 2049 / 1024 is about 2.001 and 40961 / 1024 about
             // 40.001, which round to the same texts as 2048 and 40960.
             FixedList<Traffic> list = runtime().traffics->value();
             runtime().traffics->set(list.append(Traffic{2049, 40961}));
         },
         false, 0, 0},
        {"another rate", [&] { runtime().traffics->addTraffic(Traffic{1536, 1'363'148}); }, false, 0, 1},
        {"stop", [&] { runtime().runTime->set(std::nullopt); }, true, 1, 0},
    };
    for (const Step &step : steps) {
        page.clear();
        time.clear();
        rates.clear();
        step.act();
        // For the page it matters whether it woke, not how often; the two texts are counted
        // exactly.
        EXPECT_EQ(!page.isEmpty(), step.wakesPage) << step.what;
        EXPECT_EQ(time.size(), step.time) << step.what;
        EXPECT_EQ(rates.size(), step.rates) << step.what;
    }
    EXPECT_FALSE(model.running());
    // The down rate is the second field of Traffic. The stop did not touch the traffic cell, so
    // the last sample is still shown.
    EXPECT_EQ(model.downRateText(), dashboardRateText(1'363'148));
}

// The rules the page's views read: the bottom card's accent and mode
// section, the status pill, the mode strip's segments, and the switch cards'
// titles, rows and writes (only the row's field changes).
TEST_F(DashboardRoadTest, TheViewsRulesComeFromTheModel)
{
    build();
    DashboardModel model(dashboardCellsFrom(state(), *derived, *actions, nullptr, QStringLiteral("2.0.1")),
                         dashboardRoadDepsFrom(state(), *derived, *actions));
    runtime().coreStatus->set(CoreStatus::disconnected);
    EXPECT_TRUE(model.statusIsError());
    EXPECT_EQ(model.statusText(), appLocalizations().disconnected());
    runtime().coreStatus->set(CoreStatus::connecting);
    EXPECT_FALSE(model.statusIsError());
    EXPECT_EQ(model.statusText(), appLocalizations().connecting());
    runtime().coreStatus->set(CoreStatus::connected);
    // A connected core has no status text, unlike the two states before.
    EXPECT_TRUE(model.statusText().isEmpty());

    // Mode section: absent while connecting is blocked; dimmed until start-up is done.
    runtime().init->set(false);
    // Read through the Qt property by name, the way a view binds to it. No groups are set yet, so
    // connecting is blocked.
    EXPECT_FALSE(model.property("modeSectionVisible").toBool());
    Group group;
    group.name = QStringLiteral("Pick");
    group.all = {Proxy{}};
    runtime().groups->set(cells::share(QList<Group>{group}));
    EXPECT_TRUE(model.canConnect());
    // canConnect() is already true while start-up is unfinished, so the section is visible but
    // dimmed.
    EXPECT_DOUBLE_EQ(model.modeSectionOpacity(), 0.45);
    runtime().init->set(true);
    EXPECT_DOUBLE_EQ(model.modeSectionOpacity(), 1.0);
    EXPECT_FALSE(model.accentTertiary()) << "not running";
    // Any run time, not its size, marks the core as running and turns the accent.
    runtime().runTime->set(1000);
    EXPECT_TRUE(model.accentTertiary());

    const QVariantList segments = model.modeSegments();
    // Rule and global have a segment; direct has none.
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0].toMap().value(QStringLiteral("mode")).toInt(), int(Mode::rule));
    EXPECT_EQ(segments[1].toMap().value(QStringLiteral("text")).toString(), QStringLiteral("global"));
    // The first pair names its type so that the bare braces after it can be deduced. Direct mode,
    // without a segment of its own, puts the thumb at the same end as global.
    for (const auto &[mode, atStart] : {std::pair{Mode::rule, true}, {Mode::global, false}, {Mode::direct, false}}) {
        PatchClashConfig patch = settings().patchClashConfig->value();
        patch.mode = mode;
        settings().patchClashConfig->set(patch);
        EXPECT_EQ(model.modeThumbAtStart(), atStart);
    }

    EXPECT_EQ(model.switchTitle(QStringLiteral("vpn")), QStringLiteral("VPN"));
    EXPECT_EQ(model.switchTitle(QStringLiteral("tun")), appLocalizations().tun());
    // Flattens each row to "key:control", so one comparison covers the rows, their order and the
    // kind of control.
    auto keysOf = [&](const QString &kind) {
        QStringList keys;
        for (const QVariant &row : model.switchRows(kind))
            keys << row.toMap().value(QStringLiteral("key")).toString() + QLatin1Char(':') + row.toMap().value(QStringLiteral("control")).toString();
        return keys;
    };
    EXPECT_EQ(keysOf(QStringLiteral("tun")), (QStringList{"tun:toggle", "autoSetSystemDns:toggle", "tunStack:options"}));
    EXPECT_EQ(keysOf(QStringLiteral("systemProxy")), (QStringList{"systemProxy:toggle", "bypassDomain:open"}));
    // tunStack appears in the tun sheet as well; both rows carry the same key and so write the
    // same setting.
    EXPECT_EQ(keysOf(QStringLiteral("vpn")), (QStringList{"vpn:toggle", "vpnSystemProxy:toggle", "tunStack:options"}));

    // Each write below is compared with a copy taken beforehand in which one field is changed, so
    // a write that resets a neighbouring field fails the test.
    const PatchClashConfig patchBefore = settings().patchClashConfig->value();
    model.setSwitchValue(QStringLiteral("tunStack"), QStringLiteral("gvisor"));
    PatchClashConfig expected = patchBefore;
    expected.tun.stack = TunStack::gvisor;
    EXPECT_EQ(settings().patchClashConfig->value(), expected);
    EXPECT_EQ(model.switchValues().value(QStringLiteral("tunStack")).toString(), QStringLiteral("gvisor"));
    // A name that matches no stack is ignored: gvisor stays, and there is no fall back to a
    // default.
    model.setSwitchValue(QStringLiteral("tunStack"), QStringLiteral("nonsense"));
    EXPECT_EQ(settings().patchClashConfig->value(), expected);

    const NetworkProps networkBefore = settings().networkSetting->value();
    // Writes the opposite of the stored value, so the test does not depend on the default.
    model.setSwitchValue(QStringLiteral("autoSetSystemDns"), !networkBefore.autoSetSystemDns);
    NetworkProps network = networkBefore;
    network.autoSetSystemDns = !networkBefore.autoSetSystemDns;
    EXPECT_EQ(settings().networkSetting->value(), network);
    const VpnProps vpnBefore = settings().vpnSetting->value();
    model.setSwitchValue(QStringLiteral("vpnSystemProxy"), !vpnBefore.systemProxy);
    EXPECT_EQ(settings().vpnSetting->value().systemProxy, !vpnBefore.systemProxy);
    // enable sits beside systemProxy in the same struct and must not change with it.
    EXPECT_EQ(settings().vpnSetting->value().enable, vpnBefore.enable);
    EXPECT_EQ(model.switchValues().value(QStringLiteral("vpnSystemProxy")).toBool(), !vpnBefore.systemProxy);

    // The registry as the sheet draws it: one view per offered card, in order.
    QStringList cards;
    for (const QVariant &card : model.featureCards()) {
        const QVariantMap c = card.toMap();
        // Joined as "name:view:target"; a card without a target ends in a bare colon, as in
        // "intranetIp:intranet:".
        cards << c.value(QStringLiteral("name")).toString() + QLatin1Char(':') + c.value(QStringLiteral("view")).toString() +
                     QLatin1Char(':') + c.value(QStringLiteral("target")).toString();
        EXPECT_EQ(c.value(QStringLiteral("columns")).toInt(), 4);
        // A card needs a title from one of two sources, a translation key or a fixed text; both
        // empty is the failure.
        EXPECT_FALSE(c.value(QStringLiteral("titleKey")).toString().isEmpty() && c.value(QStringLiteral("fixedTitle")).toString().isEmpty());
    }
    EXPECT_EQ(cards, (QStringList{"networkDetection:detection:", "tunButton:switch:tun", "systemProxyButton:switch:systemProxy",
                                  "intranetIp:intranet:", "campusNetwork:campus:", "landingProxyButton:shortcut:landingProxy",
                                  "addedRulesButton:shortcut:addedRules", "overrideScriptsButton:shortcut:overrideScripts"}));
    // The VPN card is not among the offered cards listed above, but it still has a view, so it is
    // looked up directly.
    EXPECT_EQ(dashboardCardView(DashboardWidget::vpnButton).fixedTitle, QStringLiteral("VPN"));

    EXPECT_EQ(model.ipTimeoutText(), QStringLiteral("Timeout"));
    // fromRgba() reads the value as alpha, red, green, blue, so the leading FF is full opacity;
    // QColor's constructor from a QRgb would ignore that byte.
    EXPECT_EQ(model.ipTimeoutColor(), QColor::fromRgba(0xFFF44336));
}
