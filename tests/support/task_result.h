/*
 * Lets a test that is not a coroutine observe one. A wrapper coroutine awaits the task, stores a
 * value or the exception in a record it shares with the caller, and sets done last. Waiting polls
 * done while pumping the event loop, so an application object must exist. A failed task also
 * counts as finished, so callers check error as well.
 */
#pragma once
// Runs a task to completion from a plain test body: the result (or the error)
// lands in a shared record that the test waits for with finish().
#include "foundation/errors.h"
#include "support/test_util.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace testutil {

template <typename T>
struct Result {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QString errorText() const
    {
        // Rethrowing is the only way to read an exception_ptr; without an error the text is empty.
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception &e) {
            return exceptionText(e);
        }
        return {};
    }
};

template <typename T>
std::shared_ptr<Result<T>> run(QCoro::Task<T> task)
{
    auto out = std::make_shared<Result<T>>();
    // The lambda captures nothing: parameters are moved into the coroutine frame, while captures
    // would die with the temporary closure at the first suspension.
    [](QCoro::Task<T> t, std::shared_ptr<Result<T>> r) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                r->value.emplace(true);
            } else {
                r->value.emplace(co_await std::move(t));
            }
        } catch (...) {
            r->error = std::current_exception();
        }
        r->done = true;
    }(std::move(task), out);
    return out;
}

inline std::shared_ptr<Result<bool>> runVoid(QCoro::Task<> task)
{
    // A void task has no value to store, so true marks success.
    auto out = std::make_shared<Result<bool>>();
    [](QCoro::Task<> t, std::shared_ptr<Result<bool>> r) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            r->value.emplace(true);
        } catch (...) {
            r->error = std::current_exception();
        }
        r->done = true;
    }(std::move(task), out);
    return out;
}

template <typename T>
bool finish(const std::shared_ptr<Result<T>> &r, int ms = 15000)
{
    return testutil::waitUntil([r] { return r->done; }, ms);
}

} // namespace testutil
