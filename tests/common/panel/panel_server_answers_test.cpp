// The panel client against answers as the real servers give them, played by
// the simulator: the second dialect's integer binding, lost-session codes,
// discount tiers, fees, reset time, subscription origin, order numbers,
// ticket authors, document rows and the coupon through the price preview;
// the primary dialect's paged notices, validation answers, missing plans,
// expired plan lists, nameless placeholders for orders without a plan, raw
// plan prices and the headings of read failures.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/panel_route.h"
#include "common/panel/ppanel_account.h"
#include "common/panel/plan_renew_gate.h"
#include "common/panel/ppanel_order_adapters.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"
#include "common/panel/session_auth.h"
#include "common/panel/support_api.h"

#include "l10n/l10n.h"
#include "panel_sim.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using panelsim::PanelSim;
using panelsim::Reply;

namespace {

// Runs the panel client services against a local simulator and checks both what they return and
// what they sent. A test fills the simulator's JSON fixture, connects the services for one
// dialect, then drives each coroutine to its end through a waiting helper and inspects the value,
// the error or the request log. The fixture may be changed between calls, and one-shot overrides
// replace a single answer. Process-wide client state, the API base URL and the cached subscription
// id, is cleared around every test so that none inherits it from another.
template <typename T>
auto answersAwait(QCoro::Task<T> task)
{
    auto r = testutil::run(std::move(task));
    // A timeout of 15 seconds is recorded as a failure but does not stop the test: the unfinished
    // handle is still returned. Check value or error on it before dereferencing. The lambda holds
    // its own copy of the handle while it polls.
    EXPECT_TRUE(testutil::waitUntil([r] { return r->done; }, 15000));
    return r;
}

auto answersAwaitVoid(QCoro::Task<> task)
{
    auto r = testutil::runVoid(std::move(task));
    EXPECT_TRUE(testutil::waitUntil([r] { return r->done; }, 15000));
    return r;
}

// The envelope code a failure carries, when it is a second-dialect refusal.
std::optional<qint64> refusalCodeOf(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null exception_ptr is undefined, so a call that succeeded skips the throw
        // and falls through to the empty result.
        if (error)
            std::rethrow_exception(error);
    } catch (const PpanelRefusal &e) {
        // PpanelRefusal is what carries the envelope code. Failures of other types are swallowed
        // below and give no code, so comparing the result with an expected code fails for them
        // instead of ending the test.
        return e.code();
    } catch (...) {
    }
    return std::nullopt;
}

// Holds one simulator and one client per test, since GoogleTest builds a new fixture object for
// each. SetUp gives data that both dialects can start from; a test overrides what it needs and
// then calls makeServices, before which support is null.
class ServerAnswers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test talks to a
        // simulator that did not start.
        ASSERT_TRUE(sim.start());
        // makeServices puts this same token in memory, which signs the client in as this user
        // without a login request.
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
        // A tier's discount is the percentage still paid, not the part taken off: 3 months cost 3
        // * 1000 * 95 / 100 = 2850, and 12 months cost 12 * 1000 * 80 / 100 = 9600.
        sim.fixture()["subscribes"] = Json::parse(R"([
            {"id": 7, "name": "Monthly", "unit_price": 1000, "unit_time": "Month", "show": true, "sell": true, "sort": 1,
             "discount": [{"quantity": 3, "discount": 95}, {"quantity": 12, "discount": 80}]}])");
        // One method for each of fee modes 0, 1 and 2. The card row carries a percentage as well
        // as a fixed amount, so a reader that ignored fee_mode would show a 5 % fee that the
        // server does not charge.
        sim.fixture()["v1PaymentMethods"] = Json::parse(R"([
            {"id": 1, "name": "Balance", "platform": "balance", "fee_mode": 0},
            {"id": 2, "name": "Alipay", "platform": "alipay_f2f", "fee_mode": 1, "fee_percent": 2, "fee_amount": 0},
            {"id": 3, "name": "Card", "platform": "stripe", "fee_mode": 2, "fee_percent": 5, "fee_amount": 30}])");
        // Unlike the plan tiers, this discount is the part taken off: 10 turns 1000 into 900.
        sim.fixture()["v1Coupons"] = Json::parse(R"([{"code": "TENOFF", "type": 1, "discount": 10}])");
        // These two lists make the simulator tell an expired token from a revoked one; a token in
        // neither list and owned by no user is answered as unknown.
        sim.fixture()["expiredTokens"] = Json::array({"tok-expired"});
        sim.fixture()["revokedTokens"] = Json::array({"tok-revoked"});
        // Both values live outside the fixture object and outlast a test. They are cleared here as
        // well as in TearDown, so the start state does not depend on what ran earlier in the
        // process.
        setCurrentApiBaseUrl(std::nullopt);
        PpanelHttp::cachedUserSubscribeId.reset();
    }
    void TearDown() override
    {
        setCurrentApiBaseUrl(std::nullopt);
        PpanelHttp::cachedUserSubscribeId.reset();
    }

    // Connects the client for the given panel type, "ppanel" for the second dialect or "v2board"
    // for the primary one. The order matters: SupportApi is built from *api, so connect has to
    // come first, and the token is set on the api that connect leaves in place. A test may call it
    // again for a second round.
    void makeServices(const char *type)
    {
        ASSERT_TRUE(panel.connect(type));
        support = std::make_unique<SupportApi>(*api);
        api->setTokenInMemory(QStringLiteral("tok-1"));
    }

    // The last JSON body sent to a path of the simulator.
    Json lastBody(const QString &path) const
    {
        // Without a matching request the result is a null Json, on which contains() is false, so a
        // missing request shows up as a failed check. An earlier body on the same path is hidden
        // by a later one; copy it before sending again if both matter.
        const auto requests = sim.requestsTo(path);
        return requests.isEmpty() ? Json() : requests.back().request.bodyJson();
    }

    // Must stay the first member: panel is constructed from it, and members are destroyed in
    // reverse order, so the simulator outlives the client that talks to it.
    PanelSim sim;
    testutil::PanelSimClient panel{sim};
    Preferences &prefs = panel.prefs;
    SecurePreferences &secure = panel.secure;
    // A reference to the owning pointer itself, not to the object, so it follows whatever panel
    // holds after connect. The same goes for api below.
    std::unique_ptr<ConfigService> &config = panel.config;
    std::unique_ptr<ApiService> &api = panel.api;
    // Declared last so that it is destroyed before panel, and with it the ApiService it was built
    // from.
    std::unique_ptr<SupportApi> support;
};

