#pragma once
// Override scripts: JavaScript that defines main(config) and returns the
// configuration to use. Each evaluation gets its own JavaScript engine on a
// worker thread; a script that runs past its time limit is interrupted, so a
// looping script never holds up the caller.

#include "foundation/errors.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace NativeBridge {

inline constexpr qint64 kScriptTimeLimitMs = 15'000;

// A script that does not load, throws, defines no main or runs too long.
class ScriptError : public AppException {
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("ScriptError"); }
};

// Runs script, calls its main with the configuration parsed from configJson
// and answers the JSON text of what main returned ("null" for undefined).
// Throws ScriptError with the engine's error text (and line) on failure.
QCoro::Task<QString> evaluateScript(QString script, QString configJson, qint64 timeLimitMs = kScriptTimeLimitMs);

} // namespace NativeBridge
