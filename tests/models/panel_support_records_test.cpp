// Records of the account centre and support screens: invite codes,
// commission, tickets, knowledge articles and traffic rows.
#include "models/invite_code.h"
#include "models/knowledge.h"
#include "models/ticket.h"
#include "models/traffic_log.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

Json supportJson(const char *text) { return json::parse(QByteArray(text)); }

} // namespace

TEST(InviteRecords, IntegerReadersByKind)
{
    // "total" goes through the switch reader: texts parsed, true 1, fractions 0.
    struct Case { const char *body; qint64 total; } cases[] = {
        {R"({"data":[]})", 0},          {R"({"data":[],"total":null})", 0}, {R"({"data":[],"total":"12"})", 12},
        {R"({"data":[],"total":true})", 1}, {R"({"data":[],"total":3.0})", 0}, {R"({"data":[],"total":3.7})", 0},
    };
    // The body is printed on failure, as the totals alone would not tell the cases apart.
    for (const auto &c : cases)
        EXPECT_EQ(CommissionRecordsResponse::fromJson(supportJson(c.body)).total, c.total) << c.body;

    // The fields of one invite code follow different rules: the id must be a number and is cut, so
    // 5.9 gives 5 and "5" throws, while the status also takes the text "1" and true.
    EXPECT_EQ(InviteCode::fromJson(supportJson(R"({"id":5.9,"status":"1","code":"AB"})")).id, 5);
    EXPECT_EQ(InviteCode::fromJson(supportJson(R"({"status":true})")).status, 1);
    EXPECT_THROW(InviteCode::fromJson(supportJson(R"({"id":"5"})")), std::invalid_argument);
    EXPECT_THROW(InviteCode::fromJson(supportJson(R"({"code":7})")), std::invalid_argument);
    EXPECT_THROW(CommissionRecord::fromJson(supportJson(R"({"trade_no":7})")), std::invalid_argument);
    // A commission record is more forgiving with numbers: the text "9" is parsed and an unreadable
    // amount becomes 0. Its trade number may be null but must otherwise be a text.
    EXPECT_EQ(CommissionRecord::fromJson(supportJson(R"({"id":"9","trade_no":null,"get_amount":"x"})")),
              (CommissionRecord{9, "", 0, 0, 0}));
}

TEST(InviteRecords, ResponseShapesAndRoundTrip)
{
    // The entries of stat have no keys, so their order must survive; fractions are cut, 200.9 to
    // 200.
    const auto r = InviteCodeResponse::fromJson(supportJson(R"({"codes":[{"id":1,"code":"X","created_at":100}],"stat":[3,1500,200.9,10,7]})"));
    ASSERT_EQ(r.codes.size(), 1);
    EXPECT_EQ(r.codes[0].code, "X");
    EXPECT_EQ(r.stat, (QList<qint64>{3, 1500, 200, 10, 7}));
    EXPECT_EQ(InviteCodeResponse::fromJson(r.toJson()), r);
    // Fields missing from the input are written with their defaults, in a fixed key order.
    EXPECT_EQ(r.codes[0].toJson().dump(), R"({"id":1,"user_id":0,"code":"X","status":0,"pv":0,"created_at":100,"updated_at":0})");

    // Both lists are required, and a single bad element refuses the response. That includes a text
    // inside stat, although the status of a code may be a text.
    for (const char *bad : {R"({"codes":[]})", R"({"stat":[]})", R"({"codes":[1],"stat":[]})", R"({"codes":[],"stat":["1"]})",
                            R"({"codes":{},"stat":[]})"})
        EXPECT_THROW(InviteCodeResponse::fromJson(supportJson(bad)), std::invalid_argument) << bad;
    EXPECT_THROW(CommissionRecordsResponse::fromJson(supportJson(R"({"total":1})")), std::invalid_argument);
    EXPECT_THROW(CommissionRecordsResponse::fromJson(supportJson(R"({"data":[1]})")), std::invalid_argument);
}

TEST(TicketRecords, MessagesAndKinds)
{
    // A missing message list stays distinct from an empty one, so a caller can tell "not sent"
    // from "no messages". It is written as null, and the whole number 2.0 is accepted as a status.
    const Ticket without = Ticket::fromJson(supportJson(R"({"id":3,"subject":"S","status":2.0})"));
    EXPECT_FALSE(without.messages.has_value());
    EXPECT_EQ(without.status, 2);
    EXPECT_TRUE(without.toJson().at("message").is_null());

    const Ticket empty = Ticket::fromJson(supportJson(R"({"id":3,"message":[]})"));
    ASSERT_TRUE(empty.messages.has_value());
    EXPECT_TRUE(empty.messages->isEmpty());

    const Ticket full = Ticket::fromJson(supportJson(R"({"id":3,"message":[{"id":1,"message":"hi"},{"id":2,"is_me":true}]})"));
    ASSERT_EQ(full.messages->size(), 2);
    // A message that does not say whose it is counts as not the user's own; the bad cases below
    // show that 1 is not taken for true.
    EXPECT_FALSE(full.messages->at(0).isMe);
    EXPECT_TRUE(full.messages->at(1).isMe);
    EXPECT_EQ(Ticket::fromJson(full.toJson()), full);

    for (const char *bad : {R"({"message":[{"is_me":1}]})", R"({"message":{}})", R"({"message":[3]})", R"({"id":"3"})",
                            R"({"subject":4})"})
        EXPECT_THROW(Ticket::fromJson(supportJson(bad)), std::invalid_argument) << bad;
}

