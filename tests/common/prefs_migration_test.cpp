/*
 * Checks how stored settings are brought to the current version at start-up. The fixture supplies
 * Migration with simple steps for reading, starting and converting, plus a callback that saves the
 * result, and records what the last two received. A test prepares the preferences, calls run() and
 * then inspects the config, the version, the remaining keys and any damaged copies. Unrelated keys
 * must survive whichever path is taken.
 */
#include "common/migration.h"

#include "prefs_test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stand-ins for the settings record and the conversion result: the record is
// its JSON form, a map holding "unreadable" cannot be read.
struct TestConfig {
    Json map;
    bool operator==(const TestConfig &) const = default;
};
const Json kDefaultMap{{"default", true}};

// A map of nullopt means that no settings were stored, which the callback turns into the defaults.
struct TestData {
    std::optional<Json> map;
    QStringList profiles;
};

class MigrationTest : public ::testing::Test {
protected:
    using M = Migration<TestConfig, TestData>;

    // The steps capture the fixture, so a test can make the conversion fail and see which maps
    // reached it.
    M::Steps steps()
    {
        M::Steps s;
        s.readConfig = [](const std::optional<Json> &map) {
            if (!map)
                return TestConfig{kDefaultMap};
            // Throws as a real reader would on a field of the wrong type. A test triggers it by
            // storing the key "unreadable".
            if (map->contains("unreadable"))
                throw MessageException(QStringLiteral("type 'int' is not a subtype of 'String'"));
            return TestConfig{*map};
        };
        s.startData = [](const std::optional<Json> &map) { return TestData{map, {}}; };
        s.convertLegacy = [this](Json map) -> QCoro::Task<TestData> {
            // Recorded before the failure check, so a failed attempt leaves its map here too.
            converted.push_back(map);
            if (failConversion)
                throw MessageException(QStringLiteral("conversion failed"));
            // The conversion gives the current shape, which reads again.
            Json now = map;
            now.erase("proxiesStyle");
            now.erase("unreadable");
            co_return TestData{now, {QStringLiteral("legacy profile")}};
        };
        return s;
    }
    // Start-up's callback: reads the record and saves it under "config".
    M::Callback callback()
    {
        return [this](TestData data) -> QCoro::Task<TestConfig> {
            // An empty callbackData therefore proves that this path did not save through the
            // callback.
            callbackData.push_back(data);
            TestConfig config = data.map ? TestConfig{*data.map} : TestConfig{kDefaultMap};
            prefs.saveConfig(config.map);
            co_return config;
        };
    }
    QCoro::Task<TestConfig> run()
    {
        M migration(prefs, steps());
        // The lambda captures nothing and takes all it needs as parameters, which are moved into
        // the coroutine frame. The local migration is gone once run() returns, so a reference to
        // it would dangle when the task resumes.
        return [](M m, std::optional<Json> map, M::Callback cb) -> QCoro::Task<TestConfig> {
            co_return co_await m.migrationIfNeeded(std::move(map), std::move(cb));
        }(std::move(migration), prefs.getConfigMap(), callback());
    }
    QStringList damagedCopies() const { return QDir(dir.path()).entryList({QStringLiteral("config.damaged-*.txt")}, QDir::Files); }
    // Keys that have nothing to do with the settings entry, checked again by expectOtherKeysKept
    // after the run.
    void storeOtherKeys()
    {
        prefs.setString(QStringLiteral("auth_token"), QStringLiteral("enc1:token"));
        prefs.setString(QStringLiteral("email"), QStringLiteral("enc1:mail"));
        prefs.setString(QStringLiteral("crisp_chat_state_site"), QStringLiteral("enc1:chat"));
        prefs.setString(QStringLiteral("landing_proxies"), QStringLiteral("[]"));
    }
    void expectOtherKeysKept()
    {
        EXPECT_EQ(prefs.getString(QStringLiteral("auth_token")), QStringLiteral("enc1:token"));
        EXPECT_EQ(prefs.getString(QStringLiteral("email")), QStringLiteral("enc1:mail"));
        EXPECT_EQ(prefs.getString(QStringLiteral("crisp_chat_state_site")), QStringLiteral("enc1:chat"));
        EXPECT_EQ(prefs.getString(QStringLiteral("landing_proxies")), QStringLiteral("[]"));
    }

