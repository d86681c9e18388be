/*
 * Works out the paths of the program's files and folders. The constructor picks the home, cache
 * and temporary directories, the environment first, and the path methods join fixed names onto
 * them. Static methods take the profiles folder as an argument and name a profile's file and
 * provider folder by its id, with a special name for the subscription profile; the member versions
 * pass the current folder to them. The disk is changed only by ensureProviderDirs and the
 * migration, which throw MessageException on failure.
 */
#include "foundation/app_path.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/identifiers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <memory>

namespace {

// A variable set to an empty string counts as unset. Only the variable's value is normalised here,
// so /tmp/a/../b/ becomes /tmp/b.
QString fromEnvOr(const char *name, QStandardPaths::StandardLocation location)
{
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty())
        return QDir::cleanPath(value);
    return QStandardPaths::writableLocation(location);
}

QString join(const QString &dir, const QString &name) { return dir + QLatin1Char('/') + name; }

std::unique_ptr<AppPath> &slot()
{
    static std::unique_ptr<AppPath> instance;
    return instance;
}

void renameOrThrow(const QString &from, const QString &to)
{
    if (!QDir().rename(from, to))
        throw MessageException(QStringLiteral("Cannot rename %1 to %2").arg(from, to));
}

} // namespace

// The downloads directory is left out here; downloadDirPath looks it up on first use.
AppPath::AppPath()
    : m_home(fromEnvOr("DRAVIK_SUPPORT_DIR", QStandardPaths::AppLocalDataLocation)),
      m_cache(fromEnvOr("DRAVIK_CACHE_DIR", QStandardPaths::CacheLocation)),
      m_temp(fromEnvOr("DRAVIK_TEMP_DIR", QStandardPaths::TempLocation))
{
}

AppPath &AppPath::instance()
{
    auto &instance = slot();
    if (!instance)
        instance = std::make_unique<AppPath>();
    return *instance;
}

// Replaces the whole object, which also forgets the resolved downloads directory. A reference
// taken from instance() before this call is invalid afterwards.
void AppPath::reload() { slot() = std::make_unique<AppPath>(); }

QString AppPath::configFilePath() const { return join(m_home, QStringLiteral("config.yaml")); }
QString AppPath::databasePath() const { return join(m_home, QStringLiteral("database.sqlite")); }
QString AppPath::sharedPreferencesPath() const { return join(m_home, QStringLiteral("shared_preferences.json")); }
QString AppPath::profilesPath() const { return join(m_home, QStringLiteral("profiles")); }
QString AppPath::getProvidersRootPath() const { return providersRootPath(profilesPath()); }
QString AppPath::scriptsDirPath() const { return join(m_home, QStringLiteral("scripts")); }
QString AppPath::getScriptPath(const QString &id) const { return join(scriptsDirPath(), id + QStringLiteral(".js")); }
QString AppPath::systemProxyMarkerPath() const { return join(m_home, QStringLiteral("system_proxy_active.marker")); }
QString AppPath::updatesDirPath() const { return join(m_home, QStringLiteral("updates")); }

void AppPath::ensureProviderDirs(qint64 profileId) const { ensureProviderDirs(profilesPath(), profileId); }

void AppPath::ensureProviderDirs(const QString &profilesFolder, qint64 id)
{
    const QString profileDir = profileProvidersDirPath(profilesFolder, id);
    for (const char *kind : {"proxies", "rules"}) {
        const QString dir = join(profileDir, QString::fromLatin1(kind));
        // mkpath also creates missing parents, so the profiles folder need not exist yet. For id 7
        // the result is providers/7/proxies and providers/7/rules.
        if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
            throw MessageException(QStringLiteral("Cannot create directory %1").arg(dir));
    }
}

QString AppPath::getProfilePathForId(qint64 id) const { return profileDiskPath(profilesPath(), id); }

void AppPath::migrateLegacySubscriptionProfileStorage() const { migrateLegacySubscriptionProfileFiles(profilesPath()); }

QString AppPath::tempFilePath() const { return join(m_temp, QStringLiteral("temp") + uniqueId()); }

QString AppPath::downloadDirPath() const
{
    // A separate flag marks the lookup as done because an empty path is a possible result, which
    // then falls back to home.
    if (!m_downloadsResolved) {
        m_downloads = fromEnvOr("DRAVIK_DOWNLOADS_DIR", QStandardPaths::DownloadLocation);
        m_downloadsResolved = true;
    }
    return m_downloads.isEmpty() ? m_home : m_downloads;
}

QString AppPath::executableDirPath() { return QCoreApplication::applicationDirPath(); }

QString AppPath::executableExtension()
{
#ifdef Q_OS_WIN
    return QStringLiteral(".exe");
#else
    return {};
#endif
}

QString AppPath::corePath() { return join(executableDirPath(), QStringLiteral("dravikCore") + executableExtension()); }

QString AppPath::profileDiskBasename(qint64 id)
{
    return id == kSubscriptionProfileId ? QString::fromLatin1(kSubscriptionBasename) : QString::number(id);
}

// Id 7 gives 7.yaml; the subscription id gives its fixed base name with .dat.
QString AppPath::profileDiskFileName(qint64 id)
{
    return profileDiskBasename(id) + (id == kSubscriptionProfileId ? QStringLiteral(".dat") : QStringLiteral(".yaml"));
}

QString AppPath::profileDiskPath(const QString &profilesFolder, qint64 id)
{
    return join(profilesFolder, profileDiskFileName(id));
}

QString AppPath::legacySubscriptionProfileDiskPath(const QString &profilesFolder)
{
    return join(profilesFolder, QStringLiteral("999999.yaml"));
}

QString AppPath::providersRootPath(const QString &profilesFolder) { return join(profilesFolder, QStringLiteral("providers")); }

QString AppPath::profileProvidersDirPath(const QString &profilesFolder, qint64 id)
{
    return join(providersRootPath(profilesFolder), profileDiskBasename(id));
}

QString AppPath::subscriptionProvidersDirPath(const QString &profilesFolder)
{
    return profileProvidersDirPath(profilesFolder, kSubscriptionProfileId);
}

QString AppPath::legacySubscriptionProvidersDirPath(const QString &profilesFolder)
{
    return join(providersRootPath(profilesFolder), QStringLiteral("999999"));
}

// The file and the folder are handled separately. If the second rename throws, the first stays
// done, and a later call skips it and tries only the folder. Where both old and new names exist,
// the new one is kept and the old one left untouched.
void AppPath::migrateLegacySubscriptionProfileFiles(const QString &profilesFolder)
{
    const QString current = profileDiskPath(profilesFolder, kSubscriptionProfileId);
    const QString legacy = legacySubscriptionProfileDiskPath(profilesFolder);
    if (!QFileInfo::exists(current) && QFileInfo(legacy).isFile())
        renameOrThrow(legacy, current);
    const QString currentDir = subscriptionProvidersDirPath(profilesFolder);
    const QString legacyDir = legacySubscriptionProvidersDirPath(profilesFolder);
    // Must run before ensureProviderDirs for the subscription id: that call creates the new
    // folder, and the old one would then stay behind unmoved.
    if (!QFileInfo::exists(currentDir) && QFileInfo(legacyDir).isDir())
        renameOrThrow(legacyDir, currentDir);
}

// The time comes from Clock and is read as local time, so the name changes at local midnight.
QString logFileName()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs());
    return QStringLiteral("Dravik_") + now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}
