/*
 * Checks the paths AppPath builds, the provider folders it creates, the move of subscription files
 * from their old names to the current ones, and the dated log file name. The fixture directs three
 * environment variables into a fresh temporary directory and calls reload() after each change to
 * them, so a test that alters a variable has to reload as well. Expected paths are mostly written
 * relative to the home directory.
 */
#include "foundation/app_path.h"
#include "foundation/errors.h"

#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points the support, temporary and downloads directories at a temp home.
class AppPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath(QStringLiteral("support"));
        qputenv("DRAVIK_SUPPORT_DIR", home.toUtf8());
        qputenv("DRAVIK_TEMP_DIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
        qputenv("DRAVIK_DOWNLOADS_DIR", dir.filePath(QStringLiteral("dl")).toUtf8());
        // Reloading comes after all three variables are set, so that the paths are worked out from
        // the new values.
        AppPath::reload();
    }
    // Runs before the members are destroyed, so the variables and the loaded paths stop pointing
    // into the temporary directory before it is deleted. Later tests in the same process then
    // start without the overrides.
    void TearDown() override
    {
        qunsetenv("DRAVIK_SUPPORT_DIR");
        qunsetenv("DRAVIK_TEMP_DIR");
        qunsetenv("DRAVIK_DOWNLOADS_DIR");
        AppPath::reload();
    }
    // Opening a file for writing does not create its folders, so they are made first. A failed
    // ASSERT here leaves only this helper, and the calling test carries on.
    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QTemporaryDir dir;
    QString home;
};

} // namespace

TEST_F(AppPathTest, NamesUnderTheHomeDirectory)
{
    const AppPath &p = appPath();
    EXPECT_EQ(p.homeDirPath(), home);
    // Script ids go into the file name unchanged, including a leading space or a dot. Profile ids
    // differ: 42 gives "42.yaml", while 999999 gives a fixed hexadecimal name ending in ".dat".
    const std::pair<QString, QString> cases[] = {
        {p.configFilePath(), "config.yaml"},
        {p.databasePath(), "database.sqlite"},
        {p.sharedPreferencesPath(), "shared_preferences.json"},
        {p.profilesPath(), "profiles"},
        {p.getProvidersRootPath(), "profiles/providers"},
        {p.scriptsDirPath(), "scripts"},
        {p.getScriptPath(QStringLiteral("1234567890123")), "scripts/1234567890123.js"},
        {p.getScriptPath(QStringLiteral(" a.b")), "scripts/ a.b.js"},
        {p.systemProxyMarkerPath(), "system_proxy_active.marker"},
        {p.updatesDirPath(), "updates"},
        {p.getProfilePathForId(42), "profiles/42.yaml"},
        {p.getProfilePathForId(999999), "profiles/fa9b5c73b8c0213d.dat"},
    };
    for (const auto &[path, relative] : cases)
        EXPECT_EQ(path, home + QLatin1Char('/') + relative);
    EXPECT_EQ(p.downloadDirPath(), dir.filePath(QStringLiteral("dl")));
    EXPECT_EQ(AppPath::corePath(), AppPath::executableDirPath() + QStringLiteral("/dravikCore"));
}

TEST_F(AppPathTest, DownloadsFallBackToHomeAndTempPathsAreFresh)
{
    // The variable is set but empty, which must count as no override: if the empty string were
    // taken as the path, the last check of this test would fail.
    qputenv("DRAVIK_DOWNLOADS_DIR", "");
    AppPath::reload();
    const QString first = appPath().tempFilePath();
    const QString second = appPath().tempFilePath();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(dir.filePath(QStringLiteral("tmp/temp"))));
    // With no downloads override the platform's folder (or home) is used.
    EXPECT_FALSE(appPath().downloadDirPath().isEmpty());
}

TEST_F(AppPathTest, EnsureProviderDirs)
{
    appPath().ensureProviderDirs(999999);
    appPath().ensureProviderDirs(42);
    for (const char *rel : {"profiles/providers/fa9b5c73b8c0213d/proxies", "profiles/providers/fa9b5c73b8c0213d/rules",
                            "profiles/providers/42/proxies", "profiles/providers/42/rules"})
        EXPECT_TRUE(QFileInfo(home + QLatin1Char('/') + QLatin1String(rel)).isDir()) << rel;
    // The file serves as a probe: it would vanish if the second call emptied or recreated the
    // folder.
    touch(home + QStringLiteral("/profiles/providers/42/rules/cache"));
    appPath().ensureProviderDirs(42); // existing folders are left as they are
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/profiles/providers/42/rules/cache")));

    // A file in the way makes the creation fail.
    touch(home + QStringLiteral("/profiles/providers/7"));
    // Profile 7 needs a directory where a plain file of that name now stands, so its subfolders
    // cannot be created and the call has to throw.
    EXPECT_THROW(appPath().ensureProviderDirs(7), MessageException);
}

TEST_F(AppPathTest, LegacySubscriptionFilesMoveOnlyWhenTheCurrentOnesAreMissing)
{
    const QString profiles = appPath().profilesPath();
    // Sets up the old layout, with the plain number 999999 as file and folder name. The migration
    // must rename both to the hexadecimal form, and the folder's contents must come along.
    touch(profiles + QStringLiteral("/999999.yaml"));
    touch(profiles + QStringLiteral("/providers/999999/proxies/a"));
    appPath().migrateLegacySubscriptionProfileStorage();
    EXPECT_TRUE(QFileInfo::exists(profiles + QStringLiteral("/fa9b5c73b8c0213d.dat")));
    EXPECT_FALSE(QFileInfo::exists(profiles + QStringLiteral("/999999.yaml")));
    EXPECT_TRUE(QFileInfo::exists(profiles + QStringLiteral("/providers/fa9b5c73b8c0213d/proxies/a")));

    // Both present: nothing moves, nothing is deleted.
    touch(profiles + QStringLiteral("/999999.yaml"));
    AppPath::migrateLegacySubscriptionProfileFiles(profiles);
    EXPECT_TRUE(QFileInfo::exists(profiles + QStringLiteral("/999999.yaml")));
    EXPECT_TRUE(QFileInfo::exists(profiles + QStringLiteral("/fa9b5c73b8c0213d.dat")));

    // Nothing there at all is no error.
    AppPath::migrateLegacySubscriptionProfileFiles(dir.filePath(QStringLiteral("nowhere")));
}

TEST(AppPathLogFile, NameUsesTheLocalDate)
{
    // Half past midnight local time tells the local date from the UTC one: at UTC+1 this moment is
    // still 23:30 on 28 February in UTC, which would give a different name. Where local time
    // equals UTC, both dates agree.
    FakeClock clock(QDateTime(QDate(2026, 3, 1), QTime(0, 30)).toMSecsSinceEpoch());
    EXPECT_EQ(logFileName(), QStringLiteral("Dravik_2026-03-01.log"));
}
