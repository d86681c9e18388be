#include "common/profile_paths.h"

#include "foundation/errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

QString join(const QString &a, const QString &b) { return a + QLatin1Char('/') + b; }

void renameOrThrow(const QString &from, const QString &to)
{
    if (!QDir().rename(from, to))
        throw MessageException(QStringLiteral("cannot move ") + from + QStringLiteral(" to ") + to);
}

} // namespace

QString profileDiskBasename(qint64 id)
{
    return id == kSubscriptionProfileId ? QString::fromLatin1(kSubscriptionProfileBasename) : QString::number(id);
}

QString profileDiskFileName(qint64 id)
{
    return profileDiskBasename(id) + (id == kSubscriptionProfileId ? QStringLiteral(".dat") : QStringLiteral(".yaml"));
}

QString profileDiskPath(const QString &profilesFolder, qint64 id)
{
    return join(profilesFolder, profileDiskFileName(id));
}

QString legacySubscriptionProfileDiskPath(const QString &profilesFolder)
{
    return join(profilesFolder, QString::number(kSubscriptionProfileId) + QStringLiteral(".yaml"));
}

QString providersRootPath(const QString &profilesFolder)
{
    return join(profilesFolder, QString::fromLatin1(kProvidersFolderName));
}

QString profileProvidersDirPath(const QString &profilesFolder, qint64 id)
{
    return join(providersRootPath(profilesFolder), profileDiskBasename(id));
}

QString subscriptionProvidersDirPath(const QString &profilesFolder)
{
    return profileProvidersDirPath(profilesFolder, kSubscriptionProfileId);
}

QString legacySubscriptionProvidersDirPath(const QString &profilesFolder)
{
    return join(providersRootPath(profilesFolder), QString::number(kSubscriptionProfileId));
}

QString getProvidersFilePathInner(const QString &profilesFolder, qint64 id, const QString &kind, const QString &keyText)
{
    return join(join(profileProvidersDirPath(profilesFolder, id), kind), md5Hex(keyText));
}

void ensureProviderDirs(const QString &profilesFolder, qint64 id)
{
    const QString base = profileProvidersDirPath(profilesFolder, id);
    QDir().mkpath(join(base, QString::fromLatin1(kProxyProvidersKind)));
    QDir().mkpath(join(base, QString::fromLatin1(kRuleProvidersKind)));
}

void migrateLegacySubscriptionProfileFiles(const QString &profilesFolder)
{
    const QString current = profileDiskPath(profilesFolder, kSubscriptionProfileId);
    const QString legacy = legacySubscriptionProfileDiskPath(profilesFolder);
    if (!QFileInfo::exists(current) && QFileInfo::exists(legacy))
        renameOrThrow(legacy, current);
    const QString currentProviders = subscriptionProvidersDirPath(profilesFolder);
    const QString legacyProviders = legacySubscriptionProvidersDirPath(profilesFolder);
    if (!QFileInfo::exists(currentProviders) && QFileInfo::exists(legacyProviders))
        renameOrThrow(legacyProviders, currentProviders);
}

QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString md5Hex(const QString &text) { return md5Hex(text.toUtf8()); }
