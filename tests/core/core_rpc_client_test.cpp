// The call client on the wire: a server the test plays frame by frame, and
// the stand-in core as a child process.

#include "core/core_rpc_client.h"
#include "core/core_message_codec.h"
#include "core_calls_support.h"
#include "foundation/local_stamp.h"

#include "core/desktop/race.h"

#include <cmath>
#include <csignal>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

class RpcWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus.addListener(&listener);
        binding = DesktopCoreTransportBinding::create(IPCCoreTransport::create(QStringLiteral("/unused/core.sock"), server.operations()));
        auto opening = track(binding->open());
        server.frame(0);
        ASSERT_TRUE(testutil::waitUntil([&] { return opening->done; }));
        server.frame(1);
        client = CoreRpcClient::create(binding, &bus);
    }

    // Starts a call and waits until its request left.
    std::shared_ptr<Outcome<Json>> call(CoreMethod method, Json arguments = nullptr, std::optional<qint64> limit = std::nullopt)
    {
        const auto before = server.sent.size();
        auto outcome = track(client->invoke(method, std::move(arguments), limit));
        EXPECT_TRUE(testutil::waitUntil([&] { return server.sent.size() > before || outcome->done; }));
        FakeClock::flush();
        return outcome;
    }
    Json request(qsizetype i) const { return json::parse(server.sent.at(i)); }
    void reply(const Json &message) { server.frame(3, QByteArray::fromStdString(message.dump())); }

    FakeClock clock;
    FakeIpcServer server;
    CoreEventManager bus;
    RecordingListener listener;
    std::shared_ptr<DesktopCoreTransportBinding> binding;
    std::shared_ptr<CoreRpcClient> client;
};

} // namespace

