// The panel client's replays and failover, sign-in, session and account
// routes of both dialects, against the panel simulator.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "common/panel/session_auth.h"

#include "l10n/l10n.h"
#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using panelsim::PanelSim;
using panelsim::Reply;

namespace {

using testutil::finish;
using testutil::run;
using testutil::runVoid;

// Stands in for the app's window side of the session code. It counts the calls it gets, can
// pretend to be in the background, and can hold one step open, so a test can look at a session
// expiry while it is still half done.
class FakeShell : public SessionShell {
public:
    bool foreground = true;
    // Empty means that clearPanelCells() ends at once. With a promise set, the coroutine stays
    // suspended until the test completes it, which keeps the expiry handling in flight for as long
    // as the test needs.
    std::optional<Promise<>> gate;
    int cleared = 0;
    int marks = 0;
    int navigations = 0;
    bool isAppInForeground() const override { return foreground; }
    QCoro::Task<> clearPanelCells() override
    {
        // Counted before the wait, so a call that is still held at the gate already shows in the
        // count.
        ++cleared;
        if (gate) {
            // The local copy lives in the coroutine frame, so the awaited promise stays valid even
            // if the test replaces or resets the member meanwhile. The test completes the member
            // and expects this wait to end, so the copy has to share its state with the original.
            const Promise<> wait = *gate;
            co_await wait;
        }
    }
    void resetDashboardMarks() override { ++marks; }
    QCoro::Task<> deleteSubscriptionProfile() override { co_return; }
    bool navigateToLoginRoute() override
    {
        ++navigations;
        return true;
    }
};

// Ties one simulator to one client for each test. SetUp() starts the simulator and gives it a
// known user, and a test then calls makeServices() with a dialect and hosts before it touches the
// API object. Tests that time something put a FakeClock in place themselves.
class PanelSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
        sim.fixture()["emailCode"] = "246810";
        // The base URL is read and set through free functions, so it outlives a single test. It is
        // cleared here and again in TearDown(), because a host left by one test would otherwise be
        // the starting point of the next, whose simulator is a different one.
        setCurrentApiBaseUrl(std::nullopt);
    }
    void TearDown() override
    {
        setCurrentApiBaseUrl(std::nullopt);
        // A test registers the address of a shell that is local to its body and is gone by the
        // time this runs. The registration has to be dropped here so that the next test does not
        // start with it.
        SessionAuth::setShell(nullptr);
    }

    // A configuration of the dialect listing hosts, served as source 0.
    void makeServices(const char *type, QStringList hosts)
    {
        ASSERT_TRUE(panel.connect(type, Json::object(), hosts));
    }

    // The declaration order matters. The client is built from the simulator, and the references
    // below bind to members of the client. Destruction runs the other way, so the client goes
    // before the server it talks to.
    PanelSim sim;
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    // References to the owning pointers and not to the objects, so that a service put there by
    // connect() is the one the tests see.
    std::unique_ptr<ConfigService> &config = panel.config;
    std::unique_ptr<ApiService> &api = panel.api;
};

} // namespace

// Checks the two questions behind a replay separately: whether the request may be sent twice, and
// whether the failure is of a passing kind. Method names count in either case, allowRetry opens a
// POST, and noRetry wins when both are set.
TEST(PanelReplayPolicy, WhoMayBeReplayed)
{
    EXPECT_TRUE(apiAllowsAutoReplay(Json::object(), "get"));
    EXPECT_TRUE(apiAllowsAutoReplay(Json::object(), "HEAD"));
    EXPECT_FALSE(apiAllowsAutoReplay(Json::object(), "POST"));
    EXPECT_TRUE(apiAllowsAutoReplay(Json{{"allowRetry", true}}, "POST"));
    EXPECT_FALSE(apiAllowsAutoReplay(Json{{"allowRetry", true}, {"noRetry", true}}, "GET"));
    // Only a real boolean switches replays off. The string "true" is ignored here, so the GET
    // keeps its default and may be replayed.
    EXPECT_TRUE(apiAllowsAutoReplay(Json{{"noRetry", "true"}}, "GET"));
    EXPECT_TRUE(isTransientNetworkError(PanelHttpError(HttpError::Kind::receiveTimeout, {})));
    // An unknown failure counts as transient here with its last constructor argument set to true.
    // A status 500 does not, since the host did answer, and neither does a bad certificate, which
    // waiting would not mend.
    EXPECT_TRUE(isTransientNetworkError(PanelHttpError(HttpError::Kind::unknown, {}, 0, {}, nullptr, {}, true)));
    EXPECT_FALSE(isTransientNetworkError(PanelHttpError(HttpError::Kind::badResponse, {}, 500)));
    EXPECT_FALSE(isTransientNetworkError(PanelHttpError(HttpError::Kind::badCertificate, {})));
}

