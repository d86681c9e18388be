#pragma once
// Starting and stopping the proxy core executable as a child process.

#include "foundation/async.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QProcess;

enum class CoreProcessOwner { direct };
QString wireName(CoreProcessOwner owner);

struct CoreProcessStopResult {
    // Whether the termination signal was delivered (false when the process had already ended).
    bool signalSent = false;
    // Whether the process's exit was seen within the stop limit.
    bool confirmed = false;
    bool operator==(const CoreProcessStopResult &) const = default;
};

// How a core process ended.
struct CoreProcessExit {
    int exitCode = 0;
    // Ended by a signal; the exit code means nothing then.
    bool crashed = false;
    bool operator==(const CoreProcessExit &) const = default;
    // "exit code 3" or "crashed".
    QString text() const;
};

class CoreProcessLease {
public:
    virtual ~CoreProcessLease() = default;
    virtual QString sessionId() const = 0;
    virtual qint64 pid() const = 0;
    virtual CoreProcessOwner owner() const = 0;
    virtual QCoro::Task<CoreProcessStopResult> stop(qint64 timeoutMs) = 0;
    // Completes when the process ended; a lease that cannot see its process
    // end never completes it.
    virtual Promise<CoreProcessExit> exited() const { return {}; }
};

class CoreProcessLauncher {
public:
    virtual ~CoreProcessLauncher() = default;
    virtual QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString socketPath, QString sessionId) = 0;
};

// "dravikCore" in the directory of the application's executable.
QString defaultCorePath();

class DirectCoreLauncher final : public CoreProcessLauncher {
public:
    // recordPath: where the started core is recorded (see CoreProcessRecord),
    // asked at each start; none or an empty path keeps no record.
    explicit DirectCoreLauncher(QString corePath = defaultCorePath(), std::function<QString()> recordPath = {});
    // Starts the core with the socket path as its only argument. Its process
    // id becomes the one peer the control socket accepts. Standard output is
    // discarded, standard error logged at warning level chunk by chunk (a
    // character split between two reads is kept for the next one).
    // With a record, a core an earlier run left behind is ended first, and
    // the new one is recorded until it ends. On Linux the core also gets the
    // termination signal when this process dies.
    QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString socketPath, QString sessionId) override;
    const QString &corePath() const { return m_corePath; }

private:
    QString m_corePath;
    std::function<QString()> m_recordPath;
};

class DirectCoreLease final : public CoreProcessLease, public std::enable_shared_from_this<DirectCoreLease> {
public:
    // recordPath: the record naming this core, removed when it ends (empty: none).
    DirectCoreLease(QString sessionId, std::unique_ptr<QProcess> process, QString recordPath = {});
    ~DirectCoreLease() override;

    QString sessionId() const override { return m_sessionId; }
    qint64 pid() const override { return m_pid; }
    CoreProcessOwner owner() const override { return CoreProcessOwner::direct; }
    // SIGTERM, then waits at most timeoutMs for the exit. A stop in flight or a
    // confirmed one is shared; after an unconfirmed one the next call signals again.
    QCoro::Task<CoreProcessStopResult> stop(qint64 timeoutMs) override;
    bool hasExited() const { return m_exited.isCompleted(); }
    Promise<CoreProcessExit> exited() const override { return m_exited; }

private:
    QCoro::Task<CoreProcessStopResult> runStop(qint64 timeoutMs);

    QString m_sessionId;
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
    QString m_recordPath;
    Promise<CoreProcessExit> m_exited;
    std::optional<Promise<CoreProcessStopResult>> m_stopping;
};

class HelperLauncherResolver {
public:
    explicit HelperLauncherResolver(std::shared_ptr<CoreProcessLauncher> launcher) : m_launcher(std::move(launcher)) {}
    virtual ~HelperLauncherResolver() = default;
    virtual QCoro::Task<std::shared_ptr<CoreProcessLauncher>> resolve();

private:
    std::shared_ptr<CoreProcessLauncher> m_launcher;
};