TEST(KnowledgeRecords, TolerantFieldsAndCategoryOrder)
{
    // A bad value costs only its own field: the id is parsed from text, the numeric category
    // becomes text and the unreadable time is left empty. An unreadable id falls back to 0.
    const auto item = KnowledgeItem::fromJson(supportJson(R"({"id":"12","category":7,"updated_at":"abc"})"));
    EXPECT_EQ(item.id, 12);
    EXPECT_EQ(item.category, "7");
    EXPECT_FALSE(item.updatedAt.has_value());
    EXPECT_EQ(KnowledgeItem::fromJson(supportJson(R"({"id":"ab"})")).id, 0);

    // Categories keep the order of the document, so Zeta stays before Alpha, and an entry whose
    // value is not a list is skipped.
    const auto list = KnowledgeListResponse::fromJson(supportJson(R"({"data":{"Zeta":[{"id":1}],"skip":"x","Alpha":[{"id":2},{"id":3}]}})"));
    ASSERT_EQ(list.data.size(), 2);
    EXPECT_EQ(list.data[0].first, "Zeta");
    EXPECT_EQ(list.data[1].first, "Alpha");
    EXPECT_EQ(list.data[1].second.size(), 2);
    EXPECT_EQ(KnowledgeListResponse::fromJson(list.toJson()), list);
    // An empty list in place of the category object counts as no articles, whereas the detail
    // response below refuses it. Inside a category each article must be an object.
    EXPECT_TRUE(KnowledgeListResponse::fromJson(supportJson(R"({"data":[]})")).data.isEmpty());
    EXPECT_THROW(KnowledgeListResponse::fromJson(supportJson(R"({"data":{"A":[1]}})")), std::invalid_argument);

    const auto detail = KnowledgeDetailResponse::fromJson(supportJson(R"({"data":{"id":4,"body":"<p>x</p>","show":"1"}})"));
    EXPECT_EQ(detail.data.body, "<p>x</p>");
    EXPECT_EQ(detail.data.show, 1);
    EXPECT_TRUE(detail.toJson()["data"]["sort"].is_null());
    EXPECT_THROW(KnowledgeDetailResponse::fromJson(supportJson(R"({"data":[]})")), std::invalid_argument);
}

TEST(TrafficLogRecord, KeysAndDates)
{
    const QTimeZone zone("Asia/Shanghai");
    // The expected times depend on this zone, so the test stops here if the system has no data for
    // it.
    ASSERT_TRUE(zone.isValid());
    // Midnight in Shanghai is 16:00 UTC on the day before, so a reader that ignored the zone would
    // be eight hours off.
    const qint64 march5 = QDateTime(QDate(2024, 3, 5), QTime(0, 0), zone).toMSecsSinceEpoch();

    // A timestamp of 0 counts as missing, so the date is used. Only its day part matters: 18:30
    // UTC is already 6 March in Shanghai, yet the result is midnight of the 5th. The rate, not
    // given, becomes "1.0".
    const auto t = TrafficLog::fromJson(supportJson(R"({"upload":"1024","download":2048.7,"timestamp":0,"date":"2024-03-05T18:30:00Z"})"), zone);
    EXPECT_EQ(t, (TrafficLog{1024, 2048, march5, "1.0"}));
    // A fixed number guards the computed value itself, which would otherwise be compared only with
    // results from the same zone data.
    EXPECT_EQ(march5, 1709568000000LL);

    struct Case { const char *body; qint64 recordAt; } cases[] = {
        {R"({"record_at":1709600000})", 1709600000},
        {R"({"record_at":null,"timestamp":"1709600000"})", 1709600000},
        {R"({"date":"2024-3-5"})", 0},
        {R"({"date":"2024/03/05x"})", 0},
        {R"({"date":"2024-03-aaT1"})", 0},
        {R"({"date":"2024-03-05"})", march5},
    };
    // A null record_at falls through to the timestamp, which may be a text. Dates without zero
    // padding, with other separators or with letters give 0 and do not throw.
    for (const auto &c : cases)
        EXPECT_EQ(TrafficLog::fromJson(supportJson(c.body), zone).recordAt, c.recordAt) << c.body;

    // The rate may come under either of two keys and is held as text, so the number 1.5 becomes
    // "1.5".
    EXPECT_EQ(TrafficLog::fromJson(supportJson(R"({"u":1,"upload":5,"traffic_ratio":1.5})"), zone).serverRate, "1.5");
    EXPECT_EQ(TrafficLog::fromJson(supportJson(R"({"server_rate":"2"})"), zone).serverRate, "2");
    // When both spellings of the upload are present, the short key wins.
    EXPECT_EQ(TrafficLog::fromJson(supportJson(R"({"u":1,"upload":5})"), zone).u, 1);
}