// Follows one GET through its four passes on the failing host and then to the live one. The
// replays are due 1, 2 and 3 seconds after the failure before them, so 6 seconds of the fake clock
// pass in total, and each is checked to the millisecond.
TEST_F(PanelSession, AGetToADeadHostIsReplayedAtOneTwoThreeSecondsThenFailsOver)
{
    PanelSim flaky;
    ASSERT_TRUE(flaky.start());
    makeServices("v2board", {flaky.httpBase(), sim.httpBase()});
    // the flaky host answered the first probe; from now on it answers with
    // bytes that are no HTTP answer (a transient failure, and no time-out)
    flaky.setOverride(QStringLiteral("/api/v1/user/info"), Reply::of(Reply::Mode::garbage));
    // The guest configuration route is broken as well, so the failover cannot settle on this host
    // again and has to go on to the live one, as the base URL at the end shows.
    flaky.setOverride(QStringLiteral("/api/v1/guest/comm/config"), Reply::of(Reply::Mode::garbage));
    api->updateBaseUrl(flaky.httpBase() + QStringLiteral("/api/v1"));
    api->setTokenInMemory(QStringLiteral("tok-1"));

    // Put in place only after the services are connected. From here on the replay pauses pass when
    // the test advances the clock, while waitUntil() goes on in real time and lets the network
    // events through.
    FakeClock clock;
    auto info = run(api->http().send(RequestOptions::get(QStringLiteral("/user/info"))));
    const QString path = QStringLiteral("/api/v1/user/info");
    // (the network library may itself resend a request the host hung up on:
    // a pass is every request up to the pause)
    int seen = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(testutil::waitUntil([&] { return flaky.countOf(path) > seen; }));
        testutil::waitUntil([] { return false; }, 150); // the failure arrives
        // Sampled after the pause and not right after the first request, so that resends by the
        // network library are counted into this pass and are not mistaken for a replay.
        seen = flaky.countOf(path);
        // Stops one millisecond short of the due time. For the second replay the clock moves 1999
        // ms, nothing may arrive, and the last millisecond then lets the request out.
        clock.advance(attempt * 1000 - 1);
        testutil::waitUntil([] { return false; }, 50);
        EXPECT_EQ(flaky.countOf(path), seen) << "replay " << attempt << " came early";
        clock.advance(1);
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return flaky.countOf(path) > seen; }));
    // then one failover: the configuration again, the live host, the replay there
    ASSERT_TRUE(finish(info));
    ASSERT_TRUE(info->value) << info->errorText().toStdString();
    EXPECT_EQ(info->value->data["data"]["email"], "user@dravik.test");
    // One original request and three replays make at least four. Resends inside a pass can raise
    // the number, so an exact count would fail at random. The live host gets exactly one, because
    // the failover replays the call a single time.
    EXPECT_GE(flaky.countOf(path), 4);
    EXPECT_EQ(sim.countOf(path), 1);
    // The failover moves the shared base URL too, so later calls start at the live host and do not
    // go through the dead one again.
    EXPECT_EQ(currentApiBaseUrl().value_or(QString()), sim.httpBase() + QStringLiteral("/api/v1"));
    EXPECT_FALSE(api->failoverRunning());
    // the configuration stayed the whole time
    EXPECT_TRUE(config->currentConfig());
}

