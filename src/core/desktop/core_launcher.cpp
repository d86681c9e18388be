/*
 * Runs the core as a QProcess child and hands it out as a lease that can stop it and report its
 * exit. A start deals with the recorded core first, then spawns the new one, admits its process id
 * to the control socket, waits for Qt to report the start, passes the process to the lease and
 * writes the record. The lease owns the process from then on and, when it sees the end, withdraws
 * the id and the record. Stop requests wait on the same exit promise that outside watchers
 * receive, raced against a deadline.
 */
#include "core/desktop/core_launcher.h"

#include "core/desktop/core_process_record.h"
#include "core/desktop/race.h"
#include "foundation/logging.h"
#include "native_bridge/native_bridge.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringDecoder>

#include <memory>

#include <csignal>
#include <unistd.h>
#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif

QString wireName(CoreProcessOwner owner)
{
    switch (owner) {
    case CoreProcessOwner::direct: return QStringLiteral("direct");
    }
    return {};
}

QString CoreProcessExit::text() const
{
    return crashed ? QStringLiteral("crashed") : QStringLiteral("exit code %1").arg(exitCode);
}

QString defaultCorePath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/dravikCore"); }

DirectCoreLauncher::DirectCoreLauncher(QString corePath, std::function<QString()> recordPath)
    : m_corePath(std::move(corePath)), m_recordPath(std::move(recordPath))
{
}

QCoro::Task<std::shared_ptr<CoreProcessLease>> DirectCoreLauncher::start(QString socketPath, QString sessionId)
{
    // Asked once, so the clean-up, the lease and the new record all use the same path even if the
    // callback would later answer differently.
    const QString recordPath = m_recordPath ? m_recordPath() : QString();
    if (!recordPath.isEmpty()) {
        const CoreProcessRecord record(recordPath);
        QCoro::Task<LeftoverCore> ending = record.endLeftover();
        co_await std::move(ending);
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(m_corePath);
    process->setArguments({socketPath});
    process->setProcessChannelMode(QProcess::SeparateChannels);
#if defined(Q_OS_LINUX)
    // The core ends with this process even when it is killed. The signal
    // follows the thread that starts the core, the GUI thread, which lives
    // as long as the process. A parent already gone before the call is
    // caught by comparing the parent's id.
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec, so only async-signal-safe calls belong here.
    // _exit() leaves without running the exit handlers copied from the parent.
    process->setChildProcessModifier([parent]() {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(70);
    });
#endif
    QProcess *raw = process.get();
    // Read and dropped as it arrives; otherwise QProcess would keep buffering the output in memory
    // while the core runs.
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [raw]() { raw->readAllStandardOutput(); });
    // One decoder for the life of the process: it keeps an incomplete
    // character at the end of a read for the next one.
    auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
    QObject::connect(raw, &QProcess::readyReadStandardError, raw, [raw, decoder]() {
        const QString text = decoder->decode(raw->readAllStandardError());
        if (!text.isEmpty())
            commonPrint().log(text, LogLevel::warning);
    });

    Promise<> started;
    QObject::connect(raw, &QProcess::started, raw, [started]() { started.complete(); });
    // Only FailedToStart ends the wait for the start; a later crash is reported through finished,
    // which the lease handles.
    QObject::connect(raw, &QProcess::errorOccurred, raw, [started, raw](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            started.failWith(MessageException(QStringLiteral("Unable to start the core: ") + raw->errorString()));
    });
    process->start(QIODevice::ReadOnly);
    // The process exists from here on; allow its connection before the event
    // loop can deliver one.
    if (process->processId() > 0)
        ipcPeerPolicy().allow(process->processId());
    // Kept because processId() returns 0 once the process is not running, and the catch below must
    // revoke the id that was allowed above.
    const qint64 earlyPid = process->processId();
    try {
        co_await started;
    } catch (...) {
        ipcPeerPolicy().revoke(earlyPid);
        throw;
    }
    ipcPeerPolicy().allow(process->processId());
    const qint64 pid = process->processId();
    auto lease = std::make_shared<DirectCoreLease>(std::move(sessionId), std::move(process), recordPath);
    // Written after the lease exists and only while no exit was seen, since the exit handler that
    // clears the record runs once. A failed write is logged and the core runs on without a record.
    if (!recordPath.isEmpty() && !lease->hasExited() && !CoreProcessRecord(recordPath).write(pid, m_corePath))
        commonPrint().log(QStringLiteral("Unable to record the core process in ") + recordPath, LogLevel::warning);
    co_return lease;
}

