#pragma once
// Helpers of the preference, migration and global-state tests.

#include "support/log_capture.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>

// The captured lines at level that contain text.
inline QStringList linesMatching(const LogCapture &logs, const QString &text, LogLevel level)
{
    QStringList found;
    for (const auto &[lineLevel, line] : logs.lines)
        if (lineLevel == level && line.contains(text))
            found.append(line);
    return found;
}

// QCoro::waitFor does not pass a task's error on (it would wait forever), so
// tests that expect a failure run the task through errorOf.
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
