#pragma once
// QCoro::waitFor does not pass a task's error on (it would wait forever), so
// tests that expect a failure run the task through errorOf.

#include <qcoro/qcorotask.h>

#include <exception>

template <typename T>
std::exception_ptr errorOf(QCoro::Task<T> task)
{
    std::exception_ptr error;
    QCoro::waitFor([](QCoro::Task<T> inner, std::exception_ptr *out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *out = std::current_exception();
        }
    }(std::move(task), &error));
    return error;
}
