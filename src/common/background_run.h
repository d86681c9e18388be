#pragma once
// Runs a function on a short-lived background worker and hands its value, or
// the very exception it threw, back to the awaiting coroutine.

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace background_detail {

template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// Rethrows outside the coroutine body (GCC 12 mishandles throws inside it).
template <typename T>
T take(const Outcome<T> &outcome)
{
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return *outcome.value;
}

} // namespace background_detail

// fn runs on the worker with what it captured (copy the inputs into it).
template <typename F, typename T = std::invoke_result_t<F &>>
QCoro::Task<T> runInBackground(F fn)
{
    QFuture<background_detail::Outcome<T>> future = QtConcurrent::run([fn = std::move(fn)]() mutable {
        background_detail::Outcome<T> outcome;
        try {
            outcome.value.emplace(fn());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    co_await qCoro(future).waitForFinished();
    co_return background_detail::take(future.result());
}
