/*
 * Drives time by hand. The clock installs itself as the process clock, its timers note when they
 * fall due, and advance() steps from one due time to the next, firing a timer and running the
 * event loop each time, until it reaches the target.
 */
#include "support/fake_clock.h"

#include <QCoreApplication>

namespace {
// Numbers the starts of all timers, so that those due at the same moment fire in the order they
// were started.
qint64 g_sequence = 0;
}

FakeClock::FakeClock(qint64 startWallMs) : m_wallStart(startWallMs) { Clock::setInstance(this); }

FakeClock::~FakeClock()
{
    if (&Clock::instance() == this)
        Clock::setInstance(nullptr);
}

std::unique_ptr<Timer> FakeClock::createTimer(QObject *parent)
{
    auto timer = std::make_unique<FakeTimer>(this, parent);
    m_timers.append(timer.get());
    return timer;
}

void FakeTimer::start(qint64 ms)
{
    m_interval = ms;
    m_due = m_clock->m_elapsed + qMax<qint64>(0, ms);
    m_seq = ++g_sequence;
    m_active = true;
}

void FakeTimer::fire()
{
    // The state is settled before the signal, so a slot can stop or restart the timer.
    if (m_singleShot)
        m_active = false;
    else
        start(m_interval);
    emit timeout();
}

void FakeClock::flush()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_elapsed + ms;
    flush();
    for (;;) {
        // Searched afresh each round, since slots may create, stop or delete timers.
        m_timers.removeIf([](const QPointer<FakeTimer> &t) { return t.isNull(); });
        FakeTimer *next = nullptr;
        for (const auto &t : m_timers) {
            if (!t->isActive() || t->dueAt() > target)
                continue;
            if (!next || t->dueAt() < next->dueAt() || (t->dueAt() == next->dueAt() && t->sequence() < next->sequence()))
                next = t;
        }
        if (!next)
            break;
        m_elapsed = qMax(m_elapsed, next->dueAt());
        next->fire();
        flush();
    }
    m_elapsed = target;
    flush();
}

int FakeClock::activeTimerCount() const
{
    int n = 0;
    for (const auto &t : m_timers)
        if (t && t->isActive())
            ++n;
    return n;
}
