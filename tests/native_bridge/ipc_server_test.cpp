/*
 * Tests the framing of messages on the local socket and the server that speaks it, with the test
 * process itself playing the core. Server events arrive on a stream as byte frames whose first
 * byte is the kind: 0 once the server is up, 1 with the pid of a connected peer, 2 when the peer
 * has gone, 3 with a message and 4 with an error text. The fixture gathers these frames in a list,
 * and the tests wait for it to grow before they go on. A peer is accepted only if its pid was
 * allowed beforehand.
 */
#include "native_bridge/bridge_test_support.h"
#include "native_bridge/ipc_framing.h"
#include "native_bridge/native_bridge.h"
#include "support/fake_clock.h"
#include "support/test_util.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using testutil::waitUntil;

TEST(IpcFraming, MessagesSurviveAnySplitOfTheByteStream)
{
    // The empty message is there on purpose: it has to come out as a message of its own and not be
    // mistaken for no message yet.
    const QList<QByteArray> messages = {"{\"id\":\"1\"}", "", QByteArray(70'000, 'x'), "{\"method\":\"message\"}"};
    // Each message gets a four-byte length in front, so the stream is 14 + 4 + 70,004 + 24 =
    // 70,046 bytes and the large message ends at 70,022. Chunks of 1 and 3 bytes also cut through
    // the length itself.
    QByteArray wire;
    for (const auto &m : messages)
        wire += ipc::encodeMessage(m);

    // With room for a frame kind in front, and chunks that end inside, at
    // or after the large message (which is then taken over, not copied);
    // handed over as byte arrays or read from a device into the decoder's
    // reused buffer (messages already taken must stay intact).
    for (bool fromDevice : {false, true})
    for (int headroom : {0, 1})
        for (int chunk : {1, 3, 4, 5, 4096, 70'004, 70'020, int(wire.size())}) {
            ipc::MessageDecoder decoder;
            QList<QByteArray> got;
            for (qsizetype at = 0; at < wire.size(); at += chunk) {
                if (fromDevice) {
                    // QBuffer works on this array without copying it, so the array has to outlive
                    // the device.
                    QByteArray bytes = wire.mid(at, chunk);
                    QBuffer device(&bytes);
                    device.open(QIODevice::ReadOnly);
                    decoder.readFrom(device);
                    // One call has to drain the device, as the loop does not come back to the same
                    // bytes.
                    EXPECT_EQ(device.bytesAvailable(), 0);
                } else {
                    decoder.append(wire.mid(at, chunk));
                }
                while (auto m = decoder.next(headroom)) {
                    // The headroom counts towards the size, so with headroom 1 the empty message
                    // has size 1. The check on got.size() keeps a surplus message from indexing
                    // past the list.
                    EXPECT_EQ(m->size(), headroom + (got.size() < messages.size() ? messages[got.size()].size() : 0));
                    got.append(m->mid(headroom));
                }
            }
            EXPECT_EQ(got, messages) << "chunk " << chunk << " headroom " << headroom << " from device " << fromDevice;
            EXPECT_EQ(decoder.pendingBytes(), 0);
            EXPECT_FALSE(decoder.failed());
        }
}

TEST(IpcFraming, AnnouncedLengthOverTheLimitBreaksTheStream)
{
    ipc::MessageDecoder decoder;
    QByteArray header(4, '\0');
    // One byte over the limit is the smallest refused length. Only the header is supplied, so the
    // decoder has to fail before any payload arrives.
    qToLittleEndian<quint32>(ipc::kMaxMessageBytes + 1, header.data());
    decoder.append(header);
    // next() answers nothing both when bytes are lacking and when the stream is broken; failed()
    // tells the two apart.
    EXPECT_FALSE(decoder.next());
    EXPECT_TRUE(decoder.failed());
    EXPECT_EQ(decoder.badLength(), ipc::kMaxMessageBytes + 1);
}

TEST(NativeBridgeInit, OperationsNeedInitialisationAndInitialisingTwiceIsRefused)
{
    NativeBridge bridge;
    EXPECT_THROW(bridge.restartIpcServer(QStringLiteral("/tmp/unused.sock")), NativeBridgeError);
    EXPECT_THROW(awaitTask(bridge.stopIpcServer()), NativeBridgeError);
    // Initialisation belongs to the bridge object: a second call on the same one throws, while the
    // fixture below initialises a new bridge for each test.
    bridge.initApp();
    EXPECT_THROW(bridge.initApp(), NativeBridgeError);
}

// The test process plays the core: it connects as a client with its own pid.
class IpcServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("dravikSocket_1.sock"));
        bridge.initApp();
    }
    // The policy outlives the fixture. A pid left allowed here would let the peer in where a later
    // test expects a refusal.
    void TearDown() override { ipcPeerPolicy().revoke(QCoreApplication::applicationPid()); }

    // Can be called again within a test, which replaces the stream and empties the frames. It
    // returns once the server has reported that it is up. A failed ASSERT in here leaves only this
    // function and not the calling test.
    void startServer()
    {
        frames.clear();
        ended = false;
        stream = bridge.restartIpcServer(path);
        subscription = stream->listen([this](const QByteArray &f) { frames.append(f); }, {}, [this]() { ended = true; });
        ASSERT_TRUE(waitUntil([this] { return !frames.isEmpty(); }));
        ASSERT_EQ(frames.first(), QByteArray(1, '\0'));
    }

    // Reads the first byte of every frame, so a frame must never be empty.
    QList<char> kinds() const
    {
        QList<char> out;
        for (const auto &f : frames)
            out.append(f.at(0));
        return out;
    }

    // Declared first and so destroyed last, after the bridge whose socket lies in this folder.
    QTemporaryDir dir;
    QString path;
    NativeBridge bridge;
    std::shared_ptr<EventStream<QByteArray>> stream;
    Subscription subscription;
    QList<QByteArray> frames;
    bool ended = false;
};

