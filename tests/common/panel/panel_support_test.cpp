// Account-centre and support operations (invites, commission, tickets,
// knowledge, gift cards, check-in, notices, traffic log) in both dialects,
// against the panel simulator.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "common/panel/support_api.h"

#include "l10n/l10n.h"
#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <vector>

#include <gtest/gtest.h>

using panelsim::PanelSim;
using panelsim::Reply;

namespace {

// Starts a call without waiting for it, so that a test can have several under way at once. The
// result object is shared with the running call and fills in when it ends.
template <typename T>
std::shared_ptr<testutil::Result<T>> supportStart(QCoro::Task<T> task)
{
    return testutil::run(std::move(task));
}

// A task without a value cannot go through the template, which would need a result of type void.
// Overload resolution prefers this plain function for such a task, and its result holds a bool, so
// tests can check it in the same way.
std::shared_ptr<testutil::Result<bool>> supportStart(QCoro::Task<> task) { return testutil::runVoid(std::move(task)); }

// Runs the call to its end; the value, or the failure text in error.
template <typename T>
auto supportAwait(QCoro::Task<T> task)
{
    auto r = supportStart(std::move(task));
    // Waits up to 15 seconds of real time and does not move a FakeClock. When time runs out the
    // failure is recorded and the unfinished result is still returned. The lambda holds its own
    // share of the result.
    EXPECT_TRUE(testutil::waitUntil([r] { return r->done; }, 15000));
    return r;
}

// One simulator, one client and the support operations on top of it. A test fills the simulator's
// fixture, calls makeServices() for a dialect, mostly checks what happens without a session, and
// then calls signIn().
class PanelSupport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
        setCurrentApiBaseUrl(std::nullopt);
        // This id is a static member and would carry over from one test to the next. It is cleared
        // on both sides of each test, like the shared base URL.
        PpanelHttp::cachedUserSubscribeId.reset();
    }
    void TearDown() override
    {
        setCurrentApiBaseUrl(std::nullopt);
        PpanelHttp::cachedUserSubscribeId.reset();
    }

    void makeServices(const char *type)
    {
        ASSERT_TRUE(panel.connect(type));
        // The support object works on the API object, so it can be built only after connect() has
        // provided one. A new call replaces it together with its settings.
        support = std::make_unique<SupportApi>(*api);
        // A fixed zone makes dates come out the same on each machine. The traffic log depends on
        // it, since it turns a date into the start of a day.
        support->setTimeZone(QTimeZone("Asia/Shanghai"));
    }
    // Sets the token of the fixture's user in memory, with no sign-in request, so the log of the
    // simulator holds nothing but the calls under test.
    void signIn() { api->setTokenInMemory(QStringLiteral("tok-1")); }

    PanelSim sim;
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    std::unique_ptr<ConfigService> &config = panel.config;
    std::unique_ptr<ApiService> &api = panel.api;
    // Declared last and therefore destroyed first, while the API object it refers to still exists.
    std::unique_ptr<SupportApi> support;
};

// The simulator logs and overrides requests by their full path, so the API root has to stand in
// front. The first prefix belongs to the first dialect, the second to the routes for signed-in
// users of the other.
const QString kP = QStringLiteral("/api/v1");
const QString kV = QStringLiteral("/v1/public");

} // namespace