// A host that accepts and never answers: a time-out is replayed once, and
// the call, its replay included, ends within the one overall limit; out of
// time, there is no failover.
TEST_F(PanelSession, AStalledCallEndsWithinTheCallLimitWithOneTimeOutReplay)
{
    PanelSim stalled;
    ASSERT_TRUE(stalled.start());
    makeServices("v2board", {stalled.httpBase(), sim.httpBase()});
    // A stall differs from the garbage answer used above. The connection stays open without a
    // reply, so the call can end only through its time limits, and a time-out has a shorter replay
    // allowance.
    stalled.setOverride(QStringLiteral("/api/v1/user/info"), Reply::of(Reply::Mode::stall));
    api->updateBaseUrl(stalled.httpBase() + QStringLiteral("/api/v1"));
    api->setTokenInMemory(QStringLiteral("tok-1"));
    const QString path = QStringLiteral("/api/v1/user/info");

    FakeClock clock;
    struct Case {
        const char *name;
        std::optional<qint64> receiveMs;
        // The number of requests the stalled host should have seen for this case, the first one
        // included. The field after it is the fake time at which the call should have ended.
        int passes;
        qint64 endsByMs;
    };
    // The second case adds up as 10 s waiting for an answer, 1 s of pause and 10 s waiting for the
    // replay, which makes 21 000 ms. In the first case the opening pass uses up the whole limit,
    // so there is no time left for a replay.
    const Case cases[] = {
        // the page's own limits: the first pass already takes the whole call
        {"default limits", std::nullopt, 1, ApiService::kCallLimitMs},
        // a shorter receive limit: one replay after a second, then the end
        {"receive 10 s", 10'000, 2, 21'000},
    };
    // The simulator's count runs on from one case to the next. It is 1 after the first case, the
    // second waits for it to reach 2, and after the replay it has to be 3.
    int asked = 0;
    for (const Case &c : cases) {
        RequestOptions options = RequestOptions::get(QStringLiteral("/user/info"));
        options.receiveTimeoutMs = c.receiveMs;
        auto info = run(api->http().send(options));
        ASSERT_TRUE(testutil::waitUntil([&] { return stalled.countOf(path) == asked + 1; })) << c.name;
        qint64 elapsed = 0;
        // The clock moves in steps of 500 ms, with a short real wait before each step so that
        // sockets and timers are served in between. The bound of 300 s ends the loop when the call
        // hangs, and finish() below then reports it.
        while (!info->done && elapsed < 300'000) {
            testutil::waitUntil([] { return false; }, 5);
            clock.advance(500);
            elapsed += 500;
        }
        ASSERT_TRUE(finish(info, 1'000)) << c.name;
        ASSERT_TRUE(info->error) << c.name;
        // The end is seen only at a step of the loop, so one step of 500 ms is allowed either way.
        // For the second case that accepts 20 500 to 21 500 ms.
        EXPECT_LE(elapsed, c.endsByMs + 500) << c.name;
        EXPECT_GE(elapsed, c.endsByMs - 500) << c.name;
        asked += c.passes;
        EXPECT_EQ(stalled.countOf(path), asked) << c.name;
        EXPECT_EQ(sim.countOf(path), 0) << c.name;
        EXPECT_FALSE(api->failoverRunning()) << c.name;
    }
}

// A POST may have taken effect on the panel although its answer was lost, so it must go out once.
// The second half runs a GET through its replays on the only host there is and checks the text the
// user sees at the end.
TEST_F(PanelSession, APostIsNotReplayedAndTheLastFailureSaysRetriedThreeTimes)
{
    makeServices("v2board", {sim.httpBase()});
    FakeClock clock;
    sim.setOverride(QStringLiteral("/api/v1/user/order/save"), Reply::of(Reply::Mode::stall));
    auto post = run(api->http().send(RequestOptions::post(QStringLiteral("/user/order/save"))));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/api/v1/user/order/save")) == 1; }));
    testutil::waitUntil([] { return false; }, 50);
    clock.advance(35'000);
    ASSERT_TRUE(finish(post));
    // The POST has already failed as a receive time-out. Ten more seconds are longer than the
    // replay pauses of 1, 2 and 3 seconds together, so a replay that was wrongly scheduled would
    // show up in the count below.
    clock.advance(10'000);
    testutil::waitUntil([] { return false; }, 100);
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/user/order/save")), 1);
    try {
        std::rethrow_exception(post->error);
    } catch (const PanelHttpError &e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::receiveTimeout);
    }

    // a GET that keeps failing everywhere (no time-out: the host answers
    // with bytes that are no HTTP answer) ends with the fixed failure after
    // three replays; the network library may resend within a pass itself
    sim.setOverride(QStringLiteral("/api/v1/user/info"), Reply::of(Reply::Mode::garbage));
    auto get = run(api->http().send(RequestOptions::get(QStringLiteral("/user/info"))));
    int seen = 0;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/api/v1/user/info")) > seen; }));
        testutil::waitUntil([] { return false; }, 150);
        seen = sim.countOf(QStringLiteral("/api/v1/user/info"));
        clock.advance(attempt * 1000);
    }
    ASSERT_TRUE(finish(get));
    ASSERT_TRUE(get->error);
    try {
        std::rethrow_exception(get->error);
    } catch (const PanelHttpError &e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::unknown);
        // After the last replay the raw network failure gives way to one fixed, translated text.
        // The kind stays unknown, so code that looks at the kind can still tell it from a
        // time-out.
        EXPECT_EQ(e.errorValue(), appLocalizations().requestFailedRetries());
    }
    // the same host came back from the check, and no other: no failover replay
    const int passes = sim.countOf(QStringLiteral("/api/v1/user/info"));
    // The last sample was taken before the third replay was let out, so a higher count proves that
    // this replay reached the host. The wait after it shows that no further one follows.
    EXPECT_GT(passes, seen);
    testutil::waitUntil([] { return false; }, 100);
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/user/info")), passes);
}

TEST_F(PanelSession, LoginRefusalsSendNothingAndASignInStoresTheTokenEncrypted)
{
    makeServices("v2board", {sim.httpBase()});
    // Connecting has already sent requests. Emptying the log lets the counts of zero below speak
    // for the refused sign-ins alone.
    sim.clearLog();
    const auto &l10n = appLocalizations();
    // Input is trimmed before it is judged. Blanks count as empty, and the last password has nine
    // characters as typed but five after trimming, which is too short.
    const struct {
        const char *email, *password;
        QString text;
    } refusals[] = {{"  ", "secret123", l10n.pleaseInputEmail()},
                    {"user@dravik.test", "   ", l10n.pleaseInputPassword()},
                    {"user@dravik.test", "  12345  ", l10n.passwordTooShort()}};
    for (const auto &r : refusals) {
        auto attempt = run(api->login(QString::fromUtf8(r.email), QString::fromUtf8(r.password)));
        ASSERT_TRUE(finish(attempt));
        EXPECT_EQ(attempt->errorText(), r.text);
    }
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/passport/auth/login")), 0);
    EXPECT_EQ(sim.countOf(QStringLiteral("/oss/main")), 0);

    // A refusal by the panel reaches the user in the panel's own words and leaves no token behind,
    // in memory or in storage.
    auto wrong = run(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("wrong-pass")));
    ASSERT_TRUE(finish(wrong));
    EXPECT_EQ(wrong->errorText(), QStringLiteral("邮箱或密码错误"));
    EXPECT_FALSE(api->isLoggedIn());
    EXPECT_FALSE(api->hasSavedToken());

    auto ok = run(api->login(QStringLiteral(" user@dravik.test "), QStringLiteral(" secret123 ")));
    ASSERT_TRUE(finish(ok));
    ASSERT_TRUE(ok->value) << ok->errorText().toStdString();
    EXPECT_EQ((*ok->value)["token"], "tok-1");
    EXPECT_TRUE(api->isLoggedIn());
    // The form was filled in with blanks around both values. The body shows that the trimmed ones
    // are sent, so the check and the request work on the same text.
    const Json sent = sim.requestsTo(QStringLiteral("/api/v1/passport/auth/login")).back().request.bodyJson();
    EXPECT_EQ(sent["email"], "user@dravik.test");
    EXPECT_EQ(sent["password"], "secret123");
    // Both stores are read under the same key. The plain preferences show the marked, encrypted
    // form, and the secure preferences give back the token itself, so it is not on disk in clear
    // text.
    const auto stored = prefs.getString(QStringLiteral("auth_token"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith(QStringLiteral("enc1:")));
    EXPECT_EQ(*secure.getString(QStringLiteral("auth_token")), QStringLiteral("tok-1"));
    EXPECT_TRUE(api->hasSavedToken());

    // the token travels raw in Authorization below the API root
    auto info = run(api->http().send(RequestOptions::get(QStringLiteral("/user/info"))));
    ASSERT_TRUE(finish(info));
    ASSERT_TRUE(info->value);
    EXPECT_EQ(sim.requestsTo(QStringLiteral("/api/v1/user/info")).back().request.header("Authorization"), "tok-1");

    // an HTML answer is a format error with the status in full-width parentheses
    sim.setOverride(QStringLiteral("/api/v1/passport/auth/login"), Reply::text("<html>oops</html>", 502, "text/html"), 1);
    auto html = run(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("secret123")));
    ASSERT_TRUE(finish(html));
    EXPECT_EQ(html->errorText(), l10n.loginFailedFormatError() + QStringLiteral("（502）"));
}

