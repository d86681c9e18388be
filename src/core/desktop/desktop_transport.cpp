/*
 * Runs the server end of a Unix control socket through the native bridge and turns its tagged byte
 * frames into connection events and a stream of payloads. unixSocketPath() prepares a private,
 * locked folder for the socket and first clears away folders left by dead runs. A transport is
 * opened, has its state moved by incoming frames, and after close() stays closed; sends are queued
 * so that they reach the bridge one after another. The binding forwards the streams of one current
 * transport, so its listeners keep their subscriptions when replace() puts in another.
 */
#include "core/desktop/desktop_transport.h"

#include "core/desktop/race.h"
#include "foundation/logging.h"
#include "native_bridge/native_bridge.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <optional>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QString wireName(DesktopTransportState state)
{
    switch (state) {
    case DesktopTransportState::idle: return QStringLiteral("idle");
    case DesktopTransportState::starting: return QStringLiteral("starting");
    case DesktopTransportState::ready: return QStringLiteral("ready");
    case DesktopTransportState::connected: return QStringLiteral("connected");
    case DesktopTransportState::failed: return QStringLiteral("failed");
    case DesktopTransportState::closed: return QStringLiteral("closed");
    }
    return {};
}

// The transport reaches the server only through these three functions, so another set can be
// passed in its place. The bridge is looked up at each call, not when the table is built.
IpcServerOperations nativeIpcServerOperations()
{
    IpcServerOperations ops;
    ops.restartIpcServer = [](const QString &path) { return NativeBridge::shared().restartIpcServer(path); };
    ops.sendIpcMessage = [](QByteArray message) { return NativeBridge::shared().sendIpcMessage(std::move(message)); };
    ops.stopIpcServer = []() { return NativeBridge::shared().stopIpcServer(); };
    return ops;
}

namespace {

// A run keeps this file locked with flock for as long as it lives. The kernel drops the lock when
// the process ends, even after a crash, so a lock that can be taken means the run is gone.
constexpr char kLockName[] = ".lock";
// A folder without a lock file must be this long unchanged before it may
// count as dead.
constexpr time_t kUnlockedFolderQuietSeconds = 60;

bool hasEntry(int dirFd, const char *name)
{
    // Looks at the entry itself and not at a link's target, so a dangling link still counts as
    // present.
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The private folder of this process's control socket; removed at exit.
struct OwnSocketFolder {
    // Stays empty when no private folder was made, and the destructor then removes nothing.
    std::string dir;
    std::string socket;
    int lockFd = -1;
    ~OwnSocketFolder()
    {
        // The socket and the lock file go first, since rmdir only removes an empty folder.
        if (!socket.empty())
            ::unlink(socket.c_str());
        if (!dir.empty()) {
            ::unlink((dir + '/' + kLockName).c_str());
            ::rmdir(dir.c_str());
        }
        // Closed last, so the lock is held while the files are being removed.
        if (lockFd >= 0)
            ::close(lockFd);
    }
};

std::exception_ptr transportError(const char *text) { return std::make_exception_ptr(TransportException(QString::fromLatin1(text))); }

// bytes from `from` on, sharing the storage of bytes instead of copying it
// (as QByteArray itself does when it drops a prefix of unshared storage): a
// data frame of 60 MB becomes its message without a second 60 MB. Writing to
// either array later detaches it as usual.
QByteArray sharedTail(const QByteArray &bytes, qsizetype from)
{
    // This copy only raises the reference count. Moving its pointer and shortening its size leaves
    // the original untouched: 5 bytes with from = 1 give a view of the last 4. The caller must
    // ensure that from does not exceed the size.
    QByteArray tail = bytes;
    QByteArray::DataPointer &d = tail.data_ptr();
    d.ptr += from;
    d.size -= from;
    return tail;
}

// "dravik-" and the six characters mkdtemp puts in.
bool isSocketFolderName(const char *name)
{
    static constexpr char prefix[] = "dravik-";
    if (std::strncmp(name, prefix, sizeof(prefix) - 1) != 0)
        return false;
    // "dravik-a1B2c3" passes, while "dravik-unavailable" fails because its seventh character after
    // the prefix is not the end. The loop cannot run past a short name, as the terminating zero is
    // not alphanumeric. The cast matters because isalnum is undefined for negative char values.
    const char *rest = name + sizeof(prefix) - 1;
    for (int i = 0; i < 6; ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i])))
            return false;
    return rest[6] == '\0';
}