// Full server paths, as the simulator's log and overrides know them. Requests sent by hand through
// api->http() leave the prefix out: "public/order/pre" arrives as "/v1/public/order/pre".
const QString kSecondPublic = QStringLiteral("/v1/public");
const QString kPrimaryRoot = QStringLiteral("/api/v1");

} // namespace

// ---- second dialect ----

TEST_F(ServerAnswers, SecondDialectSendsIdsAndQuantitiesAsNumbersAndPurchasesSucceed)
{
    // submitWithdraw below is given no amount, yet its body must carry a numeric one; this
    // commission gives the account something to withdraw.
    sim.fixture()["users"][0]["info"] = Json{{"commission", 300}};
    makeServices("ppanel");
    // The reset order must name a user subscription in its body, but the call has no parameter for
    // one and the fixture user has no subscription rows, so the id is put in the cache.
    PpanelHttp::cachedUserSubscribeId = 11;

    // the simulator binds as the server does: a text id is 0 and the lookup
    // fails; so does a payment id no method has (0 is no method, no fee)
    for (const char *body : {R"({"subscribe_id": "7", "quantity": 1, "payment": 2})", R"({"subscribe_id": 7, "quantity": 1, "payment": 99})"}) {
        for (const char *route : {"/order/pre", "/order/purchase"}) {
            // Built by hand because the client's own order methods would turn the ids into
            // numbers, and the first body needs a text id.
            RequestOptions raw = PpanelHttp::jsonOptions(QStringLiteral("POST"), QStringLiteral("public") + QString::fromLatin1(route));
            raw.setJsonBody(Json::parse(body));
            auto answer = answersAwait(api->http().send(raw));
            // The raw send yields a value even for a refused order: the refusal sits in the
            // envelope's code, and turning it into an error is left to the layers above.
            ASSERT_TRUE(answer->value) << answer->errorText().toStdString();
            // The extra parentheses keep the commas of the braced Json from being read as further
            // macro arguments.
            EXPECT_EQ(answer->value->data, (Json{{"code", 10001}, {"msg", "Database query error"}, {"data", nullptr}})) << route << body;
        }
    }

    // every route of this dialect: ids and quantities go out as JSON numbers
    auto preview = answersAwait(api->previewPpanelOrder(std::nullopt, 6, 7));
    // The arguments are coupon, quantity and plan id. No payment method is given, and the body
    // still has to hold a numeric payment.
    ASSERT_TRUE(preview->value) << preview->errorText().toStdString();
    // The number at the end of the period name is the quantity: ppanel_q_3 buys three months,
    // which is the 2850 order checked at the end.
    auto created = answersAwait(api->createOrder(7, QStringLiteral("ppanel_q_3"), std::nullopt));
    ASSERT_TRUE(created->value) << created->errorText().toStdString();
    // The arguments are coupon, payment method, period and plan id, so this buys one month with
    // the coupon through the card method.
    auto withPayment = answersAwait(api->createPpanelPlanOrderWithPayment(QStringLiteral("TENOFF"), 3, QStringLiteral("ppanel_q_1"), 7, std::nullopt));
    ASSERT_TRUE(withPayment->value) << withPayment->errorText().toStdString();
    // Copied right after the call. createOrder has already posted to this path, and a later
    // purchase would replace this body as the last one.
    const Json purchaseWithPayment = lastBody(kSecondPublic + "/order/purchase");
    // the reset package is made with its payment method
    auto reset = answersAwait(api->createPpanelPlanOrderWithPayment(std::nullopt, 2, QStringLiteral("reset_price"), 7, std::nullopt));
    ASSERT_TRUE(reset->value) << reset->errorText().toStdString();
    auto topUp = answersAwait(api->createPpanelBalanceRechargeOrder(1500, 2));
    ASSERT_TRUE(topUp->value) << topUp->errorText().toStdString();
    // The simulator takes this up although the services are already connected. Replying and
    // closing both need a ticket with this id to exist.
    sim.fixture()["v1Tickets"] = Json::array({Json{{"id", 1}, {"title", "t"}, {"status", 1}, {"follow", Json::array()}}});
    ASSERT_TRUE(answersAwait(support->replyTicket(1, QStringLiteral("hi")))->value);
    ASSERT_TRUE(answersAwait(support->closeTicket(1))->value);
    ASSERT_TRUE(answersAwait(support->submitWithdraw(QStringLiteral("acc"), QString()))->value);

    // One sent body with the keys that must be present in it as JSON integers. The path is used in
    // failure messages; the body has been fetched already.
    struct BodyCase {
        QString path;
        Json body;
        std::vector<const char *> numbers;
    };
    // All bodies are read here, after the calls above, except the purchase with a payment method,
    // which was saved earlier.
    const BodyCase cases[] = {
        {"/order/pre", lastBody(kSecondPublic + "/order/pre"), {"subscribe_id", "quantity", "payment"}},
        {"/order/purchase", purchaseWithPayment, {"subscribe_id", "quantity", "payment"}},
        {"/order/reset", lastBody(kSecondPublic + "/order/reset"), {"user_subscribe_id", "payment"}},
        {"/order/recharge", lastBody(kSecondPublic + "/order/recharge"), {"amount", "payment"}},
        {"/ticket/follow", lastBody(kSecondPublic + "/ticket/follow"), {"ticket_id", "type"}},
        {"/ticket/", lastBody(kSecondPublic + "/ticket/"), {"id", "status"}},
        {"/user/commission_withdraw", lastBody(kSecondPublic + "/user/commission_withdraw"), {"amount"}},
    };
    for (const BodyCase &c : cases)
        for (const char *key : c.numbers) {
            // Checked first because operator[] on a const Json requires the key to exist.
            ASSERT_TRUE(c.body.contains(key)) << c.path.toStdString() << " " << key;
            // This rejects the text "7" and also a floating-point 7.0, either of which a looser
            // numeric comparison could let pass.
            EXPECT_TRUE(c.body[key].is_number_integer()) << c.path.toStdString() << " " << key << " " << c.body.dump();
        }
    EXPECT_EQ(purchaseWithPayment["subscribe_id"], 7);
    EXPECT_EQ(purchaseWithPayment["payment"], 3);

    // the orders exist on the server with their prices
    auto orders = answersAwait(api->fetchOrders());
    ASSERT_TRUE(orders->value) << orders->errorText().toStdString();
    // Two purchases, the reset and the top-up; the ticket calls and the withdrawal add no order.
    ASSERT_EQ(orders->value->data.size(), 4);
    // newest first: the top-up, the reset (its method's 2 % in the amount), the purchases
    EXPECT_EQ(orders->value->data[0].totalAmount, 1500);
    // The reset costs 500, and 2 % of it is 10. The top-up above went through the same method and
    // its total still stays at the requested 1500.
    EXPECT_EQ(orders->value->data[1].totalAmount, 500 + 10);
    EXPECT_EQ(orders->value->data[1].handlingAmount, 10);
    EXPECT_EQ(orders->value->data[2].totalAmount, 1000 - 100 + 30); // coupon 10 %, then the fixed fee only
    // Three months in the 95 % tier: 3000 * 95 / 100 = 2850. This order was made without a payment
    // method, so no fee is in it.
    EXPECT_EQ(orders->value->data[3].totalAmount, 2850);
}

