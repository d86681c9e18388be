// The transport over the real native server with the stand-in core as a child.

#include "core/desktop/desktop_transport.h"
#include "core_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test starts with an open transport on a socket in its own temporary folder. Two listeners
// collect all that arrives into events and frames, and TearDown closes the transport while both
// lists still exist.
class StandinTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureNativeBridge();
        transport = IPCCoreTransport::create(dir.filePath(QStringLiteral("dravikSocket_7.sock")), nativeIpcServerOperations());
        // Both listeners are attached before open(), because the ready event is raised by it and
        // would otherwise be missed as events[0].
        watch = transport->events().listen([this](const DesktopTransportEvent &e) { events.push_back(e); });
        // Parsing runs with exceptions off, so a frame that is not JSON is stored as a discarded
        // value instead of throwing inside the listener.
        data = transport->frames().listen([this](const QByteArray &f) { frames.append(Json::parse(f.toStdString(), nullptr, false)); });
        awaitTask(transport->open());
    }
    void TearDown() override
    {
        awaitTask(transport->close());
        launcher.killAll();
    }

    std::shared_ptr<CoreProcessLease> launch(const Json &switches = Json::object())
    {
        // The switches are set before the process is started, so that the child finds them from
        // its first moment.
        standin.set(switches);
        return awaitTask(launcher.start(transport->socketPath(), QStringLiteral("0011223344556677")));
    }

    template <typename E>
    int count() const
    {
        return int(std::count_if(events.begin(), events.end(), [](const auto &e) { return std::holds_alternative<E>(e); }));
    }

    QTemporaryDir dir;
    StandinSwitches standin;
    RecordingLauncher launcher;
    std::shared_ptr<IPCCoreTransport> transport;
    Subscription watch;
    Subscription data;
    std::vector<DesktopTransportEvent> events;
    QList<Json> frames;
};

} // namespace

TEST_F(StandinTransportTest, ReadyThenTheCoreConnectsWithItsPidLogged)
{
    IpcLogCapture logs;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<TransportReady>(events[0]));
    auto lease = launch();
    ASSERT_TRUE(testutil::waitUntil([&] { return transport->state() == DesktopTransportState::connected; }));
    ASSERT_EQ(events.size(), 2u);
    // The number ties a connection to its end: the disconnect tests below expect the same 1 in
    // TransportDisconnected.
    EXPECT_EQ(std::get<TransportConnected>(events[1]), TransportConnected{1});
    EXPECT_EQ(logs.countExact(QStringLiteral("IPC Connected: %1").arg(lease->pid()), LogLevel::info), 1);
    EXPECT_EQ(awaitTask(transport->waitUntilConnected(1000)), TransportConnected{1});
}

TEST_F(StandinTransportTest, RequestsLeaveInOrderAndAnswersComeBack)
{
    launch();
    awaitTask(transport->waitUntilConnected(5000));
    constexpr int kCalls = 50;
    for (int i = 1; i <= kCalls; ++i) {
        const Json request = {{"id", std::to_string(i)}, {"method", i == 1 ? "initClash" : "getIsInit"}, {"arguments", nullptr}};
        // The sends are not awaited, so up to 50 requests are pending at once and their order
        // rests on the transport alone.
        fireAndForget(transport->send(QByteArray::fromStdString(request.dump())));
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return frames.size() == kCalls; }));
    for (int i = 1; i <= kCalls; ++i) {
        // The ids run from 1 and the frames from 0: frames[0] must answer "1" and frames[49] must
        // answer "50".
        EXPECT_EQ(frames[i - 1]["id"], std::to_string(i));
        EXPECT_EQ(frames[i - 1]["result"], true);
    }
}

TEST_F(StandinTransportTest, EventsArriveAsDataFrames)
{
    const Json log = {{"type", "log"}, {"data", {{"type", "info"}, {"payload", "hello"}}}};
    // One bare object and one array of two give two frames, not three: an array travels whole as
    // the arguments of one message.
    launch({{"events", Json::array({log, Json::array({log, log})})}});
    ASSERT_TRUE(testutil::waitUntil([&] { return frames.size() == 2; }));
    EXPECT_EQ(frames[0], (Json{{"method", "message"}, {"arguments", log}}));
    EXPECT_EQ(frames[1]["arguments"].size(), 2u);
}

TEST_F(StandinTransportTest, ACoreDroppingItsConnectionDisconnectsOnce)
{
    launch({{"dropAfterMs", 0}});
    ASSERT_TRUE(testutil::waitUntil([&] { return count<TransportDisconnected>() == 1; }));
    // Nothing may follow the disconnect, and the state falls back to ready rather than failed, as
    // the server itself is still up.
    EXPECT_EQ(std::get<TransportDisconnected>(events.back()), TransportDisconnected{1});
    EXPECT_EQ(transport->state(), DesktopTransportState::ready);
    EXPECT_EQ(count<TransportFailed>(), 0);
}

TEST_F(StandinTransportTest, BrokenFramingFromTheCoreFailsTheTransport)
{
    launch({{"malformed", "length"}});
    ASSERT_TRUE(testutil::waitUntil([&] { return count<TransportDisconnected>() == 1; }));
    // The failure must already be recorded when the disconnect is seen. The assertion also
    // guarantees that find_if below finds an element to dereference.
    ASSERT_EQ(count<TransportFailed>(), 1);
    const auto failed = std::find_if(events.begin(), events.end(), [](const auto &e) { return std::holds_alternative<TransportFailed>(e); });
    EXPECT_TRUE(std::get<TransportFailed>(*failed).errorText().startsWith(QStringLiteral("IPC error: message of 4294967295 bytes")));
}

TEST_F(StandinTransportTest, TheServerStoppingBehindTheTransportsBackFailsIt)
{
    launch();
    awaitTask(transport->waitUntilConnected(5000));
    // Stopping through the bridge bypasses the transport's own close(), so it takes the stop as
    // unexpected. The four events are ready, connected, disconnected and failed, in that order.
    awaitTask(NativeBridge::shared().stopIpcServer());
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(std::get<TransportDisconnected>(events[2]), TransportDisconnected{1});
    EXPECT_EQ(std::get<TransportFailed>(events[3]).errorText(), QStringLiteral("IPC server stopped unexpectedly"));
    EXPECT_EQ(transport->state(), DesktopTransportState::failed);
}
