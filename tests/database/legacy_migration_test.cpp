#include "db_fixture.h"

#include "database/legacy_migration.h"
#include "database/profiles_dao.h"
#include "database/rules_dao.h"

#include <QDir>
#include <QFile>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const char *kLegacySettings = R"({
  "isAccessControl": true,
  "accessControl": {"mode": "rejectSelected"},
  "vpnProps": {"enable": true},
  "appSetting": {"autoRun": true},
  "proxiesStyle": {"type": "list"},
  "keptAsIs": 3,
  "scripts": [],
  "scriptProps": {"scripts": [
    {"id": "shared", "label": "Override", "content": "function main(c) { return c }"},
    {"id": 5, "label": "no text id", "content": "x"}
  ]},
  "rules": [
    {"id": "r1", "ruleAction": "DOMAIN", "content": "a.com", "ruleTarget": "DIRECT"},
    {"id": 7, "ruleAction": "DOMAIN", "content": "b.com", "ruleTarget": "DIRECT"}
  ],
  "profiles": [
    {"id": "shared", "label": "Mine", "autoUpdateDuration": 86400000000, "overwrite": {"type": "script",
      "standardOverwrite": {"addedRules": [{"id": "r2", "ruleAction": "DOMAIN_SUFFIX", "content": "b.com", "ruleTarget": "REJECT"}],
                            "disabledRuleIds": ["r1", "unknown"]},
      "scriptOverwrite": {"scriptId": "shared"}}},
    {"id": "999999", "label": "Subscription", "autoUpdateDuration": 86400000000},
    {"id": "../outside", "label": "Odd", "autoUpdateDuration": 0},
    {"id": "broken", "label": "No duration"}
  ],
  "currentProfileId": "999999"
})";

} // namespace

TEST_F(DatabaseTest, LegacySettingsMigrateWithSharedIdsScriptFilesAndProfileCopies)
{
    const QString home = dir.path();
    writeFile(home + QStringLiteral("/profiles/shared.yaml"), "mine: 1\n");
    writeFile(home + QStringLiteral("/profiles/999999.yaml"), "subscription: 1\n");
    writeFile(home + QStringLiteral("/outside.yaml"), "never copied\n");

    const LegacyMigrationData data = wait(oldToNowTask(Json::parse(kLegacySettings), home));

    // One new id per old id, shared between the script and the profile.
    ASSERT_EQ(data.scripts.size(), 1);
    ASSERT_EQ(data.profiles.size(), 3);
    const qint64 shared = data.scripts.first().id;
    const qint64 subscription = data.profiles.at(1).id;
    EXPECT_EQ(data.profiles.at(0).id, shared);
    EXPECT_NE(subscription, shared);
    EXPECT_EQ(data.profiles.at(0).scriptId, shared);
    EXPECT_EQ(data.profiles.at(0).overwriteType, OverwriteType::script);
    EXPECT_EQ(data.configMap["currentProfileId"].get<qint64>(), subscription);

    // Script text in its file; profile files copied to the new names, the old
    // ones left in place; a name that leaves the folder is never followed.
    EXPECT_EQ(readFile(home + QStringLiteral("/scripts/%1.js").arg(shared)), QByteArray("function main(c) { return c }"));
    EXPECT_EQ(readFile(home + QStringLiteral("/profiles/%1.yaml").arg(shared)), QByteArray("mine: 1\n"));
    EXPECT_EQ(readFile(home + QStringLiteral("/profiles/%1.yaml").arg(subscription)), QByteArray("subscription: 1\n"));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/profiles/shared.yaml")));
    EXPECT_EQ(QDir(home + QStringLiteral("/profiles")).entryList(QDir::Files).size(), 4);

    // Rules and links: the global one, the added one, the disabled mark of a
    // known rule; the unknown disabled id and the malformed entries are
    // skipped with warnings.
    ASSERT_EQ(data.rules.size(), 2);
    const qint64 r1 = data.rules.at(0).id;
    const qint64 r2 = data.rules.at(1).id;
    EXPECT_EQ(data.rules.at(1).ruleAction, RuleAction::DOMAIN_SUFFIX);
    EXPECT_EQ(data.links, (QList<ProfileRuleLink>{{std::nullopt, r1, std::nullopt, std::nullopt}, {shared, r2, RuleScene::added, std::nullopt},
                                                   {shared, r1, RuleScene::disabled, std::nullopt}}));
    EXPECT_EQ(data.warnings.size(), 3); // script and rule without text ids, profile without its duration

    // Settings adjusted to the current key names; unknown keys pass through.
    const Json &config = data.configMap;
    EXPECT_EQ(config["accessControl"]["enable"], true);
    EXPECT_EQ(config["vpnProps"]["accessControl"], config["accessControl"]);
    EXPECT_EQ(config["vpnProps"]["accessControlProps"], config["accessControl"]);
    EXPECT_EQ(config["appSettingProps"]["autoRun"], true);
    EXPECT_EQ(config["proxiesStyleProps"]["type"], "list");
    EXPECT_EQ(config["keptAsIs"], 3);

    // The records go into the database in one batch.
    open();
    wait(db->restore(data.profiles, data.scripts, data.rules, data.links, data.proxyGroups));
    const auto added = wait(db->rulesDao().queryAddedRules(shared).get());
    ASSERT_EQ(added.size(), 1); // its own rule; the global one is disabled for it
    EXPECT_EQ(added.first().id, r2);
    EXPECT_EQ(wait(db->rulesDao().queryAddedRules(subscription).get()).size(), 1);
    EXPECT_EQ(wait(db->profilesDao().all().get()).size(), 3);
}

TEST_F(DatabaseTest, LegacySettingsOfTheWrongShapeMigrateNothingButDoNotFail)
{
    const LegacyMigrationData data = migrateLegacySettings(Json::parse(R"({"rules": {"id": "x"}, "profiles": [1, {"id": 2}]})"),
                                                           dir.path(), dir.path(), 0);
    EXPECT_TRUE(data.rules.isEmpty());
    EXPECT_TRUE(data.profiles.isEmpty());
    EXPECT_EQ(data.warnings.size(), 2);
    EXPECT_TRUE(data.configMap["currentProfileId"].is_null());
}