// The paths of the bound Unix sockets of every process, when the system
// lists them (Linux: /proc/net/unix); none when it does not.
std::optional<QSet<QByteArray>> boundSocketPaths()
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSet<QByteArray> paths;
    table.readLine(); // the heading
    // A real line still has its newline, so an empty result can only mean the end of the table or
    // a read error.
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // The path is the eighth column. Unnamed sockets have only seven, and abstract names do
        // not start with a slash, so both are left out.
        if (fields.size() >= 8 && fields[7].startsWith('/'))
            paths.insert(fields[7]);
    }
    return paths;
}

// Whether a server still listens on the socket at path: from the system's
// table when there is one (nothing is sent to anybody), else by connecting.
// A path too long for a socket address counts as live.
bool socketIsLive(const QByteArray &path, const std::optional<QSet<QByteArray>> &bound)
{
    if (bound)
        return bound->contains(path);
    sockaddr_un address {};
    // Uses >= because the terminating zero needs room too: with the 108 bytes of Linux, a path of
    // 107 still fits.
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return true;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    // Only a refused connection or a missing file proves that nobody listens. Other errors, such
    // as a denied permission, count as live, so in doubt the folder is kept. errno is read before
    // close() can change it.
    const bool refused = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    ::close(fd);
    return !refused;
}

// Empties the folder dirFd (its entries only) and removes it from parentFd.
bool emptyAndRemove(int parentFd, int dirFd, const char *name)
{
    // closedir() also closes the descriptor that fdopendir() was given, so a duplicate is handed
    // over and dirFd stays usable for unlinkat.
    if (DIR *entries = ::fdopendir(::dup(dirFd))) {
        ::rewinddir(entries);
        while (const dirent *entry = ::readdir(entries))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(dirFd, entry->d_name, 0);
        ::closedir(entries);
    }
    // Files that could not be deleted, and subfolders, which unlinkat without flags does not
    // remove, make this call fail. The folder then stays and the result is false.
    return ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

// A folder of an earlier release, which made no lock file: stale when it
// holds nothing but sockets nobody listens on and has not changed for a
// while (a run that is still making its folder or binding its socket is
// never taken for dead).
bool unlockedFolderIsStale(const QByteArray &dirPath, int dirFd, const struct stat &dirStat,
                           const std::optional<QSet<QByteArray>> &bound)
{
    // A folder changed 59 seconds ago is kept, one changed 60 seconds ago is examined. A time
    // stamp in the future gives a negative age and also keeps the folder.
    if (::time(nullptr) - dirStat.st_mtime < kUnlockedFolderQuietSeconds)
        return false;
    DIR *entries = ::fdopendir(::dup(dirFd));
    if (!entries)
        return false;
    // A duplicate shares the read position: start from the first entry.
    ::rewinddir(entries);
    // An empty folder leaves this true and so counts as stale once the quiet time is over.
    bool stale = true;
    while (const dirent *entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        // The order matters: only an entry that is known to be a socket reaches the liveness test.
        // A file of another kind, or one that cannot be examined, is enough to keep the folder.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode) ||
            socketIsLive(dirPath + '/' + entry->d_name, bound)) {
            stale = false;
            break;
        }
    }
    ::closedir(entries);
    return stale;
}

// Empties and removes the folder name in parentFd when no live run holds it:
// its lock is free, or (a folder without a lock file) it is an earlier
// release's folder whose sockets nobody serves.
bool removeIfStale(int parentFd, const QByteArray &parentPath, const char *name,
                   const std::optional<QSet<QByteArray>> &bound)
{
    // Refuses a symbolic link in place of the folder. Later steps work relative to this
    // descriptor, so they stay with the folder opened here even if the name is changed.
    const int dirFd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    struct stat st {};
    bool removed = false;
    // The temporary folder may be shared between users, so a folder owned by somebody else is left
    // alone whatever its name.
    if (::fstat(dirFd, &st) == 0 && st.st_uid == ::geteuid()) {
        const int lockFd = ::openat(dirFd, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (lockFd >= 0) {
            // Does not wait: a lock held by a living run fails at once and the folder stays. When
            // the lock is obtained, it is held until the removal is done.
            if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0)
                removed = emptyAndRemove(parentFd, dirFd, name);
            ::close(lockFd);
        } else if (errno == ENOENT && !hasEntry(dirFd, ".lock.new") &&
                   unlockedFolderIsStale(parentPath + '/' + name, dirFd, st, bound)) {
            // Reached only when the lock file is really absent, not merely unreadable, and no
            // ".lock.new" shows that another run is still making the folder.
            removed = emptyAndRemove(parentFd, dirFd, name);
        }
    }
    ::close(dirFd);
    return removed;
}

} // namespace

