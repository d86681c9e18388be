/*
 * Runs address lookups as a chain of sessions in which the newest wins. startCheck() goes through
 * the debouncer to checkIp(), which opens a session by raising m_generation and replacing m_token,
 * shows the loading state and awaits the lookup. An address is published at once, a failure
 * through delayTimeoutDisplay(). Work that resumes late compares its generation with the current
 * one and gives up when they differ.
 */
#include "providers/network_detection.h"

#include "foundation/logging.h"
#include "foundation/timing.h"

NetworkDetection::NetworkDetection(IpLookup lookup, std::shared_ptr<cells::Cell<bool>> init,
                                   std::shared_ptr<cells::Cell<std::optional<qint64>>> runTime)
    : Cell(QStringLiteral("networkDetectionProvider"), NetworkDetectionState{true, std::nullopt}),
      m_lookup(std::move(lookup)), m_init(std::move(init)), m_runTime(std::move(runTime))
{
}

NetworkDetection::~NetworkDetection()
{
    *m_alive = false;
    // The debounced call captures this, so a pending one must not outlive the object.
    debouncer().cancel(TaskKey(FunctionTag::checkIp));
}

void NetworkDetection::startCheck()
{
    std::weak_ptr<bool> alive = m_alive;
    debouncer().call(
        TaskKey(FunctionTag::checkIp),
        [this, alive]() -> QCoro::Task<> {
            if (alive.expired() || isDisposed())
                return []() -> QCoro::Task<> { co_return; }();
            return checkIp();
        },
        kDebounceMs);
}

QCoro::Task<> NetworkDetection::checkIp()
{
    if (!m_init->value())
        co_return;
    const bool running = m_runTime->value().has_value();
    // m_lastCheckRunning is empty before the first check, so that one is not skipped. Stopped
    // after stopped with an address ends here; a change between running and stopped looks up
    // again.
    if (!running && m_lastCheckRunning == std::optional<bool>(false) && value().ipInfo)
        co_return;
    auto token = std::make_shared<CheckCancellation>();
    const quint64 generation = resetCheckSession(token);
    commonPrint().log(QStringLiteral("checkIp start"));
    set(NetworkDetectionState{true, std::nullopt});
    m_lastCheckRunning = running;

    std::weak_ptr<bool> alive = m_alive;
    QCoro::Task<Result<IpInfo>> lookup = m_lookup(token);
    const Result<IpInfo> result = co_await std::move(lookup);
    commonPrint().log(QStringLiteral("checkIp res: ") + result.toString());
    // The wait may have outlasted the object, so alive is tested before any member is read.
    if (alive.expired() || isDisposed() || m_generation != generation || m_token != token)
        co_return;
    if (result.data)
        set(NetworkDetectionState{false, result.data});
    else
        delayTimeoutDisplay(generation);
}

quint64 NetworkDetection::resetCheckSession(std::shared_ptr<CheckCancellation> token)
{
    m_displayTimer.reset();
    ++m_generation;
    // The new token is in place before the old one is cancelled, so a callback run by cancel()
    // already sees the new session.
    std::shared_ptr<CheckCancellation> previous = std::exchange(m_token, std::move(token));
    if (previous)
        previous->cancel();
    return m_generation;
}

void NetworkDetection::delayTimeoutDisplay(quint64 generation)
{
    m_displayTimer = Clock::instance().createTimer();
    m_displayTimer->setSingleShot(true);
    QObject::connect(m_displayTimer.get(), &Timer::timeout, [this, generation, alive = std::weak_ptr<bool>(m_alive)]() {
        if (alive.expired())
            return;
        if (isDisposed() || m_generation != generation || value().ipInfo)
            return;
        set(NetworkDetectionState{false, std::nullopt});
    });
    m_displayTimer->start(kFailureDisplayMs);
}

void NetworkDetection::dispose()
{
    if (isDisposed())
        return;
    resetCheckSession(nullptr);
    debouncer().cancel(TaskKey(FunctionTag::checkIp));
    Cell::dispose();
}
