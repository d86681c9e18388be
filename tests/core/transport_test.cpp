// The transport against a server the test plays frame by frame.

#include "core/desktop/desktop_transport.h"
#include "core_test_support.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Flattens each event to text so that a test can compare a whole sequence as one string list.
// Connected and disconnected carry their generation, so a second connection reads "connected 2".
// The last branch takes whatever alternative remains and relies on it having errorText().
QString eventText(const DesktopTransportEvent &event)
{
    return std::visit(
        [](const auto &e) -> QString {
            using E = std::decay_t<decltype(e)>;
            // The branches have to be if constexpr: a discarded one is not instantiated, so each
            // may use members that only its own alternative has.
            if constexpr (std::is_same_v<E, TransportReady>)
                return QStringLiteral("ready");
            else if constexpr (std::is_same_v<E, TransportConnected>)
                return QStringLiteral("connected %1").arg(e.generation);
            else if constexpr (std::is_same_v<E, TransportDisconnected>)
                return QStringLiteral("disconnected %1").arg(e.generation);
            else
                return QStringLiteral("failed: ") + e.errorText();
        },
        event);
}

// Members are destroyed in reverse order, so the transport goes before the server whose operations
// it was built on.
class TransportTest : public ::testing::Test {
protected:
    // Also called by hand in the payload test, so it has to replace the transport and the listener
    // completely. It leaves the recorded events alone; openReady() clears those.
    void SetUp() override
    {
        transport = IPCCoreTransport::create(QStringLiteral("/unused/core.sock"), server.operations());
        watch = transport->events().listen([this](const DesktopTransportEvent &e) { events.append(eventText(e)); });
    }

    // Opening finishes only when the server announces itself, so the ready frame (kind 0) is
    // played between starting open() and waiting for it. The events of the opening are dropped,
    // which lets tests compare only what they cause themselves.
    void openReady()
    {
        auto opening = track(transport->open());
        server.frame(0);
        ASSERT_TRUE(testutil::waitUntil([&] { return opening->done; }));
        ASSERT_FALSE(opening->failed()) << opening->errorText().toStdString();
        events.clear();
    }

    FakeIpcServer server;
    std::shared_ptr<IPCCoreTransport> transport;
    Subscription watch;
    QStringList events;
};

} // namespace

TEST_F(TransportTest, ConnectedFramePayloads)
{
    // An empty log doubles as the mark of a payload that must fail the transport.
    struct Case {
        QByteArray payload;
        QString event;
        QString log;
    };
    // The payload is either absent or exactly four bytes, low byte first: 0x39 + 0x30 * 256 = 57 +
    // 12288 = 12345. Three bytes, five bytes and the value zero are refused. The explicit lengths
    // matter, since a plain C string would end at the first zero byte.
    const QList<Case> cases = {
        {{}, QStringLiteral("connected 1"), QStringLiteral("IPC Connected")},
        {QByteArray("\x39\x30\x00\x00", 4), QStringLiteral("connected 1"), QStringLiteral("IPC Connected: 12345")},
        {QByteArray("\x39\x30\x00", 3), QStringLiteral("failed: Invalid IPC connected frame"), {}},
        {QByteArray("\x39\x30\x00\x00\x00", 5), QStringLiteral("failed: Invalid IPC connected frame"), {}},
        {QByteArray(4, '\0'), QStringLiteral("failed: Invalid IPC connected frame"), {}},
    };
    for (const auto &c : cases) {
        // The framework has already run this once. Running it again gives each case a new
        // transport, so the generation starts at 1 and the failed state of the case before is not
        // carried over.
        SetUp();
        IpcLogCapture logs;
        openReady();
        server.frame(1, c.payload);
        EXPECT_EQ(events, QStringList{c.event}) << c.payload.toHex().toStdString();
        if (!c.log.isEmpty())
            EXPECT_EQ(logs.countExact(c.log, LogLevel::info), 1) << c.log.toStdString();
        else
            EXPECT_EQ(transport->state(), DesktopTransportState::failed);
    }
}

