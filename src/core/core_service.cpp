#include "core/core_service.h"

#include "foundation/app_path.h"

#include <QPointer>

CoreService::CoreService(Options options) : m_options(std::move(options)) { assemble(); }

void CoreService::assemble()
{
    const QString socketPath = m_options.socketPath.isEmpty() ? unixSocketPath() : m_options.socketPath;
    const IpcServerOperations ops = m_options.serverOperations.value_or(nativeIpcServerOperations());
    auto launcher = std::make_shared<DirectCoreLauncher>(m_options.corePath, m_options.recordPath);
    auto resolver = std::make_shared<HelperLauncherResolver>(launcher);
    m_lifecycle = DesktopCoreLifecycle::create(
        resolver, [socketPath, ops]() { return IPCCoreTransport::create(socketPath, ops); }, m_options.timeouts);
    CoreEventManager *bus = m_options.eventBus ? m_options.eventBus : &coreEventManager();
    m_rpc = CoreRpcClient::create(m_lifecycle->binding(), bus);
    m_crashSubscription = m_lifecycle->failures().listen([this, bus](const DesktopCoreFailure &failure) {
        const QString data = crashData(failure);
        bus->sendEvent(CoreEvent{CoreEventType::crash, Json(data.toStdString())});
        emit crashed(data);
    });
}

CoreService::~CoreService() = default;

QString CoreService::crashData(const DesktopCoreFailure &failure) { return failure.causeText().value_or(QStringLiteral("core done")); }

QCoro::Task<CoreLifecycleResult> CoreService::start() { return m_lifecycle->start(); }
QCoro::Task<CoreLifecycleResult> CoreService::stop() { return m_lifecycle->stop(); }
QCoro::Task<CoreLifecycleResult> CoreService::restart() { return m_lifecycle->restart(); }

QCoro::Task<CoreLifecycleResult> CoreService::close()
{
    if (!m_closing) {
        m_closing = Promise<CoreLifecycleResult>();
        [](std::shared_ptr<DesktopCoreLifecycle> lifecycle, std::shared_ptr<CoreRpcClient> rpc, QPointer<CoreService> service,
           Promise<CoreLifecycleResult> answer) -> QCoro::Task<> {
            std::exception_ptr error;
            CoreLifecycleResult result;
            try {
                result = co_await lifecycle->close();
            } catch (...) {
                error = std::current_exception();
            }
            auto closing = rpc->close();
            co_await std::move(closing);
            // Whatever the close answered, no crash is reported from here on.
            if (service)
                service->m_crashSubscription.cancel();
            if (error)
                answer.fail(error);
            else
                answer.complete(result);
        }(m_lifecycle, m_rpc, QPointer<CoreService>(this), *m_closing);
    }
    const auto answer = *m_closing;
    co_return co_await answer;
}

QCoro::Task<> CoreService::reopen()
{
    if (!m_closing)
        co_return;
    const Promise<CoreLifecycleResult> closing = *m_closing;
    // The old core, transport and call client are gone only once the close
    // has answered (whatever it answered): the fresh ones reuse the socket path.
    co_await closing.settled();
    // Another caller that waited on the same close may have reopened already.
    if (m_closing && *m_closing == closing) {
        m_closing.reset();
        assemble();
    }
}

CoreService &coreService()
{
    static CoreService *service = []() {
        CoreService::Options options;
        // The application's support folder as it is at each start (a later
        // run in the process may use another).
        options.recordPath = []() { return appPath().homeDirPath() + QStringLiteral("/core_process.json"); };
        return new CoreService(std::move(options));
    }();
    return *service;
}