SocketFolder createSocketFolder(const QString &parent)
{
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/dravik-XXXXXX"));
    // mkdtemp writes the chosen characters into the array itself, so from here on pattern holds
    // the real path.
    if (!::mkdtemp(pattern.data()))
        return {};
    ::chmod(pattern.constData(), S_IRWXU);
    // The lock file appears under its name only once it is locked, so a run
    // that cleans up never takes a folder that is still being made for dead.
    const QByteArray fresh = pattern + "/.lock.new";
    const QByteArray lock = pattern + '/' + kLockName;
    const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // The lock belongs to the open file and not to its name, so it survives the rename. If one of
    // these steps fails, everything made so far is removed and the caller gets an empty path.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(fresh.constData(), lock.constData()) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(fresh.constData());
        ::rmdir(pattern.constData());
        return {};
    }
    // The descriptor passes to the caller, who must keep it open: closing it frees the lock and
    // makes the folder look abandoned to other runs.
    return SocketFolder{QFile::decodeName(pattern), fd};
}

int removeStaleSocketFolders(const QString &parent)
{
    const int parentFd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 0;
    // Names are collected before anything is deleted, because changing a folder while reading it
    // leaves open which entries readdir still returns.
    QList<QByteArray> candidates;
    if (DIR *entries = ::fdopendir(::dup(parentFd))) {
        while (const dirent *entry = ::readdir(entries))
            if (isSocketFolderName(entry->d_name))
                candidates.append(QByteArray(entry->d_name));
        ::closedir(entries);
    }
    int removed = 0;
    // The system table is read once for all candidates, and not at all when there are none.
    const std::optional<QSet<QByteArray>> bound = candidates.isEmpty() ? std::nullopt : boundSocketPaths();
    const QByteArray parentPath = QFile::encodeName(parent);
    for (const QByteArray &name : candidates)
        removed += removeIfStale(parentFd, parentPath, name.constData(), bound) ? 1 : 0;
    ::close(parentFd);
    return removed;
}

// The folder and path are made on the first call, and later calls return the same string. The
// static folder object cleans up at a normal exit; after a crash its destructor does not run, and
// a later run finds the free lock and removes the folder.
const QString &unixSocketPath()
{
    static OwnSocketFolder folder;
    static const QString path = []() {
        const QString parent = QDir::tempPath();
        // Runs before the folder of this process is made, so the clean-up does not have to
        // consider it.
        if (const int removed = removeStaleSocketFolders(parent); removed > 0)
            commonPrint().log(QStringLiteral("Removed %1 control socket folder(s) of earlier runs").arg(removed), LogLevel::info);
        const SocketFolder made = createSocketFolder(parent);
        QString dir = made.path;
        if (!dir.isEmpty()) {
            folder.dir = QFile::encodeName(dir).toStdString();
            folder.lockFd = made.lockFd;
        } else {
            // Never fall back to a shared folder: the server then fails to bind
            // and the transport reports it.
            dir = parent + QStringLiteral("/dravik-unavailable");
            commonPrint().log(QStringLiteral("Unable to create the private control socket folder"), LogLevel::error);
        }
        const QString name = QStringLiteral("dravikSocket_") + QString::number(QRandomGenerator::global()->bounded(10000)) + QStringLiteral(".sock");
        const QString full = dir + QLatin1Char('/') + name;
        // With the fallback path folder.dir is empty, so the destructor will not try to delete a
        // socket there.
        if (!folder.dir.empty())
            folder.socket = QFile::encodeName(full).toStdString();
        return full;
    }();
    return path;
}

// ---------------------------------------------------------------------------

IPCCoreTransport::IPCCoreTransport(QString socketPath, IpcServerOperations operations, qint64 readyTimeoutMs)
    : m_socketPath(std::move(socketPath)), m_readyTimeoutMs(readyTimeoutMs), m_ops(std::move(operations))
{
    // Completed from the start, so the first send() has no predecessor to wait for.
    m_sendTail.complete();
}

IPCCoreTransport::~IPCCoreTransport() = default;

std::shared_ptr<IPCCoreTransport> IPCCoreTransport::create(QString socketPath, IpcServerOperations operations, qint64 readyTimeoutMs)
{
    return std::shared_ptr<IPCCoreTransport>(new IPCCoreTransport(std::move(socketPath), std::move(operations), readyTimeoutMs));
}

