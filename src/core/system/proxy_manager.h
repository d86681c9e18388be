#pragma once
// Keeps the system proxy in step with the derived proxy state: every change
// queues one update on a serial chain, and while the guard is on the proxy is
// re-applied every guard period. At creation it repairs a system proxy left
// behind by a run that ended abnormally: that repair is the chain's first job,
// so it never races the first update. Queued jobs hold only shared state, so
// they may outlive the manager; its destruction queues the final clear last.
// The exit clears the proxy on the same chain, after every job already
// queued, and from then on no start is queued: whenever the process ends,
// the system proxy is off or its marker is still there for the next start.

#include "core/system/network_cleanup.h"
#include "foundation/clock.h"
#include "foundation/task_queue.h"
#include "models/states.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

// Present only while the proxy runs with the system proxy on and the guard enabled.
struct ProxyGuardParams {
    int port = 0;
    QStringList bypassDomain;
    int period = 5; // whole seconds, already clamped to 5..600
    bool operator==(const ProxyGuardParams &) const = default;
};

class SystemDnsCoordinator;

class ProxyManager : public QObject {
    Q_OBJECT
public:
    // dns (may be null) must outlive the first job, the repair.
    ProxyManager(std::shared_ptr<NetworkCleanup> cleanup, SystemDnsCoordinator *dns, QObject *parent = nullptr);
    // Queues the clearing of the system proxy after every queued job, without waiting.
    ~ProxyManager() override;

    // Each state that differs from the previous one (the first always does)
    // queues an update: apply when running with the system proxy on, else clear.
    void setProxyState(const ProxyState &state);
    // A changed value rebuilds the guard timer (none when absent).
    void setGuardParams(const std::optional<ProxyGuardParams> &params);

    // Done when every job queued so far has run.
    QCoro::Task<> idle();

    // The exit's clearing: queued after every job queued so far; from the
    // first call on, proxy states and guard ticks queue nothing more. Gives
    // the stop's result (false when it failed or threw; the marker then stays).
    // A later call after one that succeeded answers true without clearing
    // again (nothing can have turned the proxy on in between).
    QCoro::Task<bool> stopForExit(bool flushDns);
    bool isExiting() const { return m_exiting; }
    bool guardRunning() const { return m_guard && m_guard->isActive(); }

private:
    void queue(std::function<QCoro::Task<bool>()> job, QString failureText);
    static QCoro::Task<bool> applySystemProxy(std::shared_ptr<NetworkCleanup> cleanup, int port, QStringList bypass);

    std::shared_ptr<NetworkCleanup> m_cleanup;
    std::optional<ProxyState> m_state;
    std::optional<std::optional<ProxyGuardParams>> m_guardParams;
    std::unique_ptr<Timer> m_guard;
    SerialAsyncQueue m_chain;
    Promise<> m_tail;
    bool m_exiting = false;
    // An exit clearing succeeded.
    std::shared_ptr<bool> m_clearedForExit = std::make_shared<bool>(false);
};