// Goes through invite codes, commission, withdrawal and transfer in the first dialect. For each
// one a plain success comes first, then answers that are damaged in one way each, to pin down
// which text the user gets.
TEST_F(PanelSupport, PrimaryInvitesAndCommission)
{
    makeServices("v2board");
    const auto &l10n = appLocalizations();
    EXPECT_EQ(supportAwait(support->fetchInviteCodes())->errorText(), l10n.notLoggedInCannotGetInviteCode());
    signIn();

    // The code has to be created before the list is read, because the list is expected to hold
    // exactly this one.
    auto created = supportAwait(support->createInviteCode());
    EXPECT_TRUE(created->value) << created->errorText().toStdString();
    auto invites = supportAwait(support->fetchInviteCodes());
    ASSERT_TRUE(invites->value) << invites->errorText().toStdString();
    ASSERT_EQ(invites->value->codes.size(), 1);
    EXPECT_EQ(invites->value->codes[0].code, "CODE1");
    EXPECT_EQ(invites->value->stat, (QList<qint64>{2, 1500, 300, 10, 0}));

    // refusals of the invite list
    struct Case { Reply reply; QString text; } cases[] = {
        {Reply::json(Json{{"message", "gone"}}, 401), l10n.getInviteCodeFailed() + ": HTTP 401"},
        {Reply::json(Json{{"data", Json{{"codes", Json::array()}}}}), l10n.getInviteCodeFailedMissingFields()},
        {Reply::json(Json{{"data", Json::array()}}), l10n.getInviteCodeFailedFormatError()},
        {Reply::json(Json{{"message", "Closed"}, {"data", nullptr}}), "Closed"},
        {Reply::json(Json{{"data", Json{{"codes", Json::array({Json{{"id", "5"}}})}, {"stat", Json::array()}}}}),
         l10n.getInviteCodeFailed() + ": InviteCode: \"id\" is not a number"},
    };
    for (const auto &c : cases) {
        sim.setOverride(kP + "/user/invite/fetch", c.reply, 1);
        EXPECT_EQ(supportAwait(support->fetchInviteCodes())->errorText(), c.text);
    }

    // creating a code: refusals, and a dropped connection is not sent again
    sim.setOverride(kP + "/user/invite/save", Reply::json(Json::object(), 500), 1);
    // Without a message in the answer the text is built from the status. The next case answers
    // normally but with false, which is also a failure and gets the general text.
    EXPECT_EQ(supportAwait(support->createInviteCode())->errorText(), l10n.serverErrorWithStatus(500));
    sim.setOverride(kP + "/user/invite/save", Reply::json(Json{{"data", false}}), 1);
    EXPECT_EQ(supportAwait(support->createInviteCode())->errorText(), l10n.createInviteCodeFailed());
    {
        // a timed replay would wait on this clock, which never moves: the
        // failure arrives at once (the web stack itself may resend once on a
        // dropped keep-alive connection)
        FakeClock clock;
        // This override has no count and stays until clearOverrides(), because the web stack may
        // send the request a second time and must meet the closed connection again.
        sim.setOverride(kP + "/user/invite/save", Reply::of(Reply::Mode::close));
        auto dropped = supportAwait(support->createInviteCode());
        EXPECT_FALSE(dropped->value);
        sim.clearOverrides();
    }

    sim.fixture()["commission"] = Json::array({Json{{"id", 1}, {"trade_no", "T1"}, {"order_amount", 1000}, {"get_amount", 100}, {"created_at", 1}}});
    auto commission = supportAwait(support->fetchCommissionDetails());
    ASSERT_TRUE(commission->value) << commission->errorText().toStdString();
    EXPECT_EQ(commission->value->total, 1);
    EXPECT_EQ(commission->value->data[0].tradeNo, "T1");
    sim.setOverride(kP + "/user/invite/details", Reply::json(Json{{"total", 3}}), 1);
    // The answer has a total but no list of records. The exact parse error is left open, and only
    // the translated start of the text is fixed.
    EXPECT_TRUE(supportAwait(support->fetchCommissionDetails())->errorText().startsWith(l10n.getCommissionFailed() + ": "));

    auto withdraw = supportAwait(support->fetchWithdrawConfig());
    ASSERT_TRUE(withdraw->value);
    EXPECT_EQ((*withdraw->value)["currency_symbol"], "$");
    sim.setOverride(kP + "/user/comm/config", Reply::json(Json{{"message", "Maintenance"}}, 500), 1);
    // A message in the answer wins over the status. The next answer has data but no message and
    // falls back to the fixed text, so its data is not used when the status is 500.
    EXPECT_EQ(supportAwait(support->fetchWithdrawConfig())->errorText(), "Maintenance");
    sim.setOverride(kP + "/user/comm/config", Reply::json(Json{{"data", Json::object()}}, 500), 1);
    EXPECT_EQ(supportAwait(support->fetchWithdrawConfig())->errorText(), l10n.getWithdrawConfigFailedServerError());

    auto submitted = supportAwait(support->submitWithdraw(QStringLiteral("acc@pay"), QStringLiteral("alipay")));
    EXPECT_TRUE(submitted->value && *submitted->value);
    EXPECT_EQ(sim.requestsTo(kP + "/user/ticket/withdraw").back().request.bodyJson()["withdraw_method"], "alipay");
    // The empty account is not caught in the client. The text comes from the panel, so the request
    // was sent and refused there.
    EXPECT_EQ(supportAwait(support->submitWithdraw(QString(), QStringLiteral("alipay")))->errorText(), "Account required");
    // Pins down what counts as a yes in the answer to a withdrawal. The text "TRUE" and the
    // integer 1 do, while the text "1" and the number 1.0 do not. A no is a value of false and not
    // an error.
    for (const auto &[data, expected] : std::vector<std::pair<Json, bool>>{{"TRUE", true}, {1, true}, {"1", false}, {1.0, false}, {false, false}}) {
        sim.setOverride(kP + "/user/ticket/withdraw", Reply::json(Json{{"data", data}}), 1);
        auto r = supportAwait(support->submitWithdraw(QStringLiteral("a"), QStringLiteral("m")));
        ASSERT_TRUE(r->value) << data.dump();
        EXPECT_EQ(*r->value, expected) << data.dump();
    }
    sim.setOverride(kP + "/user/ticket/withdraw", Reply::of(Reply::Mode::close));
    EXPECT_EQ(supportAwait(support->submitWithdraw(QStringLiteral("a"), QStringLiteral("m")))->errorText(), l10n.getApiRequestFailed());
    sim.clearOverrides();

    auto transferred = supportAwait(support->transferCommission(500));
    EXPECT_TRUE(transferred->value && *transferred->value);
    // The amount goes out as text, although the caller passes a number.
    EXPECT_EQ(sim.requestsTo(kP + "/user/transfer").back().request.bodyJson()["transfer_amount"], "500");
    EXPECT_EQ(supportAwait(support->transferCommission(50000))->errorText(), "Insufficient commission");

    // The stand-in moves what it accepts from the commission to the balance
    // (what the page reads again after "Transfer success").
    sim.fixture()["users"][0]["info"] = Json{{"commission_balance", 1200}, {"balance", 100}};
    // The 500 leave the commission, 1200 - 500 = 700, and reach the balance, 100 + 500 = 600. The
    // next transfer asks for 800 of the remaining 700 and is refused, and the balance has to stay
    // at 600.
    ASSERT_TRUE(*supportAwait(support->transferCommission(500))->value);
    EXPECT_EQ(sim.fixture()["users"][0]["info"]["commission_balance"], 700);
    EXPECT_EQ(sim.fixture()["users"][0]["info"]["balance"], 600);
    EXPECT_EQ(supportAwait(support->transferCommission(800))->errorText(), "Insufficient commission");
    EXPECT_EQ(sim.fixture()["users"][0]["info"]["balance"], 600);
}