// Walks through the reasons for which a start-up does without a new sign-in: no token, a sign-in
// within the last 90 seconds, no stored credentials, or a refresh that is recent enough. The count
// of sign-in requests tells a skipped refresh from a real one, since both return true.
TEST_F(PanelSession, SilentReloginAndTheGracePeriod)
{
    // Installed before the services exist, so that the time noted at sign-in comes from the same
    // clock the test advances later.
    FakeClock clock;
    makeServices("v2board", {sim.httpBase()});
    auto none = run(api->refreshTokenOnAppStartup(true));
    ASSERT_TRUE(finish(none));
    EXPECT_FALSE(*none->value); // no token

    auto signIn = run(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("secret123")));
    ASSERT_TRUE(finish(signIn));
    const int logins = sim.countOf(QStringLiteral("/api/v1/passport/auth/login"));
    clock.advance(60'000);
    auto graced = run(api->refreshTokenOnAppStartup(false));
    ASSERT_TRUE(finish(graced));
    EXPECT_TRUE(*graced->value);
    // forced, without stored credentials: false, the token stays
    auto forced = run(api->refreshTokenOnAppStartup(true));
    ASSERT_TRUE(finish(forced));
    EXPECT_FALSE(*forced->value);
    EXPECT_TRUE(api->isLoggedIn());
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/passport/auth/login")), logins);

    // The sign-in above did not leave credentials that a silent sign-in could use, as the forced
    // attempt has just shown. They are stored by hand here to open that path.
    secure.setString(QStringLiteral("email"), QStringLiteral("user@dravik.test"));
    secure.setString(QStringLiteral("password"), QStringLiteral("secret123"));
    // The sign-in now lies 60 + 40 = 100 seconds back, so the grace period no longer answers and
    // the stored refresh time decides.
    clock.advance(40'000); // past the 90 s grace
    prefs.setInt(QStringLiteral("last_token_refresh_at"), clock.nowMs() - 10 * 60 * 1000);
    auto recent = run(api->refreshTokenOnAppStartup(false));
    ASSERT_TRUE(finish(recent));
    EXPECT_TRUE(*recent->value);
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/passport/auth/login")), logins);
    // At 10 minutes the old token was still good enough, at 31 minutes a new sign-in is due.
    // Exactly one more request must follow, and the stored time must equal the clock, which stands
    // still between calls.
    prefs.setInt(QStringLiteral("last_token_refresh_at"), clock.nowMs() - 31 * 60 * 1000);
    auto again = run(api->refreshTokenOnAppStartup(false));
    ASSERT_TRUE(finish(again));
    EXPECT_TRUE(*again->value);
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/passport/auth/login")), logins + 1);
    EXPECT_EQ(*prefs.getInt(QStringLiteral("last_token_refresh_at")), clock.nowMs());
}

// A silent sign-in can be overtaken by the user while its answer is on the way. Each case changes
// the session during that wait, and the late answer must then report false and leave both the
// memory and the stored token as the newer action set them.
TEST_F(PanelSession, ALateSilentReloginNeverReplacesANewerSession)
{
    sim.fixture()["users"].push_back(Json{{"email", "other@dravik.test"}, {"password", "secret456"}, {"token", "tok-2"}});
    makeServices("v2board", {sim.httpBase()});
    secure.setString(QStringLiteral("email"), QStringLiteral("user@dravik.test"));
    secure.setString(QStringLiteral("password"), QStringLiteral("secret123"));
    const QString loginPath = QStringLiteral("/api/v1/passport/auth/login");

    // (what happens while the re-login's answer is held, the token expected afterwards)
    const struct {
        const char *name;
        std::function<void()> meanwhile;
        std::optional<QString> token;
    } cases[] = {
        {"signed out", [this] { ASSERT_TRUE(finish(runVoid(api->clearSavedToken()))); }, std::nullopt},
        {"signed in as someone else",
         [this] {
             auto other = run(api->login(QStringLiteral("other@dravik.test"), QStringLiteral("secret456")));
             ASSERT_TRUE(finish(other));
             ASSERT_TRUE(other->value) << other->errorText().toStdString();
         },
         QStringLiteral("tok-2")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        api->setTokenInMemory(QStringLiteral("old-token"));
        // The override holds a single request. The silent sign-in takes it, so the user's own
        // sign-in in the second case passes straight through on the same route.
        sim.setOverride(loginPath, Reply::of(Reply::Mode::hold), 1);
        auto relogin = run(api->refreshTokenOnAppStartup(true));
        // The held request must have arrived before the session changes. Otherwise the wrong
        // request could be the one held, and the case would not test a late answer.
        ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(loginPath) == 1; }));
        c.meanwhile();
        ASSERT_EQ(sim.release(loginPath), 1);
        ASSERT_TRUE(finish(relogin));
        EXPECT_FALSE(*relogin->value);
        EXPECT_EQ(api->_getToken(), c.token);
        EXPECT_EQ(secure.getString(QStringLiteral("auth_token")), c.token);
    }

    // undisturbed, it stores its token
    api->setTokenInMemory(QStringLiteral("old-token"));
    auto plain = run(api->refreshTokenOnAppStartup(true));
    ASSERT_TRUE(finish(plain));
    EXPECT_TRUE(*plain->value);
    EXPECT_EQ(api->_getToken(), QStringLiteral("tok-1"));
}