QCoro::Task<> IPCCoreTransport::open()
{
    // Keeps the transport alive in the coroutine frame while it is suspended, even if the caller
    // drops its last pointer.
    auto self = shared_from_this();
    if (m_state == DesktopTransportState::ready || m_state == DesktopTransportState::connected)
        co_return;
    if (m_state == DesktopTransportState::closed)
        throwError(TransportException(QStringLiteral("IPC transport is closed")));
    const Promise<> opening = desktop::runOnce(m_opening, self, &IPCCoreTransport::runOpen);
    co_await opening;
}

QCoro::Task<> IPCCoreTransport::runOpen()
{
    m_state = DesktopTransportState::starting;
    Promise<DesktopTransportEvent> watched;
    // Listens before the server is started, so a ready frame that arrives at once is not missed.
    // Closing the event stream fails the promise, which lets close() end an opening that is still
    // waiting.
    Subscription watch = m_events.listen(
        [watched](const DesktopTransportEvent &event) {
            if (std::holds_alternative<TransportReady>(event) || std::holds_alternative<TransportFailed>(event))
                watched.complete(event);
        },
        {}, [watched]() { watched.fail(transportError("IPC transport is closed")); });
    desktop::Deadline deadline(m_readyTimeoutMs);
    std::exception_ptr error;
    try {
        auto stream = m_ops.restartIpcServer(m_socketPath);
        // The subscription is a member of the transport. A strong pointer in its handlers would
        // form a cycle and keep the transport from being destroyed.
        std::weak_ptr<IPCCoreTransport> weak = weak_from_this();
        m_serverSubscription = stream->listen(
            [weak](const QByteArray &frame) {
                if (auto self = weak.lock())
                    self->handleFrame(frame);
            },
            [weak](std::exception_ptr streamError) {
                if (auto self = weak.lock())
                    self->fail(streamError);
            },
            [weak]() {
                if (auto self = weak.lock())
                    self->handleStreamDone();
            });
        co_await desktop::firstOf(watched, deadline.reached());
        // Asks for the event itself and not for which of the two ended first, so a ready event
        // arriving together with the deadline still counts.
        if (!watched.isCompleted())
            throwError(TimeoutException(QStringLiteral("IPC server not ready within %1 ms").arg(m_readyTimeoutMs), m_readyTimeoutMs));
        const DesktopTransportEvent event = watched.get();
        if (const auto *failed = std::get_if<TransportFailed>(&event))
            std::rethrow_exception(failed->error);
    } catch (...) {
        error = std::current_exception();
    }
    deadline.cancel();
    if (error) {
        // A failure that came in as an event has already set the state. Only errors from starting
        // the server and the timeout still have to be published here.
        if (m_state != DesktopTransportState::failed && m_state != DesktopTransportState::closed)
            fail(error);
        // Cuts off late frames: a ready frame after the timeout would otherwise move the failed
        // transport back to ready.
        m_serverSubscription.cancel();
        std::rethrow_exception(error);
    }
}

void IPCCoreTransport::handleFrame(const QByteArray &bytes)
{
    if (bytes.isEmpty() || m_state == DesktopTransportState::closed)
        return;
    // The first byte is the frame type and the rest its payload. The cast makes a byte such as
    // 0xFF read as 255 and not as -1 where char is signed.
    const int kind = static_cast<unsigned char>(bytes.at(0));
    const QByteArray payload = sharedTail(bytes, 1);
    switch (kind) {
    case 0:
        commonPrint().log(QStringLiteral("IPC Ready"), LogLevel::info);
        // An old failure must go, since waitUntilConnected() would rethrow it at once although the
        // server is ready again.
        m_lastFailure.reset();
        m_state = DesktopTransportState::ready;
        m_events.add(TransportReady{});
        return;
    case 1: {
        std::optional<quint32> pid;
        if (payload.size() == 4) {
            // Four bytes, lowest first: D2 04 00 00 is 1234. An empty payload is accepted as a
            // connection without a process id, while zero or another length fails the transport.
            // The id is used only for the log.
            const quint32 value = qFromLittleEndian<quint32>(payload.constData());
            if (value != 0)
                pid = value;
        }
        if (!payload.isEmpty() && !pid) {
            fail(transportError("Invalid IPC connected frame"));
            return;
        }
        commonPrint().log(pid ? QStringLiteral("IPC Connected: %1").arg(*pid) : QStringLiteral("IPC Connected"), LogLevel::info);
        m_lastFailure.reset();
        // Counts up from 0, so the first connection is number 1 and the default generation 0 of a
        // session matches none. A disconnect event repeats the number, so a listener can tell an
        // old connection from the current one.
        ++m_connectionCount;
        m_connection = TransportConnected{m_connectionCount};
        m_state = DesktopTransportState::connected;
        m_events.add(*m_connection);
        return;
    }
    case 2:
        disconnectCurrent();
        return;
    case 3:
        m_frames.add(payload);
        return;
    case 4:
        fail(std::make_exception_ptr(TransportException(QStringLiteral("IPC error: ") + QString::fromUtf8(payload))));
        return;
    default:
        commonPrint().log(QStringLiteral("IPC unknown frame type: %1").arg(kind), LogLevel::warning);
        return;
    }
}

