/*
 * Checks that folders and files made through FilePrivacy and FileExt end up with modes 0700 and
 * 0600, whether they are new or were there with wider ones. The tests work in the fixture's
 * temporary folder, loosen modes with chmod and read the outcome back through modeOf().
 */
#include "foundation/file_privacy.h"
#include "foundation/utils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The mode bits of path.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    // A failed lookup gives a value that no masked mode can equal, so a missing file fails the
    // comparison.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    // The mask drops the file type but keeps the set-id and sticky bits, so a stray one shows up
    // too.
    return st.st_mode & 07777;
}

// Runs the test under the most permissive umask: modes must not depend on it.
class OpenUmask : public ::testing::Test {
protected:
    // umask() returns the former mask while setting the new one. It belongs to the whole process,
    // so it has to be put back for later tests.
    void SetUp() override { m_saved = ::umask(0); }
    void TearDown() override { ::umask(m_saved); }

    QTemporaryDir dir;

private:
    mode_t m_saved = 022;
};

TEST_F(OpenUmask, SupportFoldersAreTheOwnersAlone)
{
    const QString fresh = dir.filePath(QStringLiteral("a/b/support"));
    // Neither a nor b exists yet, so the parents have to be made too.
    ASSERT_TRUE(FilePrivacy::makePrivateDir(fresh));
    EXPECT_EQ(modeOf(fresh), mode_t(0700));
    // An existing folder left open by an older release is tightened.
    const QString old = dir.filePath(QStringLiteral("old"));
    ASSERT_TRUE(QDir().mkdir(old));
    ::chmod(QFile::encodeName(old).constData(), 0755);
    ASSERT_TRUE(FilePrivacy::makePrivateDir(old));
    EXPECT_EQ(modeOf(old), mode_t(0700));
    // A file in the way is no folder.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(FilePrivacy::makePrivateDir(blocker.fileName()));
    EXPECT_FALSE(FilePrivacy::makePrivateDir(QString()));
}

TEST_F(OpenUmask, StoredFilesAreOwnerOnlyNewOrRewritten)
{
    const QString path = dir.filePath(QStringLiteral("profiles/1.yaml"));
    // The profiles folder is not there beforehand; the write has to create it.
    FileExt::safeWriteAsString(path, QStringLiteral("proxies: []"));
    EXPECT_EQ(modeOf(path), mode_t(0600));
    ::chmod(QFile::encodeName(path).constData(), 0644);
    FileExt::safeWriteAsString(path, QStringLiteral("proxies: [a]"));
    EXPECT_EQ(modeOf(path), mode_t(0600));

    const QString created = dir.filePath(QStringLiteral("database.sqlite"));
    ASSERT_TRUE(FilePrivacy::createPrivateFile(created));
    EXPECT_EQ(modeOf(created), mode_t(0600));
    ::chmod(QFile::encodeName(created).constData(), 0666);
    ASSERT_TRUE(FilePrivacy::createPrivateFile(created));
    EXPECT_EQ(modeOf(created), mode_t(0600));
}

} // namespace