// Covers the path from a rejected token to the login page: how the failure is recognised, that
// nothing happens in the background, and that two reports of the same expiry lead to one clean-up.
TEST_F(PanelSession, AnExpiredSessionClearsTheTokenAndNavigatesOnce)
{
    makeServices("v2board", {sim.httpBase()});
    FakeShell shell;
    SessionAuth::setShell(&shell);
    auto signIn = run(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("secret123")));
    ASSERT_TRUE(finish(signIn));
    const quint64 generation = api->sessionGeneration();

    api->setTokenInMemory(QStringLiteral("stale"));
    auto info = run(api->http().send(RequestOptions::get(QStringLiteral("/user/info"))));
    ASSERT_TRUE(finish(info));
    ASSERT_TRUE(info->error);
    EXPECT_TRUE(SessionAuth::isSessionInvalidApiError(info->error));
    // The phrase is matched whatever its letter case and with runs of white space counted as one
    // blank. The status text is stricter: "HTTP 401" matches in capitals only.
    EXPECT_TRUE(SessionAuth::isSessionInvalidApiError(QStringLiteral("Token   IS\texpired")));
    EXPECT_TRUE(SessionAuth::isSessionInvalidApiError(QStringLiteral("failed: HTTP 401")));
    EXPECT_FALSE(SessionAuth::isSessionInvalidApiError(QStringLiteral("failed: http 401")));
    // Here the code decides and not the text. Both refusals carry the same words, but 40003 means
    // an invalid session and 40001 does not.
    EXPECT_TRUE(SessionAuth::isSessionInvalidApiError(std::make_exception_ptr(PpanelRefusal(QStringLiteral("whatever"), 40003))));
    EXPECT_FALSE(SessionAuth::isSessionInvalidApiError(std::make_exception_ptr(PpanelRefusal(QStringLiteral("whatever"), 40001))));

    // in the background nothing changes
    shell.foreground = false;
    auto background = runVoid(SessionAuth::navigateToLoginAfterSessionExpired(*api));
    ASSERT_TRUE(finish(background));
    EXPECT_TRUE(api->isLoggedIn());
    EXPECT_EQ(shell.navigations, 0);

    shell.foreground = true;
    // Holds the first call inside clearPanelCells(). The second call then finishes while the first
    // is still open, which shows that it neither repeats the work nor waits for it.
    shell.gate = Promise<>();
    auto first = runVoid(SessionAuth::navigateToLoginAfterSessionExpired(*api));
    auto second = runVoid(SessionAuth::navigateToLoginAfterSessionExpired(*api));
    ASSERT_TRUE(finish(second));
    EXPECT_FALSE(first->done);
    shell.gate->complete();
    ASSERT_TRUE(finish(first));
    EXPECT_EQ(shell.navigations, 1);
    EXPECT_EQ(shell.cleared, 1);
    EXPECT_EQ(shell.marks, 1);
    EXPECT_FALSE(api->isLoggedIn());
    EXPECT_FALSE(prefs.getString(QStringLiteral("auth_token")).has_value());
    // Signing out raises the generation, so work started in the old session can tell that it is
    // out of date.
    EXPECT_GT(api->sessionGeneration(), generation);
}

