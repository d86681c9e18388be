// Running state, traffic, proxy selection and delay tests against the
// stand-in core, and one connect from start to stop through its mixed port.

#include "actions_fixture.h"

#include "foundation/timing.h"
#include "l10n/l10n.h"

#include <QHttpServer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

using namespace actions_test;

namespace {

// Whether something listens on 127.0.0.1:port.
bool listening(quint16 port)
{
    // waitForConnected() blocks without running the test's event loop. That works here because the
    // listener belongs to the core's process. abort() drops the connection at once, so no probe
    // lingers in the core.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool open = socket.waitForConnected(2000);
    socket.abort();
    return open;
}

// Gives an empty string both when there is no profile and when the group has no stored choice.
QString selection(const std::optional<Profile> &profile, const QString &group)
{
    return profile ? profile->selectedMap.value(group) : QString();
}

} // namespace

class RunningTest : public ActionsTest {
protected:
    // A running core with the sample profile applied on the given mixed port.
    void prepare(const Json &switches = Json::object(), quint16 mixedPort = 0)
    {
        // The mixed port is set before the profile is applied, so the first setup already carries
        // it. init is turned on last; until then a plain start does nothing.
        build(switches);
        port = mixedPort ? mixedPort : freePort();
        PatchClashConfig patch = settings().patchClashConfig->value();
        patch.mixedPort = port;
        settings().patchClashConfig->set(patch);
        // Both proxies point at ports without a listener, so measuring them fails quickly and
        // stays on this machine.
        addProfile(1, sampleProfileYaml(freePort(), freePort()));
        applyNow();
        runtime().init->set(true);
    }
    // A profile of count proxies p0, p1, ... in one select group, applied;
    // returns the proxies.
    QList<Proxy> applyManyProxies(int count)
    {
        QByteArray yaml = "proxies:\n";
        QList<Proxy> proxies;
        for (int i = 0; i < count; ++i) {
            yaml += "  - {name: p" + QByteArray::number(i) + ", type: ss, server: 10.0.0.1, port: 1}\n";
            proxies.append(Proxy{QStringLiteral("p%1").arg(i), QStringLiteral("ss"), std::nullopt});
        }
        // The group names p0 alone. Delay tests are handed the returned list directly, so the
        // other proxies need not belong to a group.
        yaml += "proxy-groups:\n  - {name: Pick, type: select, proxies: [p0]}\n";
        addProfile(1, yaml);
        applyNow();
        return proxies;
    }
    quint16 port = 0;
};

TEST_F(RunningTest, PlainStartBeforeInitialisationChangesNothing)
{
    build();
    auto started = finish(actions->setup.setRunning(true));
    // The call reports success although nothing was started; the missing start time and the
    // untouched listener count show it.
    EXPECT_TRUE(*started->value);
    EXPECT_FALSE(actions->setup.startTime().has_value());
    EXPECT_EQ(core->count(QStringLiteral("startListener")), 0);
}

TEST_F(RunningTest, StartThenStopWithinTheQuietPeriodCancelsTheApplyAndClosesTheListeners)
{
    prepare();
    // Taken after prepare(), which has already done one setup, so that the comparison at the end
    // covers just this start and stop.
    const int setups = core->count(QStringLiteral("setupConfig"));
    auto started = finish(actions->setup.setRunning(true));
    ASSERT_FALSE(started->failed()) << started->errorText().toStdString();
    EXPECT_TRUE(*started->value);
    EXPECT_TRUE(runtime().runTime->value().has_value());
    EXPECT_TRUE(listening(port));
    // The listeners are open at this point, but the apply that follows a start is still waiting
    // out its quiet period.
    EXPECT_TRUE(debouncer().isPending(FunctionTag::applyProfile));

    clock.advance(300);
    auto stopped = finish(actions->setup.setRunning(false));
    EXPECT_TRUE(*stopped->value);
    EXPECT_FALSE(debouncer().isPending(FunctionTag::applyProfile));
    // 300 + 700 brings the clock to 1000 ms after the start, past the moment the apply would have
    // run. An unchanged setup count proves it was cancelled and not just late.
    clock.advance(700);
    FakeClock::flush();
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), setups);
    EXPECT_FALSE(runtime().runTime->value().has_value());
    EXPECT_FALSE(listening(port));
    EXPECT_EQ(runtime().checkIpNum->value() > 0, true);
}