void IPCCoreTransport::disconnectCurrent()
{
    // Makes repeated calls harmless: when a disconnect frame is followed by the end of the stream,
    // only the first reports a disconnect.
    if (!m_connection)
        return;
    commonPrint().log(QStringLiteral("IPC Disconnected"), LogLevel::info);
    const int generation = m_connection->generation;
    m_connection.reset();
    // Back to ready and not idle, because the server still listens and another connection needs no
    // new open().
    m_state = DesktopTransportState::ready;
    m_events.add(TransportDisconnected{generation});
}

void IPCCoreTransport::fail(std::exception_ptr error, QString stackTrace)
{
    // The first failure wins. Later errors neither replace the stored one nor send a second event
    // until a ready or connected frame has ended the failed state.
    if (m_state == DesktopTransportState::failed || m_state == DesktopTransportState::closed)
        return;
    commonPrint().log(QStringLiteral("IPC error: ") + exceptionText(error), LogLevel::debug);
    m_state = DesktopTransportState::failed;
    m_lastFailure = TransportFailed{error, std::move(stackTrace)};
    m_events.add(*m_lastFailure);
}

void IPCCoreTransport::handleStreamDone()
{
    if (m_state == DesktopTransportState::closed)
        return;
    // Must come before fail(): it sets the state to ready and would otherwise overwrite failed.
    // Listeners thus see the disconnect first and then the failure.
    disconnectCurrent();
    fail(transportError("IPC server stopped unexpectedly"));
}