// The second dialect has no routes of the same shape, so the client puts the same results together
// from the user record and the site configuration. The test checks these translations and the
// cases in which no request may be sent.
TEST_F(PanelSupport, SecondDialectInvitesAndCommission)
{
    // Methods are listed in two places, and the nested list wins: B and C are expected and A is
    // not. The percentage here is used because the user's own is 0, which shows as the 20 at the
    // end of the statistics.
    sim.fixture()["siteConfig"] = Json{{"currency", Json{{"currency_symbol", "€"}}},
                                       {"withdraw_methods", Json::array({"A"})},
                                       {"withdraw", Json{{"methods", Json::array({"B", "C"})}}},
                                       {"invite", Json{{"referral_percentage", 20}}}};
    makeServices("ppanel");
    signIn();
    const auto &l10n = appLocalizations();
    // The code has blanks around it and is expected trimmed. The commission of 1234 turns up twice
    // below, in the statistics and as the amount of the withdrawal.
    const Json user{{"id", 7}, {"refer_code", " REF7 "}, {"commission", 1234}, {"referral_percentage", 0}, {"created_at", 100}};
    sim.setOverride(kV + "/user/info", Reply::json(panelsim::envelope(user)));

    auto invites = supportAwait(support->fetchInviteCodes());
    ASSERT_TRUE(invites->value) << invites->errorText().toStdString();
    ASSERT_EQ(invites->value->codes.size(), 1);
    EXPECT_EQ(invites->value->codes[0].code, "REF7");
    EXPECT_EQ(invites->value->codes[0].userId, 7);
    EXPECT_EQ(invites->value->stat, (QList<qint64>{4, 2500, 1234, 20}));
    auto created = supportAwait(support->createInviteCode());
    EXPECT_TRUE(created->value) << created->errorText().toStdString();

    auto withdraw = supportAwait(support->fetchWithdrawConfig());
    ASSERT_TRUE(withdraw->value);
    EXPECT_EQ(*withdraw->value,
              (Json{{"currency_symbol", "€"}, {"withdraw_methods", Json::array({"B", "C"})}, {"withdraw_free_text", false}}));

    // The two rows name their fields differently. The first has an empty order number, so its
    // trade number is taken, its position gives the id 1, and the missing order amount becomes 0.
    // The second row has an order number and uses that.
    sim.fixture()["v1Commission"] = Json::array({Json{{"order_no", ""}, {"trade_no", "T"}, {"amount", 50}, {"timestamp", 9}},
                                                 Json{{"order_no", "O2"}, {"get_amount", 60}}});
    auto commission = supportAwait(support->fetchCommissionDetails());
    ASSERT_TRUE(commission->value) << commission->errorText().toStdString();
    ASSERT_EQ(commission->value->data.size(), 2);
    EXPECT_EQ(commission->value->data[0], (CommissionRecord{1, "T", 0, 50, 9}));
    EXPECT_EQ(commission->value->data[1].tradeNo, "O2");
    EXPECT_EQ(commission->value->total, 2);
    EXPECT_EQ(sim.requestsTo(kV + "/user/commission_log").back().request.query.queryItemValue("size"), "50");

    auto submitted = supportAwait(support->submitWithdraw(QStringLiteral("acc"), QStringLiteral("B")));
    EXPECT_TRUE(submitted->value && *submitted->value) << submitted->errorText().toStdString();
    // The caller gives no amount: the whole commission is withdrawn. Method and account travel
    // together in one text, joined by a colon.
    EXPECT_EQ(sim.requestsTo(kV + "/user/commission_withdraw").back().request.bodyJson(), (Json{{"amount", 1234}, {"content", "B: acc"}}));
    // without a list of methods the withdrawal is one free text, sent as it is
    auto freeText = supportAwait(support->submitWithdraw(QStringLiteral("Bank X, Jane Doe, 12345"), QString()));
    EXPECT_TRUE(freeText->value && *freeText->value) << freeText->errorText().toStdString();
    EXPECT_EQ(sim.requestsTo(kV + "/user/commission_withdraw").back().request.bodyJson(),
              (Json{{"amount", 1234}, {"content", "Bank X, Jane Doe, 12345"}}));
    // the server has no transfer to the balance: refused without a request,
    // never a success that moves nothing
    const int sentBefore = sim.countOf(kV + "/user/commission_withdraw");
    auto transfer = supportAwait(support->transferCommission(500));
    EXPECT_FALSE(transfer->value);
    EXPECT_EQ(transfer->errorText(), l10n.transferCommissionFailedServerError());
    EXPECT_EQ(sim.countOf(kV + "/user/commission_withdraw"), sentBefore);
    sim.fixture()["siteConfig"] = Json{{"currency", Json{{"currency_symbol", "€"}}}};
    // The site configuration is cached. Without this call the changed fixture would not be read,
    // and the old list of methods would come back.
    api->ppanelHttp().clearCaches();
    auto plain = supportAwait(support->fetchWithdrawConfig());
    ASSERT_TRUE(plain->value) << plain->errorText().toStdString();
    // Without a list of methods the result holds an empty one and sets the flag for free text,
    // which tells the page to ask for a single text.
    EXPECT_EQ(*plain->value, (Json{{"currency_symbol", "€"}, {"withdraw_methods", Json::array()}, {"withdraw_free_text", true}}));

    sim.setOverride(kV + "/user/info", Reply::json(panelsim::envelope(Json{{"id", 7}, {"refer_code", "  "}, {"commission", 0}})));
    auto noCode = supportAwait(support->fetchInviteCodes());
    ASSERT_TRUE(noCode->value);
    EXPECT_TRUE(noCode->value->codes.isEmpty());
    // Counted before the refusals. With a blank code and a commission of 0 there is nothing to
    // hand out or withdraw, and the unchanged count shows that the client decides this without
    // asking the panel.
    const int before = sim.countOf(kV + "/user/commission_withdraw");
    EXPECT_EQ(supportAwait(support->createInviteCode())->errorText(), l10n.createInviteCodeFailed());
    EXPECT_EQ(supportAwait(support->submitWithdraw(QStringLiteral("acc"), QStringLiteral("B")))->errorText(), l10n.withdrawFailed());
    EXPECT_EQ(sim.countOf(kV + "/user/commission_withdraw"), before);
}