TEST_F(RunningTest, AStartWhoseTaskIsStillQueuedIsVoidedByALaterStop)
{
    prepare();
    // The first stop holds the start/stop queue while the start and the
    // second stop line up behind it.
    auto firstStop = track(actions->setup.setRunning(false));
    // None of the three calls is awaited before the next is made, so the last stop is known before
    // the start gets its turn. The start then sends nothing, while both stops still reach the
    // core.
    auto started = track(actions->setup.setRunning(true));
    auto stopped = track(actions->setup.setRunning(false));
    ASSERT_TRUE(waitFor([&] { return firstStop->done && started->done && stopped->done; }));
    EXPECT_EQ(core->count(QStringLiteral("startListener")), 0);
    EXPECT_EQ(core->count(QStringLiteral("stopListener")), 2);
    EXPECT_FALSE(runtime().runTime->value().has_value());
    EXPECT_FALSE(actions->setup.startTime().has_value());
    EXPECT_FALSE(listening(port));
}

TEST_F(RunningTest, ARefusedStartRollsBackWithOneToast)
{
    // The braces build the object methods / startListener / result = false. The core answers
    // normally, with a refusal.
    prepare({{"methods", {{"startListener", {{"result", false}}}}}});
    auto started = finish(actions->setup.setRunning(true));
    // A refusal is not an exception: the task ends without error, and the rollback shows in the
    // cleared run time, the stopped timer and a single toast.
    ASSERT_FALSE(started->failed()) << started->errorText().toStdString();
    EXPECT_FALSE(runtime().runTime->value().has_value());
    EXPECT_FALSE(actions->setup.startTime().has_value());
    EXPECT_EQ(actions->setup.refreshPeriod(), 0);
    EXPECT_EQ(ui.toasts, QStringList{QString::fromUtf8(SetupAction::kStartFailedText)});
}

TEST_F(RunningTest, SuspendedStartCountsAsRunningWithoutListeners)
{
    // All three cells are set before the start, which has to find the network already excluded.
    prepare();
    // On an excluded Wi-Fi network.
    runtime().locationPermissions->set(WifiSsidPermission::granted);
    runtime().currentSSID->set(QStringLiteral("cafe"));
    settings().excludeSSIDs->set(cells::share(QStringList{QStringLiteral("cafe")}));
    auto started = finish(actions->setup.setRunning(true));
    EXPECT_TRUE(*started->value);
    // The run time is set as for a normal start, so the state says running although the core was
    // never asked to listen.
    EXPECT_TRUE(runtime().runTime->value().has_value());
    EXPECT_EQ(core->count(QStringLiteral("startListener")), 0);
}

TEST_F(RunningTest, RefreshTimerFollowsTheLowPowerFlag)
{
    prepare();
    actions->setup.setLowPowerUpdateMode(true);
    // Choosing the mode while stopped must not start the timer; the period stays 0 until the start
    // below.
    EXPECT_EQ(actions->setup.refreshPeriod(), 0);
    auto started = finish(actions->setup.setRunning(true));
    EXPECT_EQ(actions->setup.refreshPeriod(), SetupAction::kLowPowerRefreshMs);
    clock.advance(5000);
    // Exactly 5000, because run time is measured on the fake clock, which stands still while
    // finish() waits in real time.
    EXPECT_EQ(*runtime().runTime->value(), 5000);
    actions->setup.setLowPowerUpdateMode(false);
    EXPECT_EQ(actions->setup.refreshPeriod(), SetupAction::kRefreshMs);
}

TEST_F(RunningTest, TrafficReadIsSkippedWhileOneIsOut)
{
    // The core holds its answer for 300 ms of real time, which leaves room for a second read to
    // begin while the first is out.
    prepare({{"methods", {{"getTraffic", {{"delayMs", 300}}}}}, {"traffic", {{"up", 5}, {"down", 7}}}});
    auto first = track(actions->common.updateTraffic());
    EXPECT_TRUE(actions->common.isReading());
    // Returns at once without asking the core, hence the single call counted below. The first read
    // goes on undisturbed and brings the 5 up and 7 down from the switches.
    auto second = finish(actions->common.updateTraffic());
    EXPECT_TRUE(second->done);
    ASSERT_TRUE(waitFor([&] { return first->done; }));
    EXPECT_EQ(core->count(QStringLiteral("getTraffic")), 1);
    EXPECT_EQ(runtime().traffics->value().list().last(), (Traffic{5, 7}));
    EXPECT_FALSE(actions->common.isReading());
}