TEST_F(TransportTest, GenerationsCountConnectionsAndAStrayDisconnectIsSilent)
{
    openReady();
    // Nothing is connected yet, so this disconnect must leave no trace in the list compared below.
    server.frame(2);
    for (int i = 0; i < 3; ++i) {
        server.frame(1);
        server.frame(2);
    }
    // A connected frame raises the generation, and the disconnect reports the generation it ends,
    // so the pairs share a number. Had the stray frame counted, there would be an extra entry at
    // the front.
    EXPECT_EQ(events, (QStringList{"connected 1", "disconnected 1", "connected 2", "disconnected 2", "connected 3", "disconnected 3"}));
    EXPECT_EQ(transport->state(), DesktopTransportState::ready);
}

TEST_F(TransportTest, UnknownKindIsLoggedAndIgnored)
{
    IpcLogCapture logs;
    openReady();
    server.frame(1);
    events.clear();
    server.frame(7, "x");
    // An empty chunk goes straight into the stream, past frame(). It must cause neither an event
    // nor a second warning, which is why the count below stays at one.
    server.stream->add(QByteArray());
    EXPECT_EQ(logs.countExact(QStringLiteral("IPC unknown frame type: 7"), LogLevel::warning), 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(transport->state(), DesktopTransportState::connected);
}

TEST_F(TransportTest, DataFramesBecomeMessagesAndErrorFramesFailWithTheServerText)
{
    QList<QByteArray> frames;
    Subscription data = transport->frames().listen([&](const QByteArray &f) { frames.append(f); });
    IpcLogCapture logs;
    openReady();
    server.frame(1);
    server.frame(3, "{\"id\":\"1\"}");
    // The payload of a data frame (kind 3) reaches the listener byte for byte. It adds nothing to
    // the events, so those hold only the connection and the failure further down.
    EXPECT_EQ(frames, QList<QByteArray>{"{\"id\":\"1\"}"});

    // 0xff never occurs in valid UTF-8, so decoding the server's text has to put U+FFFD in its
    // place instead of dropping the message.
    server.frame(4, QByteArray("bad \xff byte"));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1], QStringLiteral("failed: IPC error: bad \uFFFD byte"));
    // The prefix appears twice because the log line puts its own in front of an error text that
    // already begins with it.
    EXPECT_EQ(logs.count(QStringLiteral("IPC error: IPC error: bad"), LogLevel::debug), 1);
    EXPECT_EQ(transport->state(), DesktopTransportState::failed);

    // Once the connection is gone, a waiting client learns of the failure at once.
    server.frame(2);
    auto wait = track(transport->waitUntilConnected(10'000));
    // The ten second limit is not what ends this wait: the error is the server's text kept from
    // the failure, not a timeout.
    ASSERT_TRUE(testutil::waitUntil([&] { return wait->done; }));
    EXPECT_EQ(wait->errorText(), QStringLiteral("IPC error: bad \uFFFD byte"));

    // A fresh ready frame recovers the transport.
    server.frame(0);
    EXPECT_EQ(transport->state(), DesktopTransportState::ready);
}

TEST_F(TransportTest, ServerStreamEndingWhileConnectedDisconnectsThenFails)
{
    openReady();
    server.frame(1);
    server.stream->close();
    // The order matters to listeners: the live generation is closed off first, and only then is
    // the failure reported.
    EXPECT_EQ(events, (QStringList{"connected 1", "disconnected 1", "failed: IPC server stopped unexpectedly"}));
    EXPECT_EQ(transport->state(), DesktopTransportState::failed);
}

TEST_F(TransportTest, NoReadyFrameWithinTheLimitFailsTheOpeningForGood)
{
    // The fake clock has to be in place before open(), because the limit starts running there.
    FakeClock clock;
    auto opening = track(transport->open());
    EXPECT_EQ(transport->state(), DesktopTransportState::starting);
    // Stops one millisecond short of the limit to show the opening is still pending; the next
    // single millisecond ends it.
    clock.advance(IPCCoreTransport::kReadyTimeoutMs - 1);
    EXPECT_FALSE(opening->done);
    clock.advance(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return opening->done; }));
    // errorAs() gives null for an error of another type, so this checks the kind of failure and
    // not only that there was one.
    EXPECT_NE(opening->errorAs<TimeoutException>(), nullptr);
    EXPECT_EQ(transport->state(), DesktopTransportState::failed);

    // The server is not restarted for a second opening; the failure is shared.
    auto again = track(transport->open());
    ASSERT_TRUE(testutil::waitUntil([&] { return again->done; }));
    EXPECT_NE(again->errorAs<TimeoutException>(), nullptr);
    // Still one start after two openings, so the second was answered from the stored failure.
    EXPECT_EQ(server.restarts, 1);
}

