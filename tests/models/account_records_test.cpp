// The user and subscription records: tolerant readers, derived values and the
// stored forms.
#include "models/subscribe_info.h"
#include "models/user_info.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

Json accountJson(const char *text) { return json::parse(QByteArray(text)); }

// Goes through the full record reader, so each caller tests field conversion and fallback
// together.
SubscribeInfo sub(const char *text) { return SubscribeInfo::fromJson(accountJson(text)); }

} // namespace

TEST(AccountRecords, IntegerRulesOfTheSubscriptionReader)
{
    // An empty `u` means the value could not be read as an integer, which is kept apart from a
    // readable 0.
    struct Case {
        const char *json;
        std::optional<qint64> u;
    } cases[] = {
        {R"({"u": 12.9})", 12}, {R"({"u": "abc"})", std::nullopt}, {R"({"u": true})", std::nullopt},
        {R"({})", std::nullopt}, {R"({"u": " 42 "})", 42},       {R"({"u": "0x10"})", 16},
        {R"({"u": "-7"})", -7},  {R"({"u": "+0X1f"})", 31},      {R"({"u": "1 2"})", std::nullopt},
        {R"({"u": "0x"})", std::nullopt},
    };
    // The two checks cover two layers: `_jsonInt` reports an unreadable value as none, and the
    // record turns that none into 0. For "abc" the first gives nullopt and the second gives 0,
    // while " 42 " gives 42 in both.
    for (const auto &c : cases) {
        EXPECT_EQ(_jsonInt(json::at(accountJson(c.json), "u")), c.u) << c.json;
        EXPECT_EQ(sub(c.json).u, c.u.value_or(0)) << c.json;
    }
    // Zero, negative and missing expiry times all mean "no expiry", and a record without one must
    // not count as expired.
    for (const char *text : {R"({"expired_at": "0"})", R"({"expired_at": 0})", R"({"expired_at": -5})", "{}"}) {
        EXPECT_FALSE(sub(text).expiredAt) << text;
        EXPECT_FALSE(sub(text).isExpired()) << text;
    }
    EXPECT_EQ(sub(R"({"expired_at": "1700000000"})").expiredAt, 1'700'000'000);
}

TEST(AccountRecords, AllowNewPeriodAndAddressAndPlan)
{
    // Text is trimmed and compared without regard to case, so "YES " is true, but "on" is not an
    // accepted word. Numbers are true when not zero, and a list is false even when it holds a 1.
    struct Case {
        const char *json;
        bool allow;
    } cases[] = {{R"({"allow_new_period": "YES "})", true}, {R"({"allow_new_period": 2})", true},
                 {R"({"allow_new_period": 0.0})", false},   {R"({"allow_new_period": "on"})", false},
                 {R"({"allow_new_period": [1]})", false},   {R"({"allow_new_period": true})", true}};
    for (const auto &c : cases)
        EXPECT_EQ(sub(c.json).allowNewPeriod, c.allow) << c.json;

    // An empty link stays a present value while null gives none. A number is refused with an
    // exception, unlike the lenient numeric fields.
    EXPECT_EQ(sub(R"({"subscribe_url": ""})").subscribeUrl, QString());
    EXPECT_FALSE(sub(R"({"subscribe_url": null})").subscribeUrl);
    EXPECT_THROW(sub(R"({"subscribe_url": 5})"), SubscribeConversionError);

    const SubscribeInfo none = sub("{}");
    EXPECT_EQ(none.plan.id, 0);
    // No plan: the record holds no name; "Unknown plan" is put in words when shown.
    EXPECT_EQ(none.plan.name, QString());
    EXPECT_EQ(none.plan.shownName(), "Unknown plan");
    EXPECT_TRUE(none.toStoredJson()["plan"].is_null()) << "stored as no plan, read back as the placeholder";
    EXPECT_EQ(SubscribeInfo::fromJson(none.toStoredJson()).plan, none.plan);
    // The plan reader converts in both directions: the text "7" becomes the id 7, and the number 5
    // becomes the name "5".
    const SubscribeInfo p = sub(R"({"plan": {"id": "7", "name": 5, "month_price": "1200"}})");
    EXPECT_EQ(p.plan.id, 7);
    EXPECT_EQ(p.plan.name, "5");
    EXPECT_EQ(p.plan.shownName(), "5");
    EXPECT_EQ(p.plan.monthPrice, 1200);

    // A `data` value that is a list or null yields the empty record instead of failing the
    // response.
    EXPECT_EQ(SubscribeResponse::fromJson(accountJson(R"({"data": []})")).data, SubscribeInfo::empty());
    EXPECT_EQ(UserInfoResponse::fromJson(accountJson(R"({"data": null})")).data, UserInfo{});
}

TEST(AccountRecords, ExpiryAtTheMillisecondAndUnits)
{
    FakeClock clock(1'700'000'000'000LL);
    SubscribeInfo s;
    // The comparison is strict. 1'700'000'000 s scales to 1'700'000'000'000 ms, equal to the
    // clock, so the record is still valid; one millisecond later it is expired.
    s.expiredAt = 1'700'000'000; // seconds: exactly now
    EXPECT_FALSE(s.isExpired());
    clock.advance(1);
    EXPECT_TRUE(s.isExpired());
    // A value this large is taken as milliseconds. Scaling it by 1000 again would put the expiry
    // far in the future and make this check fail.
    s.expiredAt = 1'700'000'000'000LL; // already milliseconds
    EXPECT_TRUE(s.isExpired());
    // Read as milliseconds this would fall in 1973 and count as expired, so the switch between
    // units must lie above this value.
    s.expiredAt = 99'999'999'999LL; // seconds, far in the future
    EXPECT_FALSE(s.isExpired());
}

TEST(AccountRecords, TrafficDerivedValues)
{
    SubscribeInfo s;
    s.transferEnable = 1000;
    s.u = 400;
    // The 10 % limit is inclusive: 1000 - 900 leaves 100, which is low, while 1000 - 899 leaves
    // 101, which is not.
    s.d = 500; // exactly 10 % left
    EXPECT_TRUE(s.isLowOrExhaustedTraffic());
    EXPECT_FALSE(s.isTrafficExhausted());
    s.d = 499;
    EXPECT_FALSE(s.isLowOrExhaustedTraffic());
    // Usage of 1100 against 1000 gives -100; the remainder is not clamped at zero.
    s.d = 700;
    EXPECT_TRUE(s.isTrafficExhausted());
    EXPECT_EQ(s.remainingTraffic(), -100);
    s.transferEnable = 100;
    s.u = 150;
    s.d = 0;
    EXPECT_DOUBLE_EQ(s.usagePercentage(), 150.0);
    // `u` is still 150 here. A zero quota must give 0 % instead of dividing by zero, and it counts
    // as neither low nor exhausted.
    s.transferEnable = 0;
    EXPECT_DOUBLE_EQ(s.usagePercentage(), 0.0);
    EXPECT_FALSE(s.isLowOrExhaustedTraffic());
    EXPECT_FALSE(s.isTrafficExhausted());
}

TEST(AccountRecords, UserEmailResolution)
{
    // The empty `email` sends the reader to the sign-in methods, where the email entry wins over
    // the earlier mobile one. Its type matches in any case and its value is trimmed.
    const char *both = R"({"email": "", "auth_methods": [{"auth_type": "Mobile", "auth_identifier": "+8613800000000"},
                                                       {"auth_type": "EMAIL", "auth_identifier": "  a@b.test  "}]})";
    EXPECT_EQ(UserInfo::fromJson(accountJson(both)).email, "a@b.test");
    EXPECT_EQ(UserInfo::fromJson(accountJson(R"({"auth_methods": [{"auth_type": "Mobile", "auth_identifier": "+86138"}]})")).email, "+86138");
    EXPECT_EQ(UserInfo::fromJson(accountJson(R"({"identifier": "x@y.test"})")).email, "x@y.test");
    EXPECT_EQ(UserInfo::fromJson(accountJson(R"({"identifier": "nobody"})")).email, "");
    // A filled `email` wins over the sign-in methods even without an @.
    EXPECT_EQ(UserInfo::fromJson(accountJson(R"({"email": "plainname", "auth_methods": [{"auth_type": "email", "auth_identifier": "q@q"}]})")).email,
              "plainname");

    // A null under the first spelling lets the second one supply the value. The text "12.5" gives
    // 0, whereas the number 12.5 further down is cut to 12.
    const UserInfo u = UserInfo::fromJson(accountJson(R"({"commission_balance": null, "commissionBalance": "250", "balance": "12.5", "uuid": " id "})"));
    EXPECT_EQ(u.commissionBalance, 250);
    EXPECT_EQ(u.balance, 0);
    EXPECT_EQ(u.uuid, "id");
    EXPECT_EQ(UserInfo::fromJson(accountJson(R"({"balance": 12.5})")).balance, 12);
}

