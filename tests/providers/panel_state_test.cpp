// The panel state cells against the panel simulator: cache restore, refresh
// throttles, the refresh signal, network restore and session changes.
#include "providers/panel_state.h"

#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"

#include "l10n/l10n.h"
#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using panelsim::PanelSim;
using panelsim::Reply;

namespace {

using testutil::Result;
using testutil::finish;
using testutil::run;
using testutil::runVoid;

const QString kInfo = QStringLiteral("/api/v1/user/info");
const QString kSubscribe = QStringLiteral("/api/v1/user/getSubscribe");
const QString kStat = QStringLiteral("/api/v1/user/getStat");
const QString kProbe = QStringLiteral("/api/v1/guest/comm/config");

class PanelCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}},
                                              Json{{"email", "next@dravik.test"}, {"password", "secret456"}, {"token", "tok-2"}}});
        setCurrentApiBaseUrl(std::nullopt);
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", "v2board"}, {"SubscribeUa", "Dravik"}};
        ASSERT_TRUE(panel.connect("v2board", config));
        auto save = runVoid(api->saveToken(QStringLiteral("tok-1")));
        ASSERT_TRUE(finish(save));
        api->_markExplicitLoginCompleted();
        PanelStateDeps deps;
        deps.api = api.get();
        deps.config = config_.get();
        deps.prefs = &prefs;
        deps.secure = &secure;
        deps.fetchWithdrawConfig = [this]() -> QCoro::Task<Json> { co_return Json{{"currency_symbol", symbol.toStdString()}}; };
        deps.updateTicketCounters = [this](const QList<qint64> &list) { counters = list; };
        state = std::make_unique<PanelState>(deps);
        sim.clearLog();
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }
    Json &user(int i) { return sim.fixture()["users"][i]; }
    void settle(int ms = 50) { testutil::waitUntil([] { return false; }, ms); }

    PanelSim sim;
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    std::unique_ptr<ConfigService> &config_ = panel.config;
    std::unique_ptr<ApiService> &api = panel.api;
    std::unique_ptr<PanelState> state;
    QString symbol = QStringLiteral("$");
    QList<qint64> counters;
};

} // namespace

TEST(PanelStatus, FromInfo)
{
    const auto &t = appLocalizations();
    SubscribeInfo s = SubscribeInfo::empty();
    s.expiredAt = 1; // long ago
    EXPECT_EQ(subscriptionStatusFromInfo(s), (SubscriptionStatus{false, t.planExpired()}));
    s.expiredAt.reset();
    EXPECT_EQ(subscriptionStatusFromInfo(s), (SubscriptionStatus{false, t.noPlan()}));
    s.plan.id = 4;
    EXPECT_EQ(subscriptionStatusFromInfo(s), (SubscriptionStatus{true, std::nullopt}));
    EXPECT_EQ(panelRefreshKindText(PanelRefreshKind::networkRestored), "PanelRefreshKind.networkRestored");
}

// A message that stays up reads in the language loaded after it was made.
TEST(PanelStatus, TheMessageFollowsALanguageChange)
{
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    SubscribeInfo s = SubscribeInfo::empty();
    s.expiredAt = 1;
    const SubscriptionStatus status = subscriptionStatusFromInfo(s);
    const QString english = appLocalizations().planExpired();
    EXPECT_EQ(status.messageText(), english);

    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    const QString japanese = appLocalizations().planExpired();
    EXPECT_NE(japanese, english);
    EXPECT_EQ(status.messageText(), japanese);
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    EXPECT_EQ(status.messageText(), english);
    // A fixed text reads the same in every language.
    EXPECT_EQ((SubscriptionStatus{false, QStringLiteral("server words")}).messageText(), "server words");
}

