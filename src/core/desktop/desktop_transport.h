#pragma once
// The application's end of the control socket: starts the native server,
// turns its frames into transport events, hands data messages on and sends
// messages one at a time. The binding is the stable front that survives the
// replacement of a failed transport by a fresh one.

#include "foundation/async.h"
#include "foundation/errors.h"
#include "native_bridge/event_stream.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

enum class DesktopTransportState { idle, starting, ready, connected, failed, closed };
QString wireName(DesktopTransportState state);

struct TransportReady {
    bool operator==(const TransportReady &) const = default;
};
struct TransportConnected {
    int generation = 0;
    bool operator==(const TransportConnected &) const = default;
};
struct TransportDisconnected {
    int generation = 0;
    bool operator==(const TransportDisconnected &) const = default;
};
struct TransportFailed {
    std::exception_ptr error;
    QString stackTrace;
    QString errorText() const { return exceptionText(error); }
};
using DesktopTransportEvent = std::variant<TransportReady, TransportConnected, TransportDisconnected, TransportFailed>;

// An error of the transport; its text is the plain message.
class TransportException : public AppException {
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("TransportException"); }
};

// The three server operations of the native bridge the transport uses.
struct IpcServerOperations {
    std::function<std::shared_ptr<EventStream<QByteArray>>(const QString &path)> restartIpcServer;
    std::function<QCoro::Task<>(QByteArray message)> sendIpcMessage;
    std::function<QCoro::Task<>()> stopIpcServer;
};

// The operations of the process-wide native bridge.
IpcServerOperations nativeIpcServerOperations();

// The control socket path of this process, made at first use and then fixed:
// "dravikSocket_" + a number from 0 to 9999 + ".sock" inside a private folder
// (mode 0700) created for this process and removed at exit. The folders that
// earlier runs left behind are removed first.
const QString &unixSocketPath();

// A private socket folder ("dravik-" + six letters or digits) whose lock file
// ".lock" is held as long as lockFd stays open; the lock tells a live run's
// folder from a dead one's.
struct SocketFolder {
    QString path;
    int lockFd = -1;
};
// Makes one under parent; an empty path when that fails.
SocketFolder createSocketFolder(const QString &parent);
// Removes the socket folders under parent that no running process holds:
// named as ours, a real folder (not a link) owned by this user, with a lock
// file nobody holds. A folder without a lock file (made by an earlier
// release) goes only when it holds nothing but sockets nobody listens on and
// has not changed for a minute. Answers how many were removed.
int removeStaleSocketFolders(const QString &parent);

class IPCCoreTransport : public std::enable_shared_from_this<IPCCoreTransport> {
public:
    static constexpr qint64 kReadyTimeoutMs = 10'000;

    static std::shared_ptr<IPCCoreTransport> create(QString socketPath, IpcServerOperations operations,
                                                    qint64 readyTimeoutMs = kReadyTimeoutMs);
    ~IPCCoreTransport();

    // Done when the server is ready; shared by concurrent callers. A failed
    // opening is never retried on the same transport.
    QCoro::Task<> open();
    // Done when the bridge took the message (UTF-8); messages leave in call
    // order.
    QCoro::Task<> send(QByteArray message);
    QCoro::Task<TransportConnected> waitUntilConnected(qint64 limitMs);
    // The first call closes; later calls share its outcome.
    QCoro::Task<> close();

    const EventStream<DesktopTransportEvent> &events() const { return m_events; }
    const EventStream<QByteArray> &frames() const { return m_frames; }
    DesktopTransportState state() const { return m_state; }
    const QString &socketPath() const { return m_socketPath; }
    std::optional<TransportConnected> connection() const { return m_connection; }

    // Frame handling, also reached directly by tests that play the server.
    void handleFrame(const QByteArray &bytes);

private:
    IPCCoreTransport(QString socketPath, IpcServerOperations operations, qint64 readyTimeoutMs);

    QCoro::Task<> runOpen();
    QCoro::Task<> runClose();
    void fail(std::exception_ptr error, QString stackTrace = {});
    void disconnectCurrent();
    void handleStreamDone();

    QString m_socketPath;
    qint64 m_readyTimeoutMs;
    IpcServerOperations m_ops;
    EventStream<DesktopTransportEvent> m_events;
    EventStream<QByteArray> m_frames;
    Subscription m_serverSubscription;
    std::optional<Promise<>> m_opening;
    std::optional<Promise<>> m_closing;
    DesktopTransportState m_state = DesktopTransportState::idle;
    std::optional<TransportConnected> m_connection;
    std::optional<TransportFailed> m_lastFailure;
    int m_connectionCount = 0;
    Promise<> m_sendTail;
};

class DesktopCoreTransportBinding : public std::enable_shared_from_this<DesktopCoreTransportBinding> {
public:
    static std::shared_ptr<DesktopCoreTransportBinding> create(std::shared_ptr<IPCCoreTransport> first);

    QCoro::Task<> open();
    QCoro::Task<> send(QByteArray message);
    QCoro::Task<TransportConnected> waitUntilConnected(qint64 limitMs);
    // Swaps in a fresh transport; the old one is closed first. Fails once the
    // binding is closed.
    QCoro::Task<> replace(std::shared_ptr<IPCCoreTransport> transport);
    QCoro::Task<> close();

    DesktopTransportState state() const { return m_transport->state(); }
    QString socketPath() const { return m_transport->socketPath(); }
    const std::shared_ptr<IPCCoreTransport> &transport() const { return m_transport; }
    const EventStream<DesktopTransportEvent> &events() const { return m_events; }
    const EventStream<QByteArray> &frames() const { return m_frames; }
    bool isClosed() const { return m_closing.has_value(); }

private:
    explicit DesktopCoreTransportBinding(std::shared_ptr<IPCCoreTransport> first);
    void bind(const std::shared_ptr<IPCCoreTransport> &transport);
    void unbind();
    QCoro::Task<> runClose();

    std::shared_ptr<IPCCoreTransport> m_transport;
    EventStream<DesktopTransportEvent> m_events;
    EventStream<QByteArray> m_frames;
    Subscription m_eventForward;
    Subscription m_frameForward;
    std::optional<Promise<>> m_closing;
};
