#pragma once
// A small file naming the core process this application started, so that a
// start after a crash can end a core the earlier run left behind. The record
// holds the core's process id, its start time as the system counts it, the
// executable and the process id of the application that started it; a
// process is ended only when all of these still match and its starter is no
// longer its parent, so a process that reused the id is never touched.

#include "foundation/async.h"

#include <QString>

#include <optional>

namespace coreprocess {

// What the system tells of a live process; none for a process that is gone
// (or a zombie).
struct ProcessFacts {
    qint64 parentPid = 0;
    // In the system's own unit (clock ticks since boot on Linux, microseconds
    // since the epoch on macOS); only compared for equality.
    qint64 startTime = 0;
    // The executable's absolute path; empty when it cannot be read.
    QString executable;
};
std::optional<ProcessFacts> factsOf(qint64 pid);

} // namespace coreprocess

struct CoreProcessEntry {
    qint64 pid = 0;
    qint64 startTime = 0;
    qint64 ownerPid = 0;
    QString executable;
    bool operator==(const CoreProcessEntry &) const = default;
};

enum class LeftoverCore {
    none,      // no record, or its process is gone
    notOurs,   // the id now belongs to another program or a later process
    owned,     // its starter still runs it
    ended,     // ended by the termination signal
    killed,    // ended by SIGKILL after the grace period
    survived,  // still alive after SIGKILL
};
QString wireName(LeftoverCore outcome);

class CoreProcessRecord {
public:
    // How long a leftover core has to end after the termination signal.
    static constexpr qint64 kTerminateGraceMs = 2000;
    // How long it has after SIGKILL.
    static constexpr qint64 kKillGraceMs = 1000;

    explicit CoreProcessRecord(QString path);
    const QString &path() const { return m_path; }

    // Names the core just started by this process (written whole, mode 0600).
    bool write(qint64 pid, const QString &executable) const;
    // Removes the record when it names pid.
    void clear(qint64 pid) const;
    std::optional<CoreProcessEntry> read() const;

    // Ends the core a crashed run left behind: SIGTERM, and SIGKILL when it
    // has not ended within the grace period. The record goes unless its core
    // still belongs to a running application.
    QCoro::Task<LeftoverCore> endLeftover(qint64 terminateGraceMs = kTerminateGraceMs) const;

private:
    QString m_path;
};