TEST_F(PanelCells, TheSignalTickGrowsByOnePerSignal)
{
    QList<PanelRefreshSignalValue> seen;
    auto sub = state->refreshSignal->listen([&](const PanelRefreshSignalValue &, const PanelRefreshSignalValue &v) { seen.append(v); });
    EXPECT_EQ(state->refreshSignal->value(), (PanelRefreshSignalValue{PanelRefreshKind::login, 0}));
    state->notifyPaymentSuccess();
    state->notifyPaymentSuccess();
    state->notifyLoginSuccess();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0], (PanelRefreshSignalValue{PanelRefreshKind::payment, 1}));
    EXPECT_EQ(seen[1], (PanelRefreshSignalValue{PanelRefreshKind::payment, 2}));
    EXPECT_EQ(seen[2], (PanelRefreshSignalValue{PanelRefreshKind::login, 3}));
}

TEST_F(PanelCells, CacheIsRestoredBeforeTheBackgroundRefresh)
{
    secure.setString(QStringLiteral("cached_user_info"), QStringLiteral(R"({"email":"cached@x","uuid":"","balance":5,"commission_balance":0})"));
    secure.setString(QStringLiteral("cached_subscribe_info"), QStringLiteral(R"({"plan":{"id":0,"name":"x","month_price":null},"u":3})"));
    prefs.setString(QStringLiteral("cached_currency_symbol"), QStringLiteral("€"));
    user(0)["info"] = Json{{"email", "user@dravik.test"}, {"balance", 99}};
    user(0)["stat"] = Json::array({1, 2, 3});
    sim.setOverride(kInfo, Reply::of(Reply::Mode::hold), 1);

    auto restore = runVoid(state->restorePanelCache());
    ASSERT_TRUE(finish(restore));
    ASSERT_TRUE(state->userInfo->value());
    EXPECT_EQ(state->userInfo->value()->email, "cached@x");
    ASSERT_TRUE(state->subscribeInfo->value());
    EXPECT_EQ(state->subscribeInfo->value()->u, 3);
    EXPECT_EQ(state->subscriptionStatus->value(), (SubscriptionStatus{false, appLocalizations().noPlan()}));
    EXPECT_EQ(state->currencySymbol->value(), "€");
    EXPECT_EQ(currentCurrencySymbol(), "€");

    state->refreshPanelDataInBackground();
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kInfo) == 1; }));
    EXPECT_EQ(state->userInfo->value()->email, "cached@x"); // the cache shows until the answer
    sim.release(kInfo);
    ASSERT_TRUE(testutil::waitUntil([&] { return state->userInfo->value()->balance == 99 && counters.size() == 3; }));
    EXPECT_EQ(state->currencySymbol->value(), "$");
    EXPECT_EQ(prefs.getString(QStringLiteral("cached_currency_symbol")), QStringLiteral("$"));
    EXPECT_EQ(sim.countOf(kSubscribe), 0); // the background refresh leaves the subscription alone
    const auto stored = secure.getString(QStringLiteral("cached_user_info"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains(QStringLiteral("\"balance\":99")));

    // an undecodable cache leaves the cell as it was
    secure.setString(QStringLiteral("cached_user_info"), QStringLiteral("{not json"));
    auto again = runVoid(state->restoreUserInfoFromCache());
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(state->userInfo->value()->balance, 99);
}

