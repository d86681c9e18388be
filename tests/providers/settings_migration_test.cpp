#include "providers/settings_migration.h"

#include "../database/db_fixture.h"
#include "providers_fixture.h"

// Settings of version 0 in a real preference file: converted once, their
// rows restored into a real database and the new settings saved; the next
// start reads them as they are.
TEST_F(DatabaseTest, VersionZeroSettingsAreConvertedRestoredAndSavedOnce)
{
    providers_test::TempHome home;
    const QString supportDir = home.path("support");
    {
        Preferences seed(supportDir);
        seed.setString("config", QString::fromUtf8(R"({
            "appSetting": {"autoRun": true},
            "proxiesStyle": {"type": "list"},
            "rules": [{"id": "r1", "ruleAction": "DOMAIN", "content": "a.com", "ruleTarget": "DIRECT"}],
            "scriptProps": {"scripts": [{"id": "s1", "label": "Override", "content": "x"}]}
        })"));
        seed.setString("clash_config", QStringLiteral(R"({"mixed-port": 7899})"));
    }
    Preferences preferences(supportDir);
    open();

    const Config config = wait(migrateStoredSettings(preferences, *db, preferences.getConfigMap(), supportDir));
    EXPECT_TRUE(config.appSettingProps.autoRun);
    EXPECT_EQ(config.patchClashConfig.mixedPort, 7899); // the legacy core settings folded in
    EXPECT_EQ(preferences.getVersion(), 1);
    EXPECT_FALSE(preferences.contains("clash_config"));
    EXPECT_EQ(rawValue(path(), "SELECT label FROM scripts").toString(), "Override");
    EXPECT_EQ(rawValue(path(), "SELECT content FROM rules").toString(), "a.com");

    // What was saved is what the next start reads, with nothing converted again.
    Preferences reopened(supportDir);
    const std::optional<Json> saved = reopened.getConfigMap();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(Config::realFromJson(*saved), config);
    const Config again = wait(migrateStoredSettings(reopened, *db, saved, supportDir));
    EXPECT_EQ(again, config);
    EXPECT_EQ(rawValue(path(), "SELECT count(*) FROM scripts").toInt(), 1);
}