TEST_F(RunningTest, QuickSelectionsSendOneChange)
{
    prepare();
    // Three picks without moving the clock fall into one quiet period. The profile shows the
    // newest pick straight away, before anything is sent.
    for (const char *proxy : {"b", "DIRECT", "b"})
        actions->proxies.changeProxyDebounce(QStringLiteral("Pick"), QString::fromLatin1(proxy), QStringLiteral("a"));
    EXPECT_EQ(selection(currentProfile(), QStringLiteral("Pick")), QStringLiteral("b"));
    clock.advance(600);
    // After the quiet period one call goes out, with the last pick, b. The wait includes the IP
    // check counter, so what follows the change has happened too.
    ASSERT_TRUE(waitFor([&] { return core->count(QStringLiteral("changeProxy")) == 1 && runtime().checkIpNum->value() >= 2; }));
    EXPECT_EQ(core->arguments.last()["proxy-name"], "b");
    EXPECT_EQ(selection(currentProfile(), QStringLiteral("Pick")), QStringLiteral("b"));
    EXPECT_TRUE(ui.toasts.isEmpty());
}

TEST_F(RunningTest, FailedChangeRestoresTheProxyInForceBeforeTheBurst)
{
    prepare({{"methods", {{"changeProxy", {{"error", {{"code", "bad_group"}, {"message", "refused"}}}}}}}});
    // The third argument is the proxy in force before the pick. The first call of the burst passes
    // a, and that is the one to return to.
    actions->proxies.changeProxyDebounce(QStringLiteral("Pick"), QStringLiteral("b"), QStringLiteral("a"));
    clock.advance(200);
    // This call names b as the previous proxy, but b was never accepted by the core. Restoring it
    // would leave the profile on a choice that was never in force, so the expected selection is a.
    actions->proxies.changeProxyDebounce(QStringLiteral("Pick"), QStringLiteral("DIRECT"), QStringLiteral("b"));
    clock.advance(600);
    ASSERT_TRUE(waitFor([&] { return !ui.toasts.isEmpty(); }));
    EXPECT_EQ(core->count(QStringLiteral("changeProxy")), 1);
    EXPECT_EQ(selection(currentProfile(), QStringLiteral("Pick")), QStringLiteral("a"));
    EXPECT_EQ(ui.toasts, QStringList{appLocalizations().changeProxyFailedTip()});
}

// The core refuses a choice with a message in its answer (not an error):
// the refused choice is undone and said, as for a failed call.
TEST_F(RunningTest, ChangeTheCoreRefusesRestoresTheProxyInForce)
{
    // "result" makes a normal answer with a text in it, where "error" in the test before makes the
    // call itself fail. Both must end in the same rollback and the same toast.
    prepare({{"methods", {{"changeProxy", {{"result", "proxy b not found in Pick"}}}}}});
    actions->proxies.changeProxyDebounce(QStringLiteral("Pick"), QStringLiteral("b"), QStringLiteral("a"));
    clock.advance(600);
    ASSERT_TRUE(waitFor([&] { return !ui.toasts.isEmpty(); }));
    EXPECT_EQ(core->count(QStringLiteral("changeProxy")), 1);
    EXPECT_EQ(selection(currentProfile(), QStringLiteral("Pick")), QStringLiteral("a"));
    EXPECT_EQ(ui.toasts, QStringList{appLocalizations().changeProxyFailedTip()});
}

TEST_F(RunningTest, GlobalGroupNeverKeepsASpecialProxyWhileItHasOthers)
{
    prepare();
    // DIRECT is swapped for a in GLOBAL, which has ordinary proxies to offer, but kept in Pick,
    // where it is a regular choice.
    EXPECT_EQ(actions->proxies.updateCurrentSelectedMap(QStringLiteral("GLOBAL"), QStringLiteral("DIRECT")), QStringLiteral("a"));
    EXPECT_EQ(actions->proxies.updateCurrentSelectedMap(QStringLiteral("Pick"), QStringLiteral("DIRECT")), QStringLiteral("DIRECT"));
    auto changed = finish(actions->proxies.changeProxy(QStringLiteral("GLOBAL"), QStringLiteral("REJECT")));
    // The swap applies to what is sent as well: REJECT was asked for and the core received a.
    EXPECT_EQ(core->arguments.last()["proxy-name"], "a");
}

