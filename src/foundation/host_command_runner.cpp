#include "foundation/host_command_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

namespace {
HostCommandRunner *g_runner = nullptr;
}

HostCommandRunner &HostCommandRunner::instance()
{
    static ProcessCommandRunner real;
    return g_runner ? *g_runner : real;
}

void HostCommandRunner::setInstance(HostCommandRunner *runner) { g_runner = runner; }

QString ProcessCommandRunner::resolveProgram(const QString &program)
{
    // The stand-ins answer for a bare name, and for an absolute macOS tool
    // path (e.g. /usr/sbin/networksetup) that does not exist on this host.
    const QString toolsDir = qEnvironmentVariable("DRAVIK_HOST_TOOLS_DIR");
    const bool hasPath = program.contains(QLatin1Char('/'));
    if (!toolsDir.isEmpty() && (!hasPath || !QFileInfo::exists(program))) {
        const QString candidate = QDir(toolsDir).filePath(QFileInfo(program).fileName());
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    if (hasPath)
        return program;
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? program : found;
}

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments)
{
    QProcess process;
    CommandResult result;
    process.setProgram(resolveProgram(program));
    process.setArguments(arguments);
    // Starting is a fork and exec: waiting for it is short and, unlike the
    // awaitable start, returns at once when the program cannot be run.
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(10000)) {
        result.standardError = process.errorString().toUtf8();
        co_return result;
    }
    result.started = true;
    co_await qCoro(process).waitForFinished(std::chrono::hours(1));
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    co_return result;
}
