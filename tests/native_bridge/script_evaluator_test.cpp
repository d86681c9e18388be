/*
 * Runs small scripts through evaluateScript and checks the JSON text it returns or the ScriptError
 * it raises. A test gets a task from evaluateScript and hands it to QCoro::waitFor when a result
 * is expected, or to errorOf when a failure is. Time limits are measured on the FakeClock that a
 * test declares first, so a test decides when a limit runs out by advancing it. The last test also
 * swaps the runner's path in the process environment and puts it back before it checks the error.
 */
#include "native_bridge/script_evaluator.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

namespace {

using ScriptEngine::evaluateScript;
using ScriptEngine::ScriptError;

// waitFor cannot carry an exception out, so the error is caught inside.
QCoro::Task<QString> captureError(QCoro::Task<QString> task)
{
    // Stays in place when the task ends without throwing, so a script that unexpectedly succeeds
    // shows up as a readable mismatch.
    QString text = QStringLiteral("<no error>");
    try {
        co_await std::move(task);
    } catch (const ScriptError &e) {
        // Other exception types are not caught here and would still end up in waitFor.
        text = e.text();
    }
    co_return text;
}

QString errorOf(QCoro::Task<QString> task) { return QCoro::waitFor(captureError(std::move(task))); }

TEST(ScriptEvaluator, CallsMainWithTheConfiguration)
{
    FakeClock clock;
    const QString script = QStringLiteral(
        "const main = (config) => {\n"
        "  config.rules.unshift('DOMAIN,x.com,DIRECT');\n"
        "  config['mixed-port'] += 1;\n"
        "  return config;\n"
        "}");
    // Output is compared as exact text, so key order and the compact form count: 7890 becomes
    // 7891, and unshift puts the new rule ahead of MATCH.
    const QString out = QCoro::waitFor(evaluateScript(script, QStringLiteral(R"({"mixed-port":7890,"rules":["MATCH,a"]})")));
    EXPECT_EQ(out, QStringLiteral(R"({"mixed-port":7891,"rules":["DOMAIN,x.com,DIRECT","MATCH,a"]})"));
    // A function declaration works too.
    EXPECT_EQ(QCoro::waitFor(evaluateScript(QStringLiteral("function main(c) { return [c.a]; }"), QStringLiteral(R"({"a":1})"))),
              QStringLiteral("[1]"));
}

TEST(ScriptEvaluator, ReportsFailures)
{
    FakeClock clock;
    const QString config = QStringLiteral("{}");
    // The stray parenthesis comes after the first newline, so the reported line has to be 2,
    // counted from 1 in the script's own text.
    const QString syntax = errorOf(evaluateScript(QStringLiteral("const main = (c) => {\n  return c;;; )\n}"), config));
    EXPECT_TRUE(syntax.startsWith(QStringLiteral("SyntaxError"))) << syntax.toStdString();
    EXPECT_TRUE(syntax.contains(QStringLiteral("(line 2)"))) << syntax.toStdString();
    EXPECT_EQ(errorOf(evaluateScript(QStringLiteral("const main = (c) => { throw new Error('bad proxy'); }"), config)),
              QStringLiteral("Error: bad proxy (line 1)"));
    // A thrown string has neither an error name nor a line, so the text is the bare value.
    EXPECT_EQ(errorOf(evaluateScript(QStringLiteral("const main = (c) => { throw 'plain'; }"), config)), QStringLiteral("plain"));
    // The first 16 characters are exactly "ReferenceError: "; the rest is the engine's wording and
    // is left open.
    EXPECT_EQ(errorOf(evaluateScript(QStringLiteral("const x = 1;"), config)).left(16), QStringLiteral("ReferenceError: "));
    EXPECT_EQ(errorOf(evaluateScript(QStringLiteral("throw 'at load';"), config)), QStringLiteral("at load"));
    // The script is valid here; it is the configuration that fails to parse, and that surfaces as
    // a SyntaxError too.
    EXPECT_TRUE(errorOf(evaluateScript(QStringLiteral("const main = (c) => c;"), QStringLiteral("{broken"))).startsWith(QStringLiteral("SyntaxError")));
    // Here main exists but is not callable, which gets its own message, unlike the missing main
    // above that ends in a ReferenceError.
    EXPECT_EQ(errorOf(evaluateScript(QStringLiteral("const main = 5;"), config)),
              QStringLiteral("script does not define a main function"));
    EXPECT_EQ(errorOf(evaluateScript(QStringLiteral("const main = (c) => Promise.resolve(c);"), config)),
              QStringLiteral("main returned a promise; return the configuration itself"));
    // undefined has no JSON form; it comes back as null and is not treated as a failure.
    EXPECT_EQ(QCoro::waitFor(evaluateScript(QStringLiteral("const main = (c) => undefined;"), config)), QStringLiteral("null"));
}

TEST(ScriptEvaluator, LoopingScriptIsStoppedAtItsTimeLimit)
{
    FakeClock clock;
    // The task is kept instead of awaited, because the clock has to be advanced after the script
    // has started and before the wait begins.
    auto task = evaluateScript(QStringLiteral("const main = (c) => { while (true) {} }"), QStringLiteral("{}"), 2000);
    clock.advance(1999);
    // 1999 + 1 reaches the limit of 2000 exactly, which is already enough to stop the script.
    clock.advance(1);
    EXPECT_EQ(errorOf(std::move(task)), QStringLiteral("script ran longer than 2000 ms and was stopped"));
    // A script that catches everything is stopped as well.
    auto stubborn = evaluateScript(QStringLiteral("const main = (c) => { for (;;) { try { for (;;) {} } catch (e) {} } }"),
                                   QStringLiteral("{}"), 500);
    clock.advance(500);
    EXPECT_EQ(errorOf(std::move(stubborn)), QStringLiteral("script ran longer than 500 ms and was stopped"));
    // The next script runs normally.
    EXPECT_EQ(QCoro::waitFor(evaluateScript(QStringLiteral("const main = (c) => c;"), QStringLiteral("{\"a\":1}"), 2000)),
              QStringLiteral("{\"a\":1}"));
}

TEST(ScriptEvaluator, ScriptThatAllocatesWithoutEndIsStoppedAtItsMemoryLimit)
{
    // The clock is not advanced in this test, so the limit of 60'000 ms cannot run out first and
    // the 256 MB limit is what ends the greedy scripts.
    FakeClock clock;
    // Strings that double, and a list that keeps what it makes: both die at the limit.
    for (const char *greedy : {"const main = (c) => { let s = 'x'; for (;;) s += s; }",
                               "const main = (c) => { const kept = []; for (;;) kept.push('x'.repeat(1 << 20) + kept.length); }"}) {
        EXPECT_EQ(errorOf(evaluateScript(QString::fromLatin1(greedy), QStringLiteral("{}"), 60'000, 256)),
                  QStringLiteral("script needed more than 256 MB of memory and was stopped"))
            << greedy;
    }
    // A script within the limit runs as before.
    EXPECT_EQ(QCoro::waitFor(evaluateScript(QStringLiteral("const main = (c) => ({n: new Array(1000).fill(1).length});"),
                                            QStringLiteral("{}"), 60'000, 256)),
              QStringLiteral("{\"n\":1000}"));
}

TEST(ScriptEvaluator, AMissingRunnerIsAClearError)
{
    FakeClock clock;
    // The environment belongs to the whole process, so the old value must come back or later tests
    // would look for the nonexistent runner. An unset and an empty variable both read as empty
    // here, and both end up unset.
    const QByteArray saved = qgetenv("DRAVIK_SCRIPT_RUNNER");
    qputenv("DRAVIK_SCRIPT_RUNNER", "/nonexistent/dravikScript");
    const QString error = errorOf(evaluateScript(QStringLiteral("const main = (c) => c;"), QStringLiteral("{}")));
    if (saved.isEmpty())
        qunsetenv("DRAVIK_SCRIPT_RUNNER");
    else
        qputenv("DRAVIK_SCRIPT_RUNNER", saved);
    EXPECT_TRUE(error.startsWith(QStringLiteral("the script runner could not be started (/nonexistent/dravikScript)")))
        << error.toStdString();
}

} // namespace
