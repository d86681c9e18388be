#pragma once
// One injectable source of time: wall time, monotonic time and timers.
// Production uses the system clock; tests install a fake and move time by hand.

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>

class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(qint64 ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    qint64 interval() const { return m_interval; }

signals:
    void timeout();

protected:
    bool m_singleShot = false;
    qint64 m_interval = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Wall time, milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
    // Wall time that may lag by a few milliseconds, cheaper to read; for
    // stamps of whole seconds taken by the thousand.
    virtual qint64 coarseNowMs() const { return nowMs(); }
    // Monotonic time in milliseconds from an arbitrary origin.
    virtual qint64 monotonicMs() const = 0;
    virtual std::unique_ptr<Timer> createTimer(QObject *parent = nullptr) = 0;

    // The process-wide clock. setInstance(nullptr) restores the system clock.
    static Clock &instance();
    static void setInstance(Clock *clock);

    // Runs fn once after ms on the context's thread; nothing happens when the
    // context is destroyed first.
    void singleShot(qint64 ms, QObject *context, std::function<void()> fn);
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
    qint64 coarseNowMs() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<Timer> createTimer(QObject *parent = nullptr) override;
};
