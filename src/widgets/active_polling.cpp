/*
 * Repeats one page's poll coroutine for as long as the page is attached, active and in the
 * foreground. Changes to those conditions go through sync(), which starts or stops the loop;
 * runPoll() awaits the poll and schedule() arms a one-shot timer for the next run. Stopping does
 * not cancel a suspended coroutine, so m_generation is what tells a late one that it has been
 * superseded.
 */
#include "widgets/active_polling.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/logging.h"

#include <QPointer>

ActivePolling::ActivePolling(QString hostName, Poll poll, bool foreground, QObject *parent)
    : QObject(parent), m_hostName(std::move(hostName)), m_poll(std::move(poll)), m_foreground(foreground)
{
}

ActivePolling::~ActivePolling() = default;

void ActivePolling::attach()
{
    m_attached = true;
    sync();
}

// Clears m_foreground too, so a later attach() on its own starts nothing until setForeground(true)
// is called.
void ActivePolling::detach()
{
    m_foreground = false;
    m_attached = false;
    stopPolling();
}

void ActivePolling::setPageActive(bool active)
{
    if (active == m_pageActive)
        return;
    m_pageActive = active;
    sync();
}

void ActivePolling::setForeground(bool foreground)
{
    if (foreground == m_foreground)
        return;
    m_foreground = foreground;
    sync();
}

void ActivePolling::sync()
{
    if (canPoll())
        startPolling();
    else
        stopPolling();
}

void ActivePolling::startPolling()
{
    if (!canPoll() || m_polling)
        return;
    m_polling = true;
    const int generation = ++m_generation;
    fireAndForget(runPoll(generation), m_hostName + QStringLiteral(" poll"));
}

// The bump outdates a run still suspended in m_poll. Started at generation 1, stopped at 2 and
// restarted at 3, the old run still fails the comparison although m_polling is true again.
void ActivePolling::stopPolling()
{
    m_polling = false;
    ++m_generation;
    m_timer.reset();
}

bool ActivePolling::isCurrentPoll(int generation) const
{
    return canPoll() && m_polling && generation == m_generation;
}

QCoro::Task<void> ActivePolling::runPoll(int generation)
{
    // The object may be destroyed while the poll is suspended, so no member may be touched after
    // the await until this guard has been tested.
    QPointer<ActivePolling> self(this);
    IsCurrent isCurrent = [self, generation]() { return self && self->isCurrentPoll(generation); };
    QString failure;
    try {
        auto task = m_poll(isCurrent);
        co_await std::move(task);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!self)
        co_return;
    // Null means that nothing was thrown; an exception with an empty message gives an empty but
    // non-null string and is still logged. A failure does not end the loop.
    if (!failure.isNull())
        commonPrint().log(m_hostName + QStringLiteral(" poll error: ") + failure, LogLevel::warning);
    if (isCurrentPoll(generation))
        schedule(generation);
}

void ActivePolling::schedule(int generation)
{
    m_timer = Clock::instance().createTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &Timer::timeout, this, [this, generation]() {
        // The timer is forgotten later, never inside its own signal.
        if (isCurrentPoll(generation))
            fireAndForget(runPoll(generation), m_hostName + QStringLiteral(" poll"));
    });
    m_timer->start(kIntervalMs);
}
