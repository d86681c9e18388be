// The gate at "/": the restoring order, the one navigation, the 5 s limit on
// the preference store and the warm-up (second check 800 ms after a failed
// one, the re-login rules) on the fake panel and a fake clock.
#include "pages/login/gate_page.h"

#include "foundation/async.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The promise is taken by value and so kept in the coroutine frame; a later change to the
// fixture's member or list does not disturb a wait already begun.
QCoro::Task<> awaitVoid(Promise<> promise) { co_await promise; }
QCoro::Task<bool> awaitBool(Promise<bool> promise) { co_return co_await promise; }
// The co_return makes this a coroutine, so the exception is kept in the task and comes out where
// the gate awaits it, not at the call.
QCoro::Task<> failing() { throwError(std::runtime_error("restore failed")); co_return; }
QCoro::Task<> done() { co_return; }

// Runs a gate whose dependencies all lead to recorders: steps holds the work in call order, routes
// the navigations. Time moves by clock.advance(), so the waits cost no real time.
class GatePageTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi panel;
    QStringList steps;
    QStringList routes;
    // Completed in SetUp(), so the store is ready by default. A test that wants a hanging store
    // assigns a fresh promise before the gate starts.
    Promise<> preferences;
    // One promise for each re-login asked for. The tests leave them open and use the size of the
    // list as the number of calls.
    QList<Promise<bool>> relogins;
    QString failStep;
    QString savedBase;
    // Declared last and so destroyed first, while the clock, the panel and the lists its callbacks
    // use still exist.
    std::unique_ptr<GatePage> gate;

    void SetUp() override
    {
        preferences.complete();
        panel.setSessionToken(true);
    }

    // An asynchronous step. The name is recorded before the failure is chosen, so a failing step
    // still shows in steps.
    QCoro::Task<> step(const QString &name)
    {
        steps << name;
        if (name == failStep)
            return failing();
        return done();
    }
    // The synchronous counterpart of step(): the exception leaves the call itself, so the gate has
    // to handle both kinds.
    void plain(const QString &name)
    {
        steps << name;
        if (name == failStep)
            throw std::runtime_error("step failed");
    }

    // The callbacks capture the fixture, not the gate, and can therefore still record after the
    // gate has been destroyed.
    GateDeps deps()
    {
        GateDeps d;
        d.preferencesReady = [this]() {
            steps << QStringLiteral("preferences");
            return awaitVoid(preferences);
        };
        d.migrateLegacyPlaintext = [this]() { plain(QStringLiteral("secure")); };
        d.migrateLegacySubscriptionProfileStorage = [this]() { plain(QStringLiteral("profiles")); };
        d.initPlatformKind = [this]() { return step(QStringLiteral("platform")); };
        d.setUserAgentTag = [this](const QString &tag) { plain(QStringLiteral("agent:") + tag); };
        d.loadCachedRemoteConfig = [this]() { plain(QStringLiteral("remote")); };
        d.loadSavedApiBaseUrl = [this]() { return step(QStringLiteral("base")); };
        d.loadSavedToken = [this]() { return step(QStringLiteral("token")); };
        d.hasSessionToken = [this]() { return panel.hasSessionToken(); };
        d.apiBaseUrl = [this]() { return panel.currentApiBaseUrl().value_or(QString()); };
        d.restoreUserInfoFromCache = [this]() { return step(QStringLiteral("user")); };
        d.restoreSubscribeInfoFromCache = [this]() { return step(QStringLiteral("subscribe")); };
        d.notifyStartupSessionReady = [this]() { plain(QStringLiteral("startup")); };
        d.ensureOssConfigLoaded = [this]() { return step(QStringLiteral("oss")); };
        d.checkAvailability = [this](bool force) { return panel.checkAvailability(force); };
        // The flag is kept in the recorded text, so a test can tell a forced re-login from a plain
        // one by the step's name alone.
        d.refreshTokenOnAppStartup = [this](bool force) {
            steps << (force ? QStringLiteral("relogin:forced") : QStringLiteral("relogin"));
            relogins << Promise<bool>();
            return awaitBool(relogins.last());
        };
        d.replaceRoute = [this](const QString &route) { routes << route; };
        return d;
    }

    void startGate()
    {
        gate = std::make_unique<GatePage>(deps());
        gate->start();
        FakeClock::flush();
    }
    // Drops the steps that start with "relogin", "oss" or "startup", which belong to the warm-up,
    // so the restoring order can be compared alone: "oss" goes, "token" stays.
    QStringList restoreSteps() const { return steps.filter(QRegularExpression(QStringLiteral("^(?!relogin|oss|startup)"))); }
};