TEST_F(RpcWireTest, IdsCountUpAndResponsesMatchByIdInAnyOrder)
{
    auto first = call(CoreMethod::getIsInit);
    auto second = call(CoreMethod::setupConfig, Json{{"test-url", "u"}});
    ASSERT_EQ(server.sent.size(), 2);
    EXPECT_EQ(server.sent[0], QByteArray(R"({"id":"1","method":"getIsInit","arguments":null})"));
    EXPECT_EQ(request(1)["id"], "2");
    EXPECT_EQ(request(1)["arguments"], (Json{{"test-url", "u"}}));

    reply({{"id", "2"}, {"result", "second"}});
    reply({{"id", "1"}, {"result", true}, {"error", "not an object, so no error"}});
    ASSERT_TRUE(testutil::waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(*first->value, Json(true));
    EXPECT_EQ(*second->value, Json("second"));

    // An error object fails the call with the core's code; ids go on.
    auto third = call(CoreMethod::changeProxy);
    reply({{"id", "3"}, {"result", nullptr}, {"error", {{"code", "bad_group"}, {"message", "no such group"}, {"details", {1, 2}}}}});
    ASSERT_TRUE(testutil::waitUntil([&] { return third->done; }));
    const auto *error = third->errorAs<CoreMethodException>();
    ASSERT_NE(error, nullptr) << third->errorText().toStdString();
    EXPECT_EQ(error->code(), QStringLiteral("bad_group"));
    EXPECT_EQ(error->message(), QStringLiteral("no such group"));
    EXPECT_EQ(error->details(), (Json{1, 2}));
    auto fourth = call(CoreMethod::getTraffic);
    EXPECT_EQ(request(3)["id"], "4");
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A call answered in time cancels its time limit; waiting for "the answer or
// the limit" left nothing behind then (it held some 300 bytes per call for
// good before: the forwarder of the limit that never came).
TEST(Race, AnAnswerBeforeACancelledLimitLeavesNothingHeld)
{
    const auto heldBytes = []() { return qint64(mallinfo2().uordblks); };
    const auto answeredRound = []() {
        Promise<Json> answer;
        desktop::Deadline limit(60000);
        answer.complete(Json{{"result", true}});
        QCoro::waitFor(desktop::firstOf(answer, limit.reached()));
        limit.cancel();
    };
    for (int i = 0; i < 100; ++i)
        answeredRound();
    const qint64 before = heldBytes();
    for (int i = 0; i < 5000; ++i)
        answeredRound();
    QCoreApplication::processEvents();
    EXPECT_LT(heldBytes() - before, 64 * 1024) << "held before " << before << " bytes, after " << heldBytes();
}
#endif

TEST_F(RpcWireTest, StrayAndBrokenFramesAreDroppedWithoutTouchingCalls)
{
    IpcLogCapture log;
    auto pending = call(CoreMethod::getIsInit);
    reply({{"id", "77"}, {"result", 1}});
    reply({{"result", 2}});
    server.frame(3, "[1,2,3]");
    server.frame(3, "{\"method\":\"noSuchMethod\",\"arguments\":null}");
    server.frame(3, "{\"method\":\"getMemory\",\"arguments\":null}");
    FakeClock::flush();
    EXPECT_FALSE(pending->done);
    EXPECT_EQ(log.count(QStringLiteral("Failed to parse transport data: Core transport data is not an object"), LogLevel::error), 1);
    EXPECT_EQ(log.count(QStringLiteral("Failed to parse transport data: Unknown core method: noSuchMethod"), LogLevel::error), 1);
    EXPECT_EQ(log.countExact(QStringLiteral("Unknown core callback method: getMemory"), LogLevel::warning), 1);
    reply({{"id", "1"}, {"result", false}});
    ASSERT_TRUE(testutil::waitUntil([&] { return pending->done; }));
    EXPECT_EQ(*pending->value, Json(false));
}

TEST_F(RpcWireTest, IdleLimitCountsFromTheLastResponseOfAnyCall)
{
    IpcLogCapture log;
    auto slow = call(CoreMethod::getIsInit);
    // Responses of other calls every 60 s keep a default call alive past 180 s.
    for (int i = 0; i < 3; ++i) {
        clock.advance(60'000);
        reply({{"id", "stale"}, {"result", nullptr}});
        FakeClock::flush();
    }
    clock.advance(10'000);
    EXPECT_FALSE(slow->done);
    reply({{"id", "1"}, {"result", true}});
    ASSERT_TRUE(testutil::waitUntil([&] { return slow->done; }));
    EXPECT_EQ(*slow->value, Json(true));

    // Silence for the whole limit: null at exactly 180 s, with a warning.
    auto silent = call(CoreMethod::getIsInit);
    clock.advance(179'999);
    EXPECT_FALSE(silent->done);
    clock.advance(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return silent->done; }));
    EXPECT_FALSE(silent->failed());
    EXPECT_EQ(*silent->value, Json(nullptr));
    EXPECT_EQ(log.countExact(QStringLiteral("Core method getIsInit timed out after 180000ms"), LogLevel::warning), 1);
    // A late answer is dropped.
    reply({{"id", "2"}, {"result", true}});
    FakeClock::flush();
}

TEST_F(RpcWireTest, HardLimitEndsACallKeptIdleByOthers)
{
    EXPECT_EQ(CoreRpcClient::hardLimitMs(180'000), 210'000);
    EXPECT_EQ(CoreRpcClient::hardLimitMs(45'000), 75'000);
    EXPECT_EQ(CoreRpcClient::hardLimitMs(10'000), 30'000);
    auto endless = call(CoreMethod::getProxies);
    for (int i = 0; i < 25; ++i) {
        clock.advance(10'000);
        reply({{"id", "stale"}, {"result", nullptr}});
        FakeClock::flush();
        if (endless->done)
            break;
    }
    ASSERT_TRUE(endless->done);
    EXPECT_EQ(*endless->value, Json(nullptr));
    EXPECT_EQ(clock.monotonicMs(), 210'000);
}

TEST_F(RpcWireTest, CallbacksReachTheBusInOrderAndBadElementsAreSkipped)
{
    IpcLogCapture log;
    reply({{"method", "message"}, {"arguments", {{"type", "loaded"}, {"data", "single"}}}});
    reply({{"method", "message"},
           {"arguments",
            Json::array({{{"type", "loaded"}, {"data", "a"}}, {{"type", "bogus"}, {"data", 1}}, 7,
                         {{"type", "crash"}, {"data", "b"}}, {{"type", "loaded"}, {"data", "c"}}})}});
    ASSERT_TRUE(testutil::waitUntil([&] { return listener.lines.size() == 4; }));
    EXPECT_EQ(listener.lines, (QStringList{"loaded single", "loaded a", "crash b", "loaded c"}));
    EXPECT_EQ(log.count(QStringLiteral("Unable to parse Core event: "), LogLevel::error), 1);
}

TEST_F(RpcWireTest, DisconnectFailsEveryPendingCallAndCloseRefusesNewOnes)
{
    auto a = call(CoreMethod::getIsInit);
    auto b = call(CoreMethod::setupConfig, nullptr, 45'000);
    server.frame(2);
    ASSERT_TRUE(testutil::waitUntil([&] { return a->done && b->done; }));
    for (const auto &outcome : {a, b}) {
        const auto *error = outcome->errorAs<CoreMethodException>();
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->code(), QStringLiteral("transport_disconnected"));
        EXPECT_EQ(error->message(), QStringLiteral("Core transport disconnected"));
        EXPECT_TRUE(isCoreUnavailable(*error));
    }

    server.frame(1);
    auto c = call(CoreMethod::getIsInit);
    auto closing = track(client->close());
    ASSERT_TRUE(testutil::waitUntil([&] { return c->done && closing->done; }));
    EXPECT_EQ(c->errorAs<CoreMethodException>()->message(), QStringLiteral("Core RPC client is closed"));
    const auto sentBefore = server.sent.size();
    auto late = track(client->invoke(CoreMethod::getIsInit));
    ASSERT_TRUE(testutil::waitUntil([&] { return late->done; }));
    EXPECT_EQ(late->errorAs<CoreMethodException>()->code(), QStringLiteral("transport_disconnected"));
    EXPECT_EQ(server.sent.size(), sentBefore);
}

TEST(CoreMethodRecords, ReadingAndWriting)
{
    EXPECT_EQ(coreMethodText(CoreMethod::updateDns), QStringLiteral("CoreMethod.updateDns"));
    EXPECT_EQ(coreMethodFromName(QStringLiteral("asyncTestDelay")), CoreMethod::asyncTestDelay);
    EXPECT_THROW(CoreMethodCall::fromJson({{"method", "fly"}}), CoreMessageFormatError);
    EXPECT_EQ(CoreMethodCall({std::nullopt, CoreMethod::message, nullptr}).toJson().dump(), R"({"method":"message","arguments":null})");
    const auto response = CoreMethodResponse::fromJson({{"id", "3"}, {"result", 1}, {"error", "text"}});
    EXPECT_FALSE(response.error.has_value());
    EXPECT_EQ(response.toJson().dump(), R"({"id":"3","result":1})");
    EXPECT_EQ(coreFailureLogLevel(std::make_exception_ptr(TimeoutException())), LogLevel::debug);
    EXPECT_EQ(coreFailureLogLevel(std::make_exception_ptr(CoreMethodException("transport_error", "x"))), LogLevel::debug);
    EXPECT_EQ(coreFailureLogLevel(std::make_exception_ptr(CoreMethodException("no_response", "x"))), LogLevel::warning);
}

namespace {

// A message whose "result" (or, for a callback, "arguments") is `depth`
// nested lists, written as text so that nothing here recurses either.
QByteArray nestedMessage(const char *head, qsizetype depth)
{
    return QByteArray(head) + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

} // namespace

TEST_F(RpcWireTest, MessagesNestedTooDeepAreRefusedBeforeAnythingWalksThem)
{
    IpcLogCapture log;
    auto pending = call(CoreMethod::getProxies);
    // The message itself is level 1: 511 lists inside it reach the bound.
    reply(Json::parse(nestedMessage(R"({"id":"1","result":)", 511).toStdString()));
    ASSERT_TRUE(testutil::waitUntil([&] { return pending->done; }));
    EXPECT_TRUE(pending->value->is_array());

    auto next = call(CoreMethod::getProxies);
    for (const char *head : {R"({"id":"2","result":)", R"({"method":"message","arguments":)"}) {
        for (qsizetype depth : {512, 100'000}) {
            SCOPED_TRACE(std::string(head) + std::to_string(depth));
            const int before = log.count(QStringLiteral("nested deeper than 512 levels"), LogLevel::error);
            server.frame(3, nestedMessage(head, depth));
            ASSERT_TRUE(testutil::waitUntil([&] { return log.count(QStringLiteral("nested deeper than 512 levels"), LogLevel::error) == before + 1; }));
        }
    }
    EXPECT_EQ(log.count(QStringLiteral("Failed to parse transport data: Core transport data is nested deeper than 512 levels"), LogLevel::error), 4);
    FakeClock::flush();
    EXPECT_FALSE(next->done);
    EXPECT_TRUE(listener.lines.isEmpty());
    reply({{"id", "2"}, {"result", "fine"}});
    ASSERT_TRUE(testutil::waitUntil([&] { return next->done; }));
    EXPECT_EQ(*next->value, Json("fine"));
}

TEST_F(RpcWireTest, UnreadableDataIsNamedByPositionNeverQuoted)
{
    IpcLogCapture log;
    server.frame(3, R"({"id":"1","result":"password=hunter2" oops})");
    server.frame(3, "{\"id\":\"\xff\"}");
    EXPECT_EQ(log.count(QStringLiteral("Failed to parse transport data: Core transport data is not valid JSON (at byte 39)"), LogLevel::error), 1);
    EXPECT_EQ(log.count(QStringLiteral("Failed to parse transport data: Core transport data is not UTF-8"), LogLevel::error), 1);
    for (const auto &[level, line] : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2"))) << line.toStdString();
}

TEST_F(RpcWireTest, LargeMessagesReadOnAWorkerKeepTheirPlaceAmongFramesAndEvents)
{
    auto big = call(CoreMethod::getConnections);
    auto small = call(CoreMethod::getIsInit);
    const std::string text(3 * CoreRpcClient::kWorkerDecodeBytes, 'x');
    // A large answer, a small event behind it, a small answer and then the
    // end of the connection: handled in this order, so both calls are answered.
    reply({{"id", "1"}, {"result", {{"text", text}, {"list", {{{"k", 1}, {"k", 2}}}}}}});
    reply({{"method", "message"}, {"arguments", {{"type", "loaded"}, {"data", "after"}}}});
    reply({{"id", "2"}, {"result", true}});
    server.frame(2);
    ASSERT_TRUE(testutil::waitUntil([&] { return big->done && small->done; }));
    ASSERT_FALSE(big->failed()) << big->errorText().toStdString();
    EXPECT_EQ((*big->value)["text"].get<std::string>().size(), text.size());
    EXPECT_EQ((*big->value)["list"], (Json{{{"k", 1}, {"k", 2}}}));
    ASSERT_FALSE(small->failed()) << small->errorText().toStdString();
    EXPECT_EQ(*small->value, Json(true));
    ASSERT_TRUE(testutil::waitUntil([&] { return listener.lines.size() == 1; }));
    EXPECT_EQ(listener.lines, QStringList{"loaded after"});
}

TEST(CoreMessageReading, RepeatedKeysKeepTheirFirstPlaceAndTheirLastValue)
{
    QByteArray many = "{";
    for (int i = 0; i < 40; ++i)
        many += QStringLiteral("\"k%1\":%1,").arg(i).toUtf8();
    many += "\"k3\":\"last\"}";
    for (const QByteArray &text : {QByteArray(R"({"a":1,"b":2,"a":3})"), many}) {
        const Json value = parseCoreMessage(text);
        EXPECT_EQ(value, Json::parse(text.toStdString())) << text.toStdString();
    }
    EXPECT_EQ(parseCoreMessage(QByteArray(R"([1,-2,3.5,"t",null,true,{"x":[]}])")), Json::parse(R"([1,-2,3.5,"t",null,true,{"x":[]}])"));
}

namespace {

// Equal values of the same kinds all the way down (1 and 1u and 1.0 compare
// equal as values, but are written differently).
bool sameCoreJson(const Json &a, const Json &b)
{
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !sameCoreJson(i.value(), j.value()))
                return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameCoreJson(a[i], b[i]))
                return false;
        return true;
    }
    if (a.is_number_float())
        return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    return a == b;
}

} // namespace

// Every message reads as the library's own reader reads it: the same value
// with the same kinds of numbers, or the same error.
TEST(CoreMessageReading, SameValuesAndErrorsAsTheLibrarysReader)
{
    const std::string longText(5000, 'x');
    const QList<QByteArray> texts = {
        R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"info","Payload":"hello"}}})",
        QByteArray::fromStdString(R"({"text":")" + longText + R"(\n)" + longText + R"("})"),
        " \t\r\n[ 1 , -2 , 0 , -0 , 3.5 , -0.0 , 1e3 , 1E+3 , 2.5e-3 , 18446744073709551615 , -9223372036854775808 ] \n",
        R"([18446744073709551616, -9223372036854775809, 1e400, 1e-400, 123456789012345678901234567890])",
        R"(["\"\\\/\b\f\n\r\t", "\u0000\u00e9\u20AC\ud83d\ude00", "é€😀 mixed ascii", "\u007f\u0080"])",
        R"({"a":1,"b":2,"a":{"c":[true,false,null]}})",
        R"({"":"","k":[],"o":{},"n":[[[[]]]]})",
        // Left to the library: nearly all of them errors, which must be the library's.
        "", " ", "{", "[1,]", "{\"a\":1,}", "[01]", "[1.]", "[.5]", "[-]", "[1e]", "[+1]", "tru", "nul", "[true false]",
        "{\"a\" 1}", "{1:2}", "[\"a\"]x", "[\"\\x\"]", "[\"\\ud800\"]", "[\"\\udc00\"]", "[\"\\ud800\\u0041\"]", "[\"\\u12g4\"]",
        "[\"tab\there\"]", "[\"open", "\xEF\xBB\xBF[1]", "[\"\xC0\xAF\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]",
        "[\"\xE2\x82\"]", "[\"\x80\"]", "[\"\xFF\"]", "[1]]", "{\"a\":1}}",
    };
    for (const QByteArray &text : texts) {
        const std::string bytes = text.toStdString();
        Json expected;
        bool libraryReads = true;
        try {
            expected = Json::parse(bytes);
        } catch (const Json::exception &) {
            libraryReads = false;
        }
        if (libraryReads) {
            Json value;
            ASSERT_NO_THROW(value = parseCoreMessage(text)) << bytes.substr(0, 80);
            EXPECT_TRUE(sameCoreJson(value, expected)) << bytes.substr(0, 80) << " read as " << value.dump().substr(0, 80);
        } else {
            EXPECT_THROW(parseCoreMessage(text), CoreMessageFormatError) << bytes.substr(0, 80);
        }
    }
    // Nesting past the limit is refused with its own message.
    const QByteArray deep = QByteArray(kMaxCoreMessageDepth + 1, '[') + QByteArray(kMaxCoreMessageDepth + 1, ']');
    try {
        parseCoreMessage(deep);
        ADD_FAILURE() << "a message nested too deep was read";
    } catch (const CoreMessageFormatError &e) {
        EXPECT_TRUE(exceptionText(e).contains(QStringLiteral("deeper than"))) << exceptionText(e).toStdString();
    }
    const QByteArray deepest = QByteArray(kMaxCoreMessageDepth, '[') + QByteArray(kMaxCoreMessageDepth, ']');
    EXPECT_NO_THROW(parseCoreMessage(deepest));
}

namespace {

// Whether every list and text of value is held at its own size: a text longer
// than a string holds by itself in a buffer of its exact length, a list with
// room for its items only (a long one for 1/64 more).
bool heldAtOwnSize(const Json &value, std::string &where)
{
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (text.size() > 15 && text.capacity() != text.size()) {
            where = "text " + text.substr(0, 40);
            return false;
        }
        return true;
    }
    if (value.is_array()) {
        const Json::array_t &items = value.get_ref<const Json::array_t &>();
        const std::size_t room = items.size() >= 1024 ? items.size() / 64 : 0;
        if (items.capacity() != items.size() + room) {
            where = "list " + value.dump().substr(0, 40);
            return false;
        }
    }
    if (value.is_structured())
        for (const Json &item : value)
            if (!heldAtOwnSize(item, where))
                return false;
    return true;
}

} // namespace

// A large message has its lists counted before it is read, so that each is
// made at its final size: brackets, commas, quotes and backslashes inside
// texts count for nothing, and the value is the library's all the same.
TEST(CoreMessageReading, LargeMessagesAreHeldAtTheirOwnSize)
{
    std::string many = "[";
    for (int i = 0; i < 5000; ++i)
        many += (i ? ",\"item " : "\"item ") + std::to_string(i) + " of the long list\"";
    many += "]";
    const std::string tricky = R"([[], [ ], [1], [[], [[]], [ [ ] ]], ["a,b", "c]d", "e\"],f", "g\\", "\\\"[", "{", "}", "x\u005d,"],)"
                               R"( {"k": [1, 2, 3], "l": {"m": [[4], [5, 6]]}}, [{"a": [1, [2, 3]]}, {}], "é,[ü]", 7.5, null])";
    const std::string pad(70 * 1024, 'p');
    const QList<std::string> texts = {
        R"({"pad":")" + pad + R"(","tricky":)" + tricky + R"(,"many":)" + many + "}",
        "[" + many + "," + tricky + ",\"" + pad + "\"]",
        // Texts with escapes, of every length around a string's own room.
        [&] {
            std::string text = R"({"pad":")" + pad + R"(","escaped":[)";
            for (int n = 0; n < 40; ++n)
                text += (n ? ",\"" : "\"") + std::string(std::size_t(n), 'e') + R"(\"q\u00e9")";
            return text + "]}";
        }(),
    };
    for (const std::string &bytes : texts) {
        const Json value = parseCoreMessage(QByteArray::fromStdString(bytes));
        EXPECT_TRUE(sameCoreJson(value, Json::parse(bytes))) << bytes.substr(0, 80);
        std::string where;
        EXPECT_TRUE(heldAtOwnSize(value, where)) << where;
    }
    // Broken large messages are the library's errors still.
    for (const std::string &bytes : {texts[0].substr(0, texts[0].size() - 1), texts[1] + "]", "[" + texts[0] + ",]",
                                     R"({"pad":")" + pad + R"("} \ [1])"}) {
        EXPECT_THROW(parseCoreMessage(QByteArray::fromStdString(bytes)), CoreMessageFormatError) << bytes.substr(bytes.size() - 40);
    }
}