TEST_F(RunningTest, ModeChangeToGlobalCarriesTheShownGroupOver)
{
    prepare();
    // The group on view when the mode changes becomes the choice within GLOBAL, so it is set
    // before anything starts.
    actions->proxies.updateCurrentGroupName(QStringLiteral("Pick"));
    auto started = finish(actions->setup.setRunning(true));
    ASSERT_TRUE(*started->value);

    actions->setup.changeMode(Mode::global);
    EXPECT_EQ(settings().patchClashConfig->value().mode, Mode::global);
    EXPECT_EQ(selection(currentProfile(), QStringLiteral("GLOBAL")), QStringLiteral("Pick"));
    EXPECT_EQ(currentProfile()->currentGroupName, QStringLiteral("GLOBAL"));
    ASSERT_TRUE(waitFor([&] { return core->count(QStringLiteral("changeProxy")) == 1; }));
    // The proxy sent is the name of a group: GLOBAL now points at Pick and follows whatever Pick
    // has selected.
    EXPECT_EQ(core->arguments.last()["group-name"], "GLOBAL");
    EXPECT_EQ(core->arguments.last()["proxy-name"], "Pick");

    // Already on the fixed selection: nothing more is sent.
    actions->setup.changeMode(Mode::rule);
    actions->setup.changeMode(Mode::global);
    FakeClock::flush();
    EXPECT_EQ(core->count(QStringLiteral("changeProxy")), 1);
}

// A run's keys keep their order and each its own address, whether they all
// use one address (kept once) or some use others.
TEST(DelayTestTargets, KeysKeepTheirOrderAndTheirAddresses)
{
    const QString a = QStringLiteral("https://a.test/generate_204"), b = QStringLiteral("https://b.test/"),
                  c = QStringLiteral("https://c.test/");
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QString>> keys;
    };
    // The cases differ in where an address unlike the first one turns up. In n1 a, n2 a, n3 b, n4
    // a, the keys added before b must still report a afterwards, and so must the one added after
    // it.
    const Case cases[] = {
        {"none", {}},
        {"one address", {{"n1", a}, {"n2", a}, {"n3", a}}},
        {"a second address after some keys", {{"n1", a}, {"n2", a}, {"n3", b}, {"n4", a}}},
        {"another address first", {{"n1", b}, {"n2", a}, {"n3", b}}},
        {"three addresses", {{"n1", a}, {"n2", c}, {"n3", b}, {"n4", c}, {"n5", a}}},
    };
    // The loop variable hides the address c above; the cases were filled in before that.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DelayTestTargets targets;
        targets.reserve(qsizetype(c.keys.size()));
        for (const auto &[name, url] : c.keys)
            targets.append(name, url);
        ASSERT_EQ(targets.size(), qsizetype(c.keys.size()));
        EXPECT_EQ(targets.isEmpty(), c.keys.empty());
        for (size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(targets.at(qsizetype(i)).proxyName, c.keys[i].first) << i;
            EXPECT_EQ(targets.at(qsizetype(i)).testUrl, c.keys[i].second) << i;
        }
        // clear() has to leave a list that counts as empty, whether it held one address or
        // several.
        targets.clear();
        EXPECT_TRUE(targets.isEmpty());
    }
}

TEST_F(RunningTest, FortyProxiesKeepSixteenTestsInFlight)
{
    // Answers that take 150 ms let the tests overlap, so that the limit can be reached and seen.
    Json switches = {{"methods", {{"asyncTestDelay", {{"delayMs", 150}}}}}};
    build(switches);
    QList<Proxy> proxies = applyManyProxies(40);
    // The list now has 41 entries for 40 targets, and 40 calls are expected.
    proxies.append(proxies.first()); // the same target twice is measured once
    int largestPending = 0;
    auto watch = runtime().pendingDelayTests->listen([&](const PendingDelayKeys &keys) {
        largestPending = std::max(largestPending, int(keys->size()));
    });
    // An empty address means the one from the app settings, which build() set to testUrl; the
    // results are read back under it.
    auto run = track(actions->proxies.delayTest(proxies, QString()));
    // Sixteen out leaves 40 - 16 = 24 waiting. The peak of 16 checked after the run shows that the
    // limit held throughout.
    ASSERT_TRUE(waitFor([&] { return core->delaysOut == 16; }));
    // The 24 still to go wait as one entry of the run, not one each.
    EXPECT_EQ(actions->proxies.delayTestPool().waiting(), 24);
    EXPECT_EQ(actions->proxies.delayTestPool().waitingEntries(), 1);
    ASSERT_TRUE(waitFor([&] { return run->done; }, 20000));
    EXPECT_TRUE(*run->value);
    EXPECT_EQ(core->count(QStringLiteral("asyncTestDelay")), 40);
    EXPECT_EQ(core->maxDelaysOut, 16);
    // All 40 keys were pending together, those still waiting for a slot included.
    EXPECT_EQ(largestPending, 40);
    EXPECT_TRUE(runtime().pendingDelayTests->value()->isEmpty());
    EXPECT_EQ(runtime().delayDataSource->value()->value(testUrl).size(), 40);
    // A finished run raises the sort counter once, not once per result.
    EXPECT_EQ(runtime().sortNum->value(), 1);
    // The results are stored under the members' own name texts.
    const auto stored = runtime().delayDataSource->value()->value(testUrl);
    for (const Proxy &proxy : proxies) {
        const auto entry = stored.find(proxy.name);
        ASSERT_NE(entry, stored.end());
        // Compares the addresses of the characters, not the text. QString shares its data between
        // copies, so equal pointers mean the table holds no second copy of the name.
        EXPECT_EQ(entry.key().constData(), proxy.name.constData()) << qPrintable(proxy.name);
    }
}