TEST(AccountRecords, StoredFormsReadBackEqual)
{
    SubscribeInfo s;
    s.expiredAt = 1'800'000'000;
    s.u = 1;
    s.d = 2;
    s.transferEnable = 3;
    s.plan = SubscriptionPlan{9, QStringLiteral("Pro"), 1500};
    s.subscribeUrl = QStringLiteral("https://sub.test/x?token=a");
    s.resetDay = 5;
    s.allowNewPeriod = true;
    const Json stored = s.toStoredJson();
    // Comparing the exact text fixes key names and order, and shows that the unset device limit
    // and address count are written as null, not left out.
    EXPECT_EQ(json::dump(stored),
              R"({"expired_at":1800000000,"u":1,"d":2,"transfer_enable":3,"plan":{"id":9,"name":"Pro","month_price":1500},)"
              R"("subscribe_url":"https://sub.test/x?token=a","reset_day":5,"device_limit":null,"alive_ip":null,"allow_new_period":true})");
    EXPECT_EQ(SubscribeInfo::fromJson(json::parse(json::dump(stored))), s);
    EXPECT_EQ(SubscribeInfo::fromJson(SubscribeInfo::empty().toStoredJson()), SubscribeInfo::empty());

    const UserInfo u{QStringLiteral("a@b"), QStringLiteral("u1"), 10, 20};
    EXPECT_EQ(json::dump(u.toJson()), R"({"email":"a@b","uuid":"u1","balance":10,"commission_balance":20})");
    EXPECT_EQ(UserInfo::fromJson(u.toJson()), u);
}