// Runs eleven calls with each of three bad tokens and expects every one to fail with the server's
// exact code and to be recognised as a lost session. Afterwards it checks that ordinary refusals
// of list routes surface as errors.
TEST_F(ServerAnswers, SecondDialectLostSessionCodesReachEveryArea)
{
    makeServices("ppanel");
    sim.fixture()["announcements"] = Json::array();
    using Call = std::function<std::exception_ptr()>;
    // The calls return handles of different types; this generic lambda reduces them all to their
    // exception, so that they fit in one table.
    auto failureOf = [](auto result) { return result->error; };
    // The lambdas run in the loop below and capture by reference, so each sees the token set just
    // before. The order number asked for in the detail case does not exist, but the token has to
    // be refused before that matters.
    const std::pair<const char *, Call> areas[] = {
        {"user", [&] { return failureOf(answersAwait(api->fetchUserInfo())); }},
        {"subscription", [&] { return failureOf(answersAwait(api->fetchSubscribeInfo(true))); }},
        {"plans", [&] { return failureOf(answersAwait(api->fetchPlans())); }},
        {"orders", [&] { return failureOf(answersAwait(api->fetchOrders())); }},
        {"order detail", [&] { return failureOf(answersAwait(api->fetchOrderDetail(QStringLiteral("O2000")))); }},
        {"payment methods", [&] { return failureOf(answersAwait(api->fetchPaymentMethods())); }},
        {"purchase", [&] { return failureOf(answersAwait(api->createOrder(7, QStringLiteral("ppanel_q_1"), std::nullopt))); }},
        {"invites", [&] { return failureOf(answersAwait(support->fetchInviteCodes())); }},
        {"notices", [&] { return failureOf(answersAwait(api->ppanelHttp().fetchNotices())); }},
        {"tickets", [&] { return failureOf(answersAwait(support->fetchTickets())); }},
        {"documents", [&] { return failureOf(answersAwait(support->fetchKnowledgeList(QStringLiteral("en")))); }},
    };
    const std::pair<const char *, qint64> tokens[] = {{"tok-unknown", 40003}, {"tok-expired", 40004}, {"tok-revoked", 40005}};
    for (const auto &[token, code] : tokens) {
        // Switching the token is enough to change the session; the services are not connected
        // again.
        api->setTokenInMemory(QString::fromLatin1(token));
        for (const auto &[area, call] : areas) {
            const std::exception_ptr error = call();
            ASSERT_TRUE(error) << area << " " << token;
            EXPECT_TRUE(SessionAuth::isSessionInvalidApiError(error)) << area << " " << token;
            // The code is compared as well as the yes-or-no check above, because a client that
            // folded all three into one generic session error would still pass that one.
            EXPECT_EQ(refusalCodeOf(error), code) << area << " " << token;
        }
    }
    // 40002 (no token reached the server) likewise, and the client does not
    // recognise it by its text
    api->setTokenInMemory(QStringLiteral("tok-1"));
    // A good token is back in place, so this refusal comes from the override alone. The last
    // argument limits it to one request, after which the normal route answers again.
    sim.setOverride(kSecondPublic + "/ticket/list", Reply::json(panelsim::envelope(nullptr, 40002, QStringLiteral("Token is empty"))), 1);
    const auto empty = answersAwait(support->fetchTickets());
    EXPECT_EQ(refusalCodeOf(empty->error), 40002);
    EXPECT_TRUE(SessionAuth::isSessionInvalidApiError(empty->error));
    // The overload taking a message text must not treat these words as a lost session; the
    // decision rests on the code.
    EXPECT_FALSE(SessionAuth::isSessionInvalidApiError(QStringLiteral("Invalid token")));

    // a failing envelope is a failure, never an empty list; orders read "msg"
    struct ListCase {
        QString path;
        std::function<std::exception_ptr()> call;
    };
    const ListCase lists[] = {
        {"/v1/public/announcement/list", [&] { return answersAwait(api->ppanelHttp().fetchNotices())->error; }},
        {"/v1/public/document/list", [&] { return answersAwait(support->fetchKnowledgeList(QStringLiteral("en")))->error; }},
        {"/v1/public/order/list", [&] { return answersAwait(api->fetchOrders())->error; }},
        {"/v1/public/ticket/list", [&] { return answersAwait(support->fetchTickets())->error; }},
    };
    for (const ListCase &c : lists) {
        // The data part holds a well-formed empty list on purpose: a reader that skipped the code
        // would report success with no rows.
        sim.setOverride(c.path, Reply::json(Json{{"code", 50001}, {"msg", "Listing refused"}, {"data", Json{{"list", Json::array()}}}}), 1);
        const std::exception_ptr error = c.call();
        ASSERT_TRUE(error) << c.path.toStdString();
        EXPECT_EQ(refusalCodeOf(error), 50001) << c.path.toStdString();
        // With neither message nor data the code alone must still make the call fail.
        sim.setOverride(c.path, Reply::json(Json{{"code", 50001}}), 1);
        EXPECT_TRUE(c.call()) << c.path.toStdString();
    }
    sim.setOverride(kSecondPublic + "/order/list", Reply::json(panelsim::envelope(nullptr, 50001, QStringLiteral("Listing refused"))), 1);
    // The server's sentence reaches the user as it is, with no heading or code added.
    EXPECT_EQ(answersAwait(api->fetchOrders())->errorText(), QStringLiteral("Listing refused"));
}

