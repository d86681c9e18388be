#include "native_bridge/script_evaluator.h"

#include "foundation/app_path.h"
#include "foundation/async.h"
#include "foundation/clock.h"

#include <QProcess>

#include <memory>

namespace ScriptEngine {
namespace {

// The runner's exit status when memory ran out (see tools/script-runner).
constexpr int kOutOfMemoryExit = 3;

// One evaluation: the runner process, its time limit and how it ended.
struct Run {
    std::unique_ptr<QProcess> process;
    std::shared_ptr<Timer> limit;
    Promise<> ended;
    qint64 limitMs = 0;
    qint64 memoryMb = 0;
    bool timedOut = false;
    bool failedToStart = false;
};

std::shared_ptr<Run> start(const QString &script, const QString &configJson, qint64 timeLimitMs, qint64 memoryLimitMb)
{
    auto run = std::make_shared<Run>();
    run->limitMs = timeLimitMs;
    run->memoryMb = memoryLimitMb;
    run->process = std::make_unique<QProcess>();
    QProcess *process = run->process.get();
    Run *state = run.get(); // owns the process and the timer, so outlives their signals
    process->setProgram(scriptRunnerPath());
    process->setArguments({QStringLiteral("--memory-limit-mb"), QString::number(memoryLimitMb)});
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [state]() { state->ended.complete(); });
    QObject::connect(process, &QProcess::errorOccurred, process, [state](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            state->failedToStart = true;
            state->ended.complete();
        }
    });

    run->limit = Clock::instance().createTimer();
    run->limit->setSingleShot(true);
    QObject::connect(run->limit.get(), &Timer::timeout, run->limit.get(), [state]() {
        state->timedOut = true;
        state->process->kill();
    });
    run->limit->start(timeLimitMs);

    process->start(QIODevice::ReadWrite);
    const QByteArray scriptBytes = script.toUtf8();
    process->write(QByteArray::number(scriptBytes.size()) + '\n');
    process->write(scriptBytes);
    process->write(configJson.toUtf8());
    process->closeWriteChannel();
    return run;
}

// Plain function: GCC 12 mishandles throw expressions inside coroutine bodies.
QString judge(Run &run)
{
    run.limit->stop();
    QProcess &process = *run.process;
    if (run.timedOut)
        throw ScriptError(QStringLiteral("script ran longer than ") + QString::number(run.limitMs) + QStringLiteral(" ms and was stopped"));
    if (run.failedToStart)
        throw ScriptError(QStringLiteral("the script runner could not be started (") + process.program() + QStringLiteral("): ") +
                          process.errorString());
    // The engine gives up in its own way when an allocation fails (an abort
    // or a fault): either way the runner's limit was reached.
    if (process.exitStatus() == QProcess::CrashExit || process.exitCode() == kOutOfMemoryExit)
        throw ScriptError(QStringLiteral("script needed more than ") + QString::number(run.memoryMb) +
                          QStringLiteral(" MB of memory and was stopped"));
    const QByteArray out = process.readAllStandardOutput();
    const qsizetype newline = out.indexOf('\n');
    const QByteArray status = newline < 0 ? QByteArray() : out.left(newline);
    const QString text = QString::fromUtf8(out.mid(newline + 1));
    if (process.exitCode() != 0 || (status != "ok" && status != "error"))
        throw ScriptError(QStringLiteral("the script runner failed (exit status ") + QString::number(process.exitCode()) +
                          QLatin1Char(')'));
    if (status == "error")
        throw ScriptError(text);
    return text;
}

} // namespace

QString scriptRunnerPath()
{
    const QString configured = qEnvironmentVariable("DRAVIK_SCRIPT_RUNNER");
    if (!configured.isEmpty())
        return configured;
    return AppPath::executableDirPath() + QStringLiteral("/dravikScript") + AppPath::executableExtension();
}

// The coroutine only waits: starting and judging the work happen in plain
// functions.
QCoro::Task<QString> evaluateScript(QString script, QString configJson, qint64 timeLimitMs, qint64 memoryLimitMb)
{
    const std::shared_ptr<Run> run = start(script, configJson, timeLimitMs, memoryLimitMb);
    co_await run->ended;
    co_return judge(*run);
}

} // namespace ScriptEngine
