// The user, subscription and counters reads of both dialects against the
// panel simulator, the second dialect's converters and the address helpers.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/ppanel_account.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"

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
namespace pa = PpanelAdapters;

namespace {

using testutil::finish;
using testutil::run;
using testutil::runVoid;

// Runs the account reads of ApiService against a simulated panel. A test usually calls
// makeServices() to connect and sign in, shapes the answers through user() or setOverride(), and
// then counts the requests that reached the simulator.
class AccountData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        // Two accounts with different tokens: most tests sign in as tok-1, and the session-change
        // test switches to tok-2 to see whose data comes back.
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}},
                                              Json{{"email", "next@dravik.test"}, {"password", "secret456"}, {"token", "tok-2"}}});
        // The current API address is shared by the whole process, so it is cleared before and
        // after a test to keep one test's panel out of the next.
        setCurrentApiBaseUrl(std::nullopt);
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    // Connects with the given dialect and stores tok-1 directly, so no login request is made. It
    // needs the simulator running, because the host list is built from its address.
    void makeServices(const char *type, const QString &subPath = {})
    {
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", type}, {"SubscribeUa", "Dravik"}};
        // An empty subPath leaves the key out of the configuration altogether, which differs from
        // sending an empty value.
        if (!subPath.isEmpty())
            config["SubPath"] = subPath;
        ASSERT_TRUE(panel.connect(type, config));
        auto save = runVoid(api->saveToken(QStringLiteral("tok-1")));
        ASSERT_TRUE(finish(save));
    }
    // Returns a reference into the simulator's fixture, so an assignment changes what is served
    // from then on. Index 0 is the tok-1 account.
    Json &user(int i) { return sim.fixture()["users"][i]; }

    // Declaration order matters here: the client is built from sim, and the references below bind
    // to members of the client. The last two refer to the owning pointers rather than to the
    // services, so they follow whatever object those pointers hold.
    PanelSim sim;
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    std::unique_ptr<ConfigService> &config_ = panel.config;
    std::unique_ptr<ApiService> &api = panel.api;
};

const QString kInfo = QStringLiteral("/api/v1/user/info");
const QString kSubscribe = QStringLiteral("/api/v1/user/getSubscribe");

} // namespace

TEST_F(AccountData, ConcurrentUserReadsShareOneRequestAndItsFailure)
{
    makeServices("v2board");
    // The balance is sent as a string on purpose; the check below expects the number 1250.
    user(0)["info"] = Json{{"email", "user@dravik.test"}, {"uuid", "u-1"}, {"balance", "1250"}, {"commission_balance", 30}};
    // The first request is held unanswered, which keeps the read running long enough for the
    // second caller to join it.
    sim.setOverride(kInfo, Reply::of(Reply::Mode::hold), 1);
    auto a = run(api->fetchUserInfo());
    auto b = run(api->fetchUserInfo());
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kInfo) == 1; }));
    EXPECT_EQ(sim.release(kInfo), 1);
    ASSERT_TRUE(finish(a) && finish(b));
    // Two callers, one request: the second was served by the read already in flight.
    EXPECT_EQ(sim.countOf(kInfo), 1);
    ASSERT_TRUE(a->value && b->value) << a->errorText().toStdString();
    EXPECT_EQ(a->value->data, (UserInfo{"user@dravik.test", "u-1", 1250, 30}));
    EXPECT_EQ(b->value->data, a->value->data);

    // a failure reaches both callers with the same text
    sim.setOverride(kInfo, Reply::json(Json{{"message", "账户被封禁"}, {"data", nullptr}}, 401), 1);
    auto c = run(api->fetchUserInfo());
    auto d = run(api->fetchUserInfo());
    ASSERT_TRUE(finish(c) && finish(d));
    // The total rises from 1 to 2, so this pair shared one request again, and the earlier finished
    // answer was not reused for it.
    EXPECT_EQ(sim.countOf(kInfo), 2);
    EXPECT_EQ(c->errorText(), QStringLiteral("账户被封禁"));
    EXPECT_EQ(d->errorText(), c->errorText());
}

