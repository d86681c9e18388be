/*
 * Supplies the steps and the callback that the generic migration works with, and joins them in
 * migrateStoredSettings. Legacy data goes from oldToNowTask through fromLegacy into MigrationData;
 * restoreAndSave turns that into database rows and the saved settings record.
 */
#include "providers/settings_migration.h"

#include "database/database.h"
#include "database/legacy_migration.h"
#include "database/record_converters.h"

namespace {

MigrationData fromLegacy(const LegacyMigrationData &legacy)
{
    MigrationData data;
    data.configMap = legacy.configMap;
    data.rules = legacy.rules;
    // Scripts arrive as raw rows and become Script records here; restoreAndSave converts them back
    // to rows for the database.
    for (const RawScript &row : legacy.scripts)
        data.scripts.append(toScript(row));
    data.profiles = legacy.profiles;
    data.links = legacy.links;
    data.proxyGroups = legacy.proxyGroups;
    return data;
}

QCoro::Task<MigrationData> convertLegacy(Json map, QString homeDir)
{
    QCoro::Task<LegacyMigrationData> converting = oldToNowTask(std::move(map), std::move(homeDir));
    const LegacyMigrationData legacy = co_await std::move(converting);
    co_return fromLegacy(legacy);
}

QCoro::Task<Config> restoreAndSave(Preferences &preferences, QPointer<Database> database, MigrationData data)
{
    const Config config = Config::realFromJson(data.configMap.value_or(Json()));
    QList<RawScript> scripts;
    for (const Script &script : data.scripts)
        scripts.append(toRawScript(script));
    // The database may have been destroyed since the callback was built. Throwing here also keeps
    // the settings from being saved without their rows.
    if (!database)
        throw AppException(QStringLiteral("The database is closed"));
    QCoro::Task<void> restoring = database->restore(data.profiles, scripts, data.rules, data.links, data.proxyGroups);
    co_await std::move(restoring);
    // Saved only once the rows are stored: a failed restore leaves the old
    // settings in place, so the next start converts the same data again
    // rather than converting converted settings.
    if (!preferences.saveConfig(config.toJson()))
        commonPrint().log(QStringLiteral("Migrated settings could not be saved"), LogLevel::warning);
    co_return config;
}

} // namespace

SettingsMigration::Steps settingsMigrationSteps(QString homeDir)
{
    SettingsMigration::Steps steps;
    steps.readConfig = [](const std::optional<Json> &map) { return Config::realFromJson(map.value_or(Json())); };
    steps.startData = [](const std::optional<Json> &map) {
        MigrationData data;
        data.configMap = map;
        return data;
    };
    steps.convertLegacy = [homeDir](Json map) { return convertLegacy(std::move(map), homeDir); };
    return steps;
}

SettingsMigration::Callback restoreMigratedData(Preferences &preferences, Database &database)
{
    // The callback holds preferences by reference, so that object must outlive both the callback
    // and the coroutine it starts. The database is tracked by a QPointer, which becomes null when
    // it is destroyed.
    return [&preferences, db = QPointer<Database>(&database)](MigrationData data) {
        return restoreAndSave(preferences, db, std::move(data));
    };
}

QCoro::Task<Config> migrateStoredSettings(Preferences &preferences, Database &database, std::optional<Json> map,
                                          QString homeDir)
{
    // The migration object lives in this coroutine's frame, so the task is awaited here rather
    // than handed to the caller: it stays alive until the task ends. The caller must keep
    // preferences and database alive just as long.
    SettingsMigration migration(preferences, settingsMigrationSteps(std::move(homeDir)));
    SettingsMigration::Callback callback = restoreMigratedData(preferences, database);
    QCoro::Task<Config> migrating = migration.migrationIfNeeded(std::move(map), std::move(callback));
    co_return co_await std::move(migrating);
}
