/*
 * Checks the records that describe the running core: logs, groups and their members, traffic,
 * delays and connections. Most parts read JSON, compare the fields, write it back and expect an
 * equal record, then feed in shapes that must throw. Others check storage rather than content, by
 * comparing data pointers or addresses, because several of these types share their data between
 * copies. Log takes its stamp from the clock and zone, so that case fixes both before it reads
 * anything.
 */
#include "foundation/fixed_time_zone.h"
#include "model_test_util.h"
#include "models/runtime.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Log, ReaderDefaultsStampsAndTextForm)
{
    // Zone and clock must both be set before the first Log is made. 1,700,000,000 seconds is
    // 22:13:20 UTC on 14 November 2023, and eight hours more give the local text expected below.
    FixedTimeZone zone("Asia/Shanghai");
    FakeClock clock(1'700'000'000'000LL); // 2023-11-15 06:13:20 local
    // The dateTime in the input is ignored: the stamp is the time of reading. A missing level
    // gives info.
    const Log log = Log::fromJson(Json::parse(R"({"Payload":"hello","dateTime":"1999-01-01 00:00:00"})"));
    EXPECT_EQ(log.logLevel, LogLevel::info);
    EXPECT_EQ(log.payload, "hello");
    EXPECT_EQ(log.dateTime, "2023-11-15 06:13:20");
    EXPECT_EQ(log.toString(), "Log(logLevel: LogLevel.info, payload: hello, dateTime: 2023-11-15 06:13:20)");
    EXPECT_EQ(json::dump(log.toJson()), R"({"LogLevel":"info","Payload":"hello","dateTime":"2023-11-15 06:13:20"})");
    EXPECT_EQ(Log::fromJson(Json::parse(R"({"LogLevel":"warning"})")).logLevel, LogLevel::warning);
    // Level names are matched with their case, unlike the group types below.
    EXPECT_ANY_THROW(Log::fromJson(Json::parse(R"({"LogLevel":"Warning"})")));
    EXPECT_ANY_THROW(Log::fromJson(Json::parse(R"({"logLevel":"info","Payload":3})")));
    EXPECT_EQ(Log::app(QStringLiteral("x")), (Log{LogLevel::info, QStringLiteral("x"), QStringLiteral("2023-11-15 06:13:20")}));
}

