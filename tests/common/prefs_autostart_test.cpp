/*
 * Checks the XDG autostart entry that starts the application at login: its creation, contents,
 * replacement and removal. Temporary directories stand in for the user's autostart folder.
 */
#include "common/launch_at_login.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(AutoLaunchXdg, EntryAppearsAndDisappearsWithTheSetting)
{
    QTemporaryDir home;
    const QString autostart = home.filePath(QStringLiteral(".config/autostart"));
    // A path with a blank, dollar sign, quote and percent sign needs all the escaping of an Exec
    // line: quotes around the whole, a backslash before $ and ", and % doubled.
    const QString exe = QStringLiteral("/opt/My Apps/$Dravik\"%");
    XdgAutoLaunch launch(autostart, exe);
    EXPECT_FALSE(launch.isEnable());

    launch.updateStatus(true);
    ASSERT_TRUE(launch.isEnable());
    QFile entry(QDir(autostart).filePath(QStringLiteral("Dravik.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Dravik\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/My Apps/\\$Dravik\\\"%%\"\n")));

    launch.updateStatus(true); // already in line: unchanged
    EXPECT_TRUE(launch.isEnable());
    launch.updateStatus(false);
    EXPECT_FALSE(launch.isEnable());
    EXPECT_FALSE(QFile::exists(entry.fileName()));
    EXPECT_TRUE(launch.disable()); // nothing to remove is success
}

// Both objects use the same entry file. isEnable also compares the executable, so an entry for the
// old path counts as disabled and updateStatus rewrites it.
TEST(AutoLaunchXdg, AnEntryForAnotherExecutableIsReplaced)
{
    QTemporaryDir home;
    XdgAutoLaunch other(home.path(), QStringLiteral("/old/place/Dravik"));
    XdgAutoLaunch current(home.path(), QStringLiteral("/new/place/Dravik"));
    ASSERT_TRUE(other.enable());
    EXPECT_FALSE(current.isEnable());
    current.updateStatus(true);
    EXPECT_TRUE(current.isEnable());
    EXPECT_FALSE(other.isEnable());
}

TEST(AutoLaunchXdg, DefaultDirectoryFollowsXdgConfigHome)
{
    QTemporaryDir home;
    // The variable belongs to the whole process, so its value is kept and set again after the
    // check.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    EXPECT_EQ(XdgAutoLaunch::defaultAutostartDirectory(), home.filePath(QStringLiteral("autostart")));
    qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