TEST_F(PanelCells, UnforcedRefreshesAreThrottledForcedOnesAreNot)
{
    FakeClock clock;
    // an address in the answer: no address retries on the clock
    user(0)["subscribe"] = Json{{"plan_id", 1}, {"subscribe_url", "https://sub.dravik.test/s/abc"}};
    auto first = runVoid(state->refreshPanelDataSilently(false, true));
    ASSERT_TRUE(finish(first));
    EXPECT_EQ(sim.countOf(kInfo), 1);
    EXPECT_EQ(sim.countOf(kSubscribe), 1);
    EXPECT_EQ(sim.countOf(kStat), 1);

    // the user read would be due again; the 30 s window holds the whole refresh back
    state->clearUserInfo();
    clock.advance(10'000);
    auto second = runVoid(state->refreshPanelDataSilently(false, true));
    ASSERT_TRUE(finish(second));
    EXPECT_EQ(sim.countOf(kInfo), 1);

    // a forced refresh runs inside the window and does not move it
    auto forced = runVoid(state->refreshPanelDataSilently(true, true));
    ASSERT_TRUE(finish(forced));
    EXPECT_EQ(sim.countOf(kInfo), 2);
    EXPECT_EQ(sim.countOf(kSubscribe), 2);
    EXPECT_EQ(sim.countOf(kStat), 2);
    state->clearUserInfo();
    clock.advance(19'999);
    auto inside = runVoid(state->refreshPanelDataSilently(false, false));
    ASSERT_TRUE(finish(inside));
    EXPECT_EQ(sim.countOf(kInfo), 2);
    clock.advance(2);
    auto after = runVoid(state->refreshPanelDataSilently(false, false));
    ASSERT_TRUE(finish(after));
    EXPECT_EQ(sim.countOf(kInfo), 3);      // the window opened 30 s after the first refresh
    EXPECT_EQ(sim.countOf(kSubscribe), 2); // not asked for
    EXPECT_EQ(sim.countOf(kStat), 2);      // the counters are fresh for 300 s

    // without a session nothing is sent
    auto out = runVoid(api->clearSavedToken());
    ASSERT_TRUE(finish(out));
    const int before = int(sim.log().size());
    auto none = runVoid(state->refreshPanelDataSilently(true, true, true));
    ASSERT_TRUE(finish(none));
    EXPECT_EQ(int(sim.log().size()), before);
}

TEST_F(PanelCells, ConcurrentRefreshesShareOneRunAForcedOneRunsAgain)
{
    user(0)["subscribe"] = Json{{"plan_id", 1}, {"subscribe_url", "https://sub.dravik.test/s/abc"}};
    sim.setOverride(kInfo, Reply::of(Reply::Mode::hold), 1);
    auto a = runVoid(state->refreshPanelDataSilently(false, true));
    auto b = runVoid(state->refreshPanelDataSilently(false, true));
    auto forced = runVoid(state->refreshPanelDataSilently(true, false));
    auto subA = runVoid(state->fetchSubscribeInfoIfNeeded());
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kInfo) == 1; }));
    settle();
    EXPECT_EQ(sim.countOf(kInfo), 1);
    sim.release(kInfo);
    ASSERT_TRUE(finish(a) && finish(b) && finish(forced) && finish(subA));
    EXPECT_EQ(sim.countOf(kSubscribe), 1); // the direct read and the refresh's read share one request
    EXPECT_EQ(sim.countOf(kInfo), 2);      // the forced refresh ran once more after the shared one
    EXPECT_EQ(sim.countOf(kStat), 2);
}

TEST_F(PanelCells, ForcedRefreshesAskedTogetherShareOneRunUnlessTheyWantMore)
{
    // An account without a plan (an empty subscription): two views opening
    // after a sign-in each force a refresh with the subscription.
    user(0)["subscribe"] = Json::object();
    sim.setOverride(kInfo, Reply::of(Reply::Mode::hold), 1);
    auto card = runVoid(state->refreshPanelDataSilently(true, true));
    auto account = runVoid(state->refreshPanelDataSilently(true, true));
    // A forced one without the subscription is covered too.
    auto lesser = runVoid(state->refreshPanelDataSilently(true, false));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kInfo) == 1; }));
    sim.release(kInfo);
    ASSERT_TRUE(finish(card) && finish(account) && finish(lesser));
    EXPECT_EQ(sim.countOf(kInfo), 1);
    EXPECT_EQ(sim.countOf(kSubscribe), 1);

    // One that wants more than the run in flight reads (the subscription)
    // runs again after it.
    sim.clearLog();
    sim.setOverride(kInfo, Reply::of(Reply::Mode::hold), 1);
    auto without = runVoid(state->refreshPanelDataSilently(true, false));
    auto with = runVoid(state->refreshPanelDataSilently(true, true));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kInfo) == 1; }));
    sim.release(kInfo);
    ASSERT_TRUE(finish(without) && finish(with));
    EXPECT_EQ(sim.countOf(kInfo), 2);
    EXPECT_EQ(sim.countOf(kSubscribe), 1);

    // A run of the previous session answers nobody of the next one.
    sim.clearLog();
    sim.setOverride(kInfo, Reply::of(Reply::Mode::hold), 1);
    auto before = runVoid(state->refreshPanelDataSilently(true, true));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kInfo) == 1; }));
    auto next = runVoid(api->saveToken(QStringLiteral("tok-2")));
    ASSERT_TRUE(finish(next));
    auto after = runVoid(state->refreshPanelDataSilently(true, true));
    settle();
    sim.release(kInfo);
    ASSERT_TRUE(finish(before) && finish(after));
    EXPECT_EQ(sim.countOf(kSubscribe), 2);
}