// Compares three sources of the same number: the price the client works out from the plan's tiers,
// the one the simulator's preview returns, and the expected value written here. Payment fees are
// then checked in the same spirit.
TEST_F(ServerAnswers, SecondDialectPricesTiersAndFeesAsTheServerCharges)
{
    makeServices("ppanel");
    auto plans = answersAwait(api->fetchPlans());
    ASSERT_TRUE(plans->value) << plans->errorText().toStdString();
    ASSERT_EQ(plans->value->data.size(), 1);
    // Refers into the result held by plans, so that handle has to stay alive for the rest of the
    // test.
    const Plan &plan = *plans->value->data[0];

    // client prices and the server's preview agree for every period
    struct PriceCase {
        qint64 quantity;
        std::optional<qint64> listed;
        qint64 charged;
    };
    // The tier used is the highest one whose quantity is reached. Six months fall in the tier for
    // 3: 6000 * 95 / 100 = 5700. Thirty-six fall in the tier for 12: 36000 * 80 / 100 = 28800. One
    // month reaches none and costs the full 1000.
    const PriceCase prices[] = {
        {1, plan.monthPrice, 1000},      {3, plan.quarterPrice, 2850},  {6, plan.halfYearPrice, 5700},
        {12, plan.yearPrice, 9600},      {24, plan.twoYearPrice, 19200}, {36, plan.threeYearPrice, 28800},
    };
    for (const PriceCase &c : prices) {
        // An empty optional never equals a number, so a period the client failed to price is a
        // failure here too.
        EXPECT_EQ(c.listed, c.charged) << c.quantity;
        auto preview = answersAwait(api->previewPpanelOrder(std::nullopt, c.quantity, 7));
        ASSERT_TRUE(preview->value) << preview->errorText().toStdString();
        EXPECT_EQ(preview->value->amount, c.charged) << c.quantity;
    }

    // fees follow fee_mode: a fixed-fee method keeps no percent, and the reverse
    auto methods = answersAwait(api->fetchPaymentMethods());
    ASSERT_TRUE(methods->value) << methods->errorText().toStdString();
    ASSERT_EQ(methods->value->size(), 3);
    // A method without fees has both fields absent, not set to zero.
    EXPECT_FALSE(methods->value->at(0).handlingFeePercent);
    EXPECT_FALSE(methods->value->at(0).handlingFeeFixed);
    EXPECT_EQ(methods->value->at(1).handlingFeePercent, "2");
    EXPECT_FALSE(methods->value->at(1).handlingFeeFixed);
    // The fixture row does contain fee_percent 5; mode 2 must keep it out.
    EXPECT_FALSE(methods->value->at(2).handlingFeePercent);
    EXPECT_EQ(methods->value->at(2).handlingFeeFixed, "30");
    struct FeeCase {
        int mode;
        bool percent;
        bool fixed;
    };
    // The same two amounts are given to the row adapter in all four modes, so nothing but fee_mode
    // can decide which fields come out. Mode 3, which the payment fixture lacks, keeps both.
    for (const FeeCase &c : {FeeCase{0, false, false}, FeeCase{1, true, false}, FeeCase{2, false, true}, FeeCase{3, true, true}}) {
        const Json row = PpanelAdapters::_normalizePpanelPaymentMethodRow(Json{{"fee_mode", c.mode}, {"fee_percent", 5}, {"fee_amount", 30}});
        EXPECT_EQ(row.contains("handling_fee_percent"), c.percent) << c.mode;
        EXPECT_EQ(row.contains("handling_fee_fixed"), c.fixed) << c.mode;
    }
    // the server's own fee on the preview: 2 % of 1000, and 30 fixed
    auto percent = answersAwait(api->ppanelHttp().previewOrder(std::nullopt, 1, 7, 2));
    ASSERT_TRUE(percent->value) << percent->errorText().toStdString();
    EXPECT_EQ(percent->value->feeAmount, 20);
    auto fixed = answersAwait(api->ppanelHttp().previewOrder(std::nullopt, 1, 7, 3));
    ASSERT_TRUE(fixed->value) << fixed->errorText().toStdString();
    EXPECT_EQ(fixed->value->feeAmount, 30);
    // The preview's amount already includes the fee: 1000 + 30. Adding feeAmount to it again would
    // count it twice.
    EXPECT_EQ(fixed->value->amount, 1030);
}

