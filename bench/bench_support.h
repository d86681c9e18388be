#pragma once
// Helpers shared by the benchmarks: running coroutines to their end on the
// event loop, and reading the process's resident memory.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace benchutil {

// Runs the event loop until done() holds; false when timeoutMs passed first.
inline bool pumpUntil(const std::function<bool()> &done, int timeoutMs = 120'000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs a task to its end on the event loop: its value, or its error thrown
// here; "timed out" when it has not ended within timeoutMs.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 120'000)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    [](QCoro::Task<T> inner, auto *out, std::exception_ptr *err, bool *finished) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                *out = true;
            } else {
                *out = co_await std::move(inner);
            }
        } catch (...) {
            *err = std::current_exception();
        }
        *finished = true;
    }(std::move(task), &value, &error, &done);
    if (!pumpUntil([&] { return done; }, timeoutMs))
        throw std::runtime_error("timed out");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when unknown.
inline qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Makes VmHWM start again from the current resident size.
inline bool resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace benchutil
