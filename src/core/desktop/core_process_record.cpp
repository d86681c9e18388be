/*
 * Stores which core process was started and, at a later start, ends that process if it was
 * orphaned. Identity rests on the process id together with the start time: the system's value is
 * stored at writing and read again for matching, signalling and waiting, so a reused id does not
 * match. One lookup supplies these facts for Linux and macOS. On other platforms it finds nothing,
 * so no record is written and no process is signalled.
 */
#include "core/desktop/core_process_record.h"

#include "foundation/file_privacy.h"
#include "foundation/json.h"
#include "foundation/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#if defined(Q_OS_LINUX)
#include <sys/syscall.h>
#endif

#if defined(Q_OS_MACOS)
#include <libproc.h>
#include <sys/proc.h>
#include <sys/proc_info.h>
#endif

namespace coreprocess {

#if defined(Q_OS_LINUX)
// Gives nothing for an id that is not positive, a process that cannot be read or one that has
// already ended. An unreadable executable path alone does not fail the lookup; it is left empty.
std::optional<ProcessFacts> factsOf(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ..." where the name may hold spaces and
    // parentheses: the fields start after the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // simplified() removes the space after ')', which would otherwise make fields[0] empty. With
    // "812 (a) b) S 1 ..." the rest is "S 1 ...", so fields[0] is "S" and fields[1] is "1". The
    // index is the field number minus 3.
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    // fields[0] is the state (field 3), fields[1] the parent (field 4),
    // fields[19] the start time (field 22).
    if (fields.size() < 20)
        return std::nullopt;
    // A zombie keeps its id and its stat entry until it is reaped. Counting it as alive would make
    // the wait after a signal run to its limit for a process that has already ended.
    if (fields[0] == "Z" || fields[0] == "X" || fields[0] == "x")
        return std::nullopt;
    ProcessFacts facts;
    bool ok = false;
    facts.parentPid = fields[1].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    facts.startTime = fields[19].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // An executable replaced since the process started (an update).
    const QString deleted = QStringLiteral(" (deleted)");
    // For example, "/opt/app/dravikCore (deleted)" becomes "/opt/app/dravikCore", which can still
    // match the recorded path.
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    facts.executable = exe;
    return facts;
}
#elif defined(Q_OS_MACOS)
std::optional<ProcessFacts> factsOf(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    struct proc_bsdinfo info {};
    // The call returns the number of bytes it filled in, so anything but the full structure size
    // counts as no process.
    if (proc_pidinfo(pid_t(pid), PROC_PIDTBSDINFO, 0, &info, int(sizeof(info))) != int(sizeof(info)))
        return std::nullopt;
    if (info.pbi_status == SZOMB)
        return std::nullopt;
    ProcessFacts facts;
    facts.parentPid = qint64(info.pbi_ppid);
    // Joins seconds and microseconds into one number: 1700000000 s and 250 us give
    // 1700000000000250.
    facts.startTime = qint64(info.pbi_start_tvsec) * 1'000'000 + qint64(info.pbi_start_tvusec);
    char path[PROC_PIDPATHINFO_MAXSIZE] = {};
    if (proc_pidpath(pid_t(pid), path, sizeof(path)) > 0)
        facts.executable = QString::fromLocal8Bit(path);
    return facts;
}
#else
std::optional<ProcessFacts> factsOf(qint64) { return std::nullopt; }
#endif

} // namespace coreprocess

namespace {

// The executable's path as the system reports it for a running process.
QString recordedExecutablePath(const QString &path)
{
    // canonicalFilePath() is empty for a file that does not exist, so a removed executable falls
    // back to its cleaned absolute path: "/opt/a/../b/core" gives "/opt/b/core".
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// Sends sig to the recorded process only: on Linux through a process handle
// taken before the start time is checked again, so an id taken over in
// between is never signalled.
bool signalRecordedProcess(const CoreProcessEntry &entry, int sig)
{
#if defined(Q_OS_LINUX) && defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(entry.pid), 0));
    if (fd >= 0) {
        const auto facts = coreprocess::factsOf(entry.pid);
        bool sent = false;
        if (facts && facts->startTime == entry.startTime)
            sent = ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) == 0;
        ::close(fd);
        return sent;
    }
    // Only a kernel without the call goes on to the plain kill() below. Any other error, such as
    // the process being gone, means nothing is signalled.
    if (errno != ENOSYS)
        return false;
#endif
    const auto facts = coreprocess::factsOf(entry.pid);
    return facts && facts->startTime == entry.startTime && ::kill(pid_t(entry.pid), sig) == 0;
}

// Checks before it compares the limit, so a limit of 0 still looks once. With 2000 ms it sleeps at
// most 80 times and checks 81 times. The entry is held by reference and must outlive the task;
// endLeftover() keeps it in its own frame.
QCoro::Task<bool> waitUntilRecordedGone(const CoreProcessEntry &entry, qint64 limitMs)
{
    constexpr qint64 kPollMs = 25;
    for (qint64 waited = 0;; waited += kPollMs) {
        const auto facts = coreprocess::factsOf(entry.pid);
        if (!facts || facts->startTime != entry.startTime)
            co_return true;
        if (waited >= limitMs)
            co_return false;
        co_await sleepFor(kPollMs);
    }
}

} // namespace