TEST_F(AccountData, LegacyAnswerRules)
{
    makeServices("v2board");
    const auto &l10n = appLocalizations();
    // The body decides more than the presence of a message: "ok" beside data is a success, and an
    // empty message with null data is one too. A 404 without a message and a body that is not JSON
    // both give the general server error.
    struct Case {
        const char *name;
        Reply reply;
        QString error; // empty: success
    } cases[] = {
        {"404 without message", Reply::json(Json{{"data", nullptr}}, 404), l10n.getUserInfoFailedServerError()},
        {"200 with message and data", Reply::json(Json{{"message", "ok"}, {"data", Json{{"email", "m@x"}}}}), {}},
        {"200 with empty message and null data", Reply::json(Json{{"message", ""}, {"data", nullptr}}), {}},
        {"a text body", Reply::text("<html>"), l10n.getUserInfoFailedServerError()},
    };
    for (const Case &c : cases) {
        // The override covers one request, so a case cannot leak its answer into the next.
        sim.setOverride(kInfo, c.reply, 1);
        auto r = run(api->fetchUserInfo());
        ASSERT_TRUE(finish(r)) << c.name;
        EXPECT_EQ(r->errorText(), c.error) << c.name;
    }
    // The fallback user "x" differs from a default UserInfo, so a failed read cannot pass for the
    // empty user expected below.
    auto emptyUser = [&] {
        sim.setOverride(kInfo, Reply::json(Json{{"message", ""}, {"data", nullptr}}), 1);
        auto r = run(api->fetchUserInfo());
        finish(r);
        return r->value ? r->value->data : UserInfo{QStringLiteral("x")};
    }();
    EXPECT_EQ(emptyUser, UserInfo{});

    sim.setOverride(kSubscribe, Reply::json(Json{{"message", ""}, {"data", nullptr}}), 1);
    auto s = run(api->fetchSubscribeInfo(false));
    ASSERT_TRUE(finish(s));
    ASSERT_TRUE(s->value) << s->errorText().toStdString();
    EXPECT_EQ(s->value->data, SubscribeInfo::empty());

    // A number where the address should be text makes the read fail. It is not turned into "42",
    // and the error carries the general text followed by ": " and the detail.
    sim.setOverride(kSubscribe, Reply::json(Json{{"data", Json{{"subscribe_url", 42}}}}), 1);
    auto bad = run(api->fetchSubscribeInfo(false));
    ASSERT_TRUE(finish(bad));
    EXPECT_TRUE(bad->errorText().startsWith(l10n.getSubscribeInfoFailed() + QStringLiteral(": "))) << bad->errorText().toStdString();

    // without a session: the not-logged-in texts, no request
    auto clear = runVoid(api->clearSavedToken());
    ASSERT_TRUE(finish(clear));
    // The log size is taken after signing out, so the comparison at the end covers just the three
    // reads that follow.
    const int before = int(sim.log().size());
    auto noUser = run(api->fetchUserInfo());
    auto noSub = run(api->fetchSubscribeInfo(true));
    auto noStat = run(api->fetchUserStat());
    ASSERT_TRUE(finish(noUser) && finish(noSub) && finish(noStat));
    EXPECT_EQ(noUser->errorText(), l10n.notLoggedInCannotGetUserInfo());
    EXPECT_EQ(noSub->errorText(), l10n.notLoggedInCannotGetSubscribe());
    // Unlike the other two reads, the counters treat a missing session as a success without a
    // value. The outer optional says that the call succeeded, the inner one that there are no
    // counters.
    ASSERT_TRUE(noStat->value);
    EXPECT_FALSE(*noStat->value);
    EXPECT_EQ(int(sim.log().size()), before);
}

TEST_F(AccountData, SubscriptionRoutesFromSubPath)
{
    makeServices("v2board");
    // An empty or blank SubPath gives the default route. A bare name is put under /user, with or
    // without a leading slash, while a path with its own directory is kept: "client/subscribe"
    // becomes "/client/subscribe".
    struct Case {
        const char *subPath;
        const char *route;
    } cases[] = {{"", "/user/getSubscribe"},          {"  ", "/user/getSubscribe"},        {"getSubscribe", "/user/getSubscribe"},
                 {"/getSubscribe", "/user/getSubscribe"}, {"user/getSubscribe", "/user/getSubscribe"},
                 {"client/subscribe", "/client/subscribe"}};
    for (const auto &c : cases) {
        // The new value is changed on the simulator's side only, so the forced fetchConfig() below
        // is needed before the service can resolve the route from it.
        sim.fixture()["oss"]["main"]["config"]["SubPath"] = c.subPath;
        auto fetch = run(config_->fetchConfig(true));
        ASSERT_TRUE(finish(fetch));
        EXPECT_EQ(api->_resolveV2SubscribeApiPath(), QString::fromLatin1(c.route)) << c.subPath;
    }
}

