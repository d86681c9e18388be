#pragma once
// The one object that assembles the core bridge: the process lifecycle over
// the control socket, offered to the core facade, and every unexpected loss of
// the core turned into a crash event.

#include "core/core_handler.h"
#include "core/core_rpc_client.h"
#include "core/desktop/desktop_core_lifecycle.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CoreService : public QObject, public CoreHandlerInterface {
    Q_OBJECT
public:
    struct Options {
        QString corePath = defaultCorePath();
        QString socketPath;  // empty: the process's control socket path
        // Where the started core is recorded, asked at each start, so a
        // start after a crash ends the core left behind; none: no record.
        std::function<QString()> recordPath;
        DesktopCoreTimeouts timeouts;
        // Empty: the process-wide native bridge.
        std::optional<IpcServerOperations> serverOperations;
        // The bus that receives the core's events; null: the process-wide one.
        CoreEventManager *eventBus = nullptr;
    };

    explicit CoreService(Options options);
    CoreService() : CoreService(Options{}) {}
    ~CoreService() override;

    QCoro::Task<CoreLifecycleResult> start();
    QCoro::Task<CoreLifecycleResult> stop();
    QCoro::Task<CoreLifecycleResult> restart();
    // Closes the lifecycle (and with it the transport) and the call client
    // and stops reporting crashes; the first call does the work, later calls share its answer.
    QCoro::Task<CoreLifecycleResult> close();
    // After a close, a later run in the process starts over: waits for the
    // close to finish, then makes a fresh lifecycle, call client and crash
    // report with the same options. Does nothing while the service is open;
    // callers that overlap share one fresh service.
    QCoro::Task<> reopen();
    bool isClosed() const { return m_closing.has_value(); }

    bool isConnected() const { return m_lifecycle->state().isRunning(); }
    DesktopCoreLifecycle &lifecycle() const { return *m_lifecycle; }
    // The stable transport front: messages in (frames) and out (send), and
    // connection events, for the call client.
    const std::shared_ptr<DesktopCoreTransportBinding> &binding() const { return m_lifecycle->binding(); }

    // One core call through the call client.
    QCoro::Task<Json> invokeMethod(CoreMethod method, Json arguments, std::optional<qint64> timeoutMs) override
    {
        return m_rpc->invoke(method, std::move(arguments), timeoutMs);
    }
    const std::shared_ptr<CoreRpcClient> &rpc() const { return m_rpc; }

    // The crash event's data for a lifecycle failure: its cause's text, or
    // "core done" when it has none.
    static QString crashData(const DesktopCoreFailure &failure);

signals:
    // One per unexpected loss of a running core.
    void crashed(const QString &data);

private:
    void assemble();

    Options m_options;
    std::shared_ptr<DesktopCoreLifecycle> m_lifecycle;
    std::shared_ptr<CoreRpcClient> m_rpc;
    Subscription m_crashSubscription;
    std::optional<Promise<CoreLifecycleResult>> m_closing;
};

// The single service of the application, made on first use.
CoreService &coreService();