// A message of 256 KiB or more has one large part read on a second thread
// while the rest is read here, and put in its place: wherever the part stands
// (a member, inside a wrapper, an item of a list), when a repeated key
// replaces it or a value around it, or puts it in place of an earlier value,
// the value is the library's all the same, held at its own size; a broken
// part or a break outside it is the library's error.
TEST(CoreMessageReading, LargeMessagesReadInTwoPartsReadAsOne)
{
    std::string rules = "[";
    for (int i = 0; i < 30000; ++i)
        rules += (i ? ",\"DOMAIN-SUFFIX,site" : "\"DOMAIN-SUFFIX,site") + std::to_string(i) + ".example,Group \\\"" + std::to_string(i % 7) + "\\\"\"";
    rules += "]";
    std::string proxies = "[";
    for (int i = 0; i < 4000; ++i)
        proxies += (i ? ",{\"name\":\"Node " : "{\"name\":\"Node ") + std::to_string(i)
                   + R"(","port":)" + std::to_string(443 + i) + R"(,"opts":{"path":"/ws","list":[1,2.5,null]}})";
    proxies += "]";
    const std::string config = R"({"mode":"rule","proxies":)" + proxies + R"(,"rules":)" + rules + R"(,"dns":{"enable":true}})";
    const std::vector<std::string> texts = {
        config,
        R"({"id":7,"result":)" + config + "}",
        "[" + proxies + "," + rules + ",{\"tail\":[]}]",
        // A repeated key: replacing the part, giving it in place of an
        // earlier value, replacing a value that holds it, or giving one.
        R"({"rules":)" + rules + R"(,"proxies":)" + proxies + R"(,"rules":5})",
        R"({"rules":1,"proxies":)" + proxies + R"(,"rules":)" + rules + "}",
        R"({"result":)" + config + R"(,"id":1,"result":{"small":true}})",
        R"({"result":1,"id":1,"result":)" + config + "}",
        R"({"result":{"a":1,"a":)" + config + R"(},"b":2})",
        // Several parts, the heavier objects read here.
        "[" + rules + "," + proxies + "," + proxies + "," + proxies + ",[" + proxies + "," + rules + "]]",
        R"({"r":)" + rules + R"(,"p":)" + proxies + R"(,"q":)" + proxies + R"(,"p":)" + proxies + R"(,"s":)" + rules + R"(,"r":)" + rules + "}",
    };
    for (const std::string &bytes : texts) {
        ASSERT_GE(bytes.size(), 256u * 1024u);
        const Json value = parseCoreMessage(QByteArray::fromStdString(bytes));
        EXPECT_TRUE(sameCoreJson(value, Json::parse(bytes))) << bytes.substr(0, 80);
        std::string where;
        EXPECT_TRUE(heldAtOwnSize(value, where)) << where;
    }
    std::string brokenRules = rules;
    brokenRules.replace(brokenRules.size() / 2, 2, "\\x");
    for (const std::string &bytes : {R"({"proxies":)" + proxies + R"(,"rules":)" + brokenRules + "}",
                                     R"({"proxies":)" + proxies + R"(,"rules":)" + rules + ",}",
                                     R"({"proxies":)" + proxies + R"(,"rules":)" + rules + R"(,"x":[1,]})",
                                     R"({"proxies":)" + proxies.substr(0, proxies.size() - 1) + R"(,"rules":)" + rules + "}"}) {
        EXPECT_THROW(parseCoreMessage(QByteArray::fromStdString(bytes)), CoreMessageFormatError) << bytes.substr(0, 40);
    }
    // Nesting inside the part counts from the message's top: the part is a
    // list in the message's object, so its deepest item may hold two levels
    // fewer than the limit.
    const auto withDeepItem = [&](int levels) {
        std::string text = R"({"proxies":)" + proxies + R"(,"rules":)" + rules;
        text.pop_back();
        return text + "," + std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']') + "]}";
    };
    const std::string deepest = withDeepItem(kMaxCoreMessageDepth - 2);
    EXPECT_TRUE(sameCoreJson(parseCoreMessage(QByteArray::fromStdString(deepest)), Json::parse(deepest)));
    try {
        parseCoreMessage(QByteArray::fromStdString(withDeepItem(kMaxCoreMessageDepth - 1)));
        ADD_FAILURE() << "a message nested too deep was read";
    } catch (const CoreMessageFormatError &e) {
        EXPECT_TRUE(exceptionText(e).contains(QStringLiteral("deeper than"))) << exceptionText(e).toStdString();
    }
}