// Takes one ticket through its life in the first dialect, from creation to closing, and then feeds
// the list and the actions with odd answers. The order matters, since later calls refer to ticket
// 1 and to its messages.
TEST_F(PanelSupport, PrimaryTickets)
{
    makeServices("v2board");
    const auto &l10n = appLocalizations();
    EXPECT_EQ(supportAwait(support->fetchTickets())->errorText(), l10n.notLoggedInCannotGetTicketList());
    signIn();

    auto created = supportAwait(support->createTicket(QStringLiteral("VPN down"), 2, QStringLiteral("Help")));
    EXPECT_TRUE(created->value && *created->value) << created->errorText().toStdString();
    EXPECT_EQ(supportAwait(support->createTicket(QString(), 0, QStringLiteral("x")))->errorText(), "Subject required");
    auto reply = supportAwait(support->replyTicket(1, QStringLiteral("More info")));
    EXPECT_TRUE(reply->value && *reply->value);

    auto list = supportAwait(support->fetchTickets());
    ASSERT_TRUE(list->value) << list->errorText().toStdString();
    ASSERT_EQ(list->value->size(), 1);
    EXPECT_EQ(list->value->at(0).subject, "VPN down");
    EXPECT_EQ(list->value->at(0).level, 2);
    // The list comes without messages, and the absent value tells this apart from a ticket that
    // has none. The detail holds two: the text it was opened with and the reply.
    EXPECT_FALSE(list->value->at(0).messages.has_value());
    auto detail = supportAwait(support->fetchTicketDetail(1));
    ASSERT_TRUE(detail->value);
    ASSERT_EQ(detail->value->messages->size(), 2);
    EXPECT_EQ(detail->value->messages->at(1).message, "More info");

    auto closed = supportAwait(support->closeTicket(1));
    EXPECT_TRUE(closed->value && *closed->value);
    // Closing twice is refused by the panel, and its message is passed on. The reply above had to
    // come before the first closing.
    EXPECT_EQ(supportAwait(support->closeTicket(1))->errorText(), "Ticket closed");
    EXPECT_EQ(supportAwait(support->fetchTicketDetail(9))->errorText(), "Ticket not found");

    // An empty text marks the case that succeeds: the entry 5 is no ticket and is skipped, which
    // leaves two. A blank message gives way to "msg". A number in place of a boolean is not
    // skipped but fails the whole list.
    struct Case { Reply reply; QString text; } cases[] = {
        {Reply::json(Json{{"data", Json::array({Json{{"id", 1}}, 5, Json{{"id", 2}}})}}), QString()},
        {Reply::json(Json{{"message", " "}, {"msg", "Use msg"}}), "Use msg"},
        {Reply::json(Json::object()), l10n.getTicketListFailedServerError()},
        {Reply::json(Json{{"data", Json::array({Json{{"message", Json::array({Json{{"is_me", 1}}})}}})}}),
         l10n.getTicketListFailed() + ": TicketMessage: \"is_me\" is not a boolean"},
        {Reply::json(Json{{"message", "x"}}, 401), l10n.loginStatusExpired()},
    };
    for (const auto &c : cases) {
        sim.setOverride(kP + "/user/ticket/fetch", c.reply, 1);
        auto r = supportAwait(support->fetchTickets());
        if (c.text.isEmpty()) {
            ASSERT_TRUE(r->value);
            EXPECT_EQ(r->value->size(), 2);
        } else {
            EXPECT_EQ(r->errorText(), c.text);
        }
    }
    signIn(); // the expired session above may have dropped the token
    // a message with a present "data" and status 422: create fails with it, close with the server-error text
    const Reply refused = Reply::json(Json{{"message", "Invalid"}, {"data", true}}, 422);
    sim.setOverride(kP + "/user/ticket/save", refused, 1);
    EXPECT_EQ(supportAwait(support->createTicket(QStringLiteral("s"), 0, QStringLiteral("m")))->errorText(), "Invalid");
    sim.setOverride(kP + "/user/ticket/close", refused, 1);
    EXPECT_EQ(supportAwait(support->closeTicket(1))->errorText(), l10n.closeTicketFailedServerError());
    // The test for a yes is looser here than for a withdrawal. The numbers 0 and 0.0 mean no, but
    // the text "0" and an empty list count as yes.
    for (const auto &[data, expected] : std::vector<std::pair<Json, bool>>{{0, false}, {0.0, false}, {"0", true}, {Json::array(), true}}) {
        sim.setOverride(kP + "/user/ticket/reply", Reply::json(Json{{"data", data}}), 1);
        auto r = supportAwait(support->replyTicket(1, QStringLiteral("m")));
        ASSERT_TRUE(r->value) << data.dump();
        EXPECT_EQ(*r->value, expected) << data.dump();
    }
    // Values outside the known range, above or below, give the text for unknown and do not fail.
    EXPECT_EQ(SupportApi::ticketStatusText(3), l10n.unknown());
    EXPECT_EQ(SupportApi::ticketLevelText(-1), l10n.unknown());
    EXPECT_EQ(SupportApi::ticketStatusText(2), l10n.ticketStatusProcessed());
}

