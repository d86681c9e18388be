/*
 * Tests running a profile script over a configuration through handleEvaluate. The first two tests
 * use the evaluator in place, for a script that returns its input and for scripts that fail; the
 * last swaps in a fake one to see what is handed over. Failures are turned into text by messageOf.
 */
#include "common/profile/script_eval.h"

#include "foundation/errors.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

namespace {

// waitFor cannot carry an exception out, so the error is caught inside.
QCoro::Task<QString> captureMessage(QCoro::Task<Json> task)
{
    // Stays if nothing is thrown, so an unexpected success fails the comparison.
    QString text = QStringLiteral("<no error>");
    try {
        co_await std::move(task);
    } catch (const MessageException &e) {
        text = e.text();
    }
    co_return text;
}

QString messageOf(QCoro::Task<Json> task) { return QCoro::waitFor(captureMessage(std::move(task))); }

TEST(ScriptEval, IdentityScriptKeepsConfigurationAndAddsProviders)
{
    FakeClock clock;
    const Json config = Json::parse(R"({"proxies":[{"name":"a","port":443}],"ratio":1.5})");
    const Json out = QCoro::waitFor(handleEvaluate(QStringLiteral("const main = (config) => {\n  return config;\n}"), config));
    // The one difference from the input is an empty provider map, added because the configuration
    // had none.
    Json expected = config;
    expected["proxy-providers"] = Json::object();
    EXPECT_EQ(out, expected);
}

TEST(ScriptEval, NonObjectsAndErrorsBecomeMessages)
{
    FakeClock clock;
    const Json config = Json::object();
    for (const char *body : {"[]", "42", "null", "'text'"})
        EXPECT_EQ(messageOf(handleEvaluate(QStringLiteral("const main = (c) => ") + QString::fromLatin1(body) + QLatin1Char(';'), config)),
                  QStringLiteral("script did not return a configuration object"))
            << body;
    const QString syntax = messageOf(handleEvaluate(QStringLiteral("const main = (c) => {"), config));
    EXPECT_TRUE(syntax.startsWith(QStringLiteral("SyntaxError"))) << syntax.toStdString();
}

TEST(ScriptEval, EvaluatorCanBeReplaced)
{
    // The evaluator is shared, so the old one is kept and put back for later tests.
    auto saved = scriptEvaluator();
    QString seenConfig;
    scriptEvaluator() = [&](QString, QString configJson) -> QCoro::Task<QString> {
        seenConfig = configJson;
        co_return QStringLiteral("{\"ok\":true}");
    };
    const Json out = QCoro::waitFor(handleEvaluate(QStringLiteral("ignored"), Json::parse(R"({"proxy-providers":null})")));
    scriptEvaluator() = saved;
    // The null became an empty map before the script saw it. The result, in turn, gets no
    // providers added.
    EXPECT_EQ(seenConfig, QStringLiteral(R"({"proxy-providers":{}})"));
    EXPECT_EQ(out, Json::parse(R"({"ok":true})"));
}

} // namespace
