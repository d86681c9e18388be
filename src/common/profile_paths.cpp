/*
 * Gives callers free functions for the places of profile files and provider caches, nearly all of
 * them plain forwards to AppPath. What is worked out here is the name of a single provider cache
 * file, an MD5 of its key text.
 */
#include "common/profile_paths.h"

#include "foundation/app_path.h"

#include <QCryptographicHash>

// The naming rules live with the file locations (foundation), so that the
// profile record below this library uses the same ones.

QString profileDiskBasename(qint64 id) { return AppPath::profileDiskBasename(id); }

QString profileDiskFileName(qint64 id) { return AppPath::profileDiskFileName(id); }

QString profileDiskPath(const QString &profilesFolder, qint64 id) { return AppPath::profileDiskPath(profilesFolder, id); }

QString legacySubscriptionProfileDiskPath(const QString &profilesFolder)
{
    return AppPath::legacySubscriptionProfileDiskPath(profilesFolder);
}

QString providersRootPath(const QString &profilesFolder) { return AppPath::providersRootPath(profilesFolder); }

QString profileProvidersDirPath(const QString &profilesFolder, qint64 id)
{
    return AppPath::profileProvidersDirPath(profilesFolder, id);
}

QString subscriptionProvidersDirPath(const QString &profilesFolder)
{
    return AppPath::subscriptionProvidersDirPath(profilesFolder);
}

QString legacySubscriptionProvidersDirPath(const QString &profilesFolder)
{
    return AppPath::legacySubscriptionProvidersDirPath(profilesFolder);
}

// Hashing the key text keeps characters such as slashes and colons out of the file name and gives
// it a fixed length. The path is only built here, no folder is created, so ensureProviderDirs has
// to run before a file is written there.
QString getProvidersFilePathInner(const QString &profilesFolder, qint64 id, const QString &kind, const QString &keyText)
{
    return profileProvidersDirPath(profilesFolder, id) + QLatin1Char('/') + kind + QLatin1Char('/') + md5Hex(keyText);
}

void ensureProviderDirs(const QString &profilesFolder, qint64 id) { AppPath::ensureProviderDirs(profilesFolder, id); }

void migrateLegacySubscriptionProfileFiles(const QString &profilesFolder)
{
    AppPath::migrateLegacySubscriptionProfileFiles(profilesFolder);
}

// The digest has 16 bytes, so the result is 32 characters long, also for empty input.
QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString md5Hex(const QString &text) { return md5Hex(text.toUtf8()); }