// The second dialect keeps the opening text in the ticket itself and the answers in a separate
// list, and it numbers its states differently. The client turns this into the same ticket type as
// before.
TEST_F(PanelSupport, SecondDialectTickets)
{
    sim.fixture()["v1Tickets"] = Json::array({Json{{"id", 5}, {"user_id", 7}, {"subject", "Old"}, {"description", "Opening"}, {"status", 2},
                                                   {"created_at", 100},
                                                   {"follow", Json::array({Json{{"id", 1}, {"from", "USER"}, {"type", 2}, {"content", "me"}, {"created_at", 110}},
                                                                           Json{{"id", 2}, {"from", "admin"}, {"type", 2}, {"content", "staff"}, {"created_at", 120}}})}}});
    makeServices("ppanel");
    signIn();
    const auto &l10n = appLocalizations();

    auto detail = supportAwait(support->fetchTicketDetail(5));
    ASSERT_TRUE(detail->value) << detail->errorText().toStdString();
    const Ticket &t = *detail->value;
    EXPECT_EQ(t.subject, "Old");
    EXPECT_EQ(t.status, 0);      // waiting for the user: open
    EXPECT_EQ(t.replyStatus, 1); // staff wrote last
    // One opening text and two follow-ups make three messages.
    ASSERT_EQ(t.messages->size(), 3);
    // The first message is made from the ticket: id 0, the ticket's user as the author, its
    // description and its creation time. The sender "USER" in capitals is still recognised as the
    // user in the next one.
    EXPECT_EQ(t.messages->at(0), (TicketMessage{0, 7, 5, "Opening", 100, 100, true}));
    EXPECT_TRUE(t.messages->at(1).isMe);
    EXPECT_EQ(t.messages->at(2), (TicketMessage{2, 7, 5, "staff", 120, 120, false}));
    EXPECT_EQ(sim.requestsTo(kV + "/ticket/detail").back().request.query.queryItemValue("id"), "5");

    auto created = supportAwait(support->createTicket(QStringLiteral("New"), 2, QStringLiteral("Body")));
    EXPECT_TRUE(created->value && *created->value) << created->errorText().toStdString();
    // The level passed by the caller is missing from the body, since the request here consists of
    // title and description alone.
    EXPECT_EQ(sim.requestsTo(kV + "/ticket/").back().request.bodyJson(), (Json{{"title", "New"}, {"description", "Body"}}));
    auto list = supportAwait(support->fetchTickets());
    ASSERT_TRUE(list->value);
    ASSERT_EQ(list->value->size(), 2);
    EXPECT_EQ(list->value->at(1).status, 0); // a new ticket (1, pending) reads as open

    auto replied = supportAwait(support->replyTicket(2, QStringLiteral("More")));
    EXPECT_TRUE(replied->value && *replied->value);
    EXPECT_EQ(sim.requestsTo(kV + "/ticket/follow").back().request.bodyJson(),
              (Json{{"ticket_id", 2}, {"from", "user"}, {"type", 0}, {"content", "More"}}));
    auto closed = supportAwait(support->closeTicket(2));
    EXPECT_TRUE(closed->value && *closed->value);
    // Closing uses the same path as creating and differs in its body, where status 4 means closed.
    // The client reads it back as 1 in its own numbering.
    EXPECT_EQ(sim.requestsTo(kV + "/ticket/").back().request.bodyJson(), (Json{{"id", 2}, {"status", 4}}));
    auto after = supportAwait(support->fetchTicketDetail(2));
    ASSERT_TRUE(after->value);
    EXPECT_EQ(after->value->status, 1);

    // refusals: failing envelope with HTTP 200, HTTP 500 with msg, missing ticket
    EXPECT_EQ(supportAwait(support->replyTicket(2, QStringLiteral("x")))->errorText(), "Ticket closed");
    EXPECT_EQ(supportAwait(support->createTicket(QString(), 0, QString()))->errorText(), "Title required");
    // The override sits on the path shared by creating and closing, and holds for one request,
    // which the closing below uses up.
    sim.setOverride(kV + "/ticket/", Reply::json(Json{{"msg", "Busy"}}, 500), 1);
    EXPECT_EQ(supportAwait(support->closeTicket(2))->errorText(), "Busy");
    EXPECT_EQ(supportAwait(support->fetchTicketDetail(99))->errorText(), "Ticket not found");
    sim.setOverride(kV + "/ticket/list", Reply::json(Json::object(), 502), 1);
    EXPECT_EQ(supportAwait(support->fetchTickets())->errorText(), l10n.getTicketListFailedServerError());
}