// Runs the account routes in an order that builds on itself: the account registered first is the
// one found as a duplicate and the one whose password is reset. The panel's own messages are
// expected word for word, and translated texts where it gave none.
TEST_F(PanelSession, PrimaryDialectAccountRoutes)
{
    // The suffix list is untidy on purpose. The bare domain gains its @, the one that has it stays
    // as it is, and the empty and null entries are dropped. The switch given as "on" comes out as
    // 1.
    sim.fixture()["commConfig"] = Json{{"is_email_verify", 1}, {"email_whitelist_suffix", Json::array({"qq.com", "@x.io", "", nullptr})},
                                       {"is_recaptcha", "on"}};
    makeServices("v2board", {sim.httpBase()});
    const auto &l10n = appLocalizations();

    auto registered = run(api->registerAccount(std::nullopt, std::nullopt, QStringLiteral("cf-tok"), QStringLiteral("new@dravik.test"),
                                               QStringLiteral("246810"), QString(), QStringLiteral("pass1234")));
    ASSERT_TRUE(finish(registered));
    ASSERT_TRUE(registered->value) << registered->errorText().toStdString();
    const Json form = sim.requestsTo(QStringLiteral("/api/v1/passport/auth/register")).back().request.bodyJson();
    EXPECT_EQ(form["recaptcha_data"], "cf-tok");
    // An empty invite code is still sent as an empty field and is not left out of the form.
    EXPECT_EQ(form["invite_code"], "");
    auto duplicate = run(api->registerAccount(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("new@dravik.test"), std::nullopt,
                                              QString(), QStringLiteral("pass1234")));
    ASSERT_TRUE(finish(duplicate));
    EXPECT_EQ(duplicate->errorText(), QStringLiteral("邮箱已在系统中存在"));

    auto reset = runVoid(api->resetPassword(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("new@dravik.test"),
                                            QStringLiteral("246810"), QStringLiteral("pass5678")));
    ASSERT_TRUE(finish(reset));
    EXPECT_TRUE(reset->value);
    auto badCode = runVoid(api->resetPassword(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("new@dravik.test"),
                                              QStringLiteral("000000"), QStringLiteral("pass5678")));
    ASSERT_TRUE(finish(badCode));
    EXPECT_EQ(badCode->errorText(), QStringLiteral("邮箱验证码有误"));

    auto code = runVoid(api->sendEmailVerify(QStringLiteral("new@dravik.test")));
    ASSERT_TRUE(finish(code));
    EXPECT_TRUE(code->value);
    auto badEmail = runVoid(api->sendEmailVerify(QStringLiteral("not-an-email")));
    ASSERT_TRUE(finish(badEmail));
    EXPECT_EQ(badEmail->errorText(), QStringLiteral("邮箱格式不正确"));
    sim.setOverride(QStringLiteral("/api/v1/passport/comm/sendEmailVerify"), Reply::text("<html/>", 503, "text/html"), 1);
    auto html = runVoid(api->sendEmailVerify(QStringLiteral("new@dravik.test")));
    ASSERT_TRUE(finish(html));
    EXPECT_EQ(html->errorText(), l10n.serverErrorWithStatus(503));

    // Registering does not sign in. An account was created above, yet the password change is
    // refused for want of a session.
    auto notSigned = run(api->changePassword(QStringLiteral("a"), QStringLiteral("b")));
    ASSERT_TRUE(finish(notSigned));
    EXPECT_EQ(notSigned->errorText(), l10n.notLoggedInCannotChangePassword());
    auto signIn = run(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("secret123")));
    ASSERT_TRUE(finish(signIn));
    auto changed = run(api->changePassword(QStringLiteral("secret123"), QStringLiteral("secret456")));
    ASSERT_TRUE(finish(changed));
    EXPECT_TRUE(changed->value && *changed->value) << changed->errorText().toStdString();
    EXPECT_EQ(sim.requestsTo(QStringLiteral("/api/v1/user/changePassword")).back().request.header("Content-Type"), "application/json");
    auto wrongOld = run(api->changePassword(QStringLiteral("nope"), QStringLiteral("secret456")));
    ASSERT_TRUE(finish(wrongOld));
    EXPECT_EQ(wrongOld->errorText(), QStringLiteral("旧密码有误"));

    auto whitelist = run(api->fetchEmailWhitelistConfig());
    ASSERT_TRUE(finish(whitelist));
    ASSERT_TRUE(whitelist->value) << whitelist->errorText().toStdString();
    EXPECT_EQ((*whitelist->value)["email_whitelist_suffix"], Json::array({"@qq.com", "@x.io"}));
    EXPECT_EQ((*whitelist->value)["is_recaptcha"], 1);
    // the map is cached for the dialect: a second call needs no answer of the panel
    sim.setOverride(QStringLiteral("/api/v1/guest/comm/config"), Reply::json(Json{{"message", "down"}}, 500));
    auto again = run(api->fetchEmailWhitelistConfig());
    ASSERT_TRUE(finish(again));
    ASSERT_TRUE(again->value) << again->errorText().toStdString();
    EXPECT_EQ((*again->value)["is_email_verify"], 1);
}

