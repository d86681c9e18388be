/*
 * Turns state changes, guard ticks, the start-up repair and the exit's clearing into jobs on one
 * serial queue, so they run one after another in the order they were queued. The setters drop
 * repeated values before they queue or rebuild anything. Jobs capture the shared NetworkCleanup
 * and copies of their values, not the manager. m_tail is the completion of the latest job, which
 * idle awaits, and m_exiting shuts out states and guard ticks once stopForExit has been called.
 */
#include "core/system/proxy_manager.h"

#include "foundation/logging.h"
#include "foundation/masking.h"

ProxyManager::ProxyManager(std::shared_ptr<NetworkCleanup> cleanup, SystemDnsCoordinator *dns, QObject *parent)
    : QObject(parent), m_cleanup(std::move(cleanup))
{
    m_tail.complete();
    // The repair job answers true, so its empty failure text is not logged.
    queue(
        [cleanup = m_cleanup, dns]() {
            // The values go in as parameters because a coroutine copies those into its frame;
            // captures would stay in the lambda object, which may be gone when the coroutine
            // resumes.
            return [](std::shared_ptr<NetworkCleanup> c, SystemDnsCoordinator *d) -> QCoro::Task<bool> {
                co_await c->recoverFromAbnormalExit(d);
                co_return true;
            }(cleanup, dns);
        },
        QString());
}

ProxyManager::~ProxyManager()
{
    if (m_guard)
        m_guard->stop();
    queue([cleanup = m_cleanup]() { return cleanup->stopSystemProxy(); }, QStringLiteral("clear system proxy failed"));
}

void ProxyManager::queue(std::function<QCoro::Task<bool>()> job, QString failureText)
{
    Promise<> done;
    m_tail = done;
    auto run = [job = std::move(job), failureText, done]() -> QCoro::Task<> {
        try {
            QCoro::Task<bool> work = job();
            const bool ok = co_await std::move(work);
            if (!ok)
                commonPrint().log(failureText, LogLevel::warning);
        } catch (...) {
            commonPrint().log(QStringLiteral("update system proxy failed: ") + compactError(std::current_exception()), LogLevel::warning);
        }
        // Reached after a false result or an exception too; otherwise idle would wait forever on a
        // failed job.
        done.complete();
    };
    fireAndForget(m_chain.add(std::move(run)), QStringLiteral("system proxy chain"));
}

QCoro::Task<bool> ProxyManager::applySystemProxy(std::shared_ptr<NetworkCleanup> cleanup, int port, QStringList bypass)
{
    if (port <= 0) {
        commonPrint().log(QStringLiteral("skip system proxy: invalid mixed port %1").arg(port), LogLevel::warning);
        co_return false;
    }
    QCoro::Task<bool> start = cleanup->startSystemProxy(port, std::move(bypass));
    co_return co_await std::move(start);
}

void ProxyManager::setProxyState(const ProxyState &state)
{
    if (m_exiting)
        return;
    if (m_state && *m_state == state)
        return;
    // Remembered when queued, not when applied: setting the same state again does not retry a
    // failed update, though a running guard applies the proxy again at its next tick.
    m_state = state;
    queue(
        [cleanup = m_cleanup, state]() -> QCoro::Task<bool> {
            if (state.isStart && state.systemProxy)
                return applySystemProxy(cleanup, state.port, state.bypassDomain);
            return cleanup->stopSystemProxy();
        },
        QStringLiteral("update system proxy failed"));
}

void ProxyManager::setGuardParams(const std::optional<ProxyGuardParams> &params)
{
    if (m_exiting)
        return;
    // The outer optional tells "not set yet" from "set to none", so a first call without
    // parameters is recorded and a second one returns here.
    if (m_guardParams && *m_guardParams == params)
        return;
    m_guardParams = params;
    if (m_guard)
        m_guard->stop();
    m_guard.reset();
    if (!params)
        return;
    m_guard = Clock::instance().createTimer(this);
    connect(m_guard.get(), &Timer::timeout, this, [this]() {
        if (m_exiting || !m_guardParams || !*m_guardParams)
            return;
        // The job gets its own copy, as the parameters may change before its turn comes.
        const ProxyGuardParams current = **m_guardParams;
        queue([cleanup = m_cleanup, current]() { return applySystemProxy(cleanup, current.port, current.bypassDomain); },
              QStringLiteral("proxy guard refresh failed"));
    });
    // Widened before the multiplication, so the product is computed in 64 bits; a period of 5
    // gives 5000.
    m_guard->start(qint64(params->period) * 1000);
}

QCoro::Task<> ProxyManager::idle()
{
    // Awaits a copy of the tail, so jobs queued during the wait are not waited for.
    const Promise<> tail = m_tail;
    co_await tail;
}

QCoro::Task<bool> ProxyManager::stopForExit(bool flushDns)
{
    if (!m_exiting) {
        m_exiting = true;
        if (m_guard)
            m_guard->stop();
    }
    // The queue reports only that a job ended, so the outcome comes back through this promise;
    // each path of the job has to complete it or the caller would hang.
    Promise<bool> result;
    queue(
        [cleanup = m_cleanup, flushDns, result, cleared = m_clearedForExit]() -> QCoro::Task<bool> {
            return [](std::shared_ptr<NetworkCleanup> c, bool flush, Promise<bool> r, std::shared_ptr<bool> done) -> QCoro::Task<bool> {
                // Nothing queues a proxy change once the exit began: after a
                // clearing that succeeded, a later one (the exit's last) has
                // nothing left to clear and need not run the host commands
                // again.
                if (*done) {
                    r.complete(true);
                    co_return true;
                }
                bool stopped = false;
                try {
                    QCoro::Task<bool> stopping = c->stopSystemProxy(flush);
                    stopped = co_await std::move(stopping);
                } catch (...) {
                    // The caller gets false, while the rethrow lets queue log the reason.
                    r.complete(false);
                    throw;
                }
                *done = stopped;
                r.complete(stopped);
                co_return stopped;
            }(cleanup, flushDns, result, cleared);
        },
        QStringLiteral("clear system proxy at exit failed"));
    co_return co_await result;
}
