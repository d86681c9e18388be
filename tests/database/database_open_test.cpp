/*
 * Puts SQLite files into known states, lets Database open them and then checks over a separate
 * connection what is stored. The usual path is rawSql to write the file, open() to build the
 * Database, an awaited DAO call, closeDb(), and then rawSql, rawValue or linksOf to read the
 * outcome. The awaited call matters: open() itself reports no failure, and an upgrade that is
 * refused or breaks off shows up as the error of the first DAO task. The member cleanupDone
 * outlives each Database within a test, so it tells whether the one-time clean-up ran and decides
 * whether the next opening runs it.
 */
#include "db_fixture.h"

#include "database/profiles_dao.h"
#include "database/rules_dao.h"

#include "common/preferences.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// Each entry has the form "type|name|sql" that schemaOf builds, in the order of creation. The
// comparison is on the exact text, so a changed quote, space, column position or creation order
// fails the test even if SQLite would treat both schemas alike. The nullable flags, such as
// "lazy", still accept NULL, because a CHECK whose result is NULL passes.
const QStringList kExpectedSchema = {
    QStringLiteral("table|profiles|CREATE TABLE \"profiles\" (\"id\" INTEGER NOT NULL, \"label\" TEXT NOT NULL, \"current_group_name\" TEXT NULL, "
                   "\"url\" TEXT NOT NULL, \"last_update_date\" INTEGER NULL, \"overwrite_type\" TEXT NOT NULL, \"script_id\" INTEGER NULL, "
                   "\"match_target\" TEXT NULL, \"auto_update_duration_millis\" INTEGER NOT NULL, \"subscription_info\" TEXT NULL, "
                   "\"auto_update\" INTEGER NOT NULL CHECK (\"auto_update\" IN (0, 1)), \"selected_map\" TEXT NOT NULL, "
                   "\"unfold_set\" TEXT NOT NULL, \"order\" INTEGER NULL, PRIMARY KEY (\"id\"))"),
    QStringLiteral("table|scripts|CREATE TABLE \"scripts\" (\"id\" INTEGER NOT NULL, \"label\" TEXT NOT NULL, \"last_update_time\" INTEGER NOT NULL, "
                   "PRIMARY KEY (\"id\"))"),
    QStringLiteral("table|rules|CREATE TABLE \"rules\" (\"id\" INTEGER NOT NULL, \"rule_action\" TEXT NOT NULL, \"content\" TEXT NULL, "
                   "\"rule_target\" TEXT NULL, \"rule_provider\" TEXT NULL, \"sub_rule\" TEXT NULL, "
                   "\"no_resolve\" INTEGER NOT NULL DEFAULT 0 CHECK (\"no_resolve\" IN (0, 1)), "
                   "\"src\" INTEGER NOT NULL DEFAULT 0 CHECK (\"src\" IN (0, 1)), PRIMARY KEY (\"id\"))"),
    QStringLiteral("table|profile_rule_mapping|CREATE TABLE \"profile_rule_mapping\" (\"id\" TEXT NOT NULL, "
                   "\"profile_id\" INTEGER NULL REFERENCES profiles (id) ON DELETE CASCADE, "
                   "\"rule_id\" INTEGER NOT NULL REFERENCES rules (id) ON DELETE CASCADE, \"scene\" TEXT NULL, \"order\" TEXT NULL, "
                   "PRIMARY KEY (\"id\"))"),
    QStringLiteral("table|proxy_groups|CREATE TABLE \"proxy_groups\" (\"id\" INTEGER NOT NULL, "
                   "\"profile_id\" INTEGER NULL REFERENCES profiles (id) ON DELETE CASCADE, \"name\" TEXT NOT NULL, \"type\" TEXT NOT NULL, "
                   "\"proxies\" TEXT NULL, \"use\" TEXT NULL, \"url\" TEXT NULL, \"interval\" INTEGER NULL, \"timeout\" INTEGER NULL, "
                   "\"max_failed_times\" INTEGER NULL, \"lazy\" INTEGER NULL CHECK (\"lazy\" IN (0, 1)), "
                   "\"disable_u_d_p\" INTEGER NULL CHECK (\"disable_u_d_p\" IN (0, 1)), \"filter\" TEXT NULL, \"exclude_filter\" TEXT NULL, "
                   "\"exclude_type\" TEXT NULL, \"expected_status\" TEXT NULL, \"include_all\" INTEGER NULL CHECK (\"include_all\" IN (0, 1)), "
                   "\"include_all_proxies\" INTEGER NULL CHECK (\"include_all_proxies\" IN (0, 1)), "
                   "\"include_all_providers\" INTEGER NULL CHECK (\"include_all_providers\" IN (0, 1)), "
                   "\"hidden\" INTEGER NULL CHECK (\"hidden\" IN (0, 1)), \"icon\" TEXT NULL, \"order\" TEXT NULL, PRIMARY KEY (\"id\"))"),
    QStringLiteral("table|icon_records|CREATE TABLE \"icon_records\" (\"url\" TEXT NOT NULL, \"last_accessed\" INTEGER NOT NULL, "
                   "PRIMARY KEY (\"url\"))"),
    QStringLiteral("index|idx_rule_target|CREATE INDEX idx_rule_target ON rules (rule_target)"),
    QStringLiteral("index|idx_profile_scene_order|CREATE INDEX idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, \"order\")"),
    QStringLiteral("index|idx_profile_name_order|CREATE INDEX idx_profile_name_order ON proxy_groups (profile_id, name, \"order\")"),
    QStringLiteral("index|last_accessed_url|CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)"),
};

