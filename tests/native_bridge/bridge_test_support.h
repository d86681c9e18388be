#pragma once
// Helpers shared by the native bridge and core bridge tests.

#include "foundation/errors.h"
#include "foundation/logging.h"
#include "support/test_util.h"

#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Collects the application's log lines while alive.
class IpcLogCapture {
public:
    IpcLogCapture()
    {
        commonPrint().setConsoleObserver([this](LogLevel level, const QString &line) {
            std::lock_guard lock(m_mutex);
            m_lines.append({level, line});
        });
    }
    ~IpcLogCapture() { commonPrint().setConsoleObserver({}); }

    // Number of lines at level whose text (without the "[APP] " prefix) contains text.
    int count(const QString &text, LogLevel level) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto &[lineLevel, line] : m_lines)
            if (lineLevel == level && line.contains(text))
                ++n;
        return n;
    }
    int countExact(const QString &text, LogLevel level) const
    {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto &[lineLevel, line] : m_lines)
            if (lineLevel == level && line == QStringLiteral("[APP] ") + text)
                ++n;
        return n;
    }
    QList<QPair<LogLevel, QString>> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    QList<QPair<LogLevel, QString>> m_lines;
};

// The outcome of a task that a test lets run while it drives the event loop
// (and possibly a fake clock).
template <typename T>
struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;

    bool failed() const { return done && error; }
    QString errorText() const { return error ? exceptionText(error) : QString(); }
    // The error as type E, or nullptr.
    template <typename E>
    const E *errorAs() const
    {
        if (!error)
            return nullptr;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            m_kept = std::make_shared<E>(e);
            return static_cast<const E *>(m_kept.get());
        } catch (...) {
        }
        return nullptr;
    }

private:
    mutable std::shared_ptr<void> m_kept;
};

template <typename T>
std::shared_ptr<Outcome<T>> track(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    [](QCoro::Task<T> inner, std::shared_ptr<Outcome<T>> out) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                out->value = true;
            } else {
                out->value = co_await std::move(inner);
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
    }(std::move(task), outcome);
    return outcome;
}

// Runs the event loop until the task ends and answers its value or rethrows
// its error; a task still running after timeoutMs throws std::runtime_error.
template <typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 5000)
{
    auto outcome = track(std::move(task));
    if (!testutil::waitUntil([&] { return outcome->done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return *outcome->value;
}
