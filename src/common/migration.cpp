/*
 * Holds the parts of the start-up migration that need no template: the too-new version error, and
 * the choice between data of version 0 and a damaged settings map, which is copied aside before
 * its key is removed.
 */
#include "common/migration.h"

#include "foundation/logging.h"

namespace migration_detail {

StateError newerVersionError(int storedVersion)
{
    return StateError(QStringLiteral("Local data version %1 is newer than %2.").arg(storedVersion).arg(Preferences::kCurrentVersion));
}

// A "proxiesStyle" that holds null does not count as legacy.
bool hasLegacyShape(const Json &map) { return !json::at(map, "proxiesStyle").is_null(); }

void setAsideUnreadableConfig(Preferences &preferences, const Json &map, const QString &error)
{
    commonPrint().log(QStringLiteral("Stored settings could not be read, starting from defaults: ") + error, LogLevel::warning);
    if (preferences.keepDamagedCopy(QString::fromLatin1(Preferences::kConfigKey), json::dump(map)).isEmpty())
        return; // without a copy the stored text stays where it is
    preferences.remove(QString::fromLatin1(Preferences::kConfigKey));
}

} // namespace migration_detail