TEST_F(GatePageTest, RestoresInOrderAndOpensHomeWithStoredToken)
{
    startGate();
    EXPECT_EQ(restoreSteps(), (QStringList{"preferences", "secure", "profiles", "platform", "agent:", "remote", "base", "token", "user",
                                           "subscribe"}));
    EXPECT_EQ(routes, QStringList{"/home"});
    EXPECT_TRUE(gate->navigated());
}

TEST_F(GatePageTest, MissingTokenOpensLoginAndOnlyTheForcedCheckRuns)
{
    panel.setSessionToken(false);
    startGate();
    EXPECT_EQ(routes, QStringList{"/login"});
    EXPECT_FALSE(steps.contains("user"));
    EXPECT_FALSE(steps.contains("startup"));
    EXPECT_EQ(panel.callCount("checkAvailability"), 1);
    // The argument is forceRefresh: true without a stored token, where the check made with a
    // stored token passes false.
    EXPECT_EQ(panel.args("checkAvailability"), QVariantList{true});
    panel.complete("checkAvailability", false);
    // Far beyond the 800 ms after which a failed check is repeated, so a second check would have
    // shown by now.
    clock.advance(5000);
    EXPECT_EQ(panel.callCount("checkAvailability"), 1);
    EXPECT_TRUE(relogins.isEmpty());
}

