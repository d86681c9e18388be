#pragma once
// The application's native bridge: serves the control socket that the proxy
// core connects to and reports what happens there as a stream of frames.
//
// Frames (byte 0 is the kind, the rest the payload):
//   0 ready: the server listens
//   1 connected: the core's process id, 4 bytes unsigned little-endian
//   2 disconnected
//   3 data: one message of the core
//   4 error: UTF-8 text
//
// Only a peer running as this user whose process id was registered as a
// launched core (IpcPeerPolicy) is accepted; any other connection is refused
// and logged. One core at a time.

#include "native_bridge/event_stream.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace ipc {
enum FrameKind : char { frameReady = 0, frameConnected = 1, frameDisconnected = 2, frameData = 3, frameError = 4 };
} // namespace ipc

// An error of the native bridge; what() is the bridge's error text.
class NativeBridgeError : public std::runtime_error {
public:
    explicit NativeBridgeError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Process ids of the core processes this application launched.
class IpcPeerPolicy {
public:
    void allow(qint64 pid);
    void revoke(qint64 pid);
    bool isAllowed(qint64 pid) const;

private:
    mutable std::mutex m_mutex;
    QSet<qint64> m_pids;
};

IpcPeerPolicy &ipcPeerPolicy();

class IpcServer;

class NativeBridge : public QObject {
    Q_OBJECT
public:
    NativeBridge();
    ~NativeBridge() override;

    // The process-wide bridge.
    static NativeBridge &shared();

    // Must run once before any other operation; a second call is refused.
    void initApp();
    bool isInitialised() const { return m_initialised; }

    // (Re)starts the server at path, replacing a server started before (whose
    // stream ends). The ready frame, or an error, arrives on the returned
    // stream after this call returned. The stream ends when the server stops.
    std::shared_ptr<EventStream<QByteArray>> restartIpcServer(const QString &path);
    // Hands one message to the connected core.
    QCoro::Task<> sendIpcMessage(QByteArray message);
    // Stops the server and drops the connection.
    QCoro::Task<> stopIpcServer();

private:
    void requireInitialised() const;

    bool m_initialised = false;
    IpcServer *m_server = nullptr;
};