// Covers three smaller areas of the first dialect: articles by language, two gift card routes and
// the daily check-in. They share one session but do not depend on each other.
TEST_F(PanelSupport, KnowledgeGiftCardsAndCheckIn)
{
    sim.fixture()["knowledge"] = Json{{"Start", Json::array({Json{{"id", 1}, {"title", "Install"}, {"updated_at", 5}}})},
                                      {"About", Json::array({Json{{"id", 2}, {"title", "Terms"}}})}};
    sim.fixture()["giftCards"] = Json::array({"GIFT-1"});
    makeServices("v2board");
    const auto &l10n = appLocalizations();
    EXPECT_EQ(supportAwait(support->fetchKnowledgeList(QStringLiteral("en")))->errorText(), l10n.notLoggedInCannotGetKnowledgeList());
    EXPECT_EQ(supportAwait(support->checkIn())->errorText(), l10n.pleaseLogin());
    signIn();

    auto list = supportAwait(support->fetchKnowledgeList(QStringLiteral("en")));
    ASSERT_TRUE(list->value) << list->errorText().toStdString();
    ASSERT_EQ(list->value->data.size(), 2);
    // The groups come in the order of the panel. Sorting by name would put "About" first, so this
    // also guards against a container that sorts its keys.
    EXPECT_EQ(list->value->data[0].first, "Start");
    EXPECT_EQ(list->value->data[1].first, "About");
    EXPECT_EQ(sim.requestsTo(kP + "/user/knowledge/fetch").back().request.query.queryItemValue("language"), "en");
    auto detail = supportAwait(support->fetchKnowledgeDetail(2, QStringLiteral("zh-TW")));
    ASSERT_TRUE(detail->value) << detail->errorText().toStdString();
    EXPECT_EQ(detail->value->data.body, "<p>Terms</p>");
    // The article has no language of its own, and the result carries the one that was asked for.
    EXPECT_EQ(detail->value->data.language, "zh-TW");
    EXPECT_EQ(supportAwait(support->fetchKnowledgeDetail(9, QStringLiteral("en")))->errorText(), "Article not found");
    // the servers list only the articles filed under the language asked, and
    // administrators file them under region codes
    sim.fixture()["knowledge"]["Guides"] = Json::array({Json{{"id", 3}, {"title", "Setup (ja)"}, {"language", "ja-JP"}},
                                                        Json{{"id", 4}, {"title", "Setup (en)"}, {"language", "en-US"}}});
    auto japanese = supportAwait(support->fetchKnowledgeList(QStringLiteral("ja-JP")));
    ASSERT_TRUE(japanese->value) << japanese->errorText().toStdString();
    // The two groups without a language are listed for each request, and the third holds only the
    // article filed under the code asked for.
    ASSERT_EQ(japanese->value->data.size(), 3);
    ASSERT_EQ(japanese->value->data[2].second.size(), 1);
    EXPECT_EQ(japanese->value->data[2].second[0].title, "Setup (ja)");
    auto bare = supportAwait(support->fetchKnowledgeList(QStringLiteral("ja")));
    ASSERT_TRUE(bare->value);
    // The short code does not match the regional one, so the third group disappears and two
    // remain. A caller has to pass the full code to find such articles.
    EXPECT_EQ(bare->value->data.size(), 2);
    sim.setOverride(kP + "/user/knowledge/fetch", Reply::json(Json{{"data", Json::array()}}), 1);
    EXPECT_TRUE(supportAwait(support->fetchKnowledgeList(QStringLiteral("en")))->value->data.isEmpty());
    sim.setOverride(kP + "/user/knowledge/fetch", Reply::json(Json::object(), 503), 1);
    EXPECT_EQ(supportAwait(support->fetchKnowledgeList(QStringLiteral("en")))->errorText(), l10n.getKnowledgeListFailed() + ": HTTP 503");
    sim.setOverride(kP + "/user/knowledge/fetch", Reply::json(Json{{"data", Json::array()}}), 1);
    // An empty list is a valid answer for the list of articles, but the detail expects an object
    // and calls the same answer a format error.
    EXPECT_EQ(supportAwait(support->fetchKnowledgeDetail(1, QStringLiteral("en")))->errorText(), l10n.getKnowledgeDetailFailedFormatError());

    auto redeemed = supportAwait(support->redeemGiftCard(QStringLiteral("GIFT-1")));
    EXPECT_TRUE(redeemed->value && *redeemed->value);
    EXPECT_EQ(sim.requestsTo(kP + "/user/redeemgiftcard").back().request.bodyJson(), (Json{{"giftcard", "GIFT-1"}}));
    EXPECT_EQ(supportAwait(support->redeemGiftCard(QStringLiteral("BAD")))->errorText(), "Gift card invalid");
    sim.setOverride(kP + "/user/redeemgiftcard", Reply::json(Json{{"data", 1}}), 1);
    // A plain 1 is not accepted as a redeemed card, although the same value counts as a yes for a
    // withdrawal.
    EXPECT_EQ(supportAwait(support->redeemGiftCard(QStringLiteral("GIFT-1")))->errorText(), l10n.redeemGiftCardFailed());
    auto xboard = supportAwait(support->redeemXboardGiftCard(QStringLiteral("GIFT-1")));
    EXPECT_TRUE(xboard->value && *xboard->value);
    EXPECT_EQ(supportAwait(support->redeemXboardGiftCard(QStringLiteral("BAD")))->errorText(), "Gift card used");
    sim.setOverride(kP + "/user/gift-card/redeem", Reply::json(Json{{"data", true}}), 1);
    // On this route "data": true alone does not mean success, so an answer that suits the other
    // gift card route is a failure here.
    EXPECT_EQ(supportAwait(support->redeemXboardGiftCard(QStringLiteral("GIFT-1")))->errorText(), l10n.redeemGiftCardFailed());

    auto first = supportAwait(support->checkIn());
    EXPECT_EQ(first->value.value_or(QString()), "Checked in: 100 MB");
    // A second check-in on the same day is a normal result with the panel's text, not an error.
    // When the text is empty, as in the next case, the translated success text takes its place.
    EXPECT_EQ(supportAwait(support->checkIn())->value.value_or(QString()), "Already checked in today");
    sim.setOverride(kP + "/user/checkin", Reply::json(Json{{"message", ""}, {"data", true}}), 1);
    EXPECT_EQ(supportAwait(support->checkIn())->value.value_or(QString()), l10n.checkinSuccess());
    sim.setOverride(kP + "/user/checkin", Reply::json(Json{{"message", "Server busy"}}, 500), 1);
    EXPECT_EQ(supportAwait(support->checkIn())->errorText(), "Server busy");
    {
        FakeClock clock; // no timed replay: the failure arrives without the clock moving
        sim.setOverride(kP + "/user/checkin", Reply::of(Reply::Mode::close));
        EXPECT_FALSE(supportAwait(support->checkIn())->value);
        sim.clearOverrides();
    }
}

