/*
 * Exercises script records and the files behind them, four readers that turn different JSON
 * layouts into an IpInfo, and the Result wrapper. The script tests write real files below a
 * temporary folder, which the fixture passes to AppPath through an environment variable. AppPath
 * has to be reloaded after each change of that variable. The reader and result tests work on
 * values in memory and use plain TEST cases without the fixture.
 */
#include "foundation/app_path.h"
#include "foundation/errors.h"
#include "models/ip_info.h"
#include "models/script.h"
#include "foundation/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable is set before the reload, since the reload is what makes AppPath pick up
        // the temporary folder.
        qputenv("DRAVIK_SUPPORT_DIR", home.path().toUtf8());
        AppPath::reload();
    }
    void TearDown() override
    {
        // Undone in the same order, because the temporary folder is deleted along with the fixture
        // and later tests must not resolve paths inside it.
        qunsetenv("DRAVIK_SUPPORT_DIR");
        AppPath::reload();
    }
    QTemporaryDir home;
};

TEST_F(ScriptFiles, CreateSaveAndRead)
{
    // The real clock: identifiers are process-wide and never go back in time.
    const qint64 before = Clock::instance().nowMs();
    const Script script = Script::create(QStringLiteral("rename groups"));
    EXPECT_GT(script.id, 0);
    EXPECT_GE(script.lastUpdateTime.millisecondsSinceEpoch(), before);
    EXPECT_FALSE(script.lastUpdateTime.isUtc());
    // The file name comes from the id and not from the label, so id 12 would live in
    // scripts/12.js.
    EXPECT_EQ(ScriptExt::path(script), home.filePath(QStringLiteral("scripts/%1.js").arg(script.id)));
    // create() only builds the record. Until save() runs there is no file, and content() answers
    // nullopt for that instead of throwing.
    EXPECT_FALSE(QFileInfo::exists(ScriptExt::path(script)));
    EXPECT_EQ(ScriptExt::content(script), std::nullopt);

    const Script saved = ScriptExt::save(script, QStringLiteral("const main = (config) => config;"));
    EXPECT_EQ(saved.id, script.id);
    // Not strictly greater, since both stamps can fall in the same millisecond.
    EXPECT_GE(saved.lastUpdateTime.millisecondsSinceEpoch(), script.lastUpdateTime.millisecondsSinceEpoch());
    EXPECT_EQ(ScriptExt::content(saved), QStringLiteral("const main = (config) => config;"));
    ScriptExt::save(saved, QStringLiteral("x"));
    EXPECT_EQ(ScriptExt::content(saved), QStringLiteral("x"));

    const Json written = saved.toJson();
    EXPECT_EQ(written["id"], saved.id);
    EXPECT_EQ(written["label"], "rename groups");
    EXPECT_TRUE(written["lastUpdateTime"].is_string());
    // Both entries carry the same id, and the earlier one in the list is the expected answer.
    EXPECT_EQ(ScriptsExt::get({script, saved}, saved.id), script);
    EXPECT_EQ(ScriptsExt::get({script}, saved.id + 1), std::nullopt);
}

TEST_F(ScriptFiles, WriteFailureReachesTheCaller)
{
    QFile blocker(home.filePath(QStringLiteral("scripts")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    // Id 7 would be saved as scripts/7.js, below a path that is a regular file.
    const Script script{7, QStringLiteral("x"), DateTime::now()};
    EXPECT_THROW(ScriptExt::save(script, QStringLiteral("y")), MessageException);
}

TEST(IpInfoReaders, FourShapes)
{
    struct Case {
        IpInfo (*reader)(const Json &);
        const char *json;
        // nullopt means that the reader has to throw FormatError.
        std::optional<IpInfo> expected;
    };
    const IpInfo info{QStringLiteral("1.2.3.4"), QStringLiteral("DE")};
    // A reader accepts its own key names only and ignores extra keys such as x. Null, a missing
    // key, the number 1234 or an array in place of the object are refused.
    const Case cases[] = {
        {IpInfo::fromIpCountryJson, R"({"ip":"1.2.3.4","country":"DE"})", info},
        {IpInfo::fromIpCountryCodeJson, R"({"ip":"1.2.3.4","country_code":"DE","x":1})", info},
        {IpInfo::fromQueryCountryCodeJson, R"({"query":"1.2.3.4","countryCode":"DE"})", info},
        {IpInfo::fromIpCcJson, R"({"ip":"1.2.3.4","cc":"DE"})", info},
        {IpInfo::fromIpCcJson, R"({"ip":"1.2.3.4","cc":null})", std::nullopt},
        {IpInfo::fromIpCcJson, R"({"cc":"DE"})", std::nullopt},
        {IpInfo::fromIpCountryJson, R"({"ip":1234,"country":"DE"})", std::nullopt},
        {IpInfo::fromQueryCountryCodeJson, R"({"ip":"1.2.3.4","countryCode":"DE"})", std::nullopt},
        {IpInfo::fromIpCountryJson, R"([1])", std::nullopt},
    };
    for (const auto &c : cases) {
        if (c.expected) {
            EXPECT_EQ(c.reader(Json::parse(c.json)), *c.expected) << c.json;
        } else {
            try {
                c.reader(Json::parse(c.json));
                // Reached only when the reader returned a value for input it should have refused.
                ADD_FAILURE() << c.json;
            } catch (const FormatError &e) {
                EXPECT_STREQ(e.what(), "invalid json");
            }
        }
    }
}

TEST(ResultRecord, SuccessAndError)
{
    const auto ok = Result<IpInfo>::success(IpInfo{QStringLiteral("1.1.1.1"), QStringLiteral("AU")});
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.message, QString());
    // A success may carry no data, so empty data alone does not mark an error.
    EXPECT_EQ(Result<IpInfo>::success(std::nullopt).data, std::nullopt);
    const auto cancelled = Result<IpInfo>::error(QStringLiteral("cancelled"));
    EXPECT_EQ(cancelled.type, ResultType::error);
    EXPECT_NE(ok, cancelled);
    EXPECT_EQ(cancelled.toString(), QStringLiteral("Result<IpInfo>(data: null, type: ResultType.error, message: cancelled)"));
}

} // namespace