TEST_F(AccountData, ForcedReadWaitsForTheRunningOneAndSendsItsOwn)
{
    makeServices("v2board");
    user(0)["subscribe"] = Json{{"subscribe_url", "https://sub.test/a"}, {"plan", Json{{"id", 3}, {"name", "Pro"}}}};
    // Holding the first read keeps it in flight while the forced and the ordinary read are
    // started.
    sim.setOverride(kSubscribe, Reply::of(Reply::Mode::hold), 1);
    auto first = run(api->fetchSubscribeInfo(false));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kSubscribe) == 1; }));
    auto forced = run(api->fetchSubscribeInfo(true));
    auto shared = run(api->fetchSubscribeInfo(false)); // joins the forced read once it runs
    // The condition is always false, so this is a plain pause of 100 ms in which a request sent
    // too early would show up in the count.
    testutil::waitUntil([] { return false; }, 100);
    EXPECT_EQ(sim.countOf(kSubscribe), 1);
    sim.release(kSubscribe);
    ASSERT_TRUE(finish(first) && finish(forced) && finish(shared));
    // Three calls make two requests: the held one and the forced one. The forced read may not
    // settle for the older answer, and the third call adds no request of its own.
    EXPECT_EQ(sim.countOf(kSubscribe), 2);
    ASSERT_TRUE(forced->value) << forced->errorText().toStdString();
    EXPECT_EQ(forced->value->data.plan.id, 3);
}

TEST_F(AccountData, ForcedReadGivesUpWaitingAfterThirtySeconds)
{
    makeServices("v2board");
    // Time is moved by hand, so the thirty-second limit can be checked to the millisecond without
    // waiting for it.
    FakeClock clock;
    sim.setOverride(kSubscribe, Reply::of(Reply::Mode::hold), 1);
    auto first = run(api->fetchSubscribeInfo(false));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kSubscribe) == 1; }));
    auto forced = run(api->fetchSubscribeInfo(true));
    testutil::waitUntil([] { return false; }, 50);
    // At 29,999 ms the forced read must still be waiting. The single millisecond added below
    // reaches 30,000 and lets it send its own request.
    clock.advance(29'999);
    testutil::waitUntil([] { return false; }, 50);
    EXPECT_EQ(sim.countOf(kSubscribe), 1);
    clock.advance(1);
    // The forced read completes while the first is still held, so it depends on the time limit and
    // not on the older answer.
    ASSERT_TRUE(finish(forced));
    EXPECT_TRUE(forced->value) << forced->errorText().toStdString();
    EXPECT_EQ(sim.countOf(kSubscribe), 2);
    // The held request is released so that the first read can finish before the fixture is torn
    // down.
    sim.release(kSubscribe);
    ASSERT_TRUE(finish(first));
}