// The same routes in the second dialect, where field names, paths and the form of the answers
// differ but the calls of the client stay the same.
TEST_F(PanelSession, SecondDialectAccountRoutes)
{
    // The domains come as one string with mixed separators, and a switch comes as the string "1".
    // The last expectations show the normal form: three entries with an @ in front, and the
    // numbers 1.
    sim.fixture()["siteConfig"] = Json{{"verify", Json{{"enable_register_verify", true}, {"turnstile_site_key", "site-key"}}},
                                       {"auth", Json{{"email", Json{{"enable_verify", true}, {"enable_domain_suffix", "1"},
                                                                   {"domain_suffix_list", "a.io;b.io\nc.io"}}}}}};
    makeServices("ppanel", {sim.httpBase()});
    EXPECT_EQ(currentApiBaseUrl().value_or(QString()), sim.httpBase() + QStringLiteral("/v1/"));
    const auto &l10n = appLocalizations();

    auto refused = run(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("bad-pass")));
    ASSERT_TRUE(finish(refused));
    EXPECT_EQ(refused->errorText(), QStringLiteral("Incorrect email or password"));
    auto ok = run(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("secret123"), std::nullopt, QStringLiteral("cap-1")));
    ASSERT_TRUE(finish(ok));
    ASSERT_TRUE(ok->value) << ok->errorText().toStdString();
    EXPECT_EQ(*secure.getString(QStringLiteral("auth_token")), QStringLiteral("tok-1"));
    const Json body = sim.requestsTo(QStringLiteral("/v1/auth/login")).back().request.bodyJson();
    EXPECT_EQ(body["identifier"], "user@dravik.test");
    EXPECT_EQ(body["captcha_id"], "cap-1");
    // The captcha id was given without an answer text, and a missing value is left out of the body
    // instead of being sent as null.
    EXPECT_FALSE(body.contains("captcha"));

    auto registered = run(api->registerAccount(std::nullopt, std::nullopt, QStringLiteral("cf"), QStringLiteral("v1@dravik.test"),
                                               QStringLiteral("246810"), QStringLiteral("INV"), QStringLiteral("pass1234")));
    ASSERT_TRUE(finish(registered));
    ASSERT_TRUE(registered->value) << registered->errorText().toStdString();
    auto duplicate = run(api->registerAccount(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("v1@dravik.test"), std::nullopt,
                                              QString(), QStringLiteral("pass1234")));
    ASSERT_TRUE(finish(duplicate));
    EXPECT_EQ(duplicate->errorText(), QStringLiteral("User already exists"));

    auto reset = runVoid(api->resetPassword(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("v1@dravik.test"), QStringLiteral("246810"),
                                            QStringLiteral("pass5678")));
    ASSERT_TRUE(finish(reset));
    EXPECT_TRUE(reset->value) << reset->errorText().toStdString();
    auto badReset = runVoid(api->resetPassword(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("v1@dravik.test"),
                                               QStringLiteral("1"), QStringLiteral("pass5678")));
    ASSERT_TRUE(finish(badReset));
    EXPECT_EQ(badReset->errorText(), QStringLiteral("Verification code error"));

    auto code = runVoid(api->sendEmailVerify(QStringLiteral("v1@dravik.test"), true));
    ASSERT_TRUE(finish(code));
    EXPECT_TRUE(code->value) << code->errorText().toStdString();
    // The second argument of sendEmailVerify() chooses the purpose of the code, and with true the
    // request carries type 2.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("/v1/common/send_code")).back().request.bodyJson()["type"], 2);
    auto badCode = runVoid(api->sendEmailVerify(QStringLiteral("nope")));
    ASSERT_TRUE(finish(badCode));
    EXPECT_EQ(badCode->errorText(), QStringLiteral("Invalid email"));

    // the server's one password route takes the new password alone; the new
    // one signs in afterwards and the old one no longer does
    auto changed = run(api->changePassword(QStringLiteral("secret123"), QStringLiteral("n3w-pass")));
    ASSERT_TRUE(finish(changed));
    EXPECT_TRUE(changed->value && *changed->value) << changed->errorText().toStdString();
    ASSERT_EQ(sim.countOf(QStringLiteral("/v1/public/user/password")), 1);
    // A copy: the list of requests is a temporary.
    const auto sent = sim.requestsTo(QStringLiteral("/v1/public/user/password")).back().request;
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.bodyJson(), (Json{{"password", "n3w-pass"}}));
    auto refusedChange = run(api->changePassword(QStringLiteral("n3w-pass"), QString()));
    ASSERT_TRUE(finish(refusedChange));
    EXPECT_EQ(refusedChange->errorText(), QStringLiteral("Invalid params"));
    auto oldOne = run(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("secret123")));
    ASSERT_TRUE(finish(oldOne));
    EXPECT_EQ(oldOne->errorText(), QStringLiteral("Incorrect email or password"));
    auto newOne = run(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("n3w-pass")));
    ASSERT_TRUE(finish(newOne));
    EXPECT_TRUE(newOne->value) << newOne->errorText().toStdString();
    api->setTokenInMemory(QStringLiteral("stale"));
    auto expired = run(api->changePassword(QStringLiteral("x"), QStringLiteral("y")));
    ASSERT_TRUE(finish(expired));
    // The user reads the general failure text, while the error object still says that the session
    // is invalid. A caller that wants to send the user to the login page has to look at the error
    // and not at its text.
    EXPECT_EQ(expired->errorText(), l10n.changePasswordFailed());
    EXPECT_TRUE(SessionAuth::isSessionInvalidApiError(expired->error));

    auto captcha = run(api->fetchPpanelCaptchaGenerate());
    ASSERT_TRUE(finish(captcha));
    ASSERT_TRUE(captcha->value) << captcha->errorText().toStdString();
    EXPECT_EQ(captcha->value->id, "cap-1");
    ASSERT_TRUE(captcha->value->imageBytes);
    // A PNG file begins with the byte 0x89 and the letters PNG, so this checks that the picture
    // arrives decoded and not as base64 text.
    EXPECT_TRUE(captcha->value->imageBytes->startsWith("\x89PNG"));

    auto comm = run(api->fetchEmailWhitelistConfig());
    ASSERT_TRUE(finish(comm));
    ASSERT_TRUE(comm->value) << comm->errorText().toStdString();
    EXPECT_EQ((*comm->value)["is_email_verify"], 1);
    EXPECT_EQ((*comm->value)["enable_register_turnstile"], 1); // a site key with no captcha type named
    EXPECT_EQ((*comm->value)["email_whitelist_suffix"], Json::array({"@a.io", "@b.io", "@c.io"}));
}

