// The client notices and the notice centre over the application's panel
// client against the panel simulator, in both dialects: the client filter
// and the published list from the same answers, the 60-s copy shared by the
// dashboard and the centre, and a forced reload that asks the panel again.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/support_api.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "pages/notice/client_notices.h"
#include "pages/notice/notice_center_model.h"
#include "panel_sim.h"
#include "providers/panel_state.h"
#include "support/fake_clock.h"
#include "support/panel/recording_seams.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"
#include "pagekit/panelkit/panel_api.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the real panel client against a simulated panel, once for each dialect, and compares what
// the client notices and the notice centre make of the same data. The setup fills the fixtures,
// connects the client, installs the notice reader the second dialect needs, builds the seam and
// waits for the availability check. Tests then sign in, because a signed-out build never reaches
// the panel. The simulator's request count per path shows whether a list came from a new request
// or from the shared copy.
class NoticesOverSim : public ::testing::TestWithParam<const char *> {
protected:
    // Wrapped in QByteArray so the parameter is compared by its characters; a bare == would
    // compare two pointers.
    bool second() const { return QByteArray(GetParam()) == "ppanel"; }
    QString noticePath() const
    {
        return second() ? QStringLiteral("/v1/public/announcement/list") : QStringLiteral("/api/v1/user/notice/fetch");
    }

    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        Json user{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}};
        user["info"] = Json{{"email", "user@dravik.test"}};
        sim.fixture()["users"] = Json::array({user});
        // The primary dialect's notices and the same as the second's announcements.
        sim.fixture()["notices"] = json::parse(QByteArray(R"([
            {"id": 1, "title": "Old", "show": 1, "tags": ["Pelnox"], "created_at": 100, "content": "old"},
            {"id": 2, "title": "Others", "show": 1, "tags": ["Android"], "created_at": 300, "content": "others"},
            {"id": 3, "title": "New", "show": 1, "tags": ["OpenClash"], "created_at": 200, "content": "<p>new</p>"},
            {"id": 4, "title": "Hidden", "show": 0, "tags": ["Pelnox"], "created_at": 400}])"));
        // Item 1 has no tags here, only popup set to true, yet it is expected in the client list
        // just like its tagged twin above. Item 2 has neither and must be left out.
        sim.fixture()["announcements"] = json::parse(QByteArray(R"([
            {"id": 1, "title": "Old", "show": true, "popup": true, "created_at": 100, "content": "old"},
            {"id": 2, "title": "Others", "show": true, "created_at": 300, "content": "others"},
            {"id": 3, "title": "New", "show": true, "tags": ["OpenClash"], "created_at": 200, "content": "<p>new</p>"},
            {"id": 4, "title": "Hidden", "show": false, "popup": true, "created_at": 400}])"));
        // The base address is shared beyond this fixture, so it is cleared before the test and
        // again in TearDown to keep one case from steering the next.
        setCurrentApiBaseUrl(std::nullopt);
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", GetParam()}};
        // Must come before the support object, which dereferences the API client that the panel
        // helper owns.
        panel.serve(GetParam(), config);
        support = std::make_unique<SupportApi>(*api);
        if (second()) {
            // As the application installs it: the announcements as legacy notices.
            ApiService *client = api.get();
            // The captured pointer is used only before the first co_await, so the coroutine does
            // not touch the closure after it has suspended.
            support->setPpanelNoticeReader([client]() -> QCoro::Task<QList<Json>> {
                QCoro::Task<Json> reading = client->ppanelHttp().fetchNotices();
                const Json rows = co_await std::move(reading);
                QList<Json> out;
                // An answer that is not an array gives an empty list instead of an error.
                if (rows.is_array())
                    for (const Json &row : rows)
                        out.append(row);
                co_return out;
            });
        }
        real.build(panel);

        auto check = testutil::run(config_->checkAvailability(true));
        ASSERT_TRUE(testutil::finish(check));
        // Checks both that the task delivered a value and that this value is true.
        ASSERT_TRUE(check->value && *check->value);
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    void signIn()
    {
        // The token matches the one of the fixture's user, so the simulator can recognise the
        // session.
        auto save = testutil::runVoid(api->saveToken(QStringLiteral("tok-1")));
        ASSERT_TRUE(testutil::finish(save));
        api->_markExplicitLoginCompleted();
    }

    FakeClock clock;
    RecordingSeams seams;
    panelsim::PanelSim sim;
    testutil::PanelSimClient panel{sim};
    // These references point into panel and real, so both objects have to be declared above the
    // names bound to them.
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    std::unique_ptr<ConfigService> &config_ = panel.config;
    std::unique_ptr<ApiService> &api = panel.api;
    testutil::RealSeamOnSim real;
    std::unique_ptr<SupportApi> &support = real.support;
    std::unique_ptr<PanelState> &state = real.state;
    std::unique_ptr<RealPanelApi> &seam = real.seam;
};

