/*
 * Checks how the complete settings record is read from JSON, repaired, migrated and written.
 * `Config::realFromJson` is the entry point: it reads a non-map as empty, forces some values off,
 * replaces an old dashboard layout, and then either repairs a damaged part or fails the whole
 * read. Damage inside the app or theme settings restores that part with one warning, while errors
 * elsewhere throw. The tests separate these two outcomes and check that neighbouring parts keep
 * their values.
 */
#include "model_test_util.h"
#include "models/config.h"

#include <gtest/gtest.h>

namespace {

Json parseConfigJson(const char *text) { return Json::parse(text); }

TEST(Config, DefaultRecord)
{
    const Config none = Config::realFromJson(Json());
    EXPECT_EQ(none, Config{});
    EXPECT_EQ(Config::realFromJson(Json::object()), Config{});
    EXPECT_EQ(Config::realFromJson(Json::array()), Config{}); // not a map: read as an empty one
    EXPECT_EQ(none.currentProfileId, std::nullopt);
    EXPECT_FALSE(none.overrideDns);
    EXPECT_EQ(none.themeProps.primaryColor, kDefaultPrimaryColor);
    EXPECT_EQ(none.windowProps.width, 0);
    EXPECT_TRUE(none.excludeSSIDs.isEmpty());
    EXPECT_EQ(none.patchClashConfig, PatchClashConfig{});
}

TEST(Config, WrittenEveryKeyInOrderAndReadBack)
{
    FakeSettingsCipher cipher;
    Config config;
    // Larger than 2^53, so the id survives only if it is handled as an integer throughout.
    config.currentProfileId = 1234567890123456789LL;
    config.overrideDns = true;
    config.excludeSSIDs = {QStringLiteral("Office"), QStringLiteral("Home")};
    config.networkProps.authentication = {true, QStringLiteral("me"), QStringLiteral("pw")};
    config.windowProps.width = 1024;
    const Json written = config.toJson();
    QStringList keys;
    for (auto it = written.begin(); it != written.end(); ++it)
        keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"currentProfileId", "overrideDns", "appSettingProps", "networkProps", "vpnProps",
                                 "themeProps", "proxiesStyleProps", "windowProps", "patchClashConfig", "excludeSSIDs"}));
    EXPECT_EQ(written["currentProfileId"], 1234567890123456789LL);
    // The password is kept under its own secure key, never in these settings.
    EXPECT_EQ(written["networkProps"]["authentication"]["password"], "");
    // The written form has a blank password, so the record read back can only equal a copy with
    // the password cleared.
    Config withoutPassword = config;
    withoutPassword.networkProps.authentication.password.clear();
    EXPECT_EQ(Config::realFromJson(Json::parse(written.dump())), withoutPassword);
    EXPECT_TRUE(Config{}.toJson()["currentProfileId"].is_null());
    EXPECT_FALSE(config.toString().contains(QStringLiteral("pw)")));
    EXPECT_TRUE(config.toString().startsWith(QStringLiteral("Config(currentProfileId: 1234567890123456789, ")));
}

TEST(Config, DeveloperModeAndExternalControllerAreAlwaysOff)
{
    LogCapture log;
    // Both values are switched off after a valid read, so this is no damage and logs nothing. The
    // neighbours `openLogs` and `mixed-port` keep what was stored.
    const Config read = Config::realFromJson(parseConfigJson(
        R"({"appSettingProps":{"developerMode":true,"openLogs":true},
            "patchClashConfig":{"external-controller":"127.0.0.1:9090","mixed-port":7999},
            "overrideDns":true})"));
    EXPECT_FALSE(read.appSettingProps.developerMode);
    EXPECT_TRUE(read.appSettingProps.openLogs);
    EXPECT_EQ(read.patchClashConfig.externalController, ExternalControllerStatus::close);
    EXPECT_EQ(read.patchClashConfig.mixedPort, 7999);
    EXPECT_TRUE(read.overrideDns);
    EXPECT_TRUE(log.warnings().isEmpty());
}