// Reads the schema as SQLite keeps it: sqlite_master holds the CREATE text of each object.
QStringList schemaOf(const QString &path)
{
    QStringList out;
    // Indexes that SQLite makes by itself for a TEXT primary key, as in profile_rule_mapping and
    // icon_records, have a NULL sql and are left out. Ordering by rowid gives the order of
    // creation in a new file, which kExpectedSchema relies on.
    for (const auto &row : rawSql(path, {QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid")}))
        out.append(row.value(0).toString() + QLatin1Char('|') + row.value(1).toString() + QLatin1Char('|') + row.value(2).toString());
    return out;
}

// Tables as releases before schema version 2 wrote them.
const QStringList kVersion1Tables = {
    QStringLiteral("CREATE TABLE profiles (id INTEGER NOT NULL PRIMARY KEY, label TEXT NOT NULL, current_group_name TEXT, url TEXT NOT NULL, "
                   "last_update_date INTEGER, overwrite_type TEXT NOT NULL, script_id INTEGER, auto_update_duration_millis INTEGER NOT NULL, "
                   "subscription_info TEXT, auto_update INTEGER NOT NULL, selected_map TEXT NOT NULL, unfold_set TEXT NOT NULL, \"order\" INTEGER)"),
    QStringLiteral("CREATE TABLE scripts (id INTEGER NOT NULL PRIMARY KEY, label TEXT NOT NULL, last_update_time INTEGER NOT NULL)"),
    QStringLiteral("CREATE TABLE rules (id INTEGER NOT NULL PRIMARY KEY, value TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE profile_rule_mapping (id TEXT NOT NULL PRIMARY KEY, profile_id INTEGER REFERENCES profiles (id) ON DELETE CASCADE, "
                   "rule_id INTEGER NOT NULL REFERENCES rules (id) ON DELETE CASCADE, scene TEXT, \"order\" TEXT)"),
    QStringLiteral("INSERT INTO profiles VALUES (1, 'p', NULL, '', NULL, 'standard', NULL, 86400000, NULL, 1, '{}', '[]', 0)"),
};

// Each row stands for one case of the upgrade: 11 is a plain rule line, 12 can't be parsed, and 13
// carries a fourth part, "no-resolve". Rule 13 is linked twice, once by a profile with a valid
// scene and once without a profile and with a scene that is not known. The orders leave a gap
// between a2 and a5, so renumbering is visible.
const QStringList kVersion1Rows = {
    QStringLiteral("INSERT INTO rules VALUES (11, 'DOMAIN-SUFFIX,example,DIRECT'), (12, 'garbage'), (13, 'IP-CIDR,10.0.0.0/8,REJECT,no-resolve')"),
    QStringLiteral("INSERT INTO profile_rule_mapping VALUES ('11', NULL, 11, NULL, 'a1'), ('12', NULL, 12, NULL, 'a2'), "
                   "('1_13_added', 1, 13, 'added', 'a0'), ('13_x', NULL, 13, 'Bogus', 'a5')"),
    QStringLiteral("PRAGMA user_version = 1"),
};

// The current tables without match_target, at version 2 or 3.
QStringList versionFixture(int version)
{
    // Rule 21 still spells its action with a hyphen, 22 has an action that is really a target,
    // with no content and an empty target, and 23 is already in the current form. The orders a3,
    // a7 and a8 don't start at a0, so a test can tell renumbered links from untouched ones. The
    // same rows serve both versions; only user_version at the end decides which steps run.
    QStringList statements = {
        QStringLiteral("CREATE TABLE profiles (id INTEGER NOT NULL PRIMARY KEY, label TEXT NOT NULL, current_group_name TEXT, url TEXT NOT NULL, "
                       "last_update_date INTEGER, overwrite_type TEXT NOT NULL, script_id INTEGER, auto_update_duration_millis INTEGER NOT NULL, "
                       "subscription_info TEXT, auto_update INTEGER NOT NULL, selected_map TEXT NOT NULL, unfold_set TEXT NOT NULL, \"order\" INTEGER)"),
        QStringLiteral("CREATE TABLE scripts (id INTEGER NOT NULL PRIMARY KEY, label TEXT NOT NULL, last_update_time INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE rules (id INTEGER NOT NULL PRIMARY KEY, rule_action TEXT NOT NULL, content TEXT, rule_target TEXT, "
                       "rule_provider TEXT, sub_rule TEXT, no_resolve INTEGER NOT NULL DEFAULT 0, src INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE profile_rule_mapping (id TEXT NOT NULL PRIMARY KEY, profile_id INTEGER, rule_id INTEGER NOT NULL, scene TEXT, \"order\" TEXT)"),
        QStringLiteral("CREATE TABLE proxy_groups (id INTEGER NOT NULL PRIMARY KEY, profile_id INTEGER, name TEXT NOT NULL, type TEXT NOT NULL, "
                       "proxies TEXT, use TEXT, url TEXT, interval INTEGER, timeout INTEGER, max_failed_times INTEGER, lazy INTEGER, "
                       "disable_u_d_p INTEGER, filter TEXT, exclude_filter TEXT, exclude_type TEXT, expected_status TEXT, include_all INTEGER, "
                       "include_all_proxies INTEGER, include_all_providers INTEGER, hidden INTEGER, icon TEXT, \"order\" TEXT)"),
        QStringLiteral("CREATE TABLE icon_records (url TEXT NOT NULL PRIMARY KEY, last_accessed INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO profiles VALUES (1, 'p', NULL, '', NULL, 'standard', NULL, 86400000, NULL, 1, '{}', '[]', 0)"),
        QStringLiteral("INSERT INTO rules (id, rule_action, content, rule_target) VALUES (21, 'DOMAIN-SUFFIX', 'example', 'Proxy'), "
                       "(22, 'DIRECT', NULL, ''), (23, 'DOMAIN_KEYWORD', 'ads', 'REJECT')"),
        QStringLiteral("INSERT INTO profile_rule_mapping VALUES ('21', NULL, 21, NULL, 'a7'), ('22', NULL, 22, NULL, 'a8'), "
                       "('1_23_added', 1, 23, 'added', 'a3')"),
        QStringLiteral("PRAGMA user_version = %1").arg(version),
    };
    return statements;
}

// Each link as "key|rule id|scene or NULL|order", by order.
QStringList linksOf(const QString &path)
{
    QStringList out;
    // IFNULL makes a missing scene visible as the word NULL; otherwise it would read back as an
    // empty text and look like an empty scene. Orders compare byte by byte, so a3 comes before a7
    // whatever order the rows were inserted in.
    for (const auto &row : rawSql(path, {QStringLiteral("SELECT id, rule_id, IFNULL(scene, 'NULL'), \"order\" FROM profile_rule_mapping ORDER BY \"order\"")}))
        out.append(row.value(0).toString() + QLatin1Char('|') + row.value(1).toString() + QLatin1Char('|') + row.value(2).toString() + QLatin1Char('|') + row.value(3).toString());
    return out;
}

} // namespace

// Covers the path without an upgrade: a missing file is created directly at version 4, and the
// clean-up still runs and sets its flag.
TEST_F(DatabaseTest, NewFileGetsTheExactSchemaAndVersionAndRunsTheCleanUpOnce)
{
    Database &database = open();
    // Waiting for a query makes sure that opening is over before the file is inspected.
    EXPECT_TRUE(wait(database.profilesDao().all().get()).isEmpty());
    // This reads over a second connection while the database is still open, so the schema has to
    // be committed by now, not just pending in a transaction.
    EXPECT_EQ(schemaOf(path()), kExpectedSchema);
    EXPECT_EQ(rawValue(path(), QStringLiteral("PRAGMA user_version")).toInt(), 4);
    EXPECT_TRUE(cleanupDone);
    // Closed before the raw connection writes, so that the two don't compete for the lock on the
    // file.
    closeDb();

    // Booleans refuse other values; no_resolve and src default to 0.
    rawSql(path(), {QStringLiteral("INSERT INTO rules (id, rule_action) VALUES (1, 'DOMAIN')")});
    // Neither column can be negative or NULL, so a sum of 0 proves that both defaults are 0.
    EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT no_resolve + src FROM rules")).toInt(), 0);
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    {
        // rawSql can't be used for this insert, because it counts a refused statement as a test
        // failure. The block ends the life of the query and the connection handle before
        // removeDatabase, which warns and leaves queries unusable if a connection is still in use.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        raw.setDatabaseName(path());
        ASSERT_TRUE(raw.open());
        QSqlQuery query(raw);
        // The value 2 breaks the CHECK on src, while id and rule_action are valid, so the refusal
        // can only come from the boolean rule.
        EXPECT_FALSE(query.exec(QStringLiteral("INSERT INTO rules (id, rule_action, src) VALUES (2, 'DOMAIN', 2)")));
        raw.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

// Follows the whole way from version 1 to 4: rule lines are split into columns, unusable ones go
// together with their links, and the columns, tables and indexes added since then appear.
TEST_F(DatabaseTest, VersionOneFileIsUpgradedWithRulesParsedAndLinksRekeyed)
{
    // Tables come first, since the rows need them.
    rawSql(path(), kVersion1Tables + kVersion1Rows);
    Database &database = open();
    // Read through the DAO before closing, so the test covers both what callers receive and what
    // the file holds.
    const auto global = wait(database.rulesDao().query().get());
    closeDb();

    EXPECT_EQ(rawValue(path(), QStringLiteral("PRAGMA user_version")).toInt(), 4);
    const auto rules = rawSql(path(), {QStringLiteral("SELECT id, rule_action, content, rule_target, no_resolve FROM rules ORDER BY id")});
    // A fatal check, because the lines below index into the list.
    ASSERT_EQ(rules.size(), 2); // the garbage line is gone
    auto text = [](const QVariantList &row) {
        QStringList parts;
        for (const auto &v : row)
            parts.append(v.toString());
        return parts.join(QLatin1Char('|'));
    };
    // The stored line "DOMAIN-SUFFIX,example,DIRECT" is split at its commas into action, content
    // and target, and the hyphen in the action becomes an underscore. Without a fourth part
    // no_resolve stays 0.
    EXPECT_EQ(text(rules.at(0)), QStringLiteral("11|DOMAIN_SUFFIX|example|DIRECT|0"));
    EXPECT_EQ(text(rules.at(1)), QStringLiteral("13|IP_CIDR|10.0.0.0/8|REJECT|1"));
    EXPECT_FALSE(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('rules') WHERE name = 'value'")).toBool());
    EXPECT_TRUE(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('profiles') WHERE name = 'match_target'")).toBool());
    EXPECT_TRUE(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_rule_target'")).toBool());
    EXPECT_TRUE(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'icon_records'")).toBool());

    // Unknown scene cleared; orders renumbered from a0 by the two upgrade
    // steps (each takes links without a scene first, then by order
    // descending, so two passes give back the stored order).
    const auto links = linksOf(path());
    // The first pass sees 13_x (a5), 11 (a1) and then the link with a scene, giving 13_x a0, 11 a1
    // and 1_13_added a2. The second pass again takes the higher order first, so 11 gets a0 and
    // 13_x gets a1, while 1_13_added stays last at a2. Link 12 went with its rule and leaves no
    // gap.
    EXPECT_EQ(links, (QStringList{"11|11|NULL|a0", "13_x|13|NULL|a1", "1_13_added|13|added|a2"}));
    // The query returns the rules linked without a profile, so the link 1_13_added of profile 1
    // doesn't count, though rule 13 appears through its other link.
    ASSERT_EQ(global.size(), 2);
    EXPECT_EQ(global.at(0).id, 11);
    EXPECT_EQ(global.at(1).order, QStringLiteral("a1"));
}

// Runs the same rows through both versions to show where they part: the step from 2 repairs rules
// and renumbers links, the step from 3 does neither.
TEST_F(DatabaseTest, VersionTwoAndThreeFilesAreUpgraded)
{
    for (int version : {2, 3}) {
        SCOPED_TRACE(version);
        // The second round needs an empty place, because the fixture's CREATE TABLE statements
        // would fail on the file left by the first. In the first round there is nothing to remove,
        // and the result is ignored.
        QFile::remove(path());
        // With the flag set, changes to the rows can come only from the version steps. Otherwise
        // the clean-up, which also removes rules without a target, would blur the difference
        // between the two versions.
        cleanupDone = true; // the one-time clean-up already ran for this installation
        rawSql(path(), versionFixture(version));
        open();
        wait(db->profilesDao().all().get());
        closeDb();
        EXPECT_EQ(rawValue(path(), QStringLiteral("PRAGMA user_version")).toInt(), 4);
        EXPECT_TRUE(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('profiles') WHERE name = 'match_target'")).toBool());
        const auto links = linksOf(path());
        if (version == 2) {
            // Repaired: DIRECT without a target becomes DOMAIN/DIRECT and, with no
            // content, is removed with its link; orders start again at a0.
            EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT rule_action FROM rules WHERE id = 21")).toString(), QStringLiteral("DOMAIN_SUFFIX"));
            EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM rules WHERE id = 22")).toInt(), 0);
            // One renumbering pass is enough here: the link without a scene comes first, so 21
            // goes from a7 to a0 and 1_23_added from a3 to a1. That swaps their sequence, unlike
            // the two passes from version 1.
            EXPECT_EQ(links, (QStringList{"21|21|NULL|a0", "1_23_added|23|added|a1"}));
        } else {
            // Only the new column: rules and orders stay as they were.
            EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM rules")).toInt(), 3);
            // Rule 22 is still there with its empty target, which shows that no repair ran on a
            // version 3 file.
            EXPECT_EQ(links, (QStringList{"1_23_added|23|added|a3", "21|21|NULL|a7", "22|22|NULL|a8"}));
        }
    }
}

// Shows that an upgrade step is all or nothing, and that a file whose upgrade broke off can be
// upgraded by a later opening. Both rule lines are valid, so a lost row could only come from the
// interruption.
TEST_F(DatabaseTest, InterruptedUpgradeIsRedoneWholeAndKeepsEveryRule)
{
    // A failing statement part-way through the first upgrade step (here: a
    // trigger that refuses the renumbering of links).
    rawSql(path(), kVersion1Tables + QStringList{
        QStringLiteral("INSERT INTO rules VALUES (11, 'DOMAIN-SUFFIX,example,DIRECT'), (13, 'IP-CIDR,10.0.0.0/8,REJECT')"),
        QStringLiteral("INSERT INTO profile_rule_mapping VALUES ('11', NULL, 11, NULL, 'a1'), ('13', NULL, 13, NULL, 'a2')"),
        QStringLiteral("CREATE TRIGGER stop_upgrade BEFORE UPDATE OF \"order\" ON profile_rule_mapping BEGIN SELECT RAISE(ABORT, 'cut off'); END"),
        QStringLiteral("PRAGMA user_version = 1"),
    });
    open();
    // The trigger fires for each link whose order is updated, and ABORT makes that statement fail
    // with the text "cut off", which has to reach the caller of an unrelated query.
    const QString error = errorOf(db->profilesDao().all().get());
    EXPECT_TRUE(error.contains(QStringLiteral("cut off"))) << error.toStdString();
    // Remembered: a later statement fails the same way without a new attempt.
    EXPECT_EQ(errorOf(db->rulesDao().resetOrders()), error);
    // The clean-up must wait for a finished upgrade; a flag set now would keep it from running
    // after the later success.
    EXPECT_FALSE(cleanupDone);
    closeDb();

    // Nothing of the step stayed: old version, legacy column, both rules.
    EXPECT_EQ(rawValue(path(), QStringLiteral("PRAGMA user_version")).toInt(), 1);
    // Naming the column "value" is a check in itself: had the step dropped it, the statement would
    // fail inside rawSql.
    EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM rules WHERE value IS NOT NULL")).toInt(), 2);

    rawSql(path(), {QStringLiteral("DROP TRIGGER stop_upgrade")});
    // The remembered failure belongs to the old Database object, so a new one is needed for
    // another attempt.
    open();
    EXPECT_EQ(wait(db->rulesDao().query().get()).size(), 2);
    EXPECT_TRUE(cleanupDone);
    closeDb();
    EXPECT_EQ(rawValue(path(), QStringLiteral("PRAGMA user_version")).toInt(), 4);
}

// Here rule_action exists but is empty, while the real data is still in "value". The presence of
// the new column therefore proves nothing; the upgrade has to parse the lines as long as the old
// column is there.
TEST_F(DatabaseTest, UpgradeLeftHalfDoneByAnUnguardedReleaseIsFinished)
{
    // An older release added rule_action and was stopped before it parsed the
    // lines and dropped "value": the next opening must not call it done.
    rawSql(path(), kVersion1Tables + QStringList{
        QStringLiteral("ALTER TABLE rules ADD COLUMN rule_action TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("INSERT INTO rules (id, value) VALUES (11, 'DOMAIN-SUFFIX,example,DIRECT'), (13, 'GEOIP,CN,DIRECT')"),
        QStringLiteral("INSERT INTO profile_rule_mapping VALUES ('11', NULL, 11, NULL, 'a1'), ('13', NULL, 13, NULL, 'a2')"),
        QStringLiteral("PRAGMA user_version = 1"),
    });
    open();
    const auto rules = wait(db->rulesDao().query().get());
    ASSERT_EQ(rules.size(), 2);
    // An upgrade that took the column for proof would leave the action empty; the parsed action
    // and content show that the lines were read.
    EXPECT_EQ(rules.at(0).ruleAction, RuleAction::DOMAIN_SUFFIX);
    EXPECT_EQ(rules.at(0).content, QStringLiteral("example"));
    EXPECT_EQ(rules.at(1).ruleAction, RuleAction::GEOIP);
    EXPECT_EQ(rules.at(1).content, QStringLiteral("CN"));
    closeDb();
    EXPECT_FALSE(rawValue(path(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('rules') WHERE name = 'value'")).toBool());
}

// Version 5 is one above the current 4. The table is a bare stub, since the refusal has to come
// from the version number before any column is needed.
TEST_F(DatabaseTest, FileOfANewerVersionIsRefusedAndLeftAlone)
{
    rawSql(path(), {QStringLiteral("CREATE TABLE profiles (id INTEGER PRIMARY KEY)"), QStringLiteral("PRAGMA user_version = 5")});
    open();
    const QString error = errorOf(db->profilesDao().all().get());
    EXPECT_TRUE(error.contains(QStringLiteral("schema version 5"))) << error.toStdString();
    // A refused file must not use up the one-time clean-up.
    EXPECT_FALSE(cleanupDone);
    closeDb();
    // The version must not be lowered to 4, or the next opening would take the file for a current
    // one.
    EXPECT_EQ(rawValue(path(), QStringLiteral("PRAGMA user_version")).toInt(), 5);
}

// The file mode has to come from the database code, not from the user's settings.
TEST_F(DatabaseTest, FileIsOwnerOnlyWhateverTheUmask)
{
    // A mask of 0 removes no permission bits, so any access the code grants to group or others
    // would show. The mask belongs to the whole process and is put back before the checks, because
    // a failing ASSERT leaves the test at once.
    const mode_t saved = ::umask(0);
    open();
    wait(db->profilesDao().all().get());
    closeDb();
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    // The mask 07777 drops the file type bits from st_mode and keeps the permission and special
    // bits, so 0600 means read and write for the owner and nothing else.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
}

// SQLite stores user_version as a signed 32-bit number, so a negative one can really be read from
// a file. It must not pass for an old version that needs upgrading.
TEST_F(DatabaseTest, DamagedVersionIsRefusedAndTheFileLeftUntouched)
{
    // The second value is the smallest int, written as a subtraction because 2147483648 itself
    // doesn't fit an int. The file is kept between rounds, hence IF NOT EXISTS below.
    for (const int version : {-1, -2147483647 - 1}) {
        rawSql(path(), {QStringLiteral("CREATE TABLE IF NOT EXISTS profiles (id INTEGER PRIMARY KEY)"),
                        QStringLiteral("PRAGMA user_version = %1").arg(version)});
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A copy of all bytes also reveals writes that no query would show, such as a changed
        // header field.
        const QByteArray before = file.readAll();
        file.close();
        open();
        const QString error = errorOf(db->profilesDao().all().get());
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open the database file"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("damaged"))) << error.toStdString();
        // The failure is remembered: a second call does not try again.
        EXPECT_EQ(errorOf(db->profilesDao().all().get()), error);
        closeDb();
        // Read only after closeDb(), so anything written on closing would be noticed too.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << version;
    }
}

// Separates the clean-up from the version steps: on a file already at version 4 it depends on the
// flag alone.
TEST_F(DatabaseTest, CurrentFileRunsNoStepAndTheCleanUpOnlyUntilFlagged)
{
    // The first opening creates the file at the current version and sets the flag.
    open();
    wait(db->profilesDao().all().get());
    closeDb();
    // A rule without target written now stays while the flag is set...
    rawSql(path(), {QStringLiteral("INSERT INTO rules (id, rule_action, content) VALUES (5, 'DOMAIN', 'x')"),
                    QStringLiteral("INSERT INTO profile_rule_mapping VALUES ('5', NULL, 5, NULL, 'a0')")});
    open();
    EXPECT_EQ(wait(db->rulesDao().query().get()).size(), 1);
    closeDb();
    // ...and goes when the clean-up runs again (flag cleared by hand here).
    cleanupDone = false;
    // The file hasn't changed its version since the previous opening, so the cleared flag alone
    // makes the difference.
    open();
    EXPECT_TRUE(wait(db->rulesDao().query().get()).isEmpty());
    EXPECT_TRUE(cleanupDone);
}

// Uses the real flag from legacyCleanupFlag, whereas open() would tie the database to cleanupDone.
TEST_F(DatabaseTest, CleanUpFlagLivesInThePreferences)
{
    Preferences preferences(dir.path());
    // A missing entry reads as nullopt, not false, so the later true must have been written while
    // the database was in use.
    EXPECT_EQ(preferences.getBool(QString::fromLatin1(kLegacyRuleSanitizedKey)), std::nullopt);
    db = std::make_unique<Database>(dir.path(), legacyCleanupFlag(preferences));
    wait(db->profilesDao().all().get());
    EXPECT_EQ(preferences.getBool(QString::fromLatin1(kLegacyRuleSanitizedKey)), true);
}