// Documents of the second dialect come as one flat list with tags, and the client builds the
// groups from it. Gift cards and check-in follow, with the answers this dialect gives.
TEST_F(PanelSupport, SecondDialectDocumentsGiftCardsAndCheckIn)
{
    sim.fixture()["v1Documents"] = Json::array({
        Json{{"id", 1}, {"title", "Old"}, {"tags", Json::array({"Guide"})}, {"updated_at", 10}},
        Json{{"id", 2}, {"title", "Hidden"}, {"tags", Json::array({"Guide"})}, {"show", false}},
        Json{{"id", 3}, {"title", "FAQ"}, {"tags", Json::array({Json{{"title", "Help"}}})}, {"content", "<b>x</b>"}, {"show", true}},
        Json{{"id", 4}, {"title", "New"}, {"tags", Json::array({"Guide"})}, {"updated_at", 20}},
        Json{{"id", 5}, {"title", "Plain"}},
    });
    sim.fixture()["giftCards"] = Json::array({"GIFT-1"});
    makeServices("ppanel");
    const auto &l10n = appLocalizations();

    // documents are read in a session like every route of this dialect; the
    // list's rows all say "show": false and are kept
    auto anonymous = supportAwait(support->fetchKnowledgeList(QStringLiteral("en")));
    EXPECT_EQ(anonymous->errorText(), l10n.loginStatusExpired());
    signIn();
    auto list = supportAwait(support->fetchKnowledgeList(QStringLiteral("en")));
    ASSERT_TRUE(list->value) << list->errorText().toStdString();
    // A reference into the shared result, which stays alive through the local pointer for the rest
    // of the test.
    const auto &groups = list->value->data;
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].first, "Guide");
    // Three documents carry this tag, and the newest comes first: the update time 20 goes before
    // 10. A tag may be a plain text or an object with a title, as the next group shows.
    ASSERT_EQ(groups[0].second.size(), 3);
    EXPECT_EQ(groups[0].second[0].title, "New");
    EXPECT_EQ(groups[1].first, "Help");
    // A document without tags goes into a group with a fixed name, so it does not get lost from
    // the list.
    EXPECT_EQ(groups[2].first, QString::fromUtf8("默认"));
    auto detail = supportAwait(support->fetchKnowledgeDetail(3, QStringLiteral("ja")));
    ASSERT_TRUE(detail->value) << detail->errorText().toStdString();
    EXPECT_EQ(detail->value->data.body, "<b>x</b>");
    EXPECT_EQ(detail->value->data.language, "ja");
    EXPECT_EQ(detail->value->data.show, 1);
    // The flag that the list ignores does count in the detail. A hidden document is reported like
    // an empty answer.
    EXPECT_EQ(supportAwait(support->fetchKnowledgeDetail(2, QStringLiteral("en")))->errorText(), l10n.getKnowledgeDetailFailedEmptyData());
    const int sent = sim.countOf(kV + "/document/detail");
    // The id 0 is refused with the same text before a request is made, which the unchanged count
    // proves. An unknown id does go to the panel and brings back its message.
    EXPECT_EQ(supportAwait(support->fetchKnowledgeDetail(0, QStringLiteral("en")))->errorText(), l10n.getKnowledgeDetailFailedEmptyData());
    EXPECT_EQ(sim.countOf(kV + "/document/detail"), sent);
    EXPECT_EQ(supportAwait(support->fetchKnowledgeDetail(8, QStringLiteral("en")))->errorText(), "Document not found");
    sim.setOverride(kV + "/document/list", Reply::json(panelsim::envelope(nullptr, 500, "Docs off")), 1);
    EXPECT_EQ(supportAwait(support->fetchKnowledgeList(QStringLiteral("en")))->errorText(), "Docs off");

    // Removing the token shows that the check for a session comes first. The card is still unused
    // and can be redeemed right after signing in again.
    api->setTokenInMemory(std::nullopt);
    EXPECT_EQ(supportAwait(support->redeemGiftCard(QStringLiteral("GIFT-1")))->errorText(), l10n.notLoggedInCannotRedeemGiftCard());
    signIn();
    EXPECT_TRUE(supportAwait(support->redeemGiftCard(QStringLiteral("GIFT-1")))->value);
    EXPECT_EQ(supportAwait(support->redeemGiftCard(QStringLiteral("BAD")))->errorText(), "Gift card invalid");
    EXPECT_TRUE(supportAwait(support->redeemXboardGiftCard(QStringLiteral("GIFT-1")))->value);
    EXPECT_EQ(supportAwait(support->redeemXboardGiftCard(QStringLiteral("BAD")))->errorText(), "Gift card used");
    sim.setOverride(kV + "/user/gift-card/redeem", Reply::json(Json{{"status", "fail"}}), 1);
    EXPECT_EQ(supportAwait(support->redeemXboardGiftCard(QStringLiteral("X")))->errorText(), l10n.redeemGiftCardFailed());

    EXPECT_EQ(supportAwait(support->checkIn())->value.value_or(QString()), l10n.checkinSuccess());
    EXPECT_EQ(supportAwait(support->checkIn())->value.value_or(QString()), "Already checked in today");
    sim.setOverride(kV + "/user/checkin", Reply::json(Json{{"data", false}}), 1);
    // The answer says false and has no message, so the translated failure text is used.
    EXPECT_EQ(supportAwait(support->checkIn())->errorText(), l10n.checkinFailed());
}

