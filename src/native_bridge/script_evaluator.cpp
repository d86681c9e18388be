#include "native_bridge/script_evaluator.h"

#include "foundation/clock.h"

#include <QJSEngine>
#include <QMutex>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace NativeBridge {
namespace {

// Shared between the worker that runs the engine and the time-limit timer.
struct Run {
    QMutex mutex;
    QJSEngine *engine = nullptr;
    bool stopped = false;
};

struct Outcome {
    bool ok = false;
    bool timedOut = false;
    QString text;
};

QString errorText(const QJSValue &error)
{
    QString text = error.toString();
    if (error.isObject()) {
        const QJSValue line = error.property(QStringLiteral("lineNumber"));
        if (line.isNumber())
            text += QStringLiteral(" (line ") + QString::number(line.toInt()) + QLatin1Char(')');
    }
    return text;
}

Outcome runScript(const QString &script, const QString &configJson, const std::shared_ptr<Run> &run)
{
    QJSEngine engine;
    {
        QMutexLocker lock(&run->mutex);
        if (run->stopped)
            return {false, true, {}};
        run->engine = &engine;
    }
    auto detach = qScopeGuard([&] {
        QMutexLocker lock(&run->mutex);
        run->engine = nullptr;
    });
    auto finish = [&](Outcome outcome) {
        QMutexLocker lock(&run->mutex);
        if (run->stopped)
            return Outcome{false, true, {}};
        return outcome;
    };

    // A top-level "const main" is no property of the global object, so the
    // script's own completion value is asked for it.
    QStringList trace;
    const QJSValue main = engine.evaluate(script + QStringLiteral("\n;main"), QStringLiteral("override.js"), 1, &trace);
    if (main.isError())
        return finish({false, false, errorText(main)});
    if (!trace.isEmpty()) // a thrown value that is no Error object
        return finish({false, false, main.toString()});
    if (!main.isCallable())
        return finish({false, false, QStringLiteral("script does not define a main function")});

    // main runs inside a JavaScript try block, so a thrown value of any kind
    // comes back as a failure.
    static const QString harness = QStringLiteral(R"((function (main, configJson) {
  try {
    const result = main(JSON.parse(configJson));
    if (result !== null && typeof result === 'object' && typeof result.then === 'function')
      return { ok: false, error: 'main returned a promise; return the configuration itself' };
    const text = JSON.stringify(result);
    return { ok: true, text: text === undefined ? 'null' : text };
  } catch (e) {
    let message = String(e);
    if (e !== null && typeof e === 'object' && typeof e.lineNumber === 'number')
      message += ' (line ' + e.lineNumber + ')';
    return { ok: false, error: message };
  }
}))");
    const QJSValue call = engine.evaluate(harness);
    const QJSValue out = call.call({main, QJSValue(configJson)});
    if (out.isError() || !out.isObject())
        return finish({false, false, errorText(out)});
    if (!out.property(QStringLiteral("ok")).toBool())
        return finish({false, false, out.property(QStringLiteral("error")).toString()});
    return finish({true, false, out.property(QStringLiteral("text")).toString()});
}

// The work in flight: the worker's future and the time-limit timer.
struct Pending {
    QFuture<Outcome> future;
    std::shared_ptr<Timer> limit;
    qint64 limitMs = 0;
};

Pending start(QString script, QString configJson, qint64 timeLimitMs)
{
    auto run = std::make_shared<Run>();
    std::shared_ptr<Timer> limit = Clock::instance().createTimer();
    limit->setSingleShot(true);
    QObject::connect(limit.get(), &Timer::timeout, [run]() {
        QMutexLocker lock(&run->mutex);
        run->stopped = true;
        if (run->engine)
            run->engine->setInterrupted(true);
    });
    limit->start(timeLimitMs);
    QFuture<Outcome> future = QtConcurrent::run(
        [script = std::move(script), configJson = std::move(configJson), run]() { return runScript(script, configJson, run); });
    return {std::move(future), std::move(limit), timeLimitMs};
}

QString finish(const Pending &pending)
{
    pending.limit->stop();
    const Outcome outcome = pending.future.result();
    if (outcome.timedOut)
        throw ScriptError(QStringLiteral("script ran longer than ") + QString::number(pending.limitMs)
                          + QStringLiteral(" ms and was stopped"));
    if (!outcome.ok)
        throw ScriptError(outcome.text);
    return outcome.text;
}

} // namespace

// The coroutine only waits: starting and judging the work happen in plain
// functions (GCC 12 mishandles throw expressions inside coroutine bodies).
QCoro::Task<QString> evaluateScript(QString script, QString configJson, qint64 timeLimitMs)
{
    const Pending pending = start(std::move(script), std::move(configJson), timeLimitMs);
    co_await qCoro(pending.future).waitForFinished();
    co_return finish(pending);
}

} // namespace NativeBridge
