/*
 * Runs an override script as a JSON round trip. handleEvaluate serialises the configuration and
 * awaits the evaluator, which is looked up on each call, so a replacement serves later calls.
 * Either outcome then passes through failureText and decodeAnswer, which yield an object or a
 * MessageException.
 */
#include "common/profile/script_eval.h"

#include "foundation/errors.h"
#include "foundation/json_errors.h"
#include "native_bridge/script_evaluator.h"

namespace {

// Plain functions do the judging: GCC 12 mishandles throw expressions inside
// coroutine bodies.
std::optional<QString> failureText(const std::exception_ptr &error)
{
    // A null pointer means the evaluation succeeded; rethrowing it would be undefined behaviour.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.text();
    } catch (const std::exception &e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("script evaluation failed");
    }
}

Json decodeAnswer(const std::optional<QString> &failure, const QString &answer)
{
    // Checked before parsing: after a failure the answer is still empty, and a parse error would
    // hide the real cause.
    if (failure)
        throw MessageException(*failure);
    QString unreadable;
    Json result = json::parseReporting(answer.toUtf8(), &unreadable);
    if (result.is_discarded())
        throw MessageException(QStringLiteral("script answer is not readable: ") + unreadable);
    // Valid JSON such as [] or null parses but stops here.
    if (!result.is_object())
        throw MessageException(QStringLiteral("script did not return a configuration object"));
    return result;
}

} // namespace

ScriptEvaluatorFn &scriptEvaluator()
{
    static ScriptEvaluatorFn evaluator = [](QString script, QString configJson) {
        return ScriptEngine::evaluateScript(std::move(script), std::move(configJson));
    };
    return evaluator;
}

QCoro::Task<Json> handleEvaluate(QString script, Json config)
{
    if (!config.contains("proxy-providers") || config["proxy-providers"].is_null())
        config["proxy-providers"] = Json::object();
    const QString configJson = json::dump(config);
    QString answer;
    std::exception_ptr error;
    try {
        answer = co_await scriptEvaluator()(std::move(script), configJson);
    } catch (...) {
        error = std::current_exception();
    }
    co_return decodeAnswer(failureText(error), answer);
}
