#pragma once
// The data-version check of start-up over the real records: the stored
// settings map becomes the settings record, and data of version 0 is
// converted, its rows written into the database and its settings saved.

#include "common/migration.h"
#include "models/config.h"
#include "models/states.h"

class Database;

using SettingsMigration = Migration<Config, MigrationData>;

// realFromJson for the record, the map with empty lists to start from, and
// the legacy conversion run in a worker over homeDir (its files are read and
// written there).
SettingsMigration::Steps settingsMigrationSteps(QString homeDir);

// Start-up's callback: reads the data's settings map into the record,
// restores the migrated rows in one batch and then saves the record under
// "config". A failed restore fails the callback before anything is saved
// (start-up ends and the next start tries again); a "config" that cannot be
// saved is logged.
SettingsMigration::Callback restoreMigratedData(Preferences &preferences, Database &database);

// The record to start with (see Migration::migrationIfNeeded).
QCoro::Task<Config> migrateStoredSettings(Preferences &preferences, Database &database, std::optional<Json> map,
                                          QString homeDir);