TEST_F(AccountData, AddressArrivesOnTheThirdRetry)
{
    makeServices("v2board");
    FakeClock clock;
    // This address is served once the three overridden answers below are used up, so it arrives
    // with the fourth request.
    user(0)["subscribe"] = Json{{"subscribe_url", "https://sub.test/ok"}};
    // the first answer and two retries carry a running plan but no address
    sim.setOverride(kSubscribe, Reply::json(Json{{"data", Json{{"u", 1}, {"plan", Json{{"id", 1}, {"name", "Basic"}}}}}}), 3);
    auto r = run(api->fetchSubscribeInfoResolvingUrl(false, true));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(kSubscribe) == 1; }));
    // The pauses in milliseconds before the first, second and third retry. They count from the
    // preceding answer, not from the start of the read.
    const qint64 pauses[] = {800, 2000, 3000};
    for (int i = 0; i < 3; ++i) {
        // The previous answer has to be processed and the next pause begun before the clock moves;
        // otherwise the advance would fall outside the pause being measured.
        testutil::waitUntil([] { return false; }, 50);
        // Stops one millisecond short of the pause. In the first round, 799 ms must leave the
        // count at 1, and the next millisecond must bring it to 2.
        clock.advance(pauses[i] - 1);
        testutil::waitUntil([] { return false; }, 50);
        EXPECT_EQ(sim.countOf(kSubscribe), i + 1) << "retry " << i + 1 << " came early";
        clock.advance(1);
        ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(kSubscribe) == i + 2; })) << i;
    }
    ASSERT_TRUE(finish(r));
    ASSERT_TRUE(r->value) << r->errorText().toStdString();
    EXPECT_EQ(r->value->data.subscribeUrl, QStringLiteral("https://sub.test/ok"));
    // One first request plus three retries.
    EXPECT_EQ(sim.countOf(kSubscribe), 4);
}

// A new account's empty subscription is an answer: no plan, nothing to wait
// for, asked once (in the second dialect an empty list of subscriptions).
TEST_F(AccountData, AnAnswerWithoutAPlanIsNotAskedAgain)
{
    for (const char *dialect : {"v2board", "ppanel"}) {
        SCOPED_TRACE(dialect);
        // Each dialect gets its own simulator and client, so the request count starts at zero in
        // both rounds. The account carries an empty answer in both shapes, an object for one
        // dialect and a list of rows for the other.
        PanelSim own;
        ASSERT_TRUE(own.start());
        own.fixture()["users"] = Json::array({Json{{"email", "new@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"},
                                                   {"subscribe", Json::object()}, {"subscribeRows", Json::array()}}});
        testutil::PanelSimClient client{own};
        Json config{{"hosts", Json::array({own.httpBase().toStdString()})}, {"type", dialect}, {"SubscribeUa", "Dravik"}};
        ASSERT_TRUE(client.connect(dialect, config));
        auto save = runVoid(client.api->saveToken(QStringLiteral("tok-1")));
        ASSERT_TRUE(finish(save));
        // This clock is not advanced, so a read that began a retry pause would not finish and the
        // check below would fail.
        FakeClock clock;
        auto r = run(client.api->fetchSubscribeInfoResolvingUrl(false, true));
        ASSERT_TRUE(finish(r));
        ASSERT_TRUE(r->value) << r->errorText().toStdString();
        EXPECT_EQ(r->value->data.plan.id, 0);
        // The two dialects ask different routes for the subscription, and the one in use must have
        // been asked exactly once.
        EXPECT_EQ(own.countOf(std::string(dialect) == "ppanel" ? QStringLiteral("/v1/public/user/subscribe") : kSubscribe), 1);
        setCurrentApiBaseUrl(std::nullopt);
    }
}

TEST_F(AccountData, CountersAreCoercedOrNone)
{
    makeServices("v2board");
    // Numeric strings are accepted and fractions cut off: [3, "4", 5.7] becomes 3, 4, 5. A list
    // that is too short, an entry that is no number, or an object instead of a list drops all the
    // counters, not just the bad one.
    struct Case {
        Json data;
        std::optional<QList<qint64>> expected;
    } cases[] = {
        {Json::array({3, "4", 5.7}), QList<qint64>{3, 4, 5}},
        {Json::array({1, 2}), std::nullopt},
        {Json::array({1, "abc", 3}), std::nullopt},
        {Json{{"a", 1}}, std::nullopt},
    };
    for (const auto &c : cases) {
        user(0)["stat"] = c.data;
        auto r = run(api->fetchUserStat());
        ASSERT_TRUE(finish(r));
        // The outer value has to be there in every case, because unusable counters are not an
        // error of the read.
        ASSERT_TRUE(r->value);
        EXPECT_EQ(*r->value, c.expected) << c.data.dump();
    }
}