// Checks how a reset timestamp becomes a number of days, through a full fetch and then directly on
// the row adapter, and from where the subscription address is built.
TEST_F(ServerAnswers, SecondDialectResetTimeAndSubscriptionOrigin)
{
    // Sixty hours in milliseconds. Started days count in full, so 2.5 days give 3, and the half
    // day of margin keeps the result at 3 however long the test takes to get there.
    const qint64 inTwoAndAHalfDays = QDateTime::currentMSecsSinceEpoch() + 60 * 60 * 60 * 1000LL;
    sim.fixture()["users"][0]["subscribeRows"] = Json::array({Json{{"id", 11}, {"status", 1}, {"token", "subtok"}, {"reset_time", inTwoAndAHalfDays}}});
    makeServices("ppanel");
    auto sub = answersAwait(api->fetchSubscribeInfo(true));
    ASSERT_TRUE(sub->value) << sub->errorText().toStdString();
    EXPECT_EQ(sub->value->data.resetDay, 3);
    // made from the API's origin: its plain http and its port
    EXPECT_EQ(sub->value->data.subscribeUrl, sim.httpBase() + QStringLiteral("/v1/client/subscribe?token=subtok&type=clash"));

    // Calls the adapter without a server, which makes the edge cases of a single row cheap to
    // state.
    const auto days = [](const Json &row) { return PpanelAdapters::subscribeEnvelopeFromRow(row, QString(), std::nullopt)["data"]["reset_day"]; };
    // A reset time already past gives 0 days, not a negative count.
    EXPECT_EQ(days(Json{{"reset_time", QDateTime::currentMSecsSinceEpoch() - 1000}}), 0);
    // Zero means that there is no reset time, which must stay distinct from "resets today": null,
    // not 0.
    EXPECT_TRUE(days(Json{{"reset_time", 0}}).is_null());
    // A day count sent by the server wins over the timestamp, which alone would have given 3.
    EXPECT_EQ(days(Json{{"reset_day", 4}, {"reset_time", inTwoAndAHalfDays}}), 4);
}

// Once an order is paid it has two identifiers, and the client must keep them apart: the order
// number is the key for later requests, while the gateway's id is kept just as callbackNo.
TEST_F(ServerAnswers, SecondDialectOrderNumberIsNotTheGatewayId)
{
    makeServices("ppanel");
    auto order = answersAwait(api->createPpanelPlanOrderWithPayment(std::nullopt, 3, QStringLiteral("ppanel_q_1"), 7, std::nullopt));
    ASSERT_TRUE(order->value) << order->errorText().toStdString();
    const QString orderNo = order->value->orderNo;
    // Paying is what gives the order its gateway id; before this step the list would have nothing
    // to confuse with the order number.
    auto paid = answersAwait(api->submitPayment(orderNo, 3));
    ASSERT_TRUE(paid->value) << paid->errorText().toStdString();

    auto list = answersAwait(api->fetchOrders());
    ASSERT_TRUE(list->value) << list->errorText().toStdString();
    ASSERT_EQ(list->value->data.size(), 1);
    EXPECT_EQ(list->value->data[0].tradeNo, orderNo);
    EXPECT_EQ(list->value->data[0].callbackNo, QStringLiteral("pi_") + orderNo);
    // Uses the number taken from the list, not the one remembered from creation: if the list had
    // put the gateway id in tradeNo, this lookup would ask for an order that does not exist.
    auto detail = answersAwait(api->fetchOrderDetail(list->value->data[0].tradeNo));
    ASSERT_TRUE(detail->value) << detail->errorText().toStdString();
    EXPECT_EQ(detail->value->tradeNo, orderNo);
}

// Covers three readings of support data: who wrote a message, how one server status splits into
// two client fields, and how document rows are grouped.
TEST_F(ServerAnswers, SecondDialectTicketAuthorsStatusAndDocumentRows)
{
    // Staff and user messages have the same type here, so "from" is the field that can tell them
    // apart.
    sim.fixture()["v1Tickets"] = Json::array({
        Json{{"id", 1}, {"title", "Waiting"}, {"status", 2}, {"created_at", 100},
             {"follow", Json::array({Json{{"id", 1}, {"from", "System"}, {"type", 1}, {"content", "staff answer"}, {"created_at", 110}},
                                     Json{{"id", 2}, {"from", "User"}, {"type", 1}, {"content", "thanks"}, {"created_at", 120}}})}},
        Json{{"id", 2}, {"title", "Open"}, {"status", 1}, {"created_at", 100},
             {"follow", Json::array({Json{{"id", 3}, {"from", "User"}, {"type", 1}, {"content", "mine"}, {"created_at", 130}}})}},
    });
    sim.fixture()["v1Documents"] = Json::array({Json{{"id", 1}, {"title", "Setup"}, {"tags", Json::array({"Guide"})}, {"show", true}},
                                                Json{{"id", 2}, {"title", "FAQ"}, {"tags", Json::array({"Guide"})}, {"show", true}}});
    makeServices("ppanel");

    auto waiting = answersAwait(support->fetchTicketDetail(1));
    ASSERT_TRUE(waiting->value) << waiting->errorText().toStdString();
    ASSERT_EQ(waiting->value->messages->size(), 2);
    EXPECT_FALSE(waiting->value->messages->at(0).isMe); // staff's, not the user's
    EXPECT_TRUE(waiting->value->messages->at(1).isMe);
    EXPECT_EQ(waiting->value->replyStatus, 1); // waiting for the user: answered
    // The server's single status 2 becomes two values: replyStatus 1 and status 0. Copying the 2
    // straight into status would fail here.
    EXPECT_EQ(waiting->value->status, 0);
    auto tickets = answersAwait(support->fetchTickets());
    ASSERT_TRUE(tickets->value) << tickets->errorText().toStdString();
    ASSERT_EQ(tickets->value->size(), 2);
    EXPECT_EQ(tickets->value->at(0).replyStatus, 1);
    EXPECT_EQ(tickets->value->at(1).replyStatus, 0);

    // the list's rows all say "show": false; none is dropped
    auto documents = answersAwait(support->fetchKnowledgeList(QStringLiteral("en")));
    ASSERT_TRUE(documents->value) << documents->errorText().toStdString();
    // Both documents have the tag Guide, so they form one group with two entries.
    ASSERT_EQ(documents->value->data.size(), 1);
    EXPECT_EQ(documents->value->data[0].second.size(), 2);
    // This dialect gets the bare token in the header, without a "Bearer " prefix.
    EXPECT_EQ(sim.requestsTo(kSecondPublic + "/document/list").back().request.header("Authorization"), "tok-1");
}

