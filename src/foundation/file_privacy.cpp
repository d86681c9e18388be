/*
 * Applies owner-only modes by path or on an open file and reports failure through the return
 * value.
 */
#include "foundation/file_privacy.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FilePrivacy {

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

bool makePrivateDir(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    const QFileInfo info(dir);
    if (!info.isDir() && !QDir().mkpath(dir))
        return false;
    const QByteArray native = QFile::encodeName(dir);
    struct stat st {};
    // Follows links, so a link to a folder passes, and the owner and mode compared below are those
    // of the target.
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Only a folder of ours is tightened; the mode of anyone else's is not
    // ours to change.
    if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0700)
        ::chmod(native.constData(), 0700);
    return true;
}

bool restrictToOwner(QFileDevice &file) { return file.setPermissions(kOwnerFile); }

bool restrictToOwner(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    return ::chmod(native.constData(), 0600) == 0;
}

bool createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Without O_TRUNC an existing file keeps its contents; O_NOFOLLOW makes the call fail when
    // path itself is a symbolic link.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The mode given to open counts only for a new file and is cut by the umask; this also brings
    // an existing 0644 file to 0600.
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

} // namespace FilePrivacy
