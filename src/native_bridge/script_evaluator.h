#pragma once
// Override scripts: JavaScript that defines main(config) and returns the
// configuration to use. Each evaluation runs in its own child process, the
// script runner "dravikScript" beside the app, whose address space is limited
// and which is killed at the time limit; so neither a looping script nor one
// that allocates without end (nor a built-in call that overruns) can hold up
// or exhaust the app.

#include "foundation/errors.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace ScriptEngine {

inline constexpr qint64 kScriptTimeLimitMs = 15'000;
// The address space the runner may use, engine and libraries included.
inline constexpr qint64 kScriptMemoryLimitMb = 1024;

// A script that does not load, throws, defines no main, runs too long or
// needs too much memory; also a runner that cannot be started.
class ScriptError : public AppException {
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("ScriptError"); }
};

// The runner's path: "dravikScript" in the executable's folder, or what
// DRAVIK_SCRIPT_RUNNER names.
QString scriptRunnerPath();

// Runs script, calls its main with the configuration parsed from configJson
// and answers the JSON text of what main returned ("null" for undefined).
// Throws ScriptError with the engine's error text (and line) on failure, and
// with a clear text when the script runs past timeLimitMs (a Clock timer) or
// past memoryLimitMb.
QCoro::Task<QString> evaluateScript(QString script, QString configJson, qint64 timeLimitMs = kScriptTimeLimitMs,
                                    qint64 memoryLimitMb = kScriptMemoryLimitMb);

} // namespace ScriptEngine