TEST_F(RunningTest, ResultsAreStoredInBatchesAndLeavePendingWithTheirValues)
{
    build({{"methods", {{"asyncTestDelay", {{"delayMs", 200}}}}}});
    const QList<Proxy> proxies = applyManyProxies(40);

    int writes = 0;
    auto delays = runtime().delayDataSource->listen([&] { ++writes; });
    // A key never leaves the pending set before its value is stored.
    DelayTestKeys lastPending;
    QStringList freedWithoutValue;
    int publishes = 0;
    auto pending = runtime().pendingDelayTests->listen([&](const PendingDelayKeys &keys) {
        ++publishes;
        // For each key that was pending at the last notice and is not any more, the value must
        // already be in the delay map. Were the order reversed, a watcher could see a proxy
        // neither pending nor measured.
        lastPending.forEach([&](const QString &url, const QString &name) {
            if (!keys->contains(url, name) && !runtime().delayDataSource->value()->value(url).contains(name))
                freedWithoutValue << name;
        });
        // A copy of the keys and not of the pointer: the set is changed in place, so a kept
        // pointer would show the new state and the comparison would find nothing.
        lastPending = *keys;
    });
    auto run = track(actions->proxies.delayTest(proxies, QString()));
    // The 40 keys became pending in one notice, and before delayTest() first gave up control.
    EXPECT_EQ(publishes, 1);

    // The first answers wait for the batch interval: nothing stored, all pending.
    ASSERT_TRUE(waitFor([&] { return actions->proxies.hasWaitingDelayResults(); }));
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(runtime().pendingDelayTests->value()->size(), 40);
    // The fake clock stands still until here, so the batch timer cannot fire earlier, however long
    // the real answers take.
    clock.advance(ProxiesAction::kDelayBatchMs);
    EXPECT_GE(writes, 1);
    const qsizetype first = runtime().delayDataSource->value()->value(testUrl).size();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 40);
    // Each key is either pending or stored, never both or neither: with 10 stored, 30 must still
    // be pending.
    EXPECT_EQ(runtime().pendingDelayTests->value()->size() + first, 40);

    // The rest are stored with the run's end, before it completes; no clock
    // moves, so that is one more write for all of them.
    const int writesBefore = writes;
    ASSERT_TRUE(waitFor([&] { return run->done; }, 20000));
    EXPECT_TRUE(*run->value);
    EXPECT_EQ(writes, writesBefore + 1);
    EXPECT_EQ(runtime().delayDataSource->value()->value(testUrl).size(), 40);
    EXPECT_TRUE(runtime().pendingDelayTests->value()->isEmpty());
    EXPECT_TRUE(freedWithoutValue.isEmpty()) << freedWithoutValue.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(actions->proxies.hasWaitingDelayResults());
    EXPECT_EQ(runtime().sortNum->value(), 1);
}

