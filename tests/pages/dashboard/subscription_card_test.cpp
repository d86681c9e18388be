// The dashboard's subscription card: its first load in every case, failures
// (visible, cached, lost session), a card gone before the answer, the values
// and colours it draws, and the same expiry from both panel dialects.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "l10n/l10n.h"
#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/task_result.h"
#include "support/test_util.h"
#include "pages/dashboard/subscription_card.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;

// Starts from an empty record and sets the fields the card tests need. expiredAt is stored as
// given, so the caller chooses between seconds and milliseconds.
SubscribeInfo record(std::optional<qint64> expiredAt, qint64 used = 0, qint64 total = 0, std::optional<qint64> resetDay = std::nullopt)
{
    SubscribeInfo info = SubscribeInfo::empty();
    info.plan.id = 7;
    info.expiredAt = expiredAt;
    // The two parts add up to used for odd values also: 701 gives u = 350 and d = 351.
    info.u = used / 2;
    info.d = used - used / 2;
    info.transferEnable = total;
    info.resetDay = resetDay;
    return info;
}

// Runs the event loop until the next-frame callbacks of the card ran.
void nextFrame()
{
    // The condition is never true, so the wait runs to its limit of 20 and its result says
    // nothing. Checks that expect no change need this as well: a late callback gets its chance to
    // run first.
    testutil::waitUntil([] { return false; }, 20);
}

// GoogleTest builds a new fixture for each test, so call counts start at zero. The clock is
// declared before the fake API and so outlives it, and a card made in a test body is gone before
// both.
class SubscriptionCard : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    // Flags of refreshPanelDataSilently in call order, joined as refreshArgs() joins them. This
    // set goes with a load that starts from empty cells, the next one with a load behind content
    // already shown.
    const QString visibleArgs = QStringLiteral("true,true,false,false");
    const QString silentArgs = QStringLiteral("false,false,false,true");

    // Turns the arguments of one recorded call, counted from 0, into text such as
    // "true,true,false,false", so a single comparison checks their number, order and values.
    QString refreshArgs(int nth = 0)
    {
        QStringList out;
        for (const QVariant &v : api.args(QStringLiteral("refreshPanelDataSilently"), nth))
            out.append(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return out.join(QLatin1Char(','));
    }
    // Counts from the creation of the fake, so a test about one later step must compare with a
    // count taken before it.
    int syncs() { return api.callCount(QStringLiteral("syncSubscriptionStatus")); }
};

} // namespace

TEST_F(SubscriptionCard, WithoutASessionNothingIsFetchedAndTheCellsAreDrawnAsTheyAre)
{
    api.setSessionToken(false);
    UserSubscriptionCardState card(api);
    EXPECT_TRUE(card.loading());
    card.start();
    // No event loop runs between start() and this check, so without a session the loading state
    // must end inside start() itself.
    EXPECT_FALSE(card.loading());
    EXPECT_FALSE(card.errorShown());
    EXPECT_TRUE(api.calls().isEmpty());
    EXPECT_EQ(card.expiryText(), appLocalizations().noExpired());
    EXPECT_FALSE(card.expiryInAccent());
    EXPECT_EQ(card.trafficText(), QStringLiteral("0.00 GB / 0.00 GB"));
    EXPECT_EQ(card.percentText(), QStringLiteral("0%"));
    // Used and total are both 0 here; the ratio must come out as 0.0 and not as the result of a
    // division by zero.
    EXPECT_EQ(card.usageRatio(), 0.0);
    EXPECT_EQ(card.planId(), -1);
}