// Guards the difference between no method, sent as 0, and a real method whose id happens to be
// negative.
TEST_F(ServerAnswers, SecondDialectPreviewsWithoutAMethodUntilOneIsChosen)
{
    // a real install: the balance is method -1, added methods count from 2 here (no method 1)
    sim.fixture()["v1PaymentMethods"] = Json::parse(R"([
        {"id": -1, "name": "Balance", "platform": "balance", "fee_mode": 0},
        {"id": 2, "name": "Alipay", "platform": "alipay_f2f", "fee_mode": 1, "fee_percent": 2}])");
    makeServices("ppanel");

    // The optional fourth argument, the payment method, is left out.
    auto plain = answersAwait(api->previewPpanelOrder(std::nullopt, 1, 7));
    ASSERT_TRUE(plain->value) << plain->errorText().toStdString();
    EXPECT_EQ(plain->value->amount, 1000); // the plan price, no method's fee
    EXPECT_EQ(plain->value->feeAmount, 0);
    EXPECT_EQ(lastBody(kSecondPublic + "/order/pre")["payment"], 0);
    auto withMethod = answersAwait(api->previewPpanelOrder(std::nullopt, 1, 7, 2));
    ASSERT_TRUE(withMethod->value) << withMethod->errorText().toStdString();
    EXPECT_EQ(withMethod->value->amount, 1020);
    EXPECT_EQ(withMethod->value->feeAmount, 20);
    // Minus one is a valid id here, so a check for positive ids would wrongly treat the balance as
    // missing.
    auto balance = answersAwait(api->previewPpanelOrder(std::nullopt, 1, 7, -1));
    ASSERT_TRUE(balance->value) << balance->errorText().toStdString();
    EXPECT_EQ(balance->value->amount, 1000);

    // a coupon applies on an install without method 1
    auto coupon = answersAwait(api->checkCoupon(QStringLiteral("TENOFF"), 7));
    ASSERT_TRUE(coupon->value) << coupon->errorText().toStdString();
    EXPECT_EQ(Coupon::fromJson(*coupon->value).calculateDiscountedPrice(1000), 900);
    EXPECT_EQ(lastBody(kSecondPublic + "/order/pre")["payment"], 0);
}

// Makes more orders than one page holds and expects the client to go on until it has all of them,
// in order and without a needless request.
TEST_F(ServerAnswers, SecondDialectOrdersAreReadToTheirTotal)
{
    makeServices("ppanel");
    for (int i = 0; i < 60; ++i) {
        auto created = answersAwait(api->createPpanelPlanOrderWithPayment(std::nullopt, 2, QStringLiteral("ppanel_q_1"), 7, std::nullopt));
        ASSERT_TRUE(created->value) << created->errorText().toStdString();
    }
    // Drops the requests made while creating the orders, so the count below covers the listing
    // alone.
    sim.clearLog();
    auto orders = answersAwait(api->fetchOrders());
    ASSERT_TRUE(orders->value) << orders->errorText().toStdString();
    ASSERT_EQ(orders->value->data.size(), 60);
    // Numbers start at O2000, so the 60th order is O2059 and index 10 is 2059 - 10 = O2049. The
    // check in the middle would notice a page put in the wrong order.
    EXPECT_EQ(orders->value->data.first().tradeNo, QStringLiteral("O2059")); // newest first
    EXPECT_EQ(orders->value->data[10].tradeNo, QStringLiteral("O2049"));  // the 11th
    EXPECT_EQ(orders->value->data.last().tradeNo, QStringLiteral("O2000"));
    // Two requests for 60 rows: the first page was not enough, and reaching the total ends the
    // reading without a third, empty one.
    EXPECT_EQ(sim.countOf(kSecondPublic + "/order/list"), 2);
    // the oldest, still unpaid, can be cancelled
    auto cancelled = answersAwait(api->cancelOrder(QStringLiteral("O2000")));
    ASSERT_TRUE(cancelled->value) << cancelled->errorText().toStdString();
    EXPECT_TRUE(*cancelled->value);
}

// Shows that a coupon is judged by what the price preview says about it, since the simulator, like
// the server, answers 404 on a separate check route.
TEST_F(ServerAnswers, SecondDialectCouponIsCheckedThroughThePricePreview)
{
    makeServices("ppanel");
    auto coupon = answersAwait(api->checkCoupon(QStringLiteral("TENOFF"), 7));
    ASSERT_TRUE(coupon->value) << coupon->errorText().toStdString();
    const Coupon c = Coupon::fromJson(*coupon->value);
    EXPECT_EQ(c.code, "TENOFF");
    EXPECT_EQ(c.calculateDiscountedPrice(1000), 900);
    // The preview has to name both the code and the plan.
    const Json preview = lastBody(kSecondPublic + "/order/pre");
    EXPECT_EQ(preview["coupon"], "TENOFF");
    EXPECT_EQ(preview["subscribe_id"], 7);

    auto unknown = answersAwait(api->checkCoupon(QStringLiteral("NOPE"), 7));
    EXPECT_EQ(unknown->errorText(), QStringLiteral("Coupon not found"));
    // Must come before the hand-made request below, which goes to this very path and would raise
    // the count.
    EXPECT_EQ(sim.countOf(kSecondPublic + "/user/coupon/check"), 0);
    // the server has no such route
    RequestOptions raw = PpanelHttp::jsonOptions(QStringLiteral("POST"), QStringLiteral("public/user/coupon/check"));
    raw.setJsonBody(Json{{"code", "TENOFF"}, {"plan_id", 7}});
    auto missing = answersAwait(api->http().send(raw));
    // The raw send hands back an HTTP error status as a normal response, so value is set and the
    // status has to be read from it.
    ASSERT_TRUE(missing->value);
    EXPECT_EQ(missing->value->statusCode, 404);
}