// Against the stand-in core as a child process.
class RpcStandinTest : public RunningCoreTest {};

TEST_F(RpcStandinTest, SilentSetupGivesNoResponseAfterItsLimit)
{
    startCore({{"methods", {{"setupConfig", {{"silent", true}}}}}});
    auto setup = track(controller->setupConfig(SetupParams{}));
    ASSERT_TRUE(testutil::waitUntil([&] { return clock.activeTimerCount() > 0; }));
    FakeClock::flush();
    clock.advance(44'999);
    EXPECT_FALSE(setup->done);
    clock.advance(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return setup->done; }));
    const auto *error = setup->errorAs<CoreMethodException>();
    ASSERT_NE(error, nullptr) << setup->errorText().toStdString();
    EXPECT_EQ(error->code(), QStringLiteral("no_response"));
    EXPECT_EQ(error->message(), QStringLiteral("Core did not answer setupConfig"));
}

TEST_F(RpcStandinTest, ALostCoreFailsEveryPendingCallAtOnce)
{
    startCore({{"methods", {{"getTraffic", {{"silent", true}}}, {"getConnections", {{"silent", true}}}}}});
    auto traffic = track(controller->getTraffic(false));
    auto connections = track(controller->getConnections());
    ASSERT_TRUE(testutil::waitUntil([&] { return clock.activeTimerCount() >= 2; }));
    FakeClock::flush();
    ::kill(pid_t(service->lifecycle().state().session()->pid()), SIGKILL);
    ASSERT_TRUE(testutil::waitUntil([&] { return traffic->done && connections->done; }));
    EXPECT_EQ(traffic->errorAs<CoreMethodException>()->code(), QStringLiteral("transport_disconnected"));
    EXPECT_EQ(connections->errorAs<CoreMethodException>()->code(), QStringLiteral("transport_disconnected"));
}

