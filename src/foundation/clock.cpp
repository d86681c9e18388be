/*
 * Supplies wall time, monotonic time and timers from the operating system until another clock is
 * installed through setInstance. SystemTimer wraps a QTimer and passes its timeout on as
 * Timer::timeout, the signal that singleShot waits for.
 */
#include "foundation/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <limits>

namespace {

class SystemTimer final : public Timer {
public:
    explicit SystemTimer(QObject *parent) : Timer(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    }
    void start(qint64 ms) override
    {
        m_interval = ms;
        m_timer.setSingleShot(m_singleShot);
        // QTimer takes an int, so the delay is held between 0 and the largest int: start(-5) fires
        // at once, while interval() still answers -5.
        m_timer.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

SystemClock &systemClock()
{
    static SystemClock clock;
    return clock;
}

Clock *g_clock = nullptr;

} // namespace

Clock &Clock::instance() { return g_clock ? *g_clock : systemClock(); }

void Clock::setInstance(Clock *clock) { g_clock = clock; }

void Clock::singleShot(qint64 ms, QObject *context, std::function<void()> fn)
{
    // Released from its unique_ptr and without a parent, the timer has to delete itself, after
    // firing or when the context dies.
    auto timer = createTimer().release();
    timer->setSingleShot(true);
    QPointer<QObject> guard(context);
    // A null guard can mean that no context was given or that it has died. This flag tells them
    // apart, so fn still runs without a context.
    const bool guarded = context != nullptr;
    QObject::connect(timer, &Timer::timeout, timer, [timer, guard, guarded, fn = std::move(fn)]() {
        timer->deleteLater();
        if (!guarded || guard)
            fn();
    });
    if (context)
        QObject::connect(context, &QObject::destroyed, timer, [timer]() { timer->deleteLater(); });
    timer->start(ms);
}

qint64 SystemClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

qint64 SystemClock::coarseNowMs() const
{
#ifdef CLOCK_REALTIME_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
#endif
    return nowMs();
}

qint64 SystemClock::monotonicMs() const
{
    // The origin is the first call, which starts the timer.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

std::unique_ptr<Timer> SystemClock::createTimer(QObject *parent) { return std::make_unique<SystemTimer>(parent); }
