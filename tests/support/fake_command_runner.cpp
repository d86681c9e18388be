/*
 * Stands in for the process command runner: a run is added to calls first, then answered by the
 * handler or, without one, by a plain success.
 */
#include "support/fake_command_runner.h"

FakeCommandRunner::FakeCommandRunner() { HostCommandRunner::setInstance(this); }

FakeCommandRunner::~FakeCommandRunner()
{
    // Leaves the process runner alone if another one has since taken its place.
    if (&HostCommandRunner::instance() == this)
        HostCommandRunner::setInstance(nullptr);
}

QCoro::Task<CommandResult> FakeCommandRunner::run(QString program, QStringList arguments)
{
    calls.append({program, arguments});
    co_return m_handler ? m_handler(program, arguments) : success();
}

QStringList FakeCommandRunner::commandLines() const
{
    QStringList lines;
    for (const auto &[program, args] : calls)
        lines << (QStringList{program} + args).join(QLatin1Char(' '));
    return lines;
}

CommandResult FakeCommandRunner::success(const QByteArray &out)
{
    CommandResult r;
    r.started = true;
    r.exitCode = 0;
    r.standardOutput = out;
    return r;
}

CommandResult FakeCommandRunner::failure(int exitCode, const QByteArray &err)
{
    CommandResult r;
    r.started = true;
    // Stays true: this is a command that ran and then returned an error code.
    r.exitCode = exitCode;
    r.standardError = err;
    return r;
}