TEST_F(TransportTest, SendsLeaveInCallOrderAndNoneAfterClose)
{
    openReady();
    server.frame(1);
    // While this gate is set, the server holds a send until the promise completes, which lets the
    // later sends queue up behind the first.
    server.sendGate = Promise<>();
    auto first = track(transport->send(QByteArrayLiteral("one")));
    auto second = track(transport->send(QStringLiteral("twö").toUtf8()));
    auto third = track(transport->send(QByteArrayLiteral("three")));
    // The promise is copied out before the optional is cleared. Completing the copy releases the
    // held send, and the sends behind it then find no gate to stop at.
    const Promise<> gate = *server.sendGate;
    server.sendGate.reset();
    gate.complete();
    // Waiting for the third is enough, since sends leave in call order.
    ASSERT_TRUE(testutil::waitUntil([&] { return third->done; }));
    EXPECT_EQ(server.sent, (QList<QByteArray>{"one", QStringLiteral("twö").toUtf8(), "three"}));

    // A send queued behind a slow one fails once the transport closed meanwhile.
    server.sendGate = Promise<>();
    auto slow = track(transport->send(QByteArrayLiteral("slow")));
    auto queued = track(transport->send(QByteArrayLiteral("queued")));
    // Closing completes while the slow send is still held. The gate opens only afterwards, so the
    // queued send gets its turn on a transport that is already closed and must check for that
    // then, not just when it was called.
    awaitTask(transport->close());
    server.sendGate->complete();
    ASSERT_TRUE(testutil::waitUntil([&] { return queued->done; }));
    EXPECT_EQ(queued->errorText(), QStringLiteral("IPC transport is closed"));

    auto late = track(transport->send(QByteArrayLiteral("late")));
    ASSERT_TRUE(testutil::waitUntil([&] { return late->done; }));
    EXPECT_EQ(late->errorText(), QStringLiteral("IPC transport is closed"));
}

TEST_F(TransportTest, CloseTwiceStopsTheServerOnceAndEndsBothStreams)
{
    openReady();
    bool eventsEnded = false;
    bool framesEnded = false;
    // Only the third callback is given, the one run when the stream ends. Both subscriptions are
    // kept in variables so they are still listening when close() runs.
    Subscription a = transport->events().listen({}, {}, [&] { eventsEnded = true; });
    Subscription b = transport->frames().listen({}, {}, [&] { framesEnded = true; });
    awaitTask(transport->close());
    awaitTask(transport->close());
    // The second close() succeeds without stopping the server again.
    EXPECT_EQ(server.stops, 1);
    EXPECT_TRUE(eventsEnded && framesEnded);
    EXPECT_EQ(transport->state(), DesktopTransportState::closed);
    auto opening = track(transport->open());
    ASSERT_TRUE(testutil::waitUntil([&] { return opening->done; }));
    EXPECT_EQ(opening->errorText(), QStringLiteral("IPC transport is closed"));

    // A server that refuses to stop still leaves the transport closed.
    FakeIpcServer stubborn;
    stubborn.failStop = true;
    auto other = IPCCoreTransport::create(QStringLiteral("/unused/core.sock"), stubborn.operations());
    bool otherEnded = false;
    Subscription c = other->events().listen({}, {}, [&] { otherEnded = true; });
    // The failure to stop reaches the caller of close(), yet the event stream must have ended all
    // the same, or listeners would wait forever.
    EXPECT_THROW(awaitTask(other->close()), NativeBridgeError);
    EXPECT_TRUE(otherEnded);
}