TEST(Config, CurrentProfileIdIsCut)
{
    // Fractions are cut toward zero, so 7.9 gives 7. Null and a missing key both mean that no
    // profile is selected.
    struct Case { const char *json; std::optional<qint64> id; };
    const Case cases[] = {
        {R"({"currentProfileId": 7.9})", 7},
        {R"({"currentProfileId": 5.0})", 5},
        {R"({"currentProfileId": null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Config::realFromJson(parseConfigJson(c.json)).currentProfileId, c.id) << c.json;
}

TEST(Config, DamagedTolerantPartsRestoreOnlyThemselves)
{
    struct Case {
        const char *json;
        const char *label; // nullptr: no warning expected
    };
    // A widget value that is not a list damages the app settings as a whole, while an unknown name
    // inside a list is reported for the widgets alone. The network part beside each one shows that
    // the damage does not spread.
    const Case cases[] = {
        {R"({"appSettingProps":{"autoRun":"yes"},"networkProps":{"systemProxy":false}})", "app settings"},
        {R"({"appSettingProps":{"dashboardWidgets":"tunButton"},"networkProps":{"systemProxy":false}})", "app settings"},
        {R"({"themeProps":{"themeMode":"sepia"},"networkProps":{"systemProxy":false}})", "theme settings"},
        {R"({"appSettingProps":{"dashboardWidgets":["nope"]},"networkProps":{"systemProxy":false}})", "dashboard widgets"},
        {R"({"networkProps":{"systemProxy":false}})", nullptr},
    };
    for (const auto &c : cases) {
        // Created anew for each case, so the count of one warning is not affected by earlier
        // cases.
        LogCapture log;
        const Config read = Config::realFromJson(parseConfigJson(c.json));
        EXPECT_FALSE(read.networkProps.systemProxy) << c.json;
        if (c.label) {
            ASSERT_EQ(log.warnings().size(), 1) << c.json;
            EXPECT_TRUE(log.warnings().first().contains(
                QStringLiteral("Discarded damaged %1 and restored defaults: ").arg(QString::fromLatin1(c.label))));
        } else {
            EXPECT_TRUE(log.warnings().isEmpty());
        }
    }
    // The theme falls back to `storedDefault()`, whereas the app settings fall back to a
    // default-built record.
    EXPECT_EQ(Config::realFromJson(parseConfigJson(R"({"themeProps":{"themeMode":"sepia"}})")).themeProps,
              ThemeProps::storedDefault());
    EXPECT_EQ(Config::realFromJson(parseConfigJson(R"({"appSettingProps":{"autoRun":"yes"}})")).appSettingProps,
              AppSettingProps{});
}

TEST(Config, StrictPartsFailTheWholeRead)
{
    // A wrong type for a whole part fails even where damage inside that part would be repaired:
    // `appSettingProps` as a list throws, but a bad `autoRun` within it does not. An id given as
    // text is refused as well, although fractional numbers are accepted.
    const char *bad[] = {
        R"({"networkProps":{"systemProxy":"on"}})",
        R"({"networkProps":{"routeMode":"global"}})",
        R"({"excludeSSIDs":[1]})",
        R"({"excludeSSIDs":"Office"})",
        R"({"appSettingProps":[]})",
        R"({"themeProps":"dark"})",
        R"({"currentProfileId":"7"})",
        R"({"overrideDns":1})",
        R"({"vpnProps":{"accessControlProps":{"sort":"size"}}})",
        R"({"proxiesStyleProps":{"type":"grid"}})",
        R"({"windowProps":[]})",
        R"({"patchClashConfig":{"mode":"auto"}})",
    };
    for (const char *text : bad)
        EXPECT_ANY_THROW(Config::realFromJson(parseConfigJson(text))) << text;
}

TEST(Config, LegacyDashboardDefaultIsMigrated)
{
    // This exact list is recognised as the former default and replaced by the current one.
    const Config read = Config::realFromJson(parseConfigJson(
        R"({"appSettingProps":{"dashboardWidgets":["outboundMode","trafficUsage","systemProxyButton","tunButton","landingProxyButton"]}})"));
    EXPECT_EQ(read.appSettingProps.dashboardWidgets, defaultDashboardWidgets());
}

TEST(Config, NormalisationKeepsValuesAndOrder)
{
    const Json nested = parseConfigJson(R"({"patchClashConfig":{"hosts":{"1":"a","b":"c"}},"x":[{"k":null}]})");
    // Compares text because key order matters too. The numeric-looking key "1" and the null inside
    // the list must both pass through unchanged.
    EXPECT_EQ(Config::normalizeMap(nested).dump(), nested.dump());
    EXPECT_EQ(Config::normalizeMap(parseConfigJson("[1,2]")), Json::object());
    EXPECT_EQ(Config::normalizeMap(Json()), Json::object());
    // The unknown key "x" does not disturb the read, and the host "1" can still be looked up as
    // text.
    const Config read = Config::realFromJson(nested);
    EXPECT_EQ(read.patchClashConfig.hosts.value(QStringLiteral("1")), QStringLiteral("a"));
}

TEST(Config, ExcludedNamesCompareInOrder)
{
    // The names are a list, not a set, so reordering them counts as a change.
    Config a;
    a.excludeSSIDs = {QStringLiteral("A"), QStringLiteral("B")};
    Config b;
    b.excludeSSIDs = {QStringLiteral("B"), QStringLiteral("A")};
    EXPECT_NE(a, b);
}

} // namespace