namespace {

// Runs the event loop and moves the fake clock in small steps until the
// operation ends: its pauses on the clock (the 600 ms retry, the 300 ms
// settle) pass without racing the real HTTP answers.
bool driveToEnd(FakeClock &clock, const std::shared_ptr<testutil::Result<bool>> &r, qint64 stepMs = 100)
{
    for (int i = 0; i < 400 && !r->done; ++i) {
        if (!testutil::waitUntil([&] { return r->done; }, 10))
            clock.advance(stepMs);
    }
    return r->done;
}

} // namespace

TEST_F(PanelCells, NetworkRestoreCollapsesWithinThreeSeconds)
{
    FakeClock clock;
    LogCapture log;
    auto handlings = [&] {
        int n = 0;
        for (const auto &line : log.lines)
            n += line.second.contains(QStringLiteral("补拉 OSS")) ? 1 : 0;
        return n;
    };
    auto a = runVoid(state->onNetworkRestored());
    auto b = runVoid(state->onNetworkRestored());
    ASSERT_TRUE(finish(b)); // collapsed: returns at once
    clock.advance(2'000);
    auto c = runVoid(state->onNetworkRestored());
    ASSERT_TRUE(finish(c));
    ASSERT_TRUE(driveToEnd(clock, a));
    EXPECT_EQ(handlings(), 1);
    EXPECT_EQ(state->refreshSignal->value(), (PanelRefreshSignalValue{PanelRefreshKind::networkRestored, 1}));
    ASSERT_TRUE(testutil::waitUntil([&] { return state->userInfo->value().has_value(); }));
    const int probesOfOne = sim.countOf(kProbe);
    EXPECT_GE(probesOfOne, 1);

    // signed out, 3 s after the last handling began: the hosts are checked
    // again, but the session is neither renewed nor signalled
    clock.advance(3'000);
    auto out = runVoid(api->clearSavedToken());
    ASSERT_TRUE(finish(out));
    sim.clearLog();
    auto d = runVoid(state->onNetworkRestored());
    ASSERT_TRUE(driveToEnd(clock, d));
    EXPECT_EQ(handlings(), 2);
    EXPECT_EQ(sim.countOf(kProbe), probesOfOne);
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/passport/auth/login")), 0);
    EXPECT_EQ(state->refreshSignal->value().tick, 1);
}

TEST_F(PanelCells, NetworkRestoreSignsInAgainWhenTheSessionIsStale)
{
    // past the grace of the sign-in in SetUp, with no recent renewal on record
    FakeClock clock(QDateTime::currentMSecsSinceEpoch() + 3'600'000);
    secure.setString(QStringLiteral("email"), QStringLiteral("user@dravik.test"));
    secure.setString(QStringLiteral("password"), QStringLiteral("secret123"));
    user(0)["token"] = "tok-9"; // the panel has moved the session on
    user(0)["info"] = Json{{"email", "user@dravik.test"}, {"balance", 7}};
    auto r = runVoid(state->onNetworkRestored());
    ASSERT_TRUE(driveToEnd(clock, r));
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/passport/auth/login")), 1);
    EXPECT_EQ(api->_getToken(), QStringLiteral("tok-9"));
    EXPECT_EQ(state->refreshSignal->value(), (PanelRefreshSignalValue{PanelRefreshKind::networkRestored, 1}));
    ASSERT_TRUE(testutil::waitUntil([&] { return state->userInfo->value().has_value(); }));
    EXPECT_EQ(state->userInfo->value()->balance, 7);

    // half an hour on, with a wrong stored password: the renewal fails
    // quietly, the old session stays and the refresh that follows finds it
    // expired
    clock.advance(31 * 60'000);
    secure.setString(QStringLiteral("password"), QStringLiteral("wrong-pass"));
    user(0)["token"] = "tok-10";
    sim.clearLog();
    auto again = runVoid(state->onNetworkRestored());
    ASSERT_TRUE(driveToEnd(clock, again));
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/passport/auth/login")), 1);
    EXPECT_EQ(state->refreshSignal->value().tick, 2);
    ASSERT_TRUE(testutil::waitUntil([&] { return !api->isLoggedIn(); }));
}

TEST_F(PanelCells, FailedHostChecksLeaveNoMark)
{
    FakeClock clock;
    sim.setOverride(kProbe, Reply::json(Json{{"message", "down"}}, 503));
    auto a = runVoid(state->onNetworkRestored());
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(kProbe) >= 1; }));
    for (int i = 0; i < 40 && !a->done; ++i) {
        settle(20);
        clock.advance(600);
    }
    ASSERT_TRUE(finish(a));
    const int probes = sim.countOf(kProbe);
    // the next connectivity change, 1 s later, is handled at once
    auto b = runVoid(state->onNetworkRestored());
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(kProbe) > probes; }));
    sim.clearOverrides();
    for (int i = 0; i < 40 && !b->done; ++i) {
        settle(20);
        clock.advance(600);
    }
    ASSERT_TRUE(finish(b));
}