TEST_F(AccountData, ASessionChangeDuringAReadStartsAFreshOne)
{
    makeServices("v2board");
    // Keeps the tok-1 read in flight while the session is replaced under it.
    sim.setOverride(kInfo, Reply::of(Reply::Mode::hold), 1);
    auto old = run(api->fetchUserInfo());
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount(kInfo) == 1; }));
    auto signOut = runVoid(api->clearSavedToken());
    ASSERT_TRUE(finish(signOut));
    auto signIn = runVoid(api->saveToken(QStringLiteral("tok-2")));
    ASSERT_TRUE(finish(signIn));
    // the new session does not join the old session's read
    auto fresh = run(api->fetchUserInfo());
    ASSERT_TRUE(finish(fresh));
    ASSERT_TRUE(fresh->value) << fresh->errorText().toStdString();
    // The address belongs to the tok-2 account. It arrives while the old request is still held, so
    // the new read neither waited for the old one nor took its answer.
    EXPECT_EQ(fresh->value->data.email, "next@dravik.test");
    // The old read is only required to end; its result is not checked.
    sim.release(kInfo);
    ASSERT_TRUE(finish(old));
}

TEST_F(AccountData, SecondDialectUserSubscriptionNoticesAndCounters)
{
    // The domain list mixes a comma and a line break as separators, carries a stray path and
    // repeats its first entry. The address checked further down is built from that first entry,
    // with https added and its port kept.
    sim.fixture()["siteConfig"] = Json{{"subscribe", Json{{"subscribe_domain", "sub1.test:8443, https://sub2.test/x\nsub1.test:8443"},
                                                          {"subscribe_path", "api/sub"}}}};
    // The usual fields are empty or null here, so the values must come from their substitutes: the
    // email from auth_methods and the commission of 12 from "commission".
    user(0)["info"] = Json{{"email", ""}, {"auth_methods", Json::array({Json{{"auth_type", "email"}, {"auth_identifier", "p@pp.test"}}})},
                           {"balance", 700}, {"commission_balance", nullptr}, {"commission", 12}};
    // The first row has status 2 and is passed over for the second. In that row the null "u" gives
    // way to "upload", the text "6" is read as a number, and an expire_time of 0 means no expiry.
    user(0)["subscribeRows"] = Json{{"list", Json::array({Json{{"id", 1}, {"status", 2}, {"token", "t0"}},
                                                        Json{{"id", 2}, {"token", "tok en"}, {"upload", 5}, {"u", nullptr},
                                                             {"download", "6"}, {"traffic", 100}, {"expire_time", 0},
                                                             {"subscribe", Json{{"id", 8}, {"name", "Basic"}, {"unit_price", 990},
                                                                                {"device_limit", 3}}}}})}};
    // Counters are present in the fixture, yet the read below must return none without sending a
    // request.
    user(0)["stat"] = Json::array({1, 2, 3, 4});
    // The notices differ in date, visibility and field types. Only the one with show set to false
    // is dropped; the undated one has no show field, stays in the list and goes last.
    sim.fixture()["announcements"] = Json::array({
        Json{{"id", 1}, {"title", "old"}, {"created_at", 10}, {"show", true}},
        Json{{"id", 2}, {"title", "hidden"}, {"created_at", 30}, {"show", false}},
        Json{{"id", 3}, {"title", "new"}, {"created_at", 20}, {"show", 1}, {"pinned", true}, {"tags", "Pelnox"}},
        Json{{"id", 4}, {"title", "undated"}},
    });
    makeServices("ppanel");

    auto info = run(api->fetchUserInfo());
    ASSERT_TRUE(finish(info));
    ASSERT_TRUE(info->value) << info->errorText().toStdString();
    EXPECT_EQ(info->value->data, (UserInfo{"p@pp.test", "", 700, 12}));

    auto sub = run(api->fetchSubscribeInfoResolvingUrl(false, false));
    ASSERT_TRUE(finish(sub));
    ASSERT_TRUE(sub->value) << sub->errorText().toStdString();
    const SubscribeInfo &s = sub->value->data;
    EXPECT_EQ(s.u, 5);
    EXPECT_EQ(s.d, 6);
    EXPECT_EQ(s.transferEnable, 100);
    EXPECT_FALSE(s.expiredAt);
    EXPECT_EQ(s.plan, (SubscriptionPlan{8, "Basic", 990}));
    EXPECT_EQ(s.deviceLimit, 3);
    // the token is percent-encoded into the address
    EXPECT_EQ(s.subscribeUrl, QStringLiteral("https://sub1.test:8443/api/sub?token=tok%20en&type=clash"));
    // The id kept is that of the chosen row, 2, and not the plan's id, 8. It is a static member,
    // so it is shared beyond this service.
    EXPECT_EQ(PpanelHttp::cachedUserSubscribeId, 2);

    auto notices = run(api->ppanelHttp().fetchNotices());
    ASSERT_TRUE(finish(notices));
    ASSERT_TRUE(notices->value) << notices->errorText().toStdString();
    ASSERT_EQ(notices->value->size(), 3u);
    EXPECT_EQ((*notices->value)[0]["title"], "new");
    // A single text in "tags" becomes a list, and a pinned notice gets "pinned" added to it.
    EXPECT_EQ((*notices->value)[0]["tags"], Json::array({"Pelnox", "pinned"}));
    EXPECT_EQ((*notices->value)[2]["title"], "undated");
    EXPECT_EQ((*notices->value)[2]["show"], 0);
    // Compares the whole converted record, including the field order. Fields the panel left out
    // are filled in, for example empty content and updated_at 0, and show turns from true into 1.
    EXPECT_EQ(json::dump((*notices->value)[1]),
              R"({"id":1,"title":"old","content":"","show":1,"img_url":null,"created_at":10,"updated_at":0,"pinned":null,"popup":null,"tags":[]})");

    // the servers of this dialect keep no such counters: none, and no request
    const int before = int(sim.log().size());
    auto stat = run(api->fetchUserStat());
    ASSERT_TRUE(finish(stat));
    ASSERT_TRUE(stat->value) << stat->errorText().toStdString();
    EXPECT_FALSE(*stat->value);
    EXPECT_EQ(int(sim.log().size()), before);

    // announcements are paged oldest first: every page is read, so the
    // newest of 120 comes first
    Json many = Json::array();
    for (int i = 1; i <= 120; ++i)
        many.push_back(Json{{"id", i}, {"title", "n" + std::to_string(i)}, {"created_at", 1000 + i}, {"show", true}});
    sim.fixture()["announcements"] = many;
    // The log is emptied so that the page count below covers only this read.
    sim.clearLog();
    auto all = run(api->ppanelHttp().fetchNotices());
    ASSERT_TRUE(finish(all));
    ASSERT_TRUE(all->value) << all->errorText().toStdString();
    ASSERT_EQ(all->value->size(), 120u);
    // The items were created in ascending order, so seeing n120 first and n1 last proves both that
    // the last page was read and that the result was sorted newest first.
    EXPECT_EQ((*all->value)[0]["title"], "n120");
    EXPECT_EQ((*all->value)[119]["title"], "n1");
    EXPECT_EQ(sim.countOf(QStringLiteral("/v1/public/announcement/list")), 3);
}