// ---- primary dialect ----

TEST_F(ServerAnswers, PrimaryNoticesAreReadPageByPage)
{
    Json notices = Json::array();
    // Seven rows are more than one default page of five, and the number in each title lets the
    // order be checked.
    for (int i = 1; i <= 7; ++i)
        notices.push_back(Json{{"id", i}, {"title", "N" + std::to_string(i)}, {"show", 1}});
    sim.fixture()["notices"] = notices;
    makeServices("v2board");

    // the server pages at 5 unless asked
    auto firstPage = answersAwait(api->http().send(RequestOptions::get(QStringLiteral("/user/notice/fetch"))));
    ASSERT_TRUE(firstPage->value);
    EXPECT_EQ(firstPage->value->data["data"].size(), 5u);
    EXPECT_EQ(firstPage->value->data["total"], 7);

    auto all = answersAwait(support->fetchNotices(true));
    ASSERT_TRUE(all->value) << all->errorText().toStdString();
    ASSERT_EQ(all->value->size(), 7);
    // The last row comes from beyond the first five, so this also shows that order is kept.
    EXPECT_EQ(all->value->back()["title"], "N7");

    // a server that gives 5 whatever is asked is read to its total
    sim.fixture()["notices"] = notices;
    // Counts the handler's calls. It and notices are captured by reference, so the route may be
    // used only while this test's locals exist.
    int served = 0;
    sim.route("GET", kPrimaryRoot + "/user/notice/fetch", [&](const panelsim::Request &r) {
        ++served;
        const int page = r.query.queryItemValue(QStringLiteral("current")).toInt();
        Json rows = Json::array();
        // Pages count from 1: page 1 gives indexes 0 to 4, and page 2 gives 5 and 6, stopping at
        // the seventh row. The total is reported as 7 on both.
        for (int i = (page - 1) * 5; i < 7 && i < page * 5; ++i)
            rows.push_back(notices[size_t(i)]);
        return Reply::json(Json{{"data", rows}, {"total", 7}});
    });
    auto paged = answersAwait(support->fetchNotices(true));
    ASSERT_TRUE(paged->value) << paged->errorText().toStdString();
    EXPECT_EQ(paged->value->size(), 7);
    // 5 + 2 rows reach the reported total, so no third page is requested.
    EXPECT_EQ(served, 2);
}

// The two server flavours report the same mistakes with different statuses and body shapes. The
// user must read the same text from both, so every expectation in the loop is identical for each
// flavour.
TEST_F(ServerAnswers, PrimaryValidationAndMissingPlanTexts)
{
    const auto &l10n = appLocalizations();
    sim.fixture()["plans"] = Json::parse(R"([{"id": 1, "name": "Basic", "show": true, "renew": true, "month_price": 1000}])");
    for (const char *flavour : {"fork", "successor"}) {
        // Each round starts with the other flavour, an empty order list and newly connected
        // services, so nothing carries over from the first.
        sim.fixture()["primaryFlavour"] = flavour;
        sim.fixture()["orders"] = Json::array();
        makeServices("v2board");

        // a 422 answer's reason is the field's message, also where the older
        // servers say only "The given data was invalid."
        auto ticket = answersAwait(support->createTicket(QString(), 0, QStringLiteral("x")));
        EXPECT_EQ(ticket->errorText(), QStringLiteral("Subject required")) << flavour;
        // An empty period is sent on to the server, whose field message comes back untranslated.
        auto noPeriod = answersAwait(api->createOrder(1, QString(), std::nullopt));
        EXPECT_EQ(noPeriod->errorText(), QString::fromUtf8("订阅周期不能为空")) << flavour;

        // a missing plan: 500 (the fork) or 400 (the successor), both "does not exist"
        auto detail = answersAwait(api->fetchPlanDetail(99));
        // This text is the client's own localised one, unlike the field messages above.
        EXPECT_EQ(detail->errorText(), l10n.subscriptionPlanNotExist()) << flavour;
        auto order = answersAwait(api->createOrder(99, QStringLiteral("month_price"), std::nullopt));
        EXPECT_EQ(order->errorText(), l10n.subscriptionPlanNotExist()) << flavour;
    }
    // sign-in and registration show the field's message too
    const Json invalidEmail{{"message", "The given data was invalid."}, {"errors", Json{{"email", Json::array({"邮箱格式不正确"})}}}};
    // The general message and the field's message differ, so the check shows which of them the
    // client picked. Only the second tells the user what to correct.
    sim.setOverride(kPrimaryRoot + "/passport/auth/login", Reply::json(invalidEmail, 422), 1);
    auto login = answersAwait(api->login(QStringLiteral("not-an-email"), QStringLiteral("secret123")));
    EXPECT_EQ(login->errorText(), QString::fromUtf8("邮箱格式不正确"));
    sim.setOverride(kPrimaryRoot + "/passport/auth/register", Reply::json(invalidEmail, 422), 1);
    auto registered = answersAwait(api->registerAccount(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("x"), std::nullopt, QString(),
                                                        QStringLiteral("secret123")));
    EXPECT_EQ(registered->errorText(), QString::fromUtf8("邮箱格式不正确"));
    // A server may send the bare translation key instead of a sentence; it is mapped to the same
    // missing-plan text.
    EXPECT_EQ(localizePanelOrderMessage(QStringLiteral("validation.exists")), l10n.subscriptionPlanNotExist());
    // The first entry under errors is preferred to the general message; the next line shows the
    // fallback when there is no errors object.
    EXPECT_EQ(panelroute::bodyMessage(Json{{"message", "The given data was invalid."}, {"errors", Json{{"a", Json::array({"first"})}}}}), "first");
    EXPECT_EQ(panelroute::bodyMessage(Json{{"message", "plain"}}), "plain");
}

