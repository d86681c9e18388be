#pragma once
// A clock for tests: time moves only when advance() is called, and timers
// fire in due order while it moves. Installs itself as the process clock.

#include "foundation/clock.h"

#include <QList>
#include <QPointer>

class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 startWallMs = 1'700'000'000'000LL);
    ~FakeClock() override;

    qint64 nowMs() const override { return m_wallStart + m_elapsed; }
    qint64 monotonicMs() const override { return m_elapsed; }
    std::unique_ptr<Timer> createTimer(QObject *parent = nullptr) override;

    // Moves time forward by ms, firing every timer that falls due on the way
    // (and running the event loop after each, so resumed coroutines proceed).
    void advance(qint64 ms);
    // Runs pending events without moving time.
    static void flush();
    // Jumps the wall clock (not the monotonic one), e.g. a clock set back.
    void setWallOffset(qint64 deltaMs) { m_wallStart += deltaMs; }

    int activeTimerCount() const;

private:
    friend class FakeTimer;
    qint64 m_wallStart;
    qint64 m_elapsed = 0;
    QList<QPointer<class FakeTimer>> m_timers;
};

class FakeTimer final : public Timer {
public:
    FakeTimer(FakeClock *clock, QObject *parent) : Timer(parent), m_clock(clock) {}
    void start(qint64 ms) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    qint64 dueAt() const { return m_due; }
    qint64 sequence() const { return m_seq; }
    void fire();

private:
    FakeClock *m_clock;
    bool m_active = false;
    qint64 m_due = 0;
    qint64 m_seq = 0;
};