TEST(SecondDialectAccount, RowChoiceAndShapes)
{
    auto rows = [](const char *text) { return pa::_firstSubscribeRow(json::parse(QByteArray(text))); };
    // A row without a status is preferred to one with status 2, although it comes second.
    EXPECT_EQ((*rows(R"([{"status": 2, "id": 1}, {"id": 2}])"))["id"], 2);
    // When no row is better than another, the first is taken rather than none. Entries that are
    // not objects are ignored, so a list of texts gives no row at all.
    EXPECT_EQ((*rows(R"([{"status": 3, "id": 1}, {"status": 3, "id": 2}])"))["id"], 1);
    EXPECT_FALSE(rows(R"(["a", "b"])"));
    const auto empty = pa::userSubscribeListToSubscribeResponse(json::parse(QByteArray(R"({"data": ["a"]})")), "", std::nullopt);
    EXPECT_EQ(empty.data, SubscribeInfo::empty());
    // Here "data" is one object instead of a list, and it is treated as a single row. The expiry
    // given as text is read as a number, and a ready-made address is trimmed and used in place of
    // one built from the token.
    const auto single = pa::userSubscribeListToSubscribeResponse(
        json::parse(QByteArray(R"({"data": {"token": "abc", "expired_at": "1800000000", "u": "x", "upload": 9,
                                            "subscription_url": "  https://ready.test/s  "}})")),
        "https://api.test/v1", std::nullopt);
    EXPECT_EQ(single.data.expiredAt, 1'800'000'000);
    EXPECT_EQ(single.data.u, 0); // a non-numeric "u" is not passed over
    EXPECT_EQ(single.data.subscribeUrl, QStringLiteral("https://ready.test/s"));
    // With both ids present, plan_id wins over subscribe_id. The missing price stays in the result
    // as null.
    const Json plan = pa::_planMapFromRow(json::parse(QByteArray(R"({"plan_id": 4, "subscribe_id": 5, "plan_name": "P"})")));
    EXPECT_EQ(json::dump(plan), R"({"id":4,"name":"P","month_price":null})");
}

