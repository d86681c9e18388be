/*
 * Puts calls and coroutine resumptions on the Qt event loop as queued calls, so they run after the
 * current work. Without an application object there is no target to post to, and they run at once
 * in the caller.
 */
#include "foundation/async.h"

#include "foundation/logging.h"

#include <QMetaObject>

namespace async_detail {

void resumeLater(std::coroutine_handle<> handle)
{
    QObject *target = QCoreApplication::instance();
    if (!target) {
        handle.resume();
        return;
    }
    QMetaObject::invokeMethod(target, [handle]() { handle.resume(); }, Qt::QueuedConnection);
}

void callLater(std::function<void()> fn)
{
    QObject *target = QCoreApplication::instance();
    if (!target) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

void logDetachedFailure(const QString &label, const QString &error)
{
    commonPrint().log(label.isEmpty() ? error : label + QStringLiteral(" ===> ") + error, LogLevel::warning);
}

} // namespace async_detail

QCoro::Task<> sleepFor(qint64 ms)
{
    Promise<> done;
    // The callback's copy of the promise shares its state, so completing it queues this
    // coroutine's resumption.
    Clock::instance().singleShot(ms, nullptr, [done]() { done.complete(); });
    co_await done;
}

void postToEventLoop(std::function<void()> fn, QObject *context)
{
    // With a context, a call still queued when that object is destroyed is dropped.
    QObject *target = context ? context : QCoreApplication::instance();
    if (!target) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}
