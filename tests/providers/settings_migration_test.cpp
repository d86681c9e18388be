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

// Links that name rows the conversion skipped would fail the one-batch
// restore under the database's foreign keys, and then every start would
// convert and fail again. A malformed profile (with rules of its own), a
// skipped rule that a good profile disables, and disabled ids that name a
// script and the profile itself: the good rows are stored on the first start.
TEST_F(DatabaseTest, VersionZeroSettingsWithLinksToSkippedRowsMigrateOnTheFirstStart)
{
    providers_test::TempHome home;
    const QString supportDir = home.path("support");
    {
        Preferences seed(supportDir);
        seed.setString("config", QString::fromUtf8(R"({
            "rules": [{"id": "r1", "ruleAction": "DOMAIN", "content": "a.com", "ruleTarget": "DIRECT"},
                      {"id": "bad", "ruleAction": "NO_SUCH_ACTION", "content": "b.com"}],
            "scriptProps": {"scripts": [{"id": "s1", "label": "Override", "content": "x"}]},
            "profiles": [
              {"id": "good", "label": "Good", "autoUpdateDuration": 0, "overwrite": {"type": "standard",
                "standardOverwrite": {"addedRules": [{"id": "r2", "ruleAction": "DOMAIN", "content": "c.com", "ruleTarget": "REJECT"}],
                                      "disabledRuleIds": ["r1", "bad", "s1", "good", "r3"]}}},
              {"id": "broken", "label": "No duration", "overwrite": {"type": "standard",
                "standardOverwrite": {"addedRules": [{"id": "r3", "ruleAction": "DOMAIN", "content": "d.com", "ruleTarget": "DIRECT"}],
                                      "disabledRuleIds": ["r1"]}}}
            ],
            "currentProfileId": "good"
        })"));
    }
    Preferences preferences(supportDir);
    open();

    const Config config = wait(migrateStoredSettings(preferences, *db, preferences.getConfigMap(), supportDir));
    EXPECT_EQ(preferences.getVersion(), 1);
    ASSERT_TRUE(config.currentProfileId.has_value());
    EXPECT_EQ(rawValue(path(), "SELECT label FROM profiles").toString(), "Good");
    EXPECT_EQ(rawValue(path(), "SELECT count(*) FROM profiles").toInt(), 1);
    EXPECT_EQ(rawValue(path(), "SELECT id FROM profiles").toLongLong(), *config.currentProfileId);
    // r1 and r2 only: the broken profile's own rule went with it.
    EXPECT_EQ(rawValue(path(), "SELECT group_concat(content, ',') FROM (SELECT content FROM rules ORDER BY content)").toString(),
              "a.com,c.com");
    // The global link, the added rule and the one disable that names a stored rule.
    EXPECT_EQ(rawValue(path(), "SELECT group_concat(scene, ',') FROM (SELECT coalesce(scene, '-') AS scene FROM profile_rule_mapping "
                               "ORDER BY scene)")
                  .toString(),
              "-,added,disabled");
    EXPECT_EQ(rawValue(path(), "SELECT count(*) FROM scripts").toInt(), 1);

    // The next start reads the saved settings and converts nothing.
    Preferences reopened(supportDir);
    const std::optional<Json> saved = reopened.getConfigMap();
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved->contains("profiles"));
    const Config again = wait(migrateStoredSettings(reopened, *db, saved, supportDir));
    EXPECT_EQ(again, config);
    EXPECT_EQ(rawValue(path(), "SELECT count(*) FROM profile_rule_mapping").toInt(), 3);
}