TEST_F(RpcStandinTest, StandinCallbacksArriveInOrder)
{
    startCore({{"events", Json::array({{{"type", "loaded"}, {"data", "one"}},
                                       Json::array({{{"type", "loaded"}, {"data", "two"}},
                                                    {{"type", "log"}, {"data", {{"LogLevel", "info"}, {"Payload", "three"}}}},
                                                    {{"type", "geoUpdate"}, {"data", {{"type", "ASN"}, {"updating", true}}}}})})}});
    ASSERT_TRUE(testutil::waitUntil([&] { return listener.lines.size() == 4; }));
    EXPECT_EQ(listener.lines, (QStringList{"loaded one", "loaded two", "log three", "geo ASN updating - -"}));
}

TEST_F(RpcStandinTest, ACoreAnsweringTooDeepIsRefusedAndTheNextCallWorks)
{
    IpcLogCapture log;
    startCore({{"methods", {{"getProxies", {{"nestedResult", 100'000}}}}}});
    auto deep = track(service->invokeMethod(CoreMethod::getProxies, nullptr, 5'000));
    ASSERT_TRUE(testutil::waitUntil([&] { return log.count(QStringLiteral("nested deeper than 512 levels"), LogLevel::error) == 1; }));
    FakeClock::flush();
    clock.advance(5'000);
    ASSERT_TRUE(testutil::waitUntil([&] { return deep->done; }));
    EXPECT_EQ(*deep->value, Json(nullptr));
    auto next = track(service->invokeMethod(CoreMethod::getIsInit, nullptr, 5'000));
    ASSERT_TRUE(testutil::waitUntil([&] { return next->done; }));
    EXPECT_EQ(*next->value, Json(false));
    EXPECT_TRUE(service->isConnected());
}

namespace {

// The log lines of a message as the general reading gives them (the value,
// the call, its events, each log event's record), as "level|payload", or
// nothing when it has anything else or cannot be read.
std::optional<QStringList> logsReadTheGeneralWay(const QByteArray &bytes)
{
    try {
        CoreMethodCall call = CoreMethodCall::fromJson(parseCoreMessage(bytes));
        if (call.method != CoreMethod::message)
            return std::nullopt;
        QStringList lines;
        for (const CoreEvent &event : coreEventsFromData(call.arguments)) {
            if (event.type != CoreEventType::log)
                return std::nullopt;
            const Log log = Log::fromJson(event.data);
            lines << wireName(log.logLevel) + QLatin1Char('|') + log.payload;
        }
        return lines;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

// Callbacks made only of log lines are read straight into their records, with
// the same level and text the general reading gives and the stamp of now;
// any other message is left to the general reading, with nothing added.
TEST(CoreMessageReading, LogCallbacksReadDirectlyMatchTheGeneralReading)
{
    FakeClock clock(1'700'000'000'000LL);
    const QString now = localStampText(clock.nowMs());
    struct Case {
        const char *message;
        bool direct;
    };
    const Case cases[] = {
        {R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"info","Payload":"plain text"}}})", true},
        {R"({"arguments":[{"data":{"Payload":"b","LogLevel":"debug"},"type":"log"},{"type":"log","data":{"LogLevel":"error","Payload":""}}],"method":"message"})", true},
        {" {\n \"method\" : \"message\" ,\t\"arguments\" : [ ] } \r\n", true},
        {R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"warning","Payload":"quote \" slash \\ tab \t \u00e9 \ud83d\ude00 caf\u00e9 ü 日本"}}})", true},
        {R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"silent","Payload":"a long payload that runs past sixteen bytes more than once, 0123456789"}}})", true},
        // Left to the general reading.
        {R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"info","Payload":"x","dateTime":"y"}}})", false},
        {R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"info"}}})", false},
        {R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"loud","Payload":"x"}}})", false},
        {R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"info","Payload":7}}})", false},
        {R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"info","Payload":"x","Payload":"y"}}})", false},
        {R"({"method":"message","arguments":{"type":"\u006cog","data":{"LogLevel":"info","Payload":"x"}}})", false},
        {R"({"method":"message","arguments":[{"type":"log","data":{"LogLevel":"info","Payload":"x"}},{"type":"loaded","data":"p"}]})", false},
        {R"({"method":"message","arguments":[{"type":"log","data":{"LogLevel":"info","Payload":"x"}},7]})", false},
        {R"({"id":"1","method":"message","arguments":{"type":"log","data":{"LogLevel":"info","Payload":"x"}}})", false},
        {R"({"method":"message"})", false},
        {R"({"method":"shutdown","arguments":{"type":"log","data":{"LogLevel":"info","Payload":"x"}}})", false},
        {R"({"id":"4","result":{"type":"log"}})", false},
        {R"({"method":"message","arguments":{"type":"log","data":{"LogLevel":"info","Payload":"x"}}} trailing)", false},
        // A key without its colon is no message at all.
        {R"({"method":"message","arguments":{"type""data":{"LogLevel":"info","Payload":"x"},"type":"log"}})", false},
        {R"({"method":"message","arguments":{"data":{"LogLevel""Payload":"x","LogLevel":"info"},"type":"log"}})", false},
        {"{\"method\":\"message\",\"arguments\":{\"type\":\"log\",\"data\":{\"LogLevel\":\"info\",\"Payload\":\"bad \x01 control\"}}}", false},
        {"{\"method\":\"message\",\"arguments\":{\"type\":\"log\",\"data\":{\"LogLevel\":\"info\",\"Payload\":\"bad \xC3\x28 byte\"}}}", false},
    };
    for (const Case &c : cases) {
        const QByteArray bytes(c.message);
        SCOPED_TRACE(c.message);
        QVarLengthArray<Log, 1> logs;
        logs.append(Log::app(QStringLiteral("already there")));
        const bool direct = readCoreLogCallback(bytes, logs);
        EXPECT_EQ(direct, c.direct);
        if (!direct) {
            ASSERT_EQ(logs.size(), 1);
            EXPECT_EQ(logs[0].payload, QStringLiteral("already there"));
            continue;
        }
        QStringList lines;
        for (qsizetype i = 1; i < logs.size(); ++i) {
            lines << wireName(logs[i].logLevel) + QLatin1Char('|') + logs[i].payload;
            EXPECT_EQ(logs[i].dateTime, now);
        }
        EXPECT_EQ(std::optional<QStringList>(lines), logsReadTheGeneralWay(bytes));
        // decodeCoreMessage hands them on as records.
        const DecodedCoreMessage decoded = decodeCoreMessage(bytes);
        const auto *call = std::get_if<DecodedCoreCall>(&decoded);
        ASSERT_NE(call, nullptr);
        EXPECT_TRUE(call->events.isEmpty());
        EXPECT_EQ(call->logs.size(), logs.size() - 1);
    }
}