// The sign-in page's preparation runs once, before its route, and only when
// the gate goes there: without a stored token or after a failed step.
TEST_F(GatePageTest, TheSignInPageIsPreparedOnlyWhenTheGateOpensIt)
{
    struct Case {
        const char *name;
        bool token;
        const char *failing;
        QStringList expected;
    };
    const Case cases[] = {
        {"stored token", true, "", {"/home"}},
        {"no token", false, "", {"prepare", "/login"}},
        {"failed restore", true, "user", {"prepare", "/login"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        routes.clear();
        panel.setSessionToken(c.token);
        failStep = QString::fromLatin1(c.failing);
        GateDeps d = deps();
        // Written to routes and not to steps, so that one list shows the preparation coming before
        // the navigation.
        d.beforeSignIn = [this]() { routes << QStringLiteral("prepare"); };
        gate = std::make_unique<GatePage>(std::move(d));
        gate->start();
        FakeClock::flush();
        // One more build after the gate has navigated must add neither a second "prepare" nor a
        // second route.
        gate->build();
        FakeClock::flush();
        EXPECT_EQ(routes, c.expected);
    }
}

TEST_F(GatePageTest, PreferenceStoreWaitEndsAfterFiveSeconds)
{
    // This promise is not completed, so the time limit is the sole way on. At 4999 ms no route is
    // open; one millisecond later the remaining steps run.
    preferences = Promise<>();
    startGate();
    EXPECT_EQ(steps, QStringList{"preferences"});
    clock.advance(4999);
    EXPECT_TRUE(routes.isEmpty());
    clock.advance(1);
    EXPECT_TRUE(steps.contains("token"));
    EXPECT_EQ(routes, QStringList{"/home"});
}

TEST_F(GatePageTest, AFailingStepOpensLogin)
{
    // Covers steps that throw at the call, such as "secure", and steps that fail when awaited,
    // such as "platform".
    for (const char *name : {"secure", "profiles", "platform", "remote", "base", "token", "user", "subscribe"}) {
        SCOPED_TRACE(name);
        steps.clear();
        routes.clear();
        failStep = QString::fromLatin1(name);
        startGate();
        EXPECT_EQ(routes, QStringList{"/login"});
        // SetUp() stored a token, so the false here comes from the failed step and not from a
        // missing session.
        EXPECT_EQ(gate->sessionFlag(), std::optional<bool>(false));
    }
}

TEST_F(GatePageTest, RebuildsNavigateOnce)
{
    gate = std::make_unique<GatePage>(deps());
    // Not followed by a flush, so the navigation is still pending when the two builds below ask
    // for it.
    gate->start();
    // Resolved synchronously up to the post-frame navigation.
    EXPECT_TRUE(gate->build());
    EXPECT_TRUE(gate->build());
    FakeClock::flush();
    gate->build();
    // A direct call after the navigation must be ignored as well, not just a rebuild.
    gate->_navigateNow();
    FakeClock::flush();
    EXPECT_EQ(routes, QStringList{"/home"});
}

TEST_F(GatePageTest, GateGoneBeforeResolveNeverNavigates)
{
    preferences = Promise<>();
    startGate();
    // Destroyed while the wait for the preference store is still open. The restoring goes on to
    // "token" once the limit passes, but must not open a route.
    gate.reset();
    clock.advance(5000);
    FakeClock::flush();
    EXPECT_TRUE(steps.contains("token"));
    EXPECT_TRUE(routes.isEmpty());
}

TEST_F(GatePageTest, WithSavedBaseReloginStartsAtOnce)
{
    panel.setApiBaseUrl(QStringLiteral("https://api.example.test/"));
    startGate();
    // Recorded before the availability check is answered. The later success of that check must not
    // start a second re-login, so the count stays at one.
    EXPECT_EQ(steps.filter("relogin"), QStringList{"relogin:forced"});
    EXPECT_TRUE(steps.contains("startup"));
    EXPECT_TRUE(steps.contains("oss"));
    EXPECT_EQ(panel.args("checkAvailability"), QVariantList{false});
    panel.complete("checkAvailability", true);
    FakeClock::flush();
    EXPECT_EQ(relogins.size(), 1);
}

TEST_F(GatePageTest, WithoutBaseReloginWaitsForAnAvailableHost)
{
    struct Row {
        const char *name;
        bool first;
        // No value means that the first check decides and no second one is answered.
        std::optional<bool> second;
        int relogins;
    };
    const Row rows[] = {
        {"first check passes", true, std::nullopt, 1},
        {"second check passes", false, true, 1},
        {"both fail", false, false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        panel.reset();
        // A base of nothing but spaces has to count as no base; otherwise the re-login would start
        // before the check is answered.
        panel.setApiBaseUrl(QStringLiteral("  "));
        steps.clear();
        relogins.clear();
        startGate();
        EXPECT_TRUE(relogins.isEmpty());
        ASSERT_TRUE(panel.complete("checkAvailability", row.first));
        FakeClock::flush();
        if (row.second) {
            // The wait counts from the failed answer: at 799 ms no check is pending, at 800 ms
            // there is one.
            clock.advance(799);
            EXPECT_EQ(panel.pendingCount("checkAvailability"), 0);
            clock.advance(1);
            ASSERT_EQ(panel.pendingCount("checkAvailability"), 1);
            EXPECT_TRUE(relogins.isEmpty());
            panel.complete("checkAvailability", *row.second);
            FakeClock::flush();
        }
        // Leaves time for a third check or another re-login to show. In the "both fail" row the
        // warm-up has to stop at two checks with no re-login.
        clock.advance(5000);
        EXPECT_EQ(relogins.size(), row.relogins);
        EXPECT_LE(panel.callCount("checkAvailability"), 2);
    }
}

TEST_F(GatePageTest, LostTokenDuringTheWaitEndsTheWarmUp)
{
    startGate();
    panel.complete("checkAvailability", false);
    FakeClock::flush();
    // Taken away inside the 800 ms wait, so the session has to be looked at again after the wait,
    // not just before it.
    panel.setSessionToken(false);
    clock.advance(800);
    EXPECT_EQ(panel.callCount("checkAvailability"), 1);
    EXPECT_TRUE(relogins.isEmpty());
}

TEST_F(GatePageTest, AvailabilityFailureCountsAsFalse)
{
    startGate();
    // A check that throws must lead to the same second try after 800 ms as one that answers false.
    panel.fail("checkAvailability", "boom");
    FakeClock::flush();
    clock.advance(800);
    EXPECT_EQ(panel.callCount("checkAvailability"), 2);
}

} // namespace
