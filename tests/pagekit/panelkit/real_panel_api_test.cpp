// The real panel seam over the application's client against the panel
// simulator, in both dialects: the session, the held configuration and its
// revision, operations and the refresh that fills the cells.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "common/panel/support_api.h"
#include "panel_sim.h"
#include "providers/panel_state.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "pagekit/panelkit/panel_api.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a real client, its services and the seam against a simulated panel. The test parameter is
// the dialect name, used both to choose how the panel is served and as the type in the
// configuration.
class RealSeam : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // The simulator has to be running first, because the configuration built below contains
        // its address.
        ASSERT_TRUE(sim.start());
        Json user{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}};
        user["info"] = Json{{"email", "user@dravik.test"}, {"balance", 700}};
        // The subscription as one flat object, with the expiry in seconds. It shows 3 of 100 units
        // used.
        user["subscribe"] = Json{{"plan_id", 3}, {"plan", Json{{"id", 3}, {"name", "Pro"}}}, {"expired_at", 1'900'000'000},
                                 {"u", 1}, {"d", 2}, {"transfer_enable", 100}, {"subscribe_url", "https://sub.test/s?token=t"}};
        // The same subscription in row form: the expiry is in milliseconds, 1,900,000,000,000
        // against 1,900,000,000 above, so both name one instant. The row's id is 2 while its
        // plan's id is 3, so reading the wrong id would fail the check for plan 3.
        user["subscribeRows"] = Json{{"list", Json::array({Json{{"id", 2}, {"token", "t"}, {"upload", 1}, {"download", 2},
                                                              {"traffic", 100}, {"expire_time", 1'900'000'000'000LL},
                                                              {"subscribe", Json{{"id", 3}, {"name", "Pro"}}}}})}};
        sim.fixture()["users"] = Json::array({user});
        sim.fixture()["plans"] = json::parse(QByteArray(R"([{"id": 1, "group_id": 1, "name": "Basic", "show": true, "month_price": 1000}])"));
        // Both shapes of the plan list hold a single entry named "Basic", which lets one set of
        // expectations serve either dialect.
        sim.fixture()["subscribes"] =
            json::parse(QByteArray(R"([{"id": 7, "name": "Basic", "unit_price": 1000, "unit_time": "Month", "show": true, "sell": true}])"));
        // The base URL is held outside the fixture, so it is cleared here and again in TearDown to
        // keep one run from starting with the address of another.
        setCurrentApiBaseUrl(std::nullopt);
        // Store is 0 because the answer without a configuration is true; a false later proves that
        // the served value was read.
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", GetParam()}, {"Store", 0}};
        panel.serve(GetParam(), config);
        real.build(panel);
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    // The panel client is built from the simulator, so this member must come first; it is then
    // also destroyed last.
    panelsim::PanelSim sim;
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    // These references bind to the owning pointers themselves, not to the objects behind them, so
    // they can be set up before SetUp has filled those pointers.
    std::unique_ptr<ConfigService> &config_ = panel.config;
    std::unique_ptr<ApiService> &api = panel.api;
    testutil::RealSeamOnSim real;
    std::unique_ptr<SupportApi> &support = real.support;
    std::unique_ptr<PanelState> &state = real.state;
    std::unique_ptr<RealPanelApi> &seam = real.seam;
};

} // namespace

TEST_P(RealSeam, ForwardsToTheClientAndReadsTheHeldConfiguration)
{
    const bool second = QByteArray(GetParam()) == "ppanel";
    // With no configuration held the seam falls back to its defaults: first dialect, store shown.
    EXPECT_FALSE(seam->remoteConfig());
    EXPECT_FALSE(seam->isSecondDialect());
    EXPECT_TRUE(seam->canShowStore());
    EXPECT_FALSE(seam->hasSessionToken());

    auto check = testutil::run(config_->checkAvailability(true));
    ASSERT_TRUE(testutil::finish(check));
    ASSERT_TRUE(check->value && *check->value);
    // A lower bound, since the check may publish the configuration more than once.
    EXPECT_GE(seam->remoteConfigRevision()->value(), 1u);
    ASSERT_TRUE(seam->remoteConfig());
    EXPECT_EQ(seam->isSecondDialect(), second);
    EXPECT_FALSE(seam->canShowStore());
    EXPECT_TRUE(seam->currentApiBaseUrl().has_value());

    // Without a session the client refuses with its own text.
    auto refused = testutil::run(seam->fetchPlans());
    ASSERT_TRUE(testutil::finish(refused));
    EXPECT_FALSE(refused->value.has_value());
    EXPECT_FALSE(refused->errorText().isEmpty());

    // This is the token the simulated user was given in SetUp, so the panel can match the session
    // to that user.
    auto save = testutil::runVoid(api->saveToken(QStringLiteral("tok-1")));
    ASSERT_TRUE(testutil::finish(save));
    // The session is expected to count as present only after the token is saved and the login is
    // marked complete.
    api->_markExplicitLoginCompleted();
    EXPECT_TRUE(seam->hasSessionToken());

    auto plans = testutil::run(seam->fetchPlans());
    ASSERT_TRUE(testutil::finish(plans));
    ASSERT_TRUE(plans->value) << plans->errorText().toStdString();
    ASSERT_EQ(plans->value->data.size(), 1);
    EXPECT_EQ(plans->value->data[0]->name, QStringLiteral("Basic"));

    auto refresh = testutil::runVoid(seam->refreshPanelDataSilently(true, true, false, false));
    ASSERT_TRUE(testutil::finish(refresh, 30000));
    ASSERT_TRUE(refresh->value) << refresh->errorText().toStdString();
    // The refresh hands back no data itself; its outcome is read from the seam's cells.
    ASSERT_TRUE(seam->userInfo()->value());
    EXPECT_EQ(seam->userInfo()->value()->email, QStringLiteral("user@dravik.test"));
    ASSERT_TRUE(seam->subscribeInfo()->value());
    EXPECT_EQ(seam->subscribeInfo()->value()->plan.id, 3);
    seam->syncSubscriptionStatus(*seam->subscribeInfo()->value());
    EXPECT_TRUE(seam->subscriptionStatus()->value().valid);
}

// Each value runs every test of the fixture once, and GetParam returns it.
INSTANTIATE_TEST_SUITE_P(BothDialects, RealSeam, ::testing::Values("v2board", "ppanel"));