TEST_F(SubscriptionCard, EmptyCellsLoadVisiblyAndSyncTheStatusAfterTheNextFrame)
{
    UserSubscriptionCardState card(api);
    card.start();
    nextFrame();
    EXPECT_TRUE(card.loading());
    // Stops the test if no request is waiting, since the arguments read next and the answer given
    // below both depend on it.
    ASSERT_EQ(api.pendingCount(QStringLiteral("refreshPanelDataSilently")), 1);
    EXPECT_EQ(refreshArgs(), visibleArgs);

    // The completed call carries no record, so the cell is filled by hand before the answer. The
    // expiry is in seconds, 30 days ahead, with 10 of 100 used.
    api.subscribeInfo()->set(record(clock.nowMs() / 1000 + 30 * 86400, 10, 100));
    ASSERT_TRUE(api.completeVoid(QStringLiteral("refreshPanelDataSilently")));
    // Loading ends only after the next frame; the status follows it.
    ASSERT_TRUE(testutil::waitUntil([&] { return !card.loading(); }));
    EXPECT_FALSE(card.errorShown());
    nextFrame();
    // Only a lower bound is set for this phase; the exact step of one sync is checked further down
    // against a fresh count.
    EXPECT_GE(syncs(), 1);
    EXPECT_EQ(api.subscriptionStatus()->value().valid, true);
    // Filling the cell and finishing the load must not start a second load.
    EXPECT_EQ(api.callCount(QStringLiteral("refreshPanelDataSilently")), 1);

    // A later change of the cell redraws the card and syncs again after a frame.
    const int before = syncs();
    int redraws = 0;
    QObject::connect(&card, &PanelViewModel::stateChanged, [&redraws] { ++redraws; });
    api.subscribeInfo()->set(record(clock.nowMs() / 1000 + 30 * 86400, 95, 100));
    // The redraw happens inside set(), while the sync waits for the event loop. Checking the count
    // on both sides of nextFrame() holds this order in place.
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(syncs(), before);
    nextFrame();
    EXPECT_EQ(syncs(), before + 1);
}

TEST_F(SubscriptionCard, AFilledCellShowsAtOnceAndLoadsOnceSilently)
{
    api.subscribeInfo()->set(record(clock.nowMs() / 1000 + 3 * 86400, 1, 2));
    UserSubscriptionCardState card(api);
    card.start();
    // Read straight after start(): content and the silent request must both be there before any
    // event is processed.
    EXPECT_FALSE(card.loading());
    EXPECT_EQ(api.callCount(QStringLiteral("refreshPanelDataSilently")), 1);
    EXPECT_EQ(refreshArgs(), silentArgs);
    nextFrame();
    EXPECT_EQ(syncs(), 1);

    // A silent failure changes nothing visible.
    ASSERT_TRUE(api.fail(QStringLiteral("refreshPanelDataSilently"), appLocalizations().networkRequestFailed()));
    // Gives an error view or a jump to sign-in time to appear, so that the checks below would
    // catch it.
    nextFrame();
    EXPECT_FALSE(card.loading());
    EXPECT_FALSE(card.errorShown());
    EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 0);

    // Only the user cell filled: content too, no status sync.
    FakePanelApi other;
    other.setUserInfoJsonText(QStringLiteral(R"({"email":"a@b.c"})"));
    UserSubscriptionCardState second(other);
    second.start();
    // The subscription cell of this fake is still unset, so the user cell alone is enough to count
    // as content.
    EXPECT_FALSE(second.loading());
    EXPECT_EQ(other.callCount(QStringLiteral("refreshPanelDataSilently")), 1);
    nextFrame();
    EXPECT_EQ(other.callCount(QStringLiteral("syncSubscriptionStatus")), 0);
}

TEST_F(SubscriptionCard, AVisibleFailureShowsTheErrorViewOnlyWithoutACachedRecord)
{
    UserSubscriptionCardState card(api);
    card.start();
    // The request is failed right after start(), with no frame between, so it must already be
    // waiting by then.
    ASSERT_TRUE(api.fail(QStringLiteral("refreshPanelDataSilently"), QStringLiteral("Exception: 服务器错误")));
    ASSERT_TRUE(testutil::waitUntil([&] { return !card.loading(); }));
    EXPECT_TRUE(card.errorShown());
    // The leading "Exception: " is cut off before the message is shown.
    EXPECT_EQ(card.errorText(), QStringLiteral("服务器错误"));

    // Retry: loading again, then content when the cells fill meanwhile.
    card.retry();
    ASSERT_TRUE(testutil::waitUntil([&] { return card.loading(); }));
    EXPECT_FALSE(card.errorShown());
    ASSERT_EQ(api.pendingCount(QStringLiteral("refreshPanelDataSilently")), 1);
    // Index 1 is the retry. It uses the same flags as the first load because the cells are still
    // empty.
    EXPECT_EQ(refreshArgs(1), visibleArgs);
    // Filled while the retry is under way, so whether an error view appears must be decided when
    // the failure arrives and not when the load began.
    api.setUserInfoJsonText(QStringLiteral(R"({"email":"a@b.c"})"));
    ASSERT_TRUE(api.fail(QStringLiteral("refreshPanelDataSilently"), QStringLiteral("timeout")));
    ASSERT_TRUE(testutil::waitUntil([&] { return !card.loading(); }));
    EXPECT_FALSE(card.errorShown());
    EXPECT_FALSE(card.errorText().has_value());
}