// An order whose plan is null must still come out with a plan object, so that code showing the
// list can read its name without a null check.
TEST_F(ServerAnswers, PrimaryOrderWithoutAPlanGetsANamelessOne)
{
    makeServices("v2board");
    sim.setOverride(kPrimaryRoot + "/user/order/fetch",
                    Reply::json(Json{{"data", Json::array({Json{{"trade_no", "T1"}, {"plan", nullptr}, {"period", "month_price"},
                                                                {"status", 0}, {"total_amount", 1000}, {"created_at", 100}}})}}),
                    1);
    auto list = answersAwait(api->fetchOrders());
    ASSERT_TRUE(list->value) << list->errorText().toStdString();
    ASSERT_EQ(list->value->data.size(), 1);
    // Fatal, because the next check dereferences the plan.
    ASSERT_TRUE(list->value->data.at(0).plan);
    // The list names it when it shows it, in the language of that moment.
    EXPECT_TRUE(list->value->data.at(0).plan->name.isEmpty()) << list->value->data.at(0).plan->name.toStdString();
}

// A token the simulator does not know must produce both the localised "expired" text and an error
// that the session check recognises, here for the plan list.
TEST_F(ServerAnswers, PrimaryExpiredPlanListIsALostSession)
{
    makeServices("v2board");
    api->setTokenInMemory(QStringLiteral("stale"));
    auto plans = answersAwait(api->fetchPlans());
    ASSERT_TRUE(plans->error);
    EXPECT_EQ(plans->errorText(), appLocalizations().loginStatusExpired());
    EXPECT_TRUE(SessionAuth::isSessionInvalidApiError(plans->error));
}

// Some answers give prices in whole currency units under "prices" while the client keeps
// hundredths, so the values have to be scaled exactly once.
TEST_F(ServerAnswers, PrimarySubscriptionPlanWithRawPrices)
{
    sim.fixture()["users"][0]["subscribe"] = Json{{"plan_id", 1}, {"token", "t"}, {"subscribe_url", "https://s.test/1"},
                                                  {"plan", Json{{"id", 1}, {"name", "Pro"}, {"prices", Json{{"monthly", 30}, {"yearly", 300}}}}}};
    makeServices("v2board");
    auto sub = answersAwait(api->fetchSubscribeInfo(true));
    ASSERT_TRUE(sub->value) << sub->errorText().toStdString();
    // 30 units become 3000 hundredths.
    EXPECT_EQ(sub->value->data.plan.monthPrice, 3000);
    // A price given as text with a fraction is accepted as well: "12.5" becomes 1250.
    EXPECT_EQ(SubscriptionPlan::fromJson(Json{{"prices", Json{{"monthly", "12.5"}}}}).monthPrice, 1250);
    // A month_price is already in hundredths and takes precedence: 999 stays as it is and is
    // neither scaled nor replaced by 3000.
    EXPECT_EQ(SubscriptionPlan::fromJson(Json{{"month_price", 999}, {"prices", Json{{"monthly", 30}}}}).monthPrice, 999);
}

// When an answer arrives but cannot be read, the error text must begin with the localised name of
// the operation, so the user knows what failed, followed by the reason.
TEST_F(ServerAnswers, PrimaryReadFailuresKeepTheirHeading)
{
    const auto &l10n = appLocalizations();
    makeServices("v2board");
    // A route, the unreadable body to serve on it, the heading expected and the call that triggers
    // the read.
    struct HeadingCase {
        QString path;
        Json body;
        QString heading;
        std::function<QString()> call;
    };
    // Each body is valid JSON with one value of the wrong type, such as a number for a name or a
    // bare 7 in place of a row. The request itself succeeds, and the failure arises while the
    // fields are read.
    const HeadingCase cases[] = {
        {kPrimaryRoot + "/user/order/getPaymentMethod", Json{{"data", Json::array({Json{{"id", 1}, {"name", 5}}})}}, l10n.getPaymentMethodFailed(),
         [&] { return answersAwait(api->fetchPaymentMethods())->errorText(); }},
        {kPrimaryRoot + "/user/order/getPaymentMethod", Json{{"data", Json::array({7})}}, l10n.getPaymentMethodFailed(),
         [&] { return answersAwait(api->fetchPaymentMethods())->errorText(); }},
        {kPrimaryRoot + "/user/order/fetch", Json{{"data", Json::array({Json{{"trade_no", 5}}})}}, l10n.getOrderDataFailed(),
         [&] { return answersAwait(api->fetchOrders())->errorText(); }},
        {kPrimaryRoot + "/user/order/detail", Json{{"data", Json{{"period", 5}}}}, l10n.getOrderDetailFailed(),
         [&] { return answersAwait(api->fetchOrderDetail(QStringLiteral("T1")))->errorText(); }},
    };
    for (const HeadingCase &c : cases) {
        sim.setOverride(c.path, Reply::json(c.body), 1);
        const QString text = c.call();
        EXPECT_TRUE(text.startsWith(c.heading + QStringLiteral(": "))) << text.toStdString();
        // The heading and the ": " after it take up heading.size() + 2 characters, so a longer
        // text proves that a reason follows.
        EXPECT_GT(text.size(), c.heading.size() + 2) << text.toStdString();
    }
}