TEST_F(PanelCells, ASignOutDuringAFetchLeavesNoOldDataInTheNewSession)
{
    user(0)["info"] = Json{{"email", "user@dravik.test"}, {"balance", 1}};
    sim.setOverride(kInfo, Reply::of(Reply::Mode::hold), 1);
    auto fetch = runVoid(state->fetchUserInfo());
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kInfo) == 1; }));
    auto out = runVoid(api->clearSavedToken());
    ASSERT_TRUE(finish(out));
    state->clearUserInfo();
    auto in = runVoid(api->saveToken(QStringLiteral("tok-2")));
    ASSERT_TRUE(finish(in));
    sim.release(kInfo);
    ASSERT_TRUE(finish(fetch));
    EXPECT_FALSE(state->userInfo->value());
    EXPECT_FALSE(secure.getString(QStringLiteral("cached_user_info")).has_value());

    auto fresh = runVoid(state->fetchUserInfo());
    ASSERT_TRUE(finish(fresh));
    ASSERT_TRUE(state->userInfo->value());
    EXPECT_EQ(state->userInfo->value()->email, "next@dravik.test");
}

TEST_F(PanelCells, CurrencySymbolRules)
{
    auto reset = runVoid(state->clearCurrency()); // the symbol is process-wide
    ASSERT_TRUE(finish(reset));
    symbol = QString();
    auto r = runVoid(state->refreshCurrency(true));
    ASSERT_TRUE(finish(r));
    EXPECT_EQ(state->currencySymbol->value(), "¥");
    EXPECT_EQ(prefs.getString(QStringLiteral("cached_currency_symbol")), QStringLiteral("¥"));
    symbol = QStringLiteral("€");
    auto r2 = runVoid(state->refreshCurrency(false)); // within 600 s: skipped
    ASSERT_TRUE(finish(r2));
    EXPECT_EQ(state->currencySymbol->value(), "¥");
    auto r3 = runVoid(state->refreshCurrency(true));
    ASSERT_TRUE(finish(r3));
    EXPECT_EQ(currentCurrencySymbol(), "€");
    auto c = runVoid(state->clearCurrency());
    ASSERT_TRUE(finish(c));
    EXPECT_EQ(state->currencySymbol->value(), "¥");
    EXPECT_FALSE(prefs.getString(QStringLiteral("cached_currency_symbol")).has_value());
}