QStringList titles(const QList<Json> &list)
{
    QStringList out;
    // A notice without a title yields an empty string, which keeps its place in the list.
    for (const Json &n : list)
        out.append(n.value("title", std::string()).c_str());
    return out;
}

} // namespace

TEST_P(NoticesOverSim, ClientFilterAndPublishedListFromOneFetch)
{
    ClientNotices notices(seam.get());
    // Signed out: empty, and the panel is not asked.
    auto signedOut = testutil::runVoid(notices.build());
    ASSERT_TRUE(testutil::finish(signedOut));
    EXPECT_EQ(notices.peek().state, ClientNoticesValue::Data);
    EXPECT_EQ(sim.countOf(noticePath()), 0);

    signIn();
    auto built = testutil::runVoid(notices.build());
    ASSERT_TRUE(testutil::finish(built, 20000));
    ASSERT_EQ(notices.peek().state, ClientNoticesValue::Data) << notices.peek().errorText.toStdString();
    // New (200) comes before Old (100); Others has the highest time but belongs to another client,
    // and Hidden is not published.
    EXPECT_EQ(titles(notices.peek().data), (QStringList{QStringLiteral("New"), QStringLiteral("Old")}));
    // Kept as a baseline, because the exact number of requests for one build is not fixed here,
    // only that there was at least one.
    const int asked = sim.countOf(noticePath());
    EXPECT_GE(asked, 1);

    // The centre opened within 60 s lists every published notice from the same copy.
    NoticeCenterModel centre(seam.get(), &notices);
    centre.start();
    ASSERT_TRUE(testutil::waitUntil([&] { return !centre.loading(); }, 20000));
    ASSERT_FALSE(centre.hasError()) << centre.errorText().toStdString();
    QStringList listed;
    for (int i = 0; i < centre.notices()->rowCount(); ++i)
        listed.append(centre.notices()->index(i).data(NoticeListModel::Title).toString());
    if (second()) // the second dialect comes sorted newest first
        EXPECT_EQ(listed, (QStringList{QStringLiteral("Others"), QStringLiteral("New"), QStringLiteral("Old")}));
    else
        EXPECT_EQ(listed, (QStringList{QStringLiteral("Old"), QStringLiteral("Others"), QStringLiteral("New")}));
    // An unchanged count shows that the centre was served without another request.
    EXPECT_EQ(sim.countOf(noticePath()), asked);

    // A forced reload asks the panel again, and the client notices follow.
    sim.fixture()["notices"] = Json::array();
    // Both fixtures are emptied so the same steps work for either dialect.
    sim.fixture()["announcements"] = Json::array();
    centre.refresh();
    // This wait relies on refresh raising the refreshing flag before it returns; otherwise it
    // would end before the reload had begun.
    ASSERT_TRUE(testutil::waitUntil([&] { return !centre.refreshing(); }, 20000));
    EXPECT_GT(sim.countOf(noticePath()), asked);
    EXPECT_TRUE(centre.empty());
    EXPECT_EQ(notices.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothDialects, NoticesOverSim, ::testing::Values("v2board", "ppanel"));