// Both dialects keep the panel's plan name as sent (empty when a plan came
// without one) and hold no name when no plan came at all, so neither the
// record nor its cached copy carries a language; that placeholder is shown as
// "Unknown plan" in the language current when it is read.
TEST(SubscriptionPlanName, BothDialectsHoldNoNameAndShowItInTheCurrentLanguage)
{
    // Both helpers go through the real converters, so the cases can compare the two dialects by
    // the same SubscribeInfo.
    auto primary = [](const char *text) { return SubscribeResponse::fromJson(json::parse(QByteArray(text))).data; };
    auto second = [](const char *text) {
        return pa::userSubscribeListToSubscribeResponse(json::parse(QByteArray(text)), "https://api.test/v1", std::nullopt).data;
    };
    // A missing plan and a plan without a name look alike in the name field, which is empty for
    // both; the placeholder flag tells them apart. In the second dialect a row counts as a plan
    // even when it describes none, so only the empty list sets the flag.
    const struct {
        const char *name;
        SubscribeInfo info;
        const char *serverName;
        bool placeholder; // no plan came: shown as "Unknown plan"
    } cases[] = {
        {"primary, data null", primary(R"({"data": null})"), "", true},
        {"primary, no plan", primary(R"({"data": {"u": 1}})"), "", true},
        {"primary, plan without a name", primary(R"({"data": {"plan": {"id": 3}}})"), "", false},
        {"primary, plan name null", primary(R"({"data": {"plan": {"id": 3, "name": null}}})"), "", false},
        {"primary, named plan", primary(R"({"data": {"plan": {"id": 3, "name": "Gold"}}})"), "Gold", false},
        {"second, no subscription", second(R"({"data": []})"), "", true},
        {"second, row without a plan", second(R"({"data": [{"id": 9, "token": "t"}]})"), "", false},
        {"second, plan without a name", second(R"({"data": [{"id": 9, "token": "t", "subscribe": {"id": 2}}]})"), "", false},
        {"second, named plan", second(R"({"data": [{"id": 9, "token": "t", "subscribe": {"id": 2, "name": "Gold"}}]})"), "Gold", false},
        {"second, plan name on the row", second(R"({"data": [{"id": 9, "token": "t", "plan_name": "Silver"}]})"), "Silver", false},
    };

    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    const QString english = appLocalizations().unknownPlanName();
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    const QString japanese = appLocalizations().unknownPlanName();
    // If both languages had the same text, the checks below could not tell whether the name
    // follows the language.
    ASSERT_NE(japanese, english);

    for (const auto &c : cases) {
        const QString held = QString::fromUtf8(c.serverName);
        EXPECT_EQ(c.info.plan.name, held) << c.name;
        EXPECT_EQ(c.info.plan.placeholder, c.placeholder) << c.name;
        // the cached copy reads back the same (language-free) plan
        const SubscribeInfo cached = SubscribeInfo::fromJson(c.info.toStoredJson());
        EXPECT_EQ(cached.plan, c.info.plan) << c.name;

        // The same records are read under both languages in turn. This works only if shownName()
        // looks the text up when called, since the records were built before either switch.
        AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
        EXPECT_EQ(c.info.plan.shownName(), c.placeholder ? english : held) << c.name;
        EXPECT_EQ(cached.plan.shownName(), c.placeholder ? english : held) << c.name;
        AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
        EXPECT_EQ(c.info.plan.shownName(), c.placeholder ? japanese : held) << c.name;
        EXPECT_EQ(cached.plan.shownName(), c.placeholder ? japanese : held) << c.name;
    }
    // The loaded language is shared by the process, so the test leaves English behind.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}

TEST(SecondDialectAccount, SubscriptionAddressCandidates)
{
    const Json row{{"token", "t1"}};
    // pan_domain puts the token into the host name instead of the query. The first domain has a
    // path and the separator is a comma with a line break, which the parsing has to cope with.
    const std::optional<Json> site(std::in_place, Json{{"subscribe", Json{{"pan_domain", true}, {"subscribe_domain", "https://a.test/path,\nb.test"}}}});
    EXPECT_EQ(pa::resolveSubscribeUrl("https://api.test:8443/v1", row, site), QStringLiteral("https://t1.clash.a.test"));
    EXPECT_EQ(pa::resolveSubscribeUrlCandidates("https://api.test:8443/v1", {QStringLiteral("c.test")}, row, site, std::nullopt),
              (QStringList{"https://t1.a.test", "https://t1.b.test", "https://t1.api.test:8443", "https://t1.c.test"}));
    // without site data only the API's origin (scheme and port kept), with the root's path
    EXPECT_EQ(pa::resolveSubscribeUrlCandidates("https://api.test:8443/panel/v1", {}, row, std::nullopt, std::nullopt),
              (QStringList{"https://api.test:8443/panel/v1/client/subscribe?token=t1"}));
    // The scheme is kept as well: an http API on a local port does not become https.
    EXPECT_EQ(pa::resolveSubscribeUrlCandidates("http://127.0.0.1:8080/v1", {}, row, std::nullopt, std::nullopt),
              (QStringList{"http://127.0.0.1:8080/v1/client/subscribe?token=t1"}));
    // A root without a path gets "/v1" in front of the client route, whereas a root such as
    // "/panel/v1" above keeps its own.
    EXPECT_EQ(pa::defaultSubscribeClientPath("https://api.test"), QStringLiteral("/v1/client/subscribe"));
    // a pan-domain address needs a token that is one DNS label
    EXPECT_TRUE(pa::resolveSubscribeUrlCandidates("https://api.test", {}, Json{{"token", "evil.com/x"}}, site, std::nullopt).isEmpty());
    // A blank token gives no candidates rather than addresses with an empty label.
    EXPECT_TRUE(pa::resolveSubscribeUrlCandidates("https://api.test", {}, Json{{"token", "  "}}, site, std::nullopt).isEmpty());
}

TEST(SubscribeAddressHelpers, ReplaceDomainAndHostList)
{
    setCurrentApiBaseUrl(QStringLiteral("https://api.test:8443/api/v1"));
    // Host and port already match the current API, so the address is returned as it is, even
    // though its scheme is http and not https.
    EXPECT_EQ(replaceSubscribeUrlDomain("http://api.test:8443/s?token=1"), QStringLiteral("http://api.test:8443/s?token=1"));
    // Scheme, host and port are taken from the API address, while path, query and fragment stay.
    // The API's own path "/api/v1" is not carried over.
    EXPECT_EQ(replaceSubscribeUrlDomain("http://other.test:99/a/b?token=1#f"), QStringLiteral("https://api.test:8443/a/b?token=1#f"));
    // An API address without a scheme is read as https. The old port 99 disappears with the old
    // host, since the new one names no port.
    setCurrentApiBaseUrl(QStringLiteral("api.test"));
    EXPECT_EQ(replaceSubscribeUrlDomain("https://other.test:99/a"), QStringLiteral("https://api.test/a"));
    EXPECT_EQ(replaceSubscribeUrlDomain(""), QString());
    // Without a current API address there is nothing to replace, so the input comes back
    // unchanged. The call also clears the process-wide address that this test had set.
    setCurrentApiBaseUrl(std::nullopt);
    EXPECT_EQ(replaceSubscribeUrlDomain("https://other.test/a"), QStringLiteral("https://other.test/a"));
    // A null argument gives an empty list.
    EXPECT_TRUE(ossApiHostsForSubscribe(nullptr).isEmpty());
}
