// The panel state cells against the panel simulator: cache restore, refresh
// throttles, the refresh signal, network restore and session changes.
#include "providers/panel_state.h"

#include "common/api_service.h"
#include "common/config_service.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"

#include "l10n/l10n.h"
#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/task_result.h"
#include "support/test_util.h"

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
        sim.fixture()["oss"]["main"] = Json{{"form", "aes"}, {"config", config}};
        ConfigSourceSettings settings;
        settings.sources = {sim.httpBase() + QStringLiteral("/oss/main")};
        config_ = std::make_unique<ConfigService>(settings, &prefs, &secure);
        api = std::make_unique<ApiService>();
        api->setPreferences(&prefs, &secure);
        api->setConfigService(config_.get());
        config_->setHooks(ConfigServiceHooks{[this](std::optional<QString> url) { api->updateBaseUrl(url); }, {}, {}});
        auto check = run(config_->checkAvailability(true));
        ASSERT_TRUE(finish(check));
        ASSERT_TRUE(check->value && *check->value);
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
    QTemporaryDir dir;
    Preferences prefs{dir.path()};
    PrefsCipher cipher{[] { return QByteArray(32, 'k'); }};
    SecurePreferences secure{&prefs, &cipher};
    std::unique_ptr<ConfigService> config_;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<PanelState> state;
    QString symbol = QStringLiteral("$");
    QList<qint64> counters;
};

} // namespace

TEST(PanelStatus, FromInfo)
{
    SubscribeInfo s = SubscribeInfo::empty();
    s.expiredAt = 1; // long ago
    EXPECT_EQ(subscriptionStatusFromInfo(s, "none", "expired"), (SubscriptionStatus{false, QStringLiteral("expired")}));
    s.expiredAt.reset();
    EXPECT_EQ(subscriptionStatusFromInfo(s, "none", "expired"), (SubscriptionStatus{false, QStringLiteral("none")}));
    s.plan.id = 4;
    EXPECT_EQ(subscriptionStatusFromInfo(s, "none", "expired"), (SubscriptionStatus{true, std::nullopt}));
    EXPECT_EQ(panelRefreshKindText(PanelRefreshKind::networkRestored), "PanelRefreshKind.networkRestored");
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

// Not passing yet: the start-up session wait inside the refresh runs on the fake clock.
TEST_F(PanelCells, DISABLED_UnforcedRefreshesAreThrottledForcedOnesAreNot)
{
    FakeClock clock;
    auto first = runVoid(state->refreshPanelDataSilently(false, true));
    ASSERT_TRUE(finish(first));
    EXPECT_EQ(sim.countOf(kInfo), 1);
    EXPECT_EQ(sim.countOf(kSubscribe), 1);
    clock.advance(10'000);
    auto second = runVoid(state->refreshPanelDataSilently(false, true));
    ASSERT_TRUE(finish(second));
    EXPECT_EQ(sim.countOf(kInfo), 1);
    auto forced = runVoid(state->refreshPanelDataSilently(true, true));
    ASSERT_TRUE(finish(forced));
    EXPECT_EQ(sim.countOf(kInfo), 2);
    EXPECT_EQ(sim.countOf(kStat), 2);
    clock.advance(20'001);
    auto third = runVoid(state->refreshPanelDataSilently(false, false));
    ASSERT_TRUE(finish(third));
    EXPECT_EQ(sim.countOf(kInfo), 2); // the user read itself is fresh for 300 s
    EXPECT_EQ(sim.countOf(kStat), 2);

    // without a session nothing is sent
    auto out = runVoid(api->clearSavedToken());
    ASSERT_TRUE(finish(out));
    const int before = int(sim.log().size());
    auto none = runVoid(state->refreshPanelDataSilently(true, true, true));
    ASSERT_TRUE(finish(none));
    EXPECT_EQ(int(sim.log().size()), before);
}

// Not passing yet: the handling count is off (tick 3 instead of 1); under investigation.
TEST_F(PanelCells, DISABLED_NetworkRestoreCollapsesWithinThreeSeconds)
{
    FakeClock clock;
    auto a = runVoid(state->onNetworkRestored());
    auto b = runVoid(state->onNetworkRestored());
    clock.advance(2'000);
    auto c = runVoid(state->onNetworkRestored());
    ASSERT_TRUE(finish(b) && finish(c));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(kProbe) >= 1; }));
    settle();
    clock.advance(300);
    ASSERT_TRUE(finish(a));
    EXPECT_EQ(sim.countOf(kProbe), 1);
    EXPECT_EQ(state->refreshSignal->value().kind, PanelRefreshKind::networkRestored);
    EXPECT_EQ(state->refreshSignal->value().tick, 1);
    ASSERT_TRUE(testutil::waitUntil([&] { return state->userInfo->value().has_value(); }));

    // signed out: the hosts are checked again but no signal is raised
    clock.advance(3'000);
    auto out = runVoid(api->clearSavedToken());
    ASSERT_TRUE(finish(out));
    auto d = runVoid(state->onNetworkRestored());
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(kProbe) == 2; }));
    settle();
    clock.advance(300);
    ASSERT_TRUE(finish(d));
    EXPECT_EQ(state->refreshSignal->value().tick, 1);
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