TEST_F(SubscriptionCard, ALostSessionGoesToSignInWithoutAnErrorView)
{
    UserSubscriptionCardState card(api);
    card.start();
    ASSERT_TRUE(api.fail(QStringLiteral("refreshPanelDataSilently"), appLocalizations().loginStatusExpired()));
    ASSERT_TRUE(testutil::waitUntil([&] { return api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")) == 1; }));
    // One more frame after the first navigation, so a repeated jump or a late error view would be
    // seen by the checks that follow.
    nextFrame();
    EXPECT_FALSE(card.errorShown());
    // The card stays in its loading state; neither content nor an error is drawn once sign-in
    // takes over.
    EXPECT_TRUE(card.loading());
    EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 1);
}

TEST_F(SubscriptionCard, ACardGoneBeforeTheAnswerAppliesNothing)
{
    {
        // Destroyed with both the request and the next-frame step still open. The cell change and
        // the answer below then reach a fake whose card no longer exists.
        auto card = std::make_unique<UserSubscriptionCardState>(api);
        card->start();
        card.reset();
    }
    api.subscribeInfo()->set(record(clock.nowMs() / 1000 + 30 * 86400));
    ASSERT_TRUE(api.completeVoid(QStringLiteral("refreshPanelDataSilently")));
    nextFrame();
    EXPECT_EQ(syncs(), 0);

    // Detached (the page left) while a failure is on its way.
    FakePanelApi other;
    UserSubscriptionCardState card(other);
    card.start();
    // Detached but still alive, so its state can be read afterwards: it must stay as it was at
    // this moment, still loading.
    card.detach();
    ASSERT_TRUE(other.fail(QStringLiteral("refreshPanelDataSilently"), QStringLiteral("boom")));
    nextFrame();
    EXPECT_TRUE(card.loading());
    EXPECT_FALSE(card.errorShown());
    // Its answer settles after the page is gone, too: nothing is applied.
    FakePanelApi third;
    third.subscribeInfo()->set(record(clock.nowMs() / 1000 + 30 * 86400));
    UserSubscriptionCardState shown(third);
    shown.start();
    shown.detach();
    nextFrame();
    // Without detach() the same steps lead to one sync after the frame, as the filled-cell test
    // shows.
    EXPECT_EQ(third.callCount(QStringLiteral("syncSubscriptionStatus")), 0);
}

TEST(SubscriptionCardValuesTable, ExpiryDaysAndColours)
{
    FakeClock clock;
    const qint64 now = clock.nowMs();
    struct Row {
        const char *name;
        std::optional<qint64> expiryOffsetMs;
        std::optional<qint64> resetDay;
        qint64 days;
        bool soon;
        bool expired;
        bool accent;
        bool reset;
        bool expiredText;
    };
    // Days are cut toward zero: 7 d 23 h gives 7, 30 h past gives -1, and 5 h past gives 0. That
    // last row therefore counts as expiring soon and not as expired, though its text already says
    // expired. Accent starts at 8 days, and the reset line needs both that and a reset day.
    const Row rows[] = {
        {"no expiry", std::nullopt, 3, 0, false, false, false, false, false},
        {"7 d 23 h ahead", 7 * kDayMs + 23 * kHourMs, 3, 7, true, false, false, false, false},
        {"8 d ahead", 8 * kDayMs, 3, 8, false, false, true, true, false},
        {"8 d ahead without reset day", 8 * kDayMs, std::nullopt, 8, false, false, true, false, false},
        {"5 h past", -5 * kHourMs, 3, 0, true, false, false, false, true},
        {"30 h past", -30 * kHourMs, 3, -1, false, true, false, false, true},
    };
    for (const Row &row : rows) {
        std::optional<qint64> expiredAt;
        // No offset leaves the record without an expiry. Otherwise the division to seconds drops
        // any part of a second, so "8 d ahead" could fall just short of 8 days if the clock did
        // not stand on a full second.
        if (row.expiryOffsetMs)
            expiredAt = (now + *row.expiryOffsetMs) / 1000;
        const auto v = subscriptionCardValues(record(expiredAt, 0, 0, row.resetDay), now);
        EXPECT_EQ(v.daysLeft, row.days) << row.name;
        EXPECT_EQ(v.expiringSoon, row.soon) << row.name;
        EXPECT_EQ(v.expired, row.expired) << row.name;
        EXPECT_EQ(v.expiryInAccent, row.accent) << row.name;
        EXPECT_EQ(v.statusIsError, row.soon || row.expired) << row.name;
        EXPECT_EQ(v.showResetLine, row.reset) << row.name;
        // The expired text is checked first, since both past rows also have an offset and would
        // otherwise be compared with a date.
        if (row.expiredText)
            EXPECT_EQ(v.expiryText, appLocalizations().expired()) << row.name;
        else if (!row.expiryOffsetMs)
            EXPECT_EQ(v.expiryText, appLocalizations().noExpired()) << row.name;
        else
            EXPECT_EQ(v.expiryText, QDateTime::fromMSecsSinceEpoch(*expiredAt * 1000).toString(QStringLiteral("yyyy-MM-dd")))
                << row.name;
    }
    // Milliseconds (the second dialect) read like seconds.
    const qint64 at = (now + 8 * kDayMs) / 1000;
    // The same instant is passed once in seconds and once multiplied by 1000, and must give the
    // same date.
    EXPECT_EQ(subscriptionCardValues(record(at), now).expiryText, subscriptionCardValues(record(at * 1000), now).expiryText);
    EXPECT_EQ(subscriptionCardValues(record(at * 1000), now).daysLeft, 8);
}

TEST(SubscriptionCardValuesTable, UsageToneAndTexts)
{
    using Tone = SubscriptionCardValues::UsageTone;
    struct Row {
        qint64 used;
        qint64 total;
        Tone tone;
        const char *percent;
    };
    // The tone follows the exact ratio and not the printed percent: 700 and 701 of 1000 both print
    // 70%, but only 701 turns orange, and 900 and 901 split in the same way at 90%. Percent is
    // rounded, so 5 of 1000 gives 1% and 4 gives 0%. A total of 0 gives 0%, and use above the
    // total stops at 100%.
    const Row rows[] = {
        {700, 1000, Tone::status, "70%"}, {701, 1000, Tone::orange, "70%"}, {900, 1000, Tone::orange, "90%"},
        {901, 1000, Tone::error, "90%"},  {5, 1000, Tone::status, "1%"},    {4, 1000, Tone::status, "0%"},
        {5000, 0, Tone::status, "0%"},    {2000, 1000, Tone::error, "100%"},
    };
    for (const Row &row : rows) {
        const auto v = subscriptionCardValues(record(std::nullopt, row.used, row.total), 0);
        EXPECT_EQ(v.usageTone, row.tone) << row.used << "/" << row.total;
        EXPECT_EQ(v.percentText, QString::fromUtf8(row.percent)) << row.used << "/" << row.total;
    }
    // One GB is 1073741824 bytes here: 3328599654 bytes come to 3.10.
    const auto v = subscriptionCardValues(record(std::nullopt, 3328599654LL, 0), 0);
    EXPECT_EQ(v.trafficText, QStringLiteral("3.10 GB / 0.00 GB"));
    EXPECT_EQ(v.usageRatio, 0.0);
    // 13260050000 bytes are about 12.3494 GB, so the expected 12.35 holds only with rounding;
    // cutting the digits would give 12.34.
    EXPECT_EQ(subscriptionCardValues(record(std::nullopt, 13260050000LL, 107374182400LL), 0).trafficText,
              QStringLiteral("12.35 GB / 100.00 GB"));
}

// The same subscription served by the simulator in each dialect (seconds in
// the first, milliseconds in the second) gives the card the same expiry.
TEST(SubscriptionCardDialects, TheSecondDialectsMillisecondsGiveTheSameExpiry)
{
    using panelsim::PanelSim;
    // This test runs on the real clock. The extra 1234 seconds keep the remaining time above 40
    // whole days while both passes run.
    const qint64 expirySeconds = QDateTime::currentSecsSinceEpoch() + 40 * 86400 + 1234;
    QStringList texts;
    QList<int> days;
    for (const char *type : {"v2board", "ppanel"}) {
        PanelSim sim;
        ASSERT_TRUE(sim.start());
        QTemporaryDir dir;
        Preferences prefs{dir.path()};
        PrefsCipher cipher{[] { return QByteArray(32, 'k'); }};
        SecurePreferences secure{&prefs, &cipher};
        // One user holds both shapes: "subscribe" with the expiry in seconds and "subscribeRows"
        // with the same expiry times 1000. The traffic numbers match too, so only the dialect
        // differs between passes.
        Json user{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}};
        user["subscribe"] = Json{{"plan_id", 3}, {"plan", Json{{"id", 3}, {"name", "Pro"}}}, {"expired_at", expirySeconds},
                                 {"u", 1}, {"d", 2}, {"transfer_enable", 1073741824}};
        user["subscribeRows"] = Json{{"list", Json::array({Json{{"id", 2}, {"token", "t"}, {"upload", 1}, {"download", 2},
                                                              {"traffic", 1073741824}, {"expire_time", expirySeconds * 1000},
                                                              {"subscribe", Json{{"id", 3}, {"name", "Pro"}}}}})}};
        sim.fixture()["users"] = Json::array({user});
        // The base URL is shared beyond this test, so it is cleared before each pass, and again at
        // the end to leave nothing for the next one.
        setCurrentApiBaseUrl(std::nullopt);
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", type}, {"SubscribeUa", "Dravik"}};
        sim.fixture()["oss"]["main"] = Json{{"form", "aes"}, {"config", config}};
        ConfigSourceSettings settings;
        settings.sources = {sim.httpBase() + QStringLiteral("/oss/main")};
        ConfigService service(settings, &prefs, &secure);
        ApiService client;
        client.setPreferences(&prefs, &secure);
        client.setConfigService(&service);
        // Installed before checkAvailability(), so that a base URL reported during the check
        // reaches the client ahead of the fetch. The hook refers to the client and must not run
        // after it is gone.
        service.setHooks(ConfigServiceHooks{[&client](std::optional<QString> url) { client.updateBaseUrl(url); }, {}, {}});
        auto check = testutil::run(service.checkAvailability(true));
        ASSERT_TRUE(testutil::finish(check));
        ASSERT_TRUE(check->value && *check->value) << type;
        auto save = testutil::runVoid(client.saveToken(QStringLiteral("tok-1")));
        ASSERT_TRUE(testutil::finish(save));
        auto read = testutil::run(client.fetchSubscribeInfo(true));
        ASSERT_TRUE(testutil::finish(read));
        ASSERT_TRUE(read->value) << type << ": " << read->errorText().toStdString();

        FakePanelApi api;
        // Without a session the card draws the given cell inside start() and sends no request, so
        // its texts can be read at once.
        api.setSessionToken(false);
        api.subscribeInfo()->set(read->value->data);
        UserSubscriptionCardState card(api);
        card.start();
        texts.append(card.expiryText());
        days.append(card.daysLeft());
        setCurrentApiBaseUrl(std::nullopt);
    }
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QDateTime::fromSecsSinceEpoch(expirySeconds).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(days[0], 40);
    EXPECT_EQ(days[1], days[0]);
}
