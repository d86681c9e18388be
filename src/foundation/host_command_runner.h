#pragma once
// Every host command (networksetup, route, stat, chmod, osascript, dscacheutil,
// killall, open) goes through this interface as a program and an argument
// list, never a shell string, so tests can assert the exact command lines.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

struct CommandResult {
    bool started = false; // false when the program could not be run at all
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    bool ok() const { return started && exitCode == 0; }
    QString out() const { return QString::fromUtf8(standardOutput); }
    QString err() const { return QString::fromUtf8(standardError); }
};

class HostCommandRunner {
public:
    virtual ~HostCommandRunner() = default;
    virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments) = 0;

    // The process-wide runner. setInstance(nullptr) restores the real one.
    static HostCommandRunner &instance();
    static void setInstance(HostCommandRunner *runner);
};

// Runs real processes. A program given by bare name is looked up first in the
// folder named by DRAVIK_HOST_TOOLS_DIR (the Linux stand-ins), then on PATH.
class ProcessCommandRunner final : public HostCommandRunner {
public:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override;
    static QString resolveProgram(const QString &program);
};