TEST_F(IpcServerTest, ServesTheLaunchedPeerBothWays)
{
    startServer();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Must come before the connection, since the server refuses a peer whose pid is not allowed
    // yet.
    ipcPeerPolicy().allow(QCoreApplication::applicationPid());
    QLocalSocket client;
    client.connectToServer(path);
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 2; }));
    QByteArray expectedPid(4, '\0');
    // The pid follows the kind byte as four little-endian bytes: pid 4660, or 0x1234, gives 01 34
    // 12 00 00.
    qToLittleEndian<quint32>(quint32(QCoreApplication::applicationPid()), expectedPid.data());
    EXPECT_EQ(frames[1], QByteArray(1, '\1') + expectedPid);

    // Two messages in one write arrive as two data frames, in order.
    client.write(ipc::encodeMessage("{\"a\":1}") + ipc::encodeMessage("{\"b\":2}"));
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 4; }));
    EXPECT_EQ(frames[2], QByteArray("\3{\"a\":1}"));
    EXPECT_EQ(frames[3], QByteArray("\3{\"b\":2}"));

    // Messages to the core, small, empty and large, arrive whole and in order.
    const QByteArray large(3 * 1024 * 1024 + 5, 'x');
    awaitTask(bridge.sendIpcMessage("{\"id\":\"1\"}"));
    awaitTask(bridge.sendIpcMessage(QByteArray()));
    awaitTask(bridge.sendIpcMessage(large));
    ipc::MessageDecoder received;
    ASSERT_TRUE(waitUntil([&] {
        received.append(client.readAll());
        // Nothing is taken out while waiting, so the pending bytes add up: 10 + 4 for the first
        // message, 4 for the length of the empty one, 4 for the length of the large one, and its
        // contents.
        return received.pendingBytes() >= 14 + 4 + 4 + large.size();
    }));
    EXPECT_EQ(received.next(), QByteArray("{\"id\":\"1\"}"));
    EXPECT_EQ(received.next(), QByteArray());
    EXPECT_EQ(received.next(), large);
    EXPECT_EQ(received.pendingBytes(), 0);

    client.disconnectFromServer();
    // Waiting for the disconnect frame ensures that the server knows the peer is gone, so the send
    // below has to fail.
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 5; }));
    EXPECT_EQ(frames[4], QByteArray(1, '\2'));
    EXPECT_THROW(awaitTask(bridge.sendIpcMessage("{}")), NativeBridgeError);

    awaitTask(bridge.stopIpcServer());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(IpcServerTest, RefusesAPeerThatIsNotTheLaunchedCore)
{
    IpcLogCapture logs;
    startServer();
    QLocalSocket stranger;
    // The pid was not allowed, which makes the test's own process a stranger.
    stranger.connectToServer(path);
    ASSERT_TRUE(waitUntil([&] { return logs.count(QStringLiteral("IPC refused a connection from pid %1").arg(QCoreApplication::applicationPid()), LogLevel::warning) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return stranger.state() == QLocalSocket::UnconnectedState; }));
    // A refused peer shows up in the log only; the stream gets neither a connect nor a disconnect
    // frame.
    EXPECT_EQ(kinds(), QList<char>{0});
}

