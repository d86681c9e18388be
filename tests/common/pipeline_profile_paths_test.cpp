/*
 * Checks the names of profile files and provider folders, and the move from the older subscription
 * names to the current ones. The naming functions only build strings, while the folder and
 * migration tests work in a temporary directory.
 */
#include "common/profile_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void touch(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Gives an empty array when the file cannot be opened, so a missing file fails any comparison with
// real content.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Id 999999 is the subscription: it gets a fixed hashed name with the .dat ending, while an
// ordinary id such as 42 gives 42.yaml. The legacy functions still use the number itself.
TEST(ProfilePaths, Names)
{
    EXPECT_EQ(profileDiskPath(QStringLiteral("/p"), 999999), QStringLiteral("/p/fa9b5c73b8c0213d.dat"));
    EXPECT_EQ(profileDiskPath(QStringLiteral("/p"), 42), QStringLiteral("/p/42.yaml"));
    EXPECT_EQ(subscriptionProvidersDirPath(QStringLiteral("/p")), QStringLiteral("/p/providers/fa9b5c73b8c0213d"));
    EXPECT_EQ(profileProvidersDirPath(QStringLiteral("/p"), 42), QStringLiteral("/p/providers/42"));
    EXPECT_EQ(legacySubscriptionProfileDiskPath(QStringLiteral("/p")), QStringLiteral("/p/999999.yaml"));
    EXPECT_EQ(legacySubscriptionProvidersDirPath(QStringLiteral("/p")), QStringLiteral("/p/providers/999999"));
    // MD5 of "a@http://x" is fixed.
    EXPECT_EQ(getProvidersFilePathInner(QStringLiteral("/p"), 7, QStringLiteral("rules"), QStringLiteral("a@http://x")),
              QStringLiteral("/p/providers/7/rules/") + md5Hex(QByteArray("a@http://x")));
    EXPECT_EQ(md5Hex(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

// A single call creates the missing parents as well as both subfolders.
TEST(ProfilePaths, EnsureProviderDirs)
{
    QTemporaryDir dir;
    ensureProviderDirs(dir.path(), 999999);
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("providers/fa9b5c73b8c0213d/proxies"))).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("providers/fa9b5c73b8c0213d/rules"))).isDir());
}

TEST(ProfilePaths, LegacyMoveRunsOnceAndKeepsCurrentFiles)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    touch(legacySubscriptionProfileDiskPath(root), "legacy");
    // A file two levels down shows that the provider folder moves with its contents.
    touch(legacySubscriptionProvidersDirPath(root) + QStringLiteral("/proxies/abc"), "cache");
    migrateLegacySubscriptionProfileFiles(root);
    EXPECT_EQ(readAll(profileDiskPath(root, 999999)), QByteArray("legacy"));
    EXPECT_EQ(readAll(subscriptionProvidersDirPath(root) + QStringLiteral("/proxies/abc")), QByteArray("cache"));
    EXPECT_FALSE(QFile::exists(legacySubscriptionProfileDiskPath(root)));
    EXPECT_FALSE(QFile::exists(legacySubscriptionProvidersDirPath(root)));
    migrateLegacySubscriptionProfileFiles(root); // nothing left to do

    // Both present: the current file is kept and the legacy one left alone.
    touch(legacySubscriptionProfileDiskPath(root), "older");
    // Current file and legacy file now both exist. Overwriting would lose the newer profile, so
    // neither content may change.
    migrateLegacySubscriptionProfileFiles(root);
    EXPECT_EQ(readAll(profileDiskPath(root, 999999)), QByteArray("legacy"));
    EXPECT_EQ(readAll(legacySubscriptionProfileDiskPath(root)), QByteArray("older"));
}

} // namespace