// Log lines read straight into records and events read the general way reach
// the bus in the order they came, each log line once, with its stamp.
TEST_F(RpcWireTest, LogLinesKeepTheirPlaceAmongOtherEvents)
{
    const auto logEvent = [](const char *level, const char *payload) {
        return Json{{"type", "log"}, {"data", {{"LogLevel", level}, {"Payload", payload}}}};
    };
    reply({{"method", "message"}, {"arguments", logEvent("info", "one")}});
    reply({{"method", "message"}, {"arguments", {{"type", "loaded"}, {"data", "provider"}}}});
    reply({{"method", "message"}, {"arguments", Json::array({logEvent("debug", "two"), logEvent("error", "three")})}});
    // A log line with a key the direct reading does not know: read the
    // general way, in its place.
    reply({{"method", "message"},
           {"arguments", Json::array({{{"type", "log"}, {"data", {{"LogLevel", "info"}, {"Payload", "four"}, {"extra", 1}}}},
                                      {{"type", "crash"}, {"data", "five"}}})}});
    reply({{"method", "message"}, {"arguments", logEvent("warning", "six")}});
    ASSERT_TRUE(testutil::waitUntil([&] { return listener.lines.size() == 7; }));
    EXPECT_EQ(listener.lines, (QStringList{"log one", "loaded provider", "log two", "log three", "log four", "crash five", "log six"}));
}