TEST_F(RunningTest, WaitingResultsOutliveACancellationButNotAnEmptiedDelayMap)
{
    prepare();
    const Delay a{QStringLiteral("a"), testUrl, 100};
    const Delay b{QStringLiteral("b"), testUrl, 200};

    // The map emptied by a full setup or a new test address: the results
    // that came before it are gone with it.
    actions->proxies.setDelay(a);
    EXPECT_TRUE(runtime().delayDataSource->value()->isEmpty());
    runtime().delayDataSource->set(cells::share(DelayMap{}));
    clock.advance(ProxiesAction::kDelayBatchMs);
    EXPECT_TRUE(runtime().delayDataSource->value()->isEmpty());

    // A cancellation (the core no longer connected) stores what came before it.
    runtime().coreStatus->set(CoreStatus::connected);
    actions->proxies.setDelay(a);
    actions->proxies.setDelay(b);
    runtime().coreStatus->set(CoreStatus::connecting);
    // No clock moves here: the cancellation itself writes the waiting results. The stored figures
    // are not the ones passed in: 100 is expected as 30 and 200 as 60.
    EXPECT_EQ(runtime().delayDataSource->value()->value(testUrl),
              (DelayTable{{QStringLiteral("a"), 30}, {QStringLiteral("b"), 60}}));
    EXPECT_FALSE(actions->proxies.hasWaitingDelayResults());
}

TEST_F(RunningTest, UnreachableProxyGivesAFailedDelayAndAGroupIsMeasuredAsItsProxy)
{
    prepare();
    auto measured = finish(actions->proxies.proxyDelayTest(Proxy{QStringLiteral("a"), QStringLiteral("socks5"), std::nullopt}, QString()));
    EXPECT_TRUE(*measured->value);
    // A failed measurement is stored as -1, so the proxy has an entry and differs from one never
    // measured.
    EXPECT_EQ(runtime().delayDataSource->value()->value(testUrl).value(QStringLiteral("a")), -1);

    auto group = finish(actions->proxies.proxyDelayTest(Proxy{QStringLiteral("Pick"), QStringLiteral("Selector"), std::nullopt},
                                                        QStringLiteral("http://127.0.0.1:9/other")));
    EXPECT_TRUE(*group->value);
    // The result is filed under a, the proxy Pick resolves to, not under the group's own name. The
    // address passed in is used, since Pick has none.
    EXPECT_EQ(runtime().delayDataSource->value()->value(QStringLiteral("http://127.0.0.1:9/other")).keys(), QStringList{"a"});
    // A group with a test address of its own is measured there.
    auto automatic = finish(actions->proxies.proxyDelayTest(Proxy{QStringLiteral("Auto"), QStringLiteral("URLTest"), std::nullopt},
                                                            QStringLiteral("http://127.0.0.1:9/other")));
    // Auto brings its own address from the sample profile, which wins over the one passed in.
    EXPECT_EQ(runtime().delayDataSource->value()->value(QStringLiteral("http://127.0.0.1:9/auto")).keys(), QStringList{"a"});
    // Measuring single proxies leaves the sort counter alone, unlike a run over a list.
    EXPECT_EQ(runtime().sortNum->value(), 0);
}

TEST_F(RunningTest, LostCoreCancelsTheRestOfTheRun)
{
    // Five seconds per answer keeps the first 16 tests out for certain when the core goes down.
    build({{"methods", {{"asyncTestDelay", {{"delayMs", 5000}}}}}});
    const QList<Proxy> proxies = applyManyProxies(20);
    auto run = track(actions->proxies.delayTest(proxies, QString()));
    ASSERT_TRUE(waitFor([&] { return core->delaysOut == 16; }));
    // 16 under way and 4 waiting, all pending.
    EXPECT_EQ(runtime().pendingDelayTests->value()->size(), 20);
    auto crashed = finish(core->crash());
    ASSERT_TRUE(waitFor([&] { return run->done; }));
    EXPECT_FALSE(*run->value);
    // The four that waited were never sent: the count is still 16 after the run ended. The run
    // must end with false instead of hanging on answers that cannot come.
    EXPECT_EQ(core->count(QStringLiteral("asyncTestDelay")), 16);
    EXPECT_TRUE(runtime().pendingDelayTests->value()->isEmpty());
    EXPECT_EQ(actions->proxies.runningDelayTestJobs(), 0);
}