// m_pid is read from the member m_process, not from the moved-from parameter, so m_process must
// stay declared before m_pid.
DirectCoreLease::DirectCoreLease(QString sessionId, std::unique_ptr<QProcess> process, QString recordPath)
    : m_sessionId(std::move(sessionId)), m_process(std::move(process)), m_pid(m_process->processId()), m_recordPath(std::move(recordPath))
{
    const qint64 pid = m_pid;
    const Promise<CoreProcessExit> exited = m_exited;
    const QString record = m_recordPath;
    // Captures copies instead of this. The promise copy shares its state with m_exited, so
    // completing it is what hasExited() and runStop() see.
    QObject::connect(m_process.get(), &QProcess::finished, m_process.get(), [exited, pid, record](int exitCode, QProcess::ExitStatus status) {
        ipcPeerPolicy().revoke(pid);
        if (!record.isEmpty())
            CoreProcessRecord(record).clear(pid);
        exited.complete(CoreProcessExit{exitCode, status == QProcess::CrashExit});
    });
    // A process that ended before the connect above emits no further finished signal, so its exit
    // is published here; otherwise waiters would never resume.
    if (m_process->state() == QProcess::NotRunning) {
        ipcPeerPolicy().revoke(pid);
        if (!m_recordPath.isEmpty())
            CoreProcessRecord(m_recordPath).clear(pid);
        m_exited.complete(CoreProcessExit{m_process->exitCode(), m_process->exitStatus() == QProcess::CrashExit});
    }
}

// Disconnects first, so the exit handler does not run during waitForFinished(); the id and the
// record are therefore released by hand. The wait blocks for up to 1000 ms, and the record stays
// when no end was seen in that time.
DirectCoreLease::~DirectCoreLease()
{
    if (m_process) {
        m_process->disconnect();
        ipcPeerPolicy().revoke(m_pid);
        if (m_process->state() != QProcess::NotRunning) {
            // Last resort when a lease is dropped with its core still running.
            m_process->kill();
            if (m_process->waitForFinished(1000) && !m_recordPath.isEmpty())
                CoreProcessRecord(m_recordPath).clear(m_pid);
        }
    }
}

QCoro::Task<CoreProcessStopResult> DirectCoreLease::stop(qint64 timeoutMs)
{
    // Keeps the lease alive while this coroutine is suspended, even if the caller drops its own
    // reference.
    auto self = shared_from_this();
    if (m_stopping) {
        const auto shared = *m_stopping;
        co_return co_await shared;
    }
    const Promise<CoreProcessStopResult> stopping;
    m_stopping = stopping;
    CoreProcessStopResult result;
    try {
        result = co_await runStop(timeoutMs);
    } catch (...) {
        // Reset before the waiters are failed, so one that retries on resuming begins a new
        // attempt instead of joining this one.
        m_stopping.reset();
        stopping.fail(std::current_exception());
        throw;
    }
    if (!result.confirmed)
        m_stopping.reset();
    stopping.complete(result);
    co_return result;
}

QCoro::Task<CoreProcessStopResult> DirectCoreLease::runStop(qint64 timeoutMs)
{
    if (m_exited.isCompleted() || m_process->state() == QProcess::NotRunning)
        co_return CoreProcessStopResult{false, true};
    m_process->terminate();
    desktop::Deadline deadline(timeoutMs);
    co_await desktop::firstOf(m_exited, deadline.reached());
    deadline.cancel();
    // Reads the promise instead of asking which side won the race, so an exit that arrives
    // together with the deadline still counts as confirmed.
    co_return CoreProcessStopResult{true, m_exited.isCompleted()};
}

QCoro::Task<std::shared_ptr<CoreProcessLauncher>> HelperLauncherResolver::resolve()
{
    // A copy: co_return of a named member would move it out of the resolver.
    std::shared_ptr<CoreProcessLauncher> launcher = m_launcher;
    co_return launcher;
}