TEST(Group, ReaderAndSelection)
{
    const Group g = Group::fromJson(Json::parse(R"({"type":"SeLeCtOr","name":"G","now":"A"})"));
    EXPECT_EQ(g.type, GroupType::Selector);
    EXPECT_TRUE(g.all.isEmpty());
    EXPECT_EQ(g.icon, "");
    EXPECT_FALSE(g.hidden);
    // The written form is the config spelling, whatever the spelling read, and the reader accepts
    // it again.
    EXPECT_EQ(g.toJson()["type"], "select");
    EXPECT_EQ(Group::fromJson(g.toJson()), g);

    const Group full = Group::fromJson(Json::parse(
        R"({"type":"url-test","name":"Auto","all":[{"name":"a","type":"Shadowsocks"},{"name":"b","type":"Selector","now":"a"}],"hidden":true,"testUrl":"http://t"})"));
    ASSERT_EQ(full.all.size(), 2);
    EXPECT_EQ(full.all[1].now, std::optional<QString>(QStringLiteral("a")));
    EXPECT_EQ(Group::fromJson(json::parse(json::dump(full.toJson()))), full);

    // An unknown type, a missing name and a member without a type each fail the whole reading.
    EXPECT_ANY_THROW(Group::fromJson(Json::parse(R"({"type":"magic","name":"G"})")));
    EXPECT_ANY_THROW(Group::fromJson(Json::parse(R"({"type":"select"})")));
    EXPECT_ANY_THROW(Group::fromJson(Json::parse(R"({"type":"select","name":"G","all":[{"name":"a"}]})")));

    struct Case {
        GroupType type;
        // The current member that the group itself reports, as opposed to the stored choice that
        // follows.
        std::optional<QString> now;
        const char *stored;
        const char *shown;
    };
    // Fallback and URLTest show their own current member and use the stored name only when that is
    // unset or empty. Selector does the reverse: the stored name wins, and the current member
    // serves when nothing is stored. With neither, the result is empty.
    const Case cases[] = {
        {GroupType::Fallback, QStringLiteral("A"), "B", "A"}, {GroupType::Selector, QStringLiteral("A"), "B", "B"},
        {GroupType::URLTest, std::nullopt, "B", "B"},         {GroupType::URLTest, QString(), "B", "B"},
        {GroupType::Selector, QStringLiteral("A"), "", "A"},  {GroupType::Relay, std::nullopt, "", ""},
    };
    for (const auto &c : cases) {
        Group group;
        group.type = c.type;
        group.now = c.now;
        EXPECT_EQ(GroupExt::getCurrentSelectedName(group, QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(GroupsExt::getGroup({g, full}, QStringLiteral("Auto"))->type, GroupType::URLTest);
    EXPECT_FALSE(GroupsExt::getGroup({g, full}, QStringLiteral("none")));
}

// A rebuild of the groups keeps the previous build's lists and records
// where they are unchanged (the same storage, not an equal copy) and its
// contents whatever it shares.
TEST(Group, RebuildSharesWhatIsUnchanged)
{
    // Each call builds new text storage, so two records with equal pointers can only have been
    // joined by shareUnchanged.
    const auto proxy = [](const char *name, const char *type, std::optional<QString> now = std::nullopt) {
        return Proxy{QString::fromUtf8(name), QString::fromUtf8(type), std::move(now)};
    };
    const auto group = [](const char *name, QList<Proxy> all) {
        Group g;
        g.name = QString::fromUtf8(name);
        g.all = std::move(all);
        return g;
    };
    const QList<Group> previous = {
        group("A", {proxy("a", "Http"), proxy("b", "Http")}),
        group("B", {proxy("a", "Http"), proxy("A", "Selector", QStringLiteral("a"))}),
        group("C", {proxy("c", "Http")}),
    };
    // A: unchanged; B: its nested member moved on; C: a member's type
    // changed; D: new, with a known member.
    QList<Group> next = {
        group("A", {proxy("a", "Http"), proxy("b", "Http")}),
        group("B", {proxy("a", "Http"), proxy("A", "Selector", QStringLiteral("b"))}),
        group("C", {proxy("c", "Socks5")}),
        group("D", {proxy("b", "Http"), proxy("d", "Http")}),
    };
    // The contents before sharing. shareUnchanged works on next in place, and this copy does not
    // follow its changes.
    const QList<Group> expected = next;
    GroupsExt::shareUnchanged(next, previous);
    EXPECT_EQ(next, expected);
    // Group A is unchanged, so its whole member list is the previous one; a single changed member
    // in B is enough to rule that out for B's list.
    EXPECT_EQ(next[0].all.constData(), previous[0].all.constData());
    EXPECT_NE(next[1].all.constData(), previous[1].all.constData());

    struct Case {
        int group, member;
        // The previous record it should share, or none (-1).
        int previousGroup, previousMember;
    };
    // Sharing crosses groups: the member "a" of B gets the record from group A, the first equal
    // one, and not the one from its own previous list. An equal name is not enough, since type and
    // current member must match as well.
    const Case cases[] = {
        {1, 0, 0, 0},   // equal to a previous member: that record
        {1, 1, -1, -1}, // its current member changed
        {2, 0, -1, -1}, // its type changed
        {3, 0, 0, 1},   // a new group's known member
        {3, 1, -1, -1}, // a new member
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " member " << c.member);
        // The pointer of the name stands for the record: a shared record has the same name
        // storage, and an unshared one must differ from that of every previous member.
        const QString &name = next[c.group].all[c.member].name;
        if (c.previousGroup >= 0)
            EXPECT_EQ(name.constData(), previous[c.previousGroup].all[c.previousMember].name.constData());
        else
            for (const Group &g : previous)
                for (const Proxy &p : g.all)
                    EXPECT_NE(name.constData(), p.name.constData());
    }

    // Nothing before: nothing changes.
    QList<Group> first = expected;
    const Proxy *before = first[0].all.constData();
    GroupsExt::shareUnchanged(first, {});
    EXPECT_EQ(first, expected);
    EXPECT_EQ(first[0].all.constData(), before);
}

TEST(Traffic, DisplayTexts)
{
    // Up comes first, then down: 3072 / 1024 = 3, while 300 stays below 1024 and is shown in
    // bytes.
    EXPECT_EQ(TrafficExt::trayTitle({3072, 300}), "3 KB/s\n300 B/s");
    EXPECT_EQ(TrafficExt::trayTitle({1048576, 0}), "1 MB/s\n0 B/s");
    // The same kind of figures without a space before the unit, and with a fraction: 1536 / 1024 =
    // 1.5.
    EXPECT_EQ(TrafficExt::desc({1536, 0}), "1.5KB ↑ 0B ↓");
    EXPECT_EQ(NumExt::traffic(1023), (TrafficShow{QStringLiteral("1023"), QStringLiteral("B")}));
    EXPECT_EQ(NumExt::traffic(1536), (TrafficShow{QStringLiteral("1.5"), QStringLiteral("KB")}));
    // TB is the largest unit, so 1024^5 bytes is shown as 1024 TB and moves no further up.
    EXPECT_EQ(NumExt::traffic(std::pow(1024.0, 5)), (TrafficShow{QStringLiteral("1024"), QStringLiteral("TB")}));
    // The short form rounds to a whole number, 1.5 to 2, and its unit carries the space, so show
    // merely joins the two.
    EXPECT_EQ(NumExt::shortTraffic(1536), (TrafficShow{QStringLiteral("2"), QStringLiteral(" KB")}));
    EXPECT_EQ(TrafficShowExt::show(NumExt::shortTraffic(1536)), "2 KB");

    const Traffic t = Traffic::fromJson(Json::parse(R"({"up":100,"down":1.5})"));
    // The kind of each number survives: 100 is written as 100, not as 100.0, and 1.5 keeps its
    // fraction.
    EXPECT_EQ(json::dump(t.toJson()), R"({"up":100,"down":1.5})");
    EXPECT_EQ(t.toString(), "Traffic(up: 100, down: 1.5)");
    // Null and a missing key both give 0, but a number written as text throws.
    EXPECT_EQ(Traffic::fromJson(Json::parse(R"({"up":null})")), Traffic{});
    EXPECT_ANY_THROW(Traffic::fromJson(Json::parse(R"({"up":"1"})")));
}

TEST(Traffic, PlanAllowance)
{
    const QString unlimited = QStringLiteral("Unlimited");
    struct Case {
        qint64 amount;
        // Tells whether the amount is a count of bytes, which is scaled, or already in GB, which
        // is shown as it stands.
        bool inBytes;
        const char *shown;
    };
    // 0 means no limit in either unit. 1610612736 / 1073741824 = 1.5, hence "1.5GB"; amounts given
    // in GB have a space before the unit, scaled ones do not.
    const Case cases[] = {{0, false, "Unlimited"}, {0, true, "Unlimited"}, {100, false, "100 GB"}, {1, false, "1 GB"},
                          {1073741824, true, "1GB"}, {1610612736, true, "1.5GB"}, {500, true, "500B"},
                          {qint64(1) << 40, true, "1TB"}, {1536, true, "1.5KB"}};
    for (const Case &c : cases)
        EXPECT_EQ(formatPlanTransferEnable(c.amount, c.inBytes, unlimited), QString::fromUtf8(c.shown)) << c.amount << c.inBytes;
}

TEST(Proxy, CopiesInTwoListsChangeApartAndTheTextsReadAsBefore)
{
    // A member copied into two lists and changed in one: the other keeps its values.
    const Proxy first = Proxy::fromJson(Json::parse(R"({"name":"Auto","type":"URLTest","now":"a"})"));
    QList<Proxy> group{first}, global{first};
    // A write must first part the record from any copy that shares it, or the change would show in
    // global too.
    group[0].now = QStringLiteral("b");
    group[0].type = QStringLiteral("Selector");
    EXPECT_EQ(global[0].now, QStringLiteral("a"));
    EXPECT_EQ(global[0].type, QStringLiteral("URLTest"));
    EXPECT_NE(group[0], global[0]);
    group[0] = global[0];
    EXPECT_EQ(group[0], global[0]);
    // The records were made equal again above, so this repeats the check from the other side.
    global[0].now = std::nullopt;
    EXPECT_EQ(group[0].now, QStringLiteral("a"));

    // No current member, an empty one and a named one stay apart through
    // JSON, text and comparison.
    const struct {
        const char *json;
        std::optional<QString> now;
        const char *text;
    } cases[] = {
        {R"({"name":"p","type":"ss"})", std::nullopt, "Proxy(name: p, type: ss, now: null)"},
        {R"({"name":"p","type":"ss","now":""})", QString(), "Proxy(name: p, type: ss, now: )"},
        {R"({"name":"p","type":"ss","now":"x"})", QStringLiteral("x"), "Proxy(name: p, type: ss, now: x)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const Proxy p = Proxy::fromJson(Json::parse(c.json));
        EXPECT_EQ(p.now, c.now);
        EXPECT_EQ(p.now.has_value(), c.now.has_value());
        // The fallback shows the difference between the first two rows: "-" for an unset member,
        // an empty text for an empty one.
        EXPECT_EQ(p.now.value_or(QStringLiteral("-")), c.now.value_or(QStringLiteral("-")));
        EXPECT_EQ(p.toString(), c.text);
        EXPECT_EQ(Proxy::fromJson(p.toJson()), p);
        EXPECT_EQ(p, (Proxy{QStringLiteral("p"), QStringLiteral("ss"), c.now}));
    }
    // Equal types are one text, whichever record read them.
    const Proxy a{QStringLiteral("a"), QString::fromUtf8("Shadowsocks"), std::nullopt};
    const Proxy b{QStringLiteral("b"), QString::fromUtf8("Shadowsocks"), std::nullopt};
    // Compares addresses, not contents: the two types were built from separate strings and still
    // end as one stored text.
    EXPECT_EQ(&a.type.text(), &b.type.text());
    EXPECT_EQ(Proxy{}.type, QString());
    EXPECT_TRUE((Proxy{QStringLiteral("c"), QString(), std::nullopt}.type.isEmpty()));
}

TEST(DelayTable, BatchesMergeInNameOrderAndTheLaterResultWins)
{
    using E = DelayTable::Entry;
    // Lists the entries as the table iterates them, so comparing with a plain list checks the
    // order too.
    const auto entries = [](const DelayTable &t) {
        QList<E> out;
        for (auto it = t.cbegin(); it != t.cend(); ++it)
            out.append({it.key(), it.value()});
        return out;
    };
    const struct {
        const char *what;
        QList<E> before;
        // May be unsorted and may name one entry twice: in {a 7, b 2, a 8, b 3} the last of each
        // counts, giving a 8 and b 3.
        QList<E> batch;
        QList<E> after;
    } cases[] = {
        {"into nothing, sorted", {}, {{"c", 3}, {"a", 1}, {"b", std::nullopt}}, {{"a", 1}, {"b", std::nullopt}, {"c", 3}}},
        {"between and around the stored", {{"b", 2}, {"d", 4}}, {{"e", 5}, {"a", 1}, {"c", 3}},
         {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}}},
        {"over the stored", {{"a", 1}, {"b", 2}}, {{"b", 20}, {"a", std::nullopt}}, {{"a", std::nullopt}, {"b", 20}}},
        {"the later of one name", {{"a", 1}}, {{"a", 7}, {"b", 2}, {"a", 8}, {"b", 3}}, {{"a", 8}, {"b", 3}}},
        {"an empty batch", {{"a", 1}}, {}, {{"a", 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DelayTable table;
        table.assign(c.before);
        // A second assign merges into what is there and does not replace it: names missing from
        // the batch keep their value, and an empty batch changes nothing. An entry without a
        // number does overwrite a number.
        table.assign(c.batch);
        EXPECT_EQ(entries(table), c.after);
        // One at a time gives the same table.
        DelayTable single;
        // Writing the two lists one after the other follows the same rule, as the later write to a
        // name wins.
        for (const E &e : c.before + c.batch)
            single[e.first] = e.second;
        EXPECT_EQ(single, table);
        for (const E &e : c.after) {
            EXPECT_TRUE(table.contains(e.first));
            // The fallback -9 is for absent names only; an entry stored without a number comes
            // back as no number.
            EXPECT_EQ(table.value(e.first, -9), e.second);
        }
        EXPECT_FALSE(table.contains(QStringLiteral("zz")));
        EXPECT_EQ(table.value(QStringLiteral("zz"), -9), -9);
        EXPECT_EQ(table.constFind(QStringLiteral("zz")), table.constEnd());
    }
    // A copy shares the entries until either is written.
    DelayTable a{{"a", 1}};
    // Copying does not duplicate the entries. The first write to b gives it storage of its own,
    // and a keeps its single entry.
    DelayTable b = a;
    EXPECT_TRUE(b.isSharedWith(a));
    b[QStringLiteral("b")] = 2;
    EXPECT_FALSE(b.isSharedWith(a));
    EXPECT_EQ(a.size(), 1);
    // Text and JSON as a map of the same entries.
    DelayMap map;
    map[QStringLiteral("u")] = {{"b", std::nullopt}, {"a", 12}};
    // The entries went in as b, a and come out in name order; the one without a number is written
    // as null.
    EXPECT_EQ(json::dump(rec::Codec<DelayMap>::write(map)), R"({"u":{"a":12,"b":null}})");
    EXPECT_EQ(rec::Codec<DelayMap>::text(map), "{u: {a: 12, b: null}}");
    EXPECT_EQ(rec::Codec<DelayMap>::read(rec::Codec<DelayMap>::write(map)), map);
}

TEST(DelayState, Ordering)
{
    QList<DelayState> states{{120, false}, {0, false}, {-1, false}, {35, false}, {-5, false}};
    // std::sort needs a consistent order, so compareTo must rank the special values like any
    // others.
    std::sort(states.begin(), states.end(), [](const auto &a, const auto &b) { return DelayStateExt::compareTo(a, b) < 0; });
    QList<int> delays;
    for (const auto &s : states)
        delays << s.delay;
    // Measured delays rise first (35, 120), then 0, then the negative ones, which also rise: -5
    // before -1.
    EXPECT_EQ(delays, (QList<int>{35, 120, 0, -5, -1}));
    // With equal delays, the state whose flag is true comes first.
    EXPECT_LT(DelayStateExt::compareTo({50, true}, {50, false}), 0);
    EXPECT_EQ(DelayStateExt::compareTo({50, true}, {50, true}), 0);
    EXPECT_EQ(DelayState({1, true}).toString(), "DelayState(delay: 1, group: true)");
}

TEST(TrackerInfo, JsonRoundTripKeepsMicrosecondsAndFailsOnBadShapes)
{
    // Holds counts with fractions, a time with nine decimals and an offset, and leaves out several
    // fields, so the reader has to cut, convert and fill in.
    const char *text = R"({"id":"c1","upload":10.9,"download":20,"start":"2024-05-01T10:00:00.123456789+08:00",
        "metadata":{"uid":501,"network":"tcp","sourceIP":"127.0.0.1","sourcePort":"50000","destinationIP":"10.0.0.2",
                    "destinationPort":"443","host":"","dnsMode":"fake-ip","process":"curl","sourceGeoIP":["LAN"]},
        "chains":["DIRECT"],"rule":"Match","rulePayload":"","downloadSpeed":12.7})";
    const TrackerInfo info = TrackerInfo::fromJson(Json::parse(text));
    // Fractions are cut, not rounded: 10.9 gives 10 and 12.7 gives 12.
    EXPECT_EQ(info.upload, 10);
    EXPECT_EQ(info.downloadSpeed, 12);
    // A missing speed stays unset and is written as null, while missing texts and lists in the
    // metadata become empty.
    EXPECT_FALSE(info.uploadSpeed);
    EXPECT_EQ(info.metadata.dnsMode, DnsMode::fakeIp);
    EXPECT_EQ(info.metadata.processPath, "");
    EXPECT_TRUE(info.metadata.destinationGeoIP.isEmpty());
    const Json out = info.toJson();
    // Written in UTC: 10:00 at +08:00 is 02:00. Of the nine decimals six are kept, cut to 123456.
    // That loss occurs on the first reading, so the round trip below gives an equal record.
    EXPECT_EQ(out["start"], "2024-05-01T02:00:00.123456Z");
    EXPECT_EQ(out["metadata"]["dnsMode"], "fake-ip");
    EXPECT_TRUE(out["uploadSpeed"].is_null());
    EXPECT_EQ(TrackerInfo::fromJson(json::parse(json::dump(out))), info);
    EXPECT_EQ(TrackerInfoExt::desc(info), "tcp://10.0.0.2:443");

    TrackerInfo both = info;
    // A host that is itself an IP address is shown in full in front of the destination.
    both.metadata.host = QStringLiteral("192.168.1.1");
    EXPECT_EQ(TrackerInfoExt::desc(both), "tcp://192.168.1.1/10.0.0.2:443");
    TrackerInfo named = info;
    // A host name, by contrast, is masked in the text; the scheme, destination and port stay
    // readable.
    named.metadata.host = QStringLiteral("video.example.com");
    const QString masked = TrackerInfoExt::desc(named);
    EXPECT_FALSE(masked.contains(QStringLiteral("example"))) << masked.toStdString();
    EXPECT_TRUE(masked.startsWith(QStringLiteral("tcp://")) && masked.endsWith(QStringLiteral("/10.0.0.2:443"))) << masked.toStdString();
    TrackerInfo none = info;
    // The host is empty as well, so nothing is left before the port, and the text keeps its shape.
    none.metadata.destinationIP.clear();
    EXPECT_EQ(TrackerInfoExt::desc(none), "tcp://:443");

    // Each bad shape starts again from the good text, so every failure has a single cause.
    Json bad = Json::parse(text);
    bad.erase("metadata");
    EXPECT_ANY_THROW(TrackerInfo::fromJson(bad));
    bad = Json::parse(text);
    // One item that is no text is enough to fail the list.
    bad["chains"] = Json::parse(R"(["a",1])");
    EXPECT_ANY_THROW(TrackerInfo::fromJson(bad));
    bad = Json::parse(text);
    bad["start"] = "soon";
    EXPECT_ANY_THROW(TrackerInfo::fromJson(bad));
    bad = Json::parse(text);
    // The mode needs its exact spelling, "fake-ip".
    bad["metadata"]["dnsMode"] = "fakeip";
    EXPECT_ANY_THROW(TrackerInfo::fromJson(bad));
    bad = Json::parse(text);
    // Ports are texts in this format, and a number is not converted.
    bad["metadata"]["sourcePort"] = 50000;
    EXPECT_ANY_THROW(TrackerInfo::fromJson(bad));
}