TEST_F(RunningTest, OverlappingRunsKeepAKeyPendingUntilBothEndAndCancelEmptiesTheSet)
{
    prepare({{"methods", {{"asyncTestDelay", {{"delayMs", 300}}}}}});
    const Proxy a{QStringLiteral("a"), QStringLiteral("socks5"), std::nullopt};
    auto first = track(actions->proxies.proxyDelayTest(a, QString()));
    auto second = track(actions->proxies.proxyDelayTest(a, QString()));
    // Pending keys are counted per holder. Two runs on the same key make 2, and the key leaves the
    // set when the second one lets go.
    EXPECT_EQ(actions->proxies.pendingDelayTests().count(testUrl, QStringLiteral("a")), 2);
    ASSERT_TRUE(waitFor([&] { return first->done; }));
    ASSERT_TRUE(waitFor([&] { return second->done; }));
    EXPECT_TRUE(runtime().pendingDelayTests->value()->isEmpty());

    // A status other than connected cancels what runs: its result is dropped.
    runtime().delayDataSource->set(cells::share(DelayMap{}));
    auto third = track(actions->proxies.proxyDelayTest(a, QString()));
    EXPECT_TRUE(runtime().pendingDelayTests->value()->contains(testUrl, QStringLiteral("a")));
    runtime().coreStatus->set(CoreStatus::connecting);
    // The set empties as soon as the status changes, while the call itself is still out and ends
    // later with false.
    EXPECT_TRUE(runtime().pendingDelayTests->value()->isEmpty());
    ASSERT_TRUE(waitFor([&] { return third->done; }));
    EXPECT_FALSE(*third->value);
    EXPECT_TRUE(runtime().delayDataSource->value()->isEmpty());
}

// The cell shows the counts themselves: a key that goes while someone holds
// what the cell showed costs no copy of the others, and the holder sees the
// change. Only a key that comes or goes tells the watchers.
TEST(PendingDelayTestsCell, ChangesInPlaceAndTellsOnlyWhenAKeyComesOrGoes)
{
    auto cell = std::make_shared<cells::Cell<PendingDelayKeys>>(QStringLiteral("pending"));
    PendingDelayTests pending(cell);
    const QString url = QStringLiteral("http://t/");
    DelayTestTargets targets;
    for (int i = 0; i < 1000; ++i)
        targets.append(QStringLiteral("p%1").arg(i), url);
    int told = 0;
    auto watch = cell->listen([&](const PendingDelayKeys &) { ++told; });

    pending.acquire(targets);
    EXPECT_EQ(told, 1);
    // Held across the changes below, to show that the holder sees them. The raw address is what
    // proves later that no new object was made.
    const PendingDelayKeys held = cell->value();
    const DelayTestKeys *shown = &*held;
    EXPECT_EQ(held->size(), 1000);

    pending.release({DelayTestTarget{QStringLiteral("p0"), url}});
    EXPECT_EQ(told, 2);
    // Still the same object after the release, now with 999 keys.
    EXPECT_EQ(&*cell->value(), shown);
    EXPECT_EQ(held->size(), 999);
    EXPECT_FALSE(held->contains(url, QStringLiteral("p0")));

    // A second holder of a key: its release leaves the key pending, untold.
    pending.acquire(targets);
    EXPECT_EQ(told, 3); // p0 came back
    // Takes p1 from 2 holders to 1. It stays pending, so nobody is told.
    pending.release({DelayTestTarget{QStringLiteral("p1"), url}});
    EXPECT_EQ(told, 3);
    EXPECT_TRUE(cell->value()->contains(url, QStringLiteral("p1")));
    EXPECT_EQ(pending.count(url, QStringLiteral("p1")), 1);

    pending.clear();
    EXPECT_EQ(told, 4);
    EXPECT_TRUE(cell->value()->isEmpty());
    // Clearing an empty set changes nothing and must stay silent.
    pending.clear();
    EXPECT_EQ(told, 4);
}

