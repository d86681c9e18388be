#pragma once
// The local data-version check run once at start-up, between reading the
// stored settings map and building the settings record: version 1 is read as
// it is, version 0 (data of older versions, or a fresh installation) is
// converted and handed to start-up's callback, and a newer version stops
// start-up.
//
// Generic over the settings record and the conversion result, so the rules
// here do not depend on how those records are built:
//   Config         the settings record;
//   MigrationData  what a conversion produces (the settings map and the lists
//                  taken out of it).

#include "common/global_state.h"
#include "common/preferences.h"
#include "foundation/json.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace migration_detail {

// "Local data version N is newer than 1."
StateError newerVersionError(int storedVersion);
// Whether an unreadable version-1 map is really data of version 0.
bool hasLegacyShape(const Json &map);
// Keeps a copy of the unreadable settings beside the store and removes only
// the "config" key; every other preference stays.
void setAsideUnreadableConfig(Preferences &preferences, const Json &map, const QString &error);

} // namespace migration_detail

template <typename Config, typename MigrationData>
class Migration {
public:
    struct Steps {
        // Config.realFromJson: the record of a stored map, the default record
        // for none; throws when the map cannot be read.
        std::function<Config(const std::optional<Json> &)> readConfig;
        // The settings map with empty lists.
        std::function<MigrationData(const std::optional<Json> &)> startData;
        // The conversion of a version-0 map (run in a background worker by its owner).
        std::function<QCoro::Task<MigrationData>(Json)> convertLegacy;
    };
    using Callback = std::function<QCoro::Task<Config>(MigrationData)>;

    static constexpr int kCurrentVersion = Preferences::kCurrentVersion;

    Migration(Preferences &preferences, Steps steps) : m_preferences(preferences), m_steps(std::move(steps)) {}

    // The record to start with. Throws StateError for a newer stored version;
    // failures of the conversion or the callback pass on, and the stored
    // version (and the legacy core settings) then stay as they were.
    QCoro::Task<Config> migrationIfNeeded(std::optional<Json> map, Callback callback)
    {
        const int version = m_preferences.getVersion();
        if (version > kCurrentVersion)
            throw migration_detail::newerVersionError(version);
        if (version == kCurrentVersion) {
            QString error;
            try {
                co_return m_steps.readConfig(map);
            } catch (const std::exception &e) {
                error = exceptionText(e);
            }
            if (!map || !migration_detail::hasLegacyShape(*map)) {
                if (map)
                    migration_detail::setAsideUnreadableConfig(m_preferences, *map, error);
                co_return m_steps.readConfig(std::nullopt);
            }
        }
        co_return co_await migrateFromVersion0(std::move(map), std::move(callback));
    }

private:
    QCoro::Task<Config> migrateFromVersion0(std::optional<Json> map, Callback callback)
    {
        MigrationData data = m_steps.startData(map);
        bool foldedLegacyCoreSettings = false;
        if (map) {
            if (std::optional<Json> legacy = m_preferences.getClashConfigMap()) {
                (*map)["patchClashConfig"] = std::move(*legacy);
                foldedLegacyCoreSettings = true;
            }
            data = co_await m_steps.convertLegacy(*map);
        }
        Config config = co_await callback(std::move(data));
        m_preferences.setVersion();
        // Only now that the folded settings are saved is the legacy copy dropped.
        if (foldedLegacyCoreSettings)
            m_preferences.clearClashConfig();
        co_return config;
    }

    Preferences &m_preferences;
    Steps m_steps;
};