    // Declared before prefs because prefs is built from its path. Destruction runs in reverse, so
    // the directory outlasts the store.
    QTemporaryDir dir;
    Preferences prefs{dir.path()};
    std::vector<Json> converted;
    std::vector<TestData> callbackData;
    bool failConversion = false;
};

TEST_F(MigrationTest, FreshInstallSavesDefaultsAndRecordsTheVersion)
{
    EXPECT_EQ(QCoro::waitFor(run()), TestConfig{kDefaultMap});
    ASSERT_EQ(callbackData.size(), 1u);
    EXPECT_FALSE(callbackData[0].map.has_value());
    EXPECT_TRUE(converted.empty());
    EXPECT_EQ(prefs.getVersion(), 1);
    EXPECT_EQ(prefs.getConfigMap(), kDefaultMap);
}

// No version is stored, which reads as 0. The separate clash_config entry must be folded in as
// patchClashConfig before the conversion sees the map, and is removed once the result is saved.
TEST_F(MigrationTest, Version0FoldsLegacyCoreSettingsAndConverts)
{
    storeOtherKeys();
    prefs.saveConfig(Json{{"proxiesStyle", {{"type", "list"}}}, {"appSetting", {{"autoLaunch", true}}}});
    prefs.setString(QStringLiteral("clash_config"), QStringLiteral(R"({"mixed-port":7899})"));

    const TestConfig config = QCoro::waitFor(run());

    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted[0]["patchClashConfig"], (Json{{"mixed-port", 7899}}));
    ASSERT_EQ(callbackData.size(), 1u);
    EXPECT_EQ(callbackData[0].profiles, QStringList{QStringLiteral("legacy profile")});
    EXPECT_EQ(config.map, (Json{{"appSetting", {{"autoLaunch", true}}}, {"patchClashConfig", {{"mixed-port", 7899}}}}));
    EXPECT_EQ(prefs.getVersion(), 1);
    EXPECT_FALSE(prefs.contains(QStringLiteral("clash_config")));
    EXPECT_EQ(prefs.getConfigMap(), config.map);
    expectOtherKeysKept();
}

// Version 0 and the untouched clash_config let the next start repeat the whole conversion. The
// callback must not run, since it would save over the old settings.
TEST_F(MigrationTest, AFailedConversionLeavesVersionAndLegacySettingsForTheNextStart)
{
    prefs.saveConfig(Json{{"proxiesStyle", nullptr}, {"x", 1}});
    prefs.setString(QStringLiteral("clash_config"), QStringLiteral(R"({"mixed-port":7899})"));
    failConversion = true;
    EXPECT_TRUE(errorOf(run()));
    EXPECT_EQ(prefs.getVersion(), 0);
    EXPECT_EQ(prefs.getClashConfigMap(), (Json{{"mixed-port", 7899}}));
    EXPECT_TRUE(callbackData.empty());
}

// Even the leftover clash_config stays, because version 1 settings are returned without the
// callback or any clean-up.
TEST_F(MigrationTest, Version1IsReadAsItIsWithoutWriting)
{
    prefs.setVersion();
    prefs.saveConfig(Json{{"appSetting", {{"locale", "en"}}}});
    prefs.setString(QStringLiteral("clash_config"), QStringLiteral("{}"));
    const QStringList keysBefore = prefs.keys();
    EXPECT_EQ(QCoro::waitFor(run()).map, (Json{{"appSetting", {{"locale", "en"}}}}));
    EXPECT_TRUE(callbackData.empty());
    EXPECT_EQ(prefs.keys(), keysBefore);
}