// Checks the life of the notice cache: shared while a fetch runs, valid for less than 60 seconds,
// bypassed on request, and dropped when it is cleared. The number of requests is the measure,
// since a cached answer looks the same as a new one.
TEST_F(PanelSupport, NoticesAreCachedForSixtySeconds)
{
    sim.fixture()["notices"] = Json::array({Json{{"id", 1}, {"title", "Hello"}, {"show", 1}}});
    makeServices("v2board");
    FakeClock clock;
    const auto &l10n = appLocalizations();
    EXPECT_EQ(supportAwait(support->fetchNotices())->errorText(), l10n.notLoggedInCannotGetNotice());
    signIn();
    const QString path = kP + "/user/notice/fetch";

    // two callers during one fetch share it
    sim.clearLog();
    auto a = supportStart(support->fetchNotices());
    // The second caller asks for fresh notices and still joins the fetch under way, which is as
    // fresh as a new one would be. One request serves both.
    auto b = supportStart(support->fetchNotices(true));
    ASSERT_TRUE(testutil::waitUntil([&] { return a->done && b->done; }));
    ASSERT_TRUE(a->value && b->value);
    EXPECT_EQ(a->value->size(), 1);
    EXPECT_EQ(sim.countOf(path), 1);

    clock.advance(59'000);
    EXPECT_EQ(supportAwait(support->fetchNotices())->value->at(0)["title"], "Hello");
    EXPECT_EQ(sim.countOf(path), 1);
    // 59 seconds after the fetch the cache still answers. At exactly 60 it no longer does, so the
    // limit itself is already outside.
    clock.advance(1'000);
    supportAwait(support->fetchNotices());
    EXPECT_EQ(sim.countOf(path), 2);
    supportAwait(support->fetchNotices(true));
    EXPECT_EQ(sim.countOf(path), 3);

    // a failure keeps the earlier cache; 404 is an empty list, cached too
    sim.setOverride(path, Reply::json(Json{{"message", "Down"}, {"data", nullptr}}), 1);
    EXPECT_EQ(supportAwait(support->fetchNotices(true))->errorText(), "Down");
    // The forced fetch before this one failed, yet the earlier notice is still there. A failure is
    // reported to its caller and does not empty the cache.
    EXPECT_EQ(supportAwait(support->fetchNotices())->value->size(), 1);
    sim.setOverride(path, Reply::json(Json{{"data", Json::object()}}), 1);
    EXPECT_EQ(supportAwait(support->fetchNotices(true))->errorText(), l10n.getNoticeFailedServerError());
    sim.setOverride(path, Reply::json(Json::object(), 404), 1);
    EXPECT_TRUE(supportAwait(support->fetchNotices(true))->value->isEmpty());
    // Taken after the 404. The next call has to give the empty list without another request, so an
    // empty answer is kept like a full one.
    const int count = sim.countOf(path);
    EXPECT_TRUE(supportAwait(support->fetchNotices())->value->isEmpty());
    EXPECT_EQ(sim.countOf(path), count);

    // clearing the cache (sign-out, host change) asks again; a fetch that was
    // running when the cache was cleared is not kept
    api->_clearNoticesCache();
    sim.setOverride(path, Reply::of(Reply::Mode::hold), 1);
    auto stale = supportStart(support->fetchNotices());
    // The request must have reached the panel before the cache is cleared. Otherwise the fetch
    // would start after the clearing and would rightly be kept.
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(path) == count + 1; }));
    api->_clearNoticesCache();
    sim.release(path);
    ASSERT_TRUE(testutil::waitUntil([&] { return stale->done; }));
    supportAwait(support->fetchNotices());
    // One request was the held one and one came after it. Had the late answer been stored, the
    // last call would have found it and the count would have stayed one lower.
    EXPECT_EQ(sim.countOf(path), count + 2);
}

TEST_F(PanelSupport, PrimaryTrafficLog)
{
    const QTimeZone zone("Asia/Shanghai");
    // Midnight of that day in the zone set by makeServices(), in milliseconds. The second log
    // entry has a time of day in its date, and the expected value is the start of the day.
    const qint64 march5 = QDateTime(QDate(2024, 3, 5), QTime(0, 0), zone).toMSecsSinceEpoch();
    // The entries use different names and types. The 7 is no entry and is skipped. In the last one
    // "1024" is read as a number, 2048.7 loses its fraction, the timestamp 0 counts as missing so
    // that the date is used, and the absent rate becomes "1.0".
    sim.fixture()["trafficLog"] = Json::array({Json{{"u", 1}, {"d", 2}, {"record_at", 1709600000}, {"server_rate", "1.5"}}, 7,
                                               Json{{"upload", "1024"}, {"download", 2048.7}, {"timestamp", 0}, {"date", "2024-03-05T10:00:00+08:00"}}});
    makeServices("v2board");
    const auto &l10n = appLocalizations();
    EXPECT_EQ(supportAwait(support->fetchTrafficLogs())->errorText(), l10n.notLoggedInCannotGetTrafficLog());
    signIn();
    auto logs = supportAwait(support->fetchTrafficLogs());
    ASSERT_TRUE(logs->value) << logs->errorText().toStdString();
    ASSERT_EQ(logs->value->size(), 2);
    EXPECT_EQ(logs->value->at(0), (TrafficLog{1, 2, 1709600000, "1.5"}));
    EXPECT_EQ(logs->value->at(1), (TrafficLog{1024, 2048, march5, "1.0"}));
    sim.setOverride(kP + "/user/stat/getTrafficLog", Reply::json(Json{{"message", "Forbidden"}}, 403), 1);
    EXPECT_EQ(supportAwait(support->fetchTrafficLogs())->errorText(), "Forbidden");
    sim.setOverride(kP + "/user/stat/getTrafficLog", Reply::json(Json{{"data", "x"}}), 1);
    // Data that is no list fails the call. Only the translated start of the text is fixed here,
    // and the detail after it is left open.
    EXPECT_TRUE(supportAwait(support->fetchTrafficLogs())->errorText().startsWith(l10n.getTrafficLogFailed() + ": "));
}

TEST_F(PanelSupport, SecondDialectHasNoTrafficStatistics)
{
    // the servers of this dialect have no traffic-statistics route: an empty
    // log and no request, never a failing page
    makeServices("ppanel");
    signIn();
    // With a subscription id at hand, the missing request cannot be put down to a missing id.
    PpanelHttp::cachedUserSubscribeId = 42;
    // The length of the whole log is compared, so a request to another route would be noticed as
    // well.
    const int before = int(sim.log().size());
    auto logs = supportAwait(support->fetchTrafficLogs());
    ASSERT_TRUE(logs->value) << logs->errorText().toStdString();
    EXPECT_TRUE(logs->value->isEmpty());
    EXPECT_EQ(int(sim.log().size()), before);
    PpanelHttp::cachedUserSubscribeId.reset();
}
