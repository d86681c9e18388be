/*
 * Joins provider cache paths from strings: the second function extends the first's directory, so
 * equal key texts share one path per profile and kind.
 */
#include "common/profile/profile_paths.h"

#include "foundation/utils.h"

QString profileProvidersDirPath(const QString &profilesFolder, qint64 id)
{
    return profilesFolder + QStringLiteral("/providers/") + AppPath::profileDiskBasename(id);
}

QString getProvidersFilePathInner(const QString &profilesFolder, qint64 id, const QString &kind, const QString &keyText)
{
    return profileProvidersDirPath(profilesFolder, id) + QLatin1Char('/') + kind + QLatin1Char('/')
        + StringExtension::toMd5(keyText);
}