QCoro::Task<> IPCCoreTransport::send(QByteArray bytes)
{
    auto self = shared_from_this();
    if (m_state == DesktopTransportState::closed)
        throwError(TransportException(QStringLiteral("IPC transport is closed")));
    // Each call takes the current tail to wait on and puts its own promise there, all before the
    // first suspension. Calls A, B and C therefore send in that order: B waits for A's promise and
    // C for B's.
    const Promise<> previous = m_sendTail;
    const Promise<> mine;
    m_sendTail = mine;
    std::exception_ptr error;
    try {
        co_await previous;
        // Checked again, because the transport may have been closed while this message waited its
        // turn.
        if (m_state == DesktopTransportState::closed)
            throwError(TransportException(QStringLiteral("IPC transport is closed")));
        co_await m_ops.sendIpcMessage(std::move(bytes));
    } catch (...) {
        error = std::current_exception();
    }
    // Completed after an error as well, or the messages queued behind this one would wait forever.
    mine.complete();
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<TransportConnected> IPCCoreTransport::waitUntilConnected(qint64 limitMs)
{
    auto self = shared_from_this();
    if (m_connection) {
        const TransportConnected current = *m_connection;
        co_return current;
    }
    // An earlier failure is not sent again as an event, so without this check the caller would
    // wait out the whole limit. Nothing suspends between here and the subscription below, so no
    // event falls into a gap.
    if (m_lastFailure)
        std::rethrow_exception(m_lastFailure->error);
    Promise<TransportConnected> result;
    Subscription watch = m_events.listen(
        [result](const DesktopTransportEvent &event) {
            if (const auto *connected = std::get_if<TransportConnected>(&event))
                result.complete(*connected);
            else if (const auto *failed = std::get_if<TransportFailed>(&event))
                result.fail(failed->error);
        },
        {}, [result]() { result.fail(transportError("IPC transport is closed")); });
    desktop::Deadline deadline(limitMs);
    co_await desktop::firstOf(result, deadline.reached());
    deadline.cancel();
    watch.cancel();
    if (!result.isCompleted())
        throwError(TimeoutException(QStringLiteral("IPC connection not made within %1 ms").arg(limitMs), limitMs));
    co_return result.get();
}

QCoro::Task<> IPCCoreTransport::close()
{
    auto self = shared_from_this();
    const Promise<> closing = desktop::runOnce(m_closing, self, &IPCCoreTransport::runClose);
    co_await closing;
}

QCoro::Task<> IPCCoreTransport::runClose()
{
    if (m_state == DesktopTransportState::closed)
        co_return;
    // Set before the first suspension: frames that arrive during the stop are dropped, the end of
    // the stream is not reported as a failure, and new sends are refused.
    m_state = DesktopTransportState::closed;
    m_connection.reset();
    std::exception_ptr error;
    try {
        co_await m_ops.stopIpcServer();
    } catch (...) {
        // Kept until the subscription and both streams are closed, so an error while stopping the
        // server does not leave waiters hanging on open streams.
        error = std::current_exception();
    }
    m_serverSubscription.cancel();
    m_events.close();
    m_frames.close();
    if (error)
        std::rethrow_exception(error);
}

// ---------------------------------------------------------------------------

DesktopCoreTransportBinding::DesktopCoreTransportBinding(std::shared_ptr<IPCCoreTransport> first) : m_transport(std::move(first))
{
    bind(m_transport);
}

std::shared_ptr<DesktopCoreTransportBinding> DesktopCoreTransportBinding::create(std::shared_ptr<IPCCoreTransport> first)
{
    return std::shared_ptr<DesktopCoreTransportBinding>(new DesktopCoreTransportBinding(std::move(first)));
}

void DesktopCoreTransportBinding::bind(const std::shared_ptr<IPCCoreTransport> &transport)
{
    // The subscriptions are members, so they end before the binding does.
    m_eventForward = transport->events().listen([this](const DesktopTransportEvent &event) { m_events.add(event); },
                                                [this](std::exception_ptr error) { m_events.addError(error); });
    m_frameForward = transport->frames().listen([this](const QByteArray &frame) { m_frames.add(frame); },
                                                [this](std::exception_ptr error) { m_frames.addError(error); });
}

void DesktopCoreTransportBinding::unbind()
{
    m_eventForward.cancel();
    m_frameForward.cancel();
}

QCoro::Task<> DesktopCoreTransportBinding::open()
{
    // The local copy keeps this transport alive until the call ends, even if replace() puts
    // another into m_transport meanwhile.
    auto transport = m_transport;
    co_await transport->open();
}

QCoro::Task<> DesktopCoreTransportBinding::send(QByteArray message)
{
    auto transport = m_transport;
    co_await transport->send(std::move(message));
}

QCoro::Task<TransportConnected> DesktopCoreTransportBinding::waitUntilConnected(qint64 limitMs)
{
    auto transport = m_transport;
    co_return co_await transport->waitUntilConnected(limitMs);
}

QCoro::Task<> DesktopCoreTransportBinding::replace(std::shared_ptr<IPCCoreTransport> transport)
{
    auto self = shared_from_this();
    if (m_closing)
        throwError(TransportException(QStringLiteral("IPC transport binding is closed")));
    // The next step cuts off the old transport's events, so listeners that rely on its connection
    // are told here that it is gone.
    if (m_transport->state() == DesktopTransportState::connected && !m_events.isClosed())
        m_events.add(TransportFailed{transportError("Connected IPC transport was replaced"), {}});
    unbind();
    auto old = m_transport;
    std::exception_ptr error;
    try {
        co_await old->close();
    } catch (...) {
        error = std::current_exception();
    }
    // The new transport takes over even when closing the old one failed, and that error is thrown
    // only afterwards. It is not opened here: the caller has to call open().
    m_transport = std::move(transport);
    bind(m_transport);
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<> DesktopCoreTransportBinding::close()
{
    auto self = shared_from_this();
    const Promise<> closing = desktop::runOnce(m_closing, self, &DesktopCoreTransportBinding::runClose);
    co_await closing;
}

QCoro::Task<> DesktopCoreTransportBinding::runClose()
{
    // Forwarding ends first, so nothing the transport emits while closing reaches the listeners.
    // They see only the end of the two streams below.
    unbind();
    auto transport = m_transport;
    std::exception_ptr error;
    try {
        co_await transport->close();
    } catch (...) {
        error = std::current_exception();
    }
    m_events.close();
    m_frames.close();
    if (error)
        std::rethrow_exception(error);
}
