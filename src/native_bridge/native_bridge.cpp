/*
 * Guards one optional control-socket server and a lock-protected set of process ids. initApp() has
 * to run first, since starting, sending and stopping each check for it and throw otherwise. A
 * restart or stop ends the old server's stream before m_server changes, so m_server is either null
 * or the server in use.
 */
#include "native_bridge/native_bridge.h"

#include "native_bridge/ipc_server.h"

#include "foundation/async.h"

void IpcPeerPolicy::allow(qint64 pid)
{
    std::lock_guard lock(m_mutex);
    // Zero and negative ids are dropped, so allow(0) leaves the set as it was.
    if (pid > 0)
        m_pids.insert(pid);
}

void IpcPeerPolicy::revoke(qint64 pid)
{
    std::lock_guard lock(m_mutex);
    m_pids.remove(pid);
}

bool IpcPeerPolicy::isAllowed(qint64 pid) const
{
    std::lock_guard lock(m_mutex);
    return pid > 0 && m_pids.contains(pid);
}

IpcPeerPolicy &ipcPeerPolicy()
{
    static IpcPeerPolicy policy;
    return policy;
}

NativeBridge::NativeBridge() = default;

NativeBridge::~NativeBridge()
{
    if (m_server) {
        m_server->stop();
        delete m_server;
    }
}

NativeBridge &NativeBridge::shared()
{
    // Never deleted, so the reference stays valid even during static destruction.
    static NativeBridge *bridge = new NativeBridge();
    return *bridge;
}

void NativeBridge::initApp()
{
    if (m_initialised)
        throw NativeBridgeError(QStringLiteral("NativeBridge is already initialised"));
    m_initialised = true;
}

void NativeBridge::requireInitialised() const
{
    if (!m_initialised)
        throw NativeBridgeError(QStringLiteral("NativeBridge is not initialised"));
}

std::shared_ptr<EventStream<QByteArray>> NativeBridge::restartIpcServer(const QString &path)
{
    requireInitialised();
    if (m_server) {
        // The old server has to give up its socket before the new one listens, possibly at the
        // same path. deleteLater() keeps the object alive until control returns to the event loop.
        m_server->stop();
        m_server->deleteLater();
        m_server = nullptr;
    }
    m_server = new IpcServer(path, this);
    auto frames = m_server->frames();
    m_server->start();
    return frames;
}

QCoro::Task<> NativeBridge::sendIpcMessage(QByteArray message)
{
    requireInitialised();
    if (!m_server)
        throwError(NativeBridgeError(QStringLiteral("IPC server is not running")));
    m_server->send(message);
    co_return;
}

QCoro::Task<> NativeBridge::stopIpcServer()
{
    requireInitialised();
    if (m_server) {
        m_server->stop();
        m_server->deleteLater();
        m_server = nullptr;
    }
    co_return;
}