TEST_F(TransportTest, WaitingForTheConnectionIsBounded)
{
    FakeClock clock;
    openReady();
    auto wait = track(transport->waitUntilConnected(2'000));
    // One millisecond before the limit the wait is still open, and a connected frame then
    // completes it with that connection's generation.
    clock.advance(1'999);
    EXPECT_FALSE(wait->done);
    server.frame(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return wait->done; }));
    EXPECT_EQ(wait->value->generation, 1);

    server.frame(2);
    // The earlier connection is gone, so this wait needs a new one. Its limit counts from this
    // call, not from the start of the test, so the clock moves by the full 2000.
    auto timedOut = track(transport->waitUntilConnected(2'000));
    clock.advance(2'000);
    ASSERT_TRUE(testutil::waitUntil([&] { return timedOut->done; }));
    EXPECT_NE(timedOut->errorAs<TimeoutException>(), nullptr);
}

TEST(TransportBinding, ReplacingAConnectedTransportReportsItBeforeClosingIt)
{
    FakeIpcServer server;
    auto first = IPCCoreTransport::create(QStringLiteral("/unused/core.sock"), server.operations());
    auto binding = DesktopCoreTransportBinding::create(first);
    QStringList seen;
    Subscription watch = binding->events().listen([&](const DesktopTransportEvent &e) {
        seen.append(eventText(e));
        // Events go into the server's own call list as well, which puts both on one timeline. That
        // is how the test can tell that the replacement was reported before the server was
        // stopped.
        server.calls.append(QStringLiteral("event ") + eventText(e));
    });
    QList<QByteArray> frames;
    Subscription data = binding->frames().listen([&](const QByteArray &f) { frames.append(f); });

    auto opening = track(binding->open());
    server.frame(0);
    ASSERT_TRUE(testutil::waitUntil([&] { return opening->done; }));
    server.frame(1);
    // Drops the calls made by opening, so the comparison below sees only what replace() does.
    server.calls.clear();

    auto second = IPCCoreTransport::create(QStringLiteral("/unused/core.sock"), server.operations());
    awaitTask(binding->replace(second));
    EXPECT_EQ(server.calls, (QStringList{"event failed: Connected IPC transport was replaced", "stop"}));
    EXPECT_EQ(binding->transport(), second);
    // The new transport is installed but not opened; replace() leaves that to the caller.
    EXPECT_EQ(binding->state(), DesktopTransportState::idle);

    // The binding now forwards the new transport only.
    auto reopening = track(binding->open());
    server.frame(0);
    ASSERT_TRUE(testutil::waitUntil([&] { return reopening->done; }));
    server.frame(1);
    server.frame(3, "hello");
    // Generations are counted per transport, so the second one starts again at 1 although the
    // binding has seen a connection before.
    EXPECT_EQ(seen.last(), QStringLiteral("connected 1"));
    EXPECT_EQ(frames, QList<QByteArray>{"hello"});

    // Replacing a transport that is not connected reports nothing.
    server.frame(2);
    seen.clear();
    awaitTask(binding->replace(IPCCoreTransport::create(QStringLiteral("/unused/core.sock"), server.operations())));
    EXPECT_TRUE(seen.isEmpty());

    awaitTask(binding->close());
    awaitTask(binding->close());
    // Closing the binding twice is harmless, but a closed binding accepts no new transport and
    // fails the replacement.
    auto refused = track(binding->replace(IPCCoreTransport::create(QStringLiteral("/unused/core.sock"), server.operations())));
    ASSERT_TRUE(testutil::waitUntil([&] { return refused->done; }));
    EXPECT_EQ(refused->errorText(), QStringLiteral("IPC transport binding is closed"));
}

TEST(SocketFolders, OnlyFoldersOfDeadRunsAreRemoved)
{
    QTemporaryDir parent;
    const auto exists = [&](const QString &name) { return QFileInfo::exists(parent.filePath(name)); };

    // A run that died: its lock is free; its socket file is still there.
    const SocketFolder dead = createSocketFolder(parent.path());
    ASSERT_FALSE(dead.path.isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dead.path).constData(), &st), 0);
    // Only the permission bits are compared: the folder must be open to its owner and nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The temporary closes at the end of the statement and leaves an ordinary file behind, so
    // removal has to cope with a folder that is not empty.
    QFile(dead.path + QStringLiteral("/dravikSocket_5.sock")).open(QIODevice::WriteOnly);
    ::close(dead.lockFd);
    // A run still alive holds its lock.
    const SocketFolder alive = createSocketFolder(parent.path());
    ASSERT_FALSE(alive.path.isEmpty());
    // Not ours to judge: no lock file, another name, a link to a dead folder.
    QDir(parent.path()).mkdir(QStringLiteral("dravik-nolock"));
    // The part after the dash has eight characters here, where the other folders in these tests
    // have six.
    QDir(parent.path()).mkdir(QStringLiteral("dravik-toolong1"));
    QTemporaryDir elsewhere;
    // Its lock is free, so it would qualify for removal if the link were followed. The link's own
    // name fits the pattern, so only its being a link protects it.
    const SocketFolder linkedDead = createSocketFolder(elsewhere.path());
    ::close(linkedDead.lockFd);
    QFile::link(linkedDead.path, parent.filePath(QStringLiteral("dravik-linked")));

    EXPECT_EQ(removeStaleSocketFolders(parent.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(dead.path));
    EXPECT_TRUE(QFileInfo::exists(alive.path + QStringLiteral("/.lock")));
    // This folder has only just been made. The next test shows that an empty one without a lock
    // does go once it is old.
    EXPECT_TRUE(exists(QStringLiteral("dravik-nolock")));
    EXPECT_TRUE(exists(QStringLiteral("dravik-toolong1")));
    EXPECT_TRUE(QFileInfo(parent.filePath(QStringLiteral("dravik-linked"))).isSymLink());
    // The link's target must survive too, not just the link.
    EXPECT_TRUE(QFileInfo::exists(linkedDead.path + QStringLiteral("/.lock")));

    // Once the live run ends, its folder goes too.
    ::close(alive.lockFd);
    EXPECT_EQ(removeStaleSocketFolders(parent.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(alive.path));
}

namespace {

// A Unix socket bound at path; listening when listen is set. Answers its
// descriptor (closing it leaves the file with nobody behind it).
int bindSocketAt(const QString &path, bool listen)
{
    const QByteArray bytes = QFile::encodeName(path);
    // Filled with zeros, so the copied path ends in a null byte as long as it is shorter than
    // sun_path; callers have to keep it that short.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    // The leading colons are required: the parameter named listen hides the system call.
    if (listen)
        EXPECT_EQ(::listen(fd, 1), 0);
    return fd;
}

// Moves the access and modification times of a folder into the past. Call it after the last entry
// is created, because adding an entry sets the folder's modification time to now again.
void ageFolder(const QString &path, int seconds)
{
    const time_t then = ::time(nullptr) - seconds;
    const timespec times[2] = {{then, 0}, {then, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

TEST(SocketFolders, UnlockedFoldersOfEarlierReleasesGoOnlyWhenNobodyServesThem)
{
    QTemporaryDir parent;
    const auto folder = [&](const char *name) {
        QDir(parent.path()).mkdir(QString::fromLatin1(name));
        return parent.filePath(QString::fromLatin1(name));
    };
    // Dead: its server is gone, the socket file stayed.
    const QString dead = folder("dravik-old111");
    ::close(bindSocketAt(dead + QStringLiteral("/dravikSocket_1.sock"), true));
    // An hour old and with nobody answering on the socket; the fresh folder below differs from
    // this one only in age.
    ageFolder(dead, 3600);
    // Empty and old.
    const QString empty = folder("dravik-empty5");
    ageFolder(empty, 3600);
    // A live run of an earlier release still serves its socket.
    const QString live = folder("dravik-live22");
    // The descriptor stays open until near the end, so the socket still accepts connections. Age
    // alone must not condemn this folder.
    const int server = bindSocketAt(live + QStringLiteral("/dravikSocket_2.sock"), true);
    ageFolder(live, 3600);
    // Just made (its run may be binding right now).
    const QString fresh = folder("dravik-fresh3");
    ::close(bindSocketAt(fresh + QStringLiteral("/dravikSocket_3.sock"), true));
    // Holding something that is not a socket: not ours to judge.
    const QString other = folder("dravik-other4");
    QFile(other + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
    ageFolder(other, 3600);

    // Counts the dead and the empty folder. Of the other three, one is served, one is too new and
    // one holds a foreign file.
    EXPECT_EQ(removeStaleSocketFolders(parent.path()), 2);
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_TRUE(QFileInfo::exists(live + QStringLiteral("/dravikSocket_2.sock")));
    EXPECT_TRUE(QFileInfo::exists(fresh + QStringLiteral("/dravikSocket_3.sock")));
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/notes.txt")));

    // Once the earlier release's run ends, its folder goes too.
    ::close(server);
    // Closing the descriptor leaves the socket file in place, so this folder is now in the same
    // state as the dead one.
    ageFolder(live, 3600);
    EXPECT_EQ(removeStaleSocketFolders(parent.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(live));
}