QString wireName(LeftoverCore outcome)
{
    switch (outcome) {
    case LeftoverCore::none: return QStringLiteral("none");
    case LeftoverCore::notOurs: return QStringLiteral("notOurs");
    case LeftoverCore::owned: return QStringLiteral("owned");
    case LeftoverCore::ended: return QStringLiteral("ended");
    case LeftoverCore::killed: return QStringLiteral("killed");
    case LeftoverCore::survived: return QStringLiteral("survived");
    }
    return {};
}

CoreProcessRecord::CoreProcessRecord(QString path) : m_path(std::move(path)) {}

bool CoreProcessRecord::write(qint64 pid, const QString &executable) const
{
    const auto facts = coreprocess::factsOf(pid);
    if (!facts)
        return false;
    // The owner is this application's id; endLeftover() compares it with the core's current parent
    // to tell a core still being run from an orphan.
    const Json json = {{"pid", pid},
                       {"startTime", facts->startTime},
                       {"owner", qint64(QCoreApplication::applicationPid())},
                       {"executable", recordedExecutablePath(executable).toStdString()}};
    if (!FilePrivacy::makePrivateDir(QFileInfo(m_path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a reader finds
    // either the old record or the new one. Access is restricted before any content is written.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    FilePrivacy::restrictToOwner(file);
    const QByteArray bytes = QByteArray::fromStdString(json.dump());
    // A short write skips the commit, which leaves an earlier record unchanged.
    return file.write(bytes) == bytes.size() && file.commit();
}

std::optional<CoreProcessEntry> CoreProcessRecord::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A record is a few dozen bytes; anything large is not one.
    const QByteArray bytes = file.read(4096);
    // With exceptions turned off, malformed text gives a discarded value that is not an object, so
    // it ends in the check below, as does a record cut off at 4096 bytes.
    const Json json = Json::parse(bytes.toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    // A missing key or a value of another type reads as 0. For the process id that makes the whole
    // record invalid below.
    const auto integer = [&](const char *key) -> qint64 {
        const auto it = json.find(key);
        return it != json.end() && it->is_number_integer() ? it->get<qint64>() : 0;
    };
    const auto exe = json.find("executable");
    CoreProcessEntry entry;
    entry.pid = integer("pid");
    entry.startTime = integer("startTime");
    entry.ownerPid = integer("owner");
    entry.executable = exe != json.end() && exe->is_string() ? QString::fromStdString(exe->get<std::string>()) : QString();
    if (entry.pid <= 0 || entry.executable.isEmpty())
        return std::nullopt;
    return entry;
}

// Also removes a record that cannot be read. One that names another process stays, because it may
// already describe a newer core.
void CoreProcessRecord::clear(qint64 pid) const
{
    const auto entry = read();
    if (!entry || entry->pid == pid)
        QFile::remove(m_path);
}

// With the default limits this can hold up a start for about 3 seconds: 2000 ms after SIGTERM,
// then 1000 ms after SIGKILL.
QCoro::Task<LeftoverCore> CoreProcessRecord::endLeftover(qint64 terminateGraceMs) const
{
    if (!QFile::exists(m_path))
        co_return LeftoverCore::none;
    const std::optional<CoreProcessEntry> entry = read();
    const auto facts = entry ? coreprocess::factsOf(entry->pid) : std::nullopt;
    if (!entry || !facts) {
        QFile::remove(m_path);
        co_return LeftoverCore::none;
    }
    // An executable path the system will not reveal counts as a mismatch, so such a process is
    // left alone. Both paths go through the same normalisation, which lets a symbolic link and its
    // target compare equal.
    if (facts->startTime != entry->startTime || facts->executable.isEmpty() ||
        recordedExecutablePath(facts->executable) != recordedExecutablePath(entry->executable)) {
        QFile::remove(m_path);
        co_return LeftoverCore::notOurs;
    }
    // The application that started it still runs it (this one included).
    if (facts->parentPid == entry->ownerPid)
        co_return LeftoverCore::owned;

    commonPrint().log(QStringLiteral("ending core process %1 left by an earlier run").arg(entry->pid), LogLevel::warning);
    // The result is not needed: if the process ended in the meantime, the wait below returns true
    // on its first check.
    signalRecordedProcess(*entry, SIGTERM);
    if (co_await waitUntilRecordedGone(*entry, terminateGraceMs)) {
        QFile::remove(m_path);
        co_return LeftoverCore::ended;
    }
    signalRecordedProcess(*entry, SIGKILL);
    if (co_await waitUntilRecordedGone(*entry, kKillGraceMs)) {
        QFile::remove(m_path);
        co_return LeftoverCore::killed;
    }
    commonPrint().log(QStringLiteral("core process %1 left by an earlier run did not end").arg(entry->pid), LogLevel::error);
    QFile::remove(m_path);
    co_return LeftoverCore::survived;
}
