#pragma once
// The application side of override scripts: hands the configuration to the
// script evaluator as JSON and takes back the object main returned.

#include "foundation/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// (script text, configuration JSON text) → the JSON text main returned.
using ScriptEvaluatorFn = std::function<QCoro::Task<QString>(QString script, QString configJson)>;

// The process-wide evaluator; bound to the native bridge's evaluateScript
// with its default time limit. Replaceable (tests, another engine).
ScriptEvaluatorFn &scriptEvaluator();

// Runs script on config: "proxy-providers" is set to an empty map first when
// absent or null. Errors of the evaluation are
// thrown as MessageException with their text; an answer that is not a JSON
// object throws MessageException "script did not return a configuration
// object"; an answer that is not JSON at all throws the JSON decoder's error.
QCoro::Task<Json> handleEvaluate(QString script, Json config);