TEST_F(RunningTest, EndToEndThroughTheMixedPort)
{
    // The web server runs in the test's own event loop, so requests to it have to be awaited with
    // waitFor(); a blocking wait would keep it from answering.
    QHttpServer web;
    web.route(QStringLiteral("/page"), []() { return QStringLiteral("hello through the mixed port"); });
    const quint16 webPort = web.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(webPort, 0);

    // Built by hand instead of with prepare(), because the launch itself is to do the first setup.
    build();
    port = freePort();
    PatchClashConfig patch = settings().patchClashConfig->value();
    patch.mixedPort = port;
    settings().patchClashConfig->set(patch);
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    AppSettingProps app = settings().appSetting->value();
    // Automatic start must be on before initStatus(), which is where the launch decides whether to
    // run.
    app.autoRun = true;
    settings().appSetting->set(app);

    // Launch: the initial status starts the proxy (forced setup, then the listeners).
    auto launched = finish(actions->setup.initStatus(), 20000);
    ASSERT_FALSE(launched->failed()) << launched->errorText().toStdString();
    ASSERT_TRUE(runtime().runTime->value().has_value()) << ui.toasts.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(listening(port));

    // A page through the HTTP proxy and through SOCKS5.
    QNetworkAccessManager http;
    // The same port has to speak both protocols, which is what makes it the mixed one.
    for (const auto type : {QNetworkProxy::HttpProxy, QNetworkProxy::Socks5Proxy}) {
        http.setProxy(QNetworkProxy(type, QStringLiteral("127.0.0.1"), port));
        QNetworkReply *reply = http.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/page").arg(webPort))));
        ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        EXPECT_EQ(reply->readAll(), QByteArray("hello through the mixed port"));
        // The caller owns the reply, and Qt advises deleting it through the event loop.
        reply->deleteLater();
    }

    // A tunnel that stays open is listed as a connection of the core.
    QTcpSocket tunnel;
    tunnel.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(tunnel.waitForConnected(2000));
    // The empty line at the end completes the request; without it the proxy would go on waiting
    // for headers.
    tunnel.write(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").arg(webPort).toLatin1());
    ASSERT_TRUE(waitFor([&] { return tunnel.bytesAvailable() > 0; }));
    EXPECT_TRUE(tunnel.readAll().startsWith("HTTP/1.1 200"));
    auto listed = finish(core->getConnections());
    bool found = false;
    // The destination port identifies the tunnel, since the web server's port was picked by the
    // system for this test.
    for (const TrackerInfo &info : *listed->value)
        found = found || info.metadata.destinationPort == QString::number(webPort);
    EXPECT_TRUE(found);

    // The refresh timer reads the traffic the pages made.
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return runtime().totalTraffic->value().down > 0; }));
    EXPECT_GT(runtime().totalTraffic->value().up, 0);
    EXPECT_FALSE(runtime().traffics->value().list().isEmpty());

    auto stopped = finish(actions->setup.setRunning(false));
    EXPECT_TRUE(*stopped->value);
    EXPECT_FALSE(listening(port));
    EXPECT_EQ(runtime().totalTraffic->value(), Traffic{});
    // Stopping also cuts connections that are already open. The tunnel's end reaches this socket
    // through the event loop, so its state is waited for.
    ASSERT_TRUE(waitFor([&] { return tunnel.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(RunningTest, EntryPointsUpdateConfigFullSetupAndModeWhileStopped)
{
    prepare();
    const int ipChecks = runtime().checkIpNum->value();
    // A burst of settings changes: one live update.
    for (int i = 0; i < 3; ++i) {
        actions->setup.updateConfigDebounce();
        clock.advance(300);
    }
    EXPECT_EQ(core->count(QStringLiteral("updateConfig")), 0);
    clock.advance(300);
    ASSERT_TRUE(waitFor([&] { return core->count(QStringLiteral("updateConfig")) == 1 && runtime().checkIpNum->value() == ipChecks + 1; }));

    // A full setup before initialisation touches nothing.
    runtime().logs->addLog(Log::app(QStringLiteral("kept")));
    runtime().init->set(false);
    auto early = finish(actions->setup.fullSetup());
    // Success is reported although nothing was done. The log entry added above is still there as
    // proof.
    EXPECT_TRUE(*early->value);
    EXPECT_EQ(runtime().logs->value().list().size(), 1);

    // Afterwards it empties logs and delays and applies again.
    runtime().init->set(true);
    actions->proxies.setDelay(Delay{QStringLiteral("a"), testUrl, 100});
    // Counted just before the call, so that exactly one further setup can be checked.
    const int setups = core->count(QStringLiteral("setupConfig"));
    auto full = finish(actions->setup.fullSetup());
    EXPECT_TRUE(*full->value);
    EXPECT_TRUE(runtime().logs->value().list().isEmpty());
    EXPECT_TRUE(runtime().delayDataSource->value()->isEmpty());
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), setups + 1);

    // Global mode while stopped fixes the selection and sends nothing.
    actions->setup.changeMode(Mode::global);
    // No group was chosen in this test, so GLOBAL falls to a, its first ordinary proxy, and not to
    // a group as in the mode test above.
    EXPECT_EQ(selection(currentProfile(), QStringLiteral("GLOBAL")), QStringLiteral("a"));
    // Lets queued work run first, so that a count of 0 means nothing was sent and not merely
    // nothing yet.
    FakeClock::flush();
    EXPECT_EQ(core->count(QStringLiteral("changeProxy")), 0);
}