TEST_F(IpcServerTest, RefusalsAreLoggedAtMostOncePerSecondWithTheirCount)
{
    // Time moves only through advance(), so the one-second window cannot run out while the sockets
    // connect.
    FakeClock clock;
    IpcLogCapture logs;
    startServer();
    const QString refusal = QStringLiteral("IPC refused a connection from pid %1").arg(QCoreApplication::applicationPid());
    // Opens count connections and keeps all of them alive until the server has dropped every one.
    const auto refuse = [&](int count) {
        std::vector<std::unique_ptr<QLocalSocket>> strangers;
        for (int i = 0; i < count; ++i) {
            strangers.push_back(std::make_unique<QLocalSocket>());
            strangers.back()->connectToServer(path);
        }
        return waitUntil([&] {
            for (const auto &stranger : strangers)
                if (stranger->state() != QLocalSocket::UnconnectedState)
                    return false;
            return true;
        });
    };
    // The first of the five refusals is logged at once and the other four are held back.
    ASSERT_TRUE(refuse(5));
    EXPECT_EQ(logs.count(QStringLiteral("IPC refused"), LogLevel::warning), 1);
    EXPECT_EQ(logs.count(refusal, LogLevel::warning), 1);
    // One millisecond short of the full second, so the held refusals are still unreported.
    clock.advance(999);
    EXPECT_EQ(logs.count(QStringLiteral("IPC refused"), LogLevel::warning), 1);
    clock.advance(1);
    EXPECT_EQ(logs.countExact(QStringLiteral("IPC refused 4 more connection(s) within a second; the last: ") + refusal +
                                  QStringLiteral(" (uid %1): not the launched core").arg(::geteuid()),
                              LogLevel::warning),
              1);
    // A second after that report, the next refusal is logged at once again.
    clock.advance(1000);
    ASSERT_TRUE(refuse(1));
    // Three lines in all: the first refusal, the summary of four and this new one.
    EXPECT_EQ(logs.count(QStringLiteral("IPC refused"), LogLevel::warning), 3);
    // A single refusal that was logged at once leaves no timer running.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(IpcServerTest, OneCoreAtATime)
{
    IpcLogCapture logs;
    startServer();
    ipcPeerPolicy().allow(QCoreApplication::applicationPid());
    QLocalSocket first;
    first.connectToServer(path);
    // The first peer has to be reported before the second connects, or it would be open which of
    // them gets the place.
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 2; }));
    QLocalSocket second;
    second.connectToServer(path);
    ASSERT_TRUE(waitUntil([&] { return logs.count(QStringLiteral("IPC refused a second connection"), LogLevel::warning) == 1; }));
    // No kind 2 either: the refused newcomer does not cost the first peer its connection.
    EXPECT_EQ(kinds(), (QList<char>{0, 1}));
}

TEST_F(IpcServerTest, BrokenFramingReportsAnErrorAndDropsThePeer)
{
    startServer();
    ipcPeerPolicy().allow(QCoreApplication::applicationPid());
    QLocalSocket client;
    client.connectToServer(path);
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 2; }));
    // A valid message followed by a length of four 0xff bytes, which reads as 4294967295 and
    // exceeds the limit.
    client.write(ipc::encodeMessage("{}") + QByteArray("\xff\xff\xff\xff", 4));
    ASSERT_TRUE(waitUntil([&] { return frames.size() == 5; }));
    // The valid message is still delivered, then comes the error and only then the disconnect.
    EXPECT_EQ(kinds(), (QList<char>{0, 1, 3, 4, 2}));
    EXPECT_TRUE(frames[3].mid(1).startsWith("message of 4294967295 bytes"));
    ASSERT_TRUE(waitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }));
}

TEST_F(IpcServerTest, RestartingEndsTheEarlierStreamAndBindingFailuresArriveAsStreamErrors)
{
    startServer();
    // Kept because startServer() overwrites the member, and the earlier stream needs a second
    // listener to watch its end.
    auto first = stream;
    bool firstEnded = false;
    Subscription watchFirst = first->listen({}, {}, [&] { firstEnded = true; });
    startServer();
    EXPECT_TRUE(firstEnded);

    // A regular file in the way is never replaced.
    const QString taken = dir.filePath(QStringLiteral("taken"));
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    // The call itself does not throw when binding fails. The error goes to the listener, even
    // though that is attached only after the call has returned.
    auto broken = bridge.restartIpcServer(taken);
    Subscription watchBroken = broken->listen({}, [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const NativeBridgeError &err) {
            error = QString::fromUtf8(err.what());
        }
    });
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_TRUE(error.contains(QStringLiteral("taken by another file")));
    EXPECT_TRUE(QFile::exists(taken));
}
