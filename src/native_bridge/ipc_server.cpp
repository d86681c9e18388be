/*
 * Serves one local-socket connection from the core and turns its lifecycle and messages into
 * frames on a broadcast stream. start() opens the socket and queues the ready frame or the error;
 * received bytes go through the decoder to the stream, while send() writes length-prefixed
 * messages back. The stream delivers synchronously, so a listener may stop the server in the
 * middle of a slot, which is why m_stopped and m_peer are checked again after emitting. Refused
 * connections go to a log that merges bursts.
 */
#include "native_bridge/ipc_server.h"

#include "foundation/clock.h"
#include "foundation/logging.h"
#include "native_bridge/native_bridge.h"

#include <QFile>
#include <QMetaObject>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Reads errno, so call it right after the failed call, before a close() or unlink() can overwrite
// it.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(strerror(errno)));
}

struct PeerCredentials {
    qint64 pid = 0;
    qint64 uid = -1;
};

std::optional<PeerCredentials> peerCredentials(qintptr fd)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return std::nullopt;
    return PeerCredentials{cred.pid, qint64(cred.uid)};
}

} // namespace

RefusalLog::RefusalLog() = default;

RefusalLog::~RefusalLog() { flush(); }

void RefusalLog::refused(const QString &line)
{
    const qint64 now = Clock::instance().monotonicMs();
    // While lines are held, a new one is held too, even if the interval has passed, so the summary
    // still counts it.
    if (m_held == 0 && (!m_logged || now - m_lastLogMs >= kIntervalMs)) {
        commonPrint().log(line, LogLevel::warning);
        m_logged = true;
        m_lastLogMs = now;
        return;
    }
    ++m_held;
    m_lastHeld = line;
    if (!m_timer) {
        m_timer = Clock::instance().createTimer();
        m_timer->setSingleShot(true);
        QObject::connect(m_timer.get(), &Timer::timeout, [this]() { flush(); });
    }
    // Waits only for the rest of the interval: a refusal 300 ms after the last logged line starts
    // the timer with kIntervalMs - 300.
    if (!m_timer->isActive())
        m_timer->start(std::max<qint64>(0, m_lastLogMs + kIntervalMs - now));
}

void RefusalLog::flush()
{
    if (m_timer)
        m_timer->stop();
    if (m_held == 0)
        return;
    commonPrint().log(QStringLiteral("IPC refused %1 more connection(s) within a second; the last: %2").arg(m_held).arg(m_lastHeld),
                      LogLevel::warning);
    m_held = 0;
    m_lastHeld.clear();
    // The summary counts as a logged line, so the next refusal is held again until a full interval
    // has passed.
    m_lastLogMs = Clock::instance().monotonicMs();
}

IpcServer::IpcServer(QString path, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_frames(std::make_shared<EventStream<QByteArray>>())
{
}

IpcServer::~IpcServer() { stop(); }

bool IpcServer::listenAt(QString *error)
{
    const QByteArray native = QFile::encodeName(m_path);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    // The length must stay below the array size because the zeroed address supplies the
    // terminating NUL after the copied path.
    if (native.isEmpty() || size_t(native.size()) >= sizeof(addr.sun_path)) {
        *error = QStringLiteral("IPC socket path is empty or too long: %1").arg(m_path);
        return false;
    }
    memcpy(addr.sun_path, native.constData(), size_t(native.size()));

    struct stat st {};
    // lstat does not follow links, so a symbolic link to a socket counts as another file and is
    // left alone.
    if (lstat(native.constData(), &st) == 0) {
        // A socket left behind by an earlier server is replaced; any other
        // file is never touched.
        if (!S_ISSOCK(st.st_mode)) {
            *error = QStringLiteral("IPC socket path is taken by another file: %1").arg(m_path);
            return false;
        }
        ::unlink(native.constData());
    }

    // Close-on-exec keeps the listening descriptor out of programs this process launches.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = systemError("IPC socket");
        return false;
    }
    // A successful bind creates the socket file, so the failure paths after this one unlink it as
    // well as closing the descriptor.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        *error = systemError("IPC bind");
        ::close(fd);
        return false;
    }
    // Only this user may connect; the folder around it is private as well.
    if (::chmod(native.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        *error = systemError("IPC listen");
        ::close(fd);
        ::unlink(native.constData());
        return false;
    }
    m_server = new QLocalServer(this);
    if (!m_server->listen(fd)) {
        *error = QStringLiteral("IPC listen: %1").arg(m_server->errorString());
        ::close(fd);
        ::unlink(native.constData());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &IpcServer::onNewConnection);
    m_listening = true;
    return true;
}

void IpcServer::start()
{
    QString error;
    const bool ok = listenAt(&error);
    // The outcome is queued because the stream loses items added while nobody listens; a caller
    // can still subscribe after start() returns. A stop() in between suppresses it.
    QMetaObject::invokeMethod(
        this,
        [this, ok, error]() {
            if (m_stopped)
                return;
            if (ok)
                emitFrame(ipc::frameReady);
            else
                m_frames->addError(std::make_exception_ptr(NativeBridgeError(error)));
        },
        Qt::QueuedConnection);
}

// Builds the kind byte followed by the payload; listeners have already run when this returns.
void IpcServer::emitFrame(char kind, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(1 + payload.size());
    frame.append(kind);
    frame.append(payload);
    m_frames->add(frame);
}

void IpcServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained. The
    // conditions are tested again each round because a listener may have called stop(), which
    // clears m_server.
    while (!m_stopped && m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        const auto cred = peerCredentials(socket->socketDescriptor());
        QString refusal;
        if (!cred)
            refusal = QStringLiteral("IPC refused a connection: peer credentials unavailable");
        else if (cred->uid != qint64(::geteuid()) || !ipcPeerPolicy().isAllowed(cred->pid))
            refusal = QStringLiteral("IPC refused a connection from pid %1 (uid %2): not the launched core").arg(cred->pid).arg(cred->uid);
        else if (m_peer)
            refusal = QStringLiteral("IPC refused a second connection from pid %1").arg(cred->pid);
        if (!refusal.isEmpty()) {
            m_refusals.refused(refusal);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The peer is set before the connected frame goes out, so a listener can already call
        // send() from its handler. The fresh decoder drops any partial message of the previous
        // peer.
        m_peer = socket;
        m_decoder = {};
        m_peerAnnounced = true;
        connect(socket, &QLocalSocket::readyRead, this, &IpcServer::onReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, &IpcServer::onPeerGone);
        // The payload is the pid as four little-endian bytes: 1000 becomes E8 03 00 00.
        QByteArray pid(4, '\0');
        qToLittleEndian<quint32>(quint32(cred->pid), pid.data());
        emitFrame(ipc::frameConnected, pid);
        if (m_stopped || m_peer != socket)
            return;
        // Data or a disconnect that came before the signals were connected may not be signalled
        // again, so both are checked by hand.
        if (socket->bytesAvailable() > 0)
            onReadyRead();
        if (!m_stopped && m_peer == socket && socket->state() != QLocalSocket::ConnectedState)
            onPeerGone();
    }
}

void IpcServer::onReadyRead()
{
    QLocalSocket *socket = m_peer;
    if (!socket || m_stopped)
        return;
    m_decoder.readFrom(*socket);
    // The message comes with a spare byte in front for the frame kind, so a
    // large one reaches the stream without a copy.
    while (auto frame = m_decoder.next(1)) {
        (*frame)[0] = ipc::frameData;
        m_frames->add(*frame);
        // Frees the delivered frame before the next is decoded, so this loop does not hold two
        // large ones at once.
        frame.reset();
        if (m_stopped || m_peer != socket)
            return;
    }
    // next() returns none both for an incomplete message and for a broken stream; only the latter
    // ends the connection, with the error frame ahead of the disconnected one.
    if (m_decoder.failed()) {
        emitFrame(ipc::frameError, QStringLiteral("message of %1 bytes from the core exceeds the limit").arg(m_decoder.badLength()).toUtf8());
        if (m_stopped || m_peer != socket)
            return;
        dropPeer();
    }
}

void IpcServer::onPeerGone()
{
    QLocalSocket *socket = m_peer;
    if (!socket || m_stopped)
        return;
    // Messages the core sent just before closing are delivered first, ahead of the disconnected
    // frame.
    if (socket->bytesAvailable() > 0)
        onReadyRead();
    if (m_stopped || m_peer != socket)
        return;
    dropPeer();
}

void IpcServer::dropPeer()
{
    QLocalSocket *socket = m_peer;
    if (!socket)
        return;
    // Clearing m_peer and disconnecting the signals first keeps abort() from re-entering
    // onPeerGone(). Deletion is deferred because this can run inside one of the socket's own
    // signals.
    m_peer = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (m_peerAnnounced) {
        m_peerAnnounced = false;
        emitFrame(ipc::frameDisconnected);
    }
}

// Throws NativeBridgeError when stopped, unconnected or failing to write. A normal return means
// the socket took the bytes, not that the core has read them.
void IpcServer::send(const QByteArray &message)
{
    if (m_stopped)
        throw NativeBridgeError(QStringLiteral("IPC server is stopped"));
    if (!m_peer || m_peer->state() != QLocalSocket::ConnectedState)
        throw NativeBridgeError(QStringLiteral("No core is connected to the IPC server"));
    if (quint32(message.size()) > ipc::kMaxMessageBytes)
        throw NativeBridgeError(QStringLiteral("IPC message of %1 bytes exceeds the limit").arg(message.size()));
    // The length and the message go as two writes: the socket keeps a large
    // message as it is given instead of a framed copy of it.
    const auto header = ipc::messageHeader(message.size());
    // An empty message is just its header, four zero bytes.
    if (m_peer->write(header.data(), qint64(header.size())) < 0 || (!message.isEmpty() && m_peer->write(message) < 0))
        throw NativeBridgeError(QStringLiteral("IPC write failed: %1").arg(m_peer->errorString()));
}

void IpcServer::stop()
{
    if (m_stopped)
        return;
    // Set first so that slots and send() see the stop. Listeners get no disconnected frame for the
    // peer dropped here, only the end of the stream.
    m_stopped = true;
    if (m_peer) {
        QLocalSocket *socket = m_peer;
        m_peer = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    if (m_server) {
        m_server->disconnect(this);
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    // A server that never got to listen leaves the path alone, since the socket there may belong
    // to another one.
    if (m_listening) {
        const QByteArray native = QFile::encodeName(m_path);
        struct stat st {};
        if (lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            ::unlink(native.constData());
    }
    m_frames->close();
}