TEST_F(MigrationTest, AnUnreadableSettingsEntryFallsBackToDefaultsAndKeepsEverythingElse)
{
    prefs.setVersion();
    storeOtherKeys();
    prefs.saveConfig(Json{{"unreadable", 1}, {"appSetting", {{"locale", "en"}}}});
    LogCapture logs;

    EXPECT_EQ(QCoro::waitFor(run()), TestConfig{kDefaultMap});

    EXPECT_TRUE(callbackData.empty());
    expectOtherKeysKept();
    EXPECT_EQ(prefs.getVersion(), 1);
    // The bad entry is taken out of the store, but only with its full content kept in a damaged
    // copy.
    EXPECT_FALSE(prefs.contains(QStringLiteral("config")));
    const QStringList copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1);
    QFile copy(dir.filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(json::parse(copy.readAll()), (Json{{"unreadable", 1}, {"appSetting", {{"locale", "en"}}}}));
    EXPECT_FALSE(linesMatching(logs, QStringLiteral("type 'int' is not a subtype of 'String'"), LogLevel::warning).isEmpty());
}

TEST_F(MigrationTest, SettingsTextThatIsNotJsonStartsFromDefaultsAndIsKept)
{
    prefs.setVersion();
    storeOtherKeys();
    // JSON cut off in the middle fails at parsing, before readConfig could judge it, and must end
    // the same way: defaults plus one copy.
    prefs.setString(QStringLiteral("config"), QStringLiteral("{\"appSetting\": {"));
    EXPECT_EQ(QCoro::waitFor(run()), TestConfig{kDefaultMap});
    expectOtherKeysKept();
    EXPECT_EQ(damagedCopies().size(), 1);
}

// The proxiesStyle key marks the older shape and outweighs the stored version number. The
// conversion drops the unreadable key, so the settings are recovered and no damaged copy is
// needed.
TEST_F(MigrationTest, AnUnreadableVersion1MapWithTheLegacyShapeIsConvertedAsVersion0)
{
    prefs.setVersion();
    prefs.saveConfig(Json{{"unreadable", 1}, {"proxiesStyle", {{"type", "list"}}}});
    prefs.setString(QStringLiteral("clash_config"), QStringLiteral(R"({"mode":"rule"})"));
    const TestConfig config = QCoro::waitFor(run());
    EXPECT_EQ(config.map, (Json{{"patchClashConfig", {{"mode", "rule"}}}}));
    EXPECT_FALSE(prefs.contains(QStringLiteral("clash_config")));
    EXPECT_TRUE(damagedCopies().isEmpty());
}

TEST_F(MigrationTest, ANewerVersionIsRefusedAndNothingChanges)
{
    // Written directly because setVersion records the current version, 1.
    prefs.setInt(QStringLiteral("version"), 2);
    prefs.saveConfig(Json{{"a", 1}});
    const std::exception_ptr error = errorOf(run());
    ASSERT_TRUE(error);
    try {
        // Rethrown to check type and text together. An exception of another type would escape the
        // handler and fail the test.
        std::rethrow_exception(error);
    } catch (const StateError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("Local data version 2 is newer than 1."));
    }
    EXPECT_EQ(prefs.getVersion(), 2);
    EXPECT_EQ(prefs.getConfigMap(), (Json{{"a", 1}}));
}

TEST_F(MigrationTest, WithoutAStoreStartupRunsOnDefaults)
{
    QTemporaryDir other;
    // A directory under the preferences file's name keeps the store from opening its file.
    QDir(other.path()).mkdir(QString::fromLatin1(Preferences::kFileName));
    Preferences unavailable(other.path());
    M migration(unavailable, steps());
    // Takes the migration by value for the same reason as run(), and passes nullopt because there
    // is no map to read.
    const TestConfig config = QCoro::waitFor([](M m, M::Callback cb) -> QCoro::Task<TestConfig> {
        co_return co_await m.migrationIfNeeded(std::nullopt, std::move(cb));
    }(std::move(migration), callback()));
    EXPECT_EQ(config, TestConfig{kDefaultMap});
    // Nothing could be recorded in this store, so the version still reads 0.
    EXPECT_EQ(unavailable.getVersion(), 0);
}

} // namespace