// The picture may come with or without a data URL prefix and with blanks around it; "aGk=" decodes
// to "hi" either way. Text that is not base64, or is blank, gives no picture instead of an empty
// one.
TEST(PpanelCaptcha, ImageDecoding)
{
    EXPECT_EQ(PpanelHttp::decodeCaptchaImage(Json("data:image/png;base64, aGk= ")), QByteArray("hi"));
    EXPECT_EQ(PpanelHttp::decodeCaptchaImage(Json("aGk=")), QByteArray("hi"));
    EXPECT_FALSE(PpanelHttp::decodeCaptchaImage(Json("%%%")).has_value());
    EXPECT_FALSE(PpanelHttp::decodeCaptchaImage(Json("  ")).has_value());
    // A numeric id turns into text, and the picture is also found inside a nested object. The
    // second answer uses other key names and a broken picture, and its id survives all the same.
    const auto [id, image] = PpanelHttp::parseCaptchaGenerateData(Json{{"captcha_id", 7}, {"image", Json{{"b64", "aGk="}}}});
    EXPECT_EQ(id, "7");
    EXPECT_EQ(image, QByteArray("hi"));
    const auto [id2, none] = PpanelHttp::parseCaptchaGenerateData(Json{{"key", "k"}, {"img", "%%%"}});
    EXPECT_EQ(id2, "k");
    EXPECT_FALSE(none.has_value());
}
