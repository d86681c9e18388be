#pragma once
// Settings cells: the user's persisted settings, one cell per part of the
// settings record, seeded at start-up from the stored "config" preference and
// from then on the only copy that counts. The joined record is written back
// to the preference 600 ms after the last change (ConfigPersistence).

#include "common/preferences.h"
#include "models/clash_config.h"
#include "models/config.h"
#include "models/props.h"
#include "providers/cell.h"

#include <functional>
#include <optional>

struct SettingsCells {
    SettingsCells();
    void dispose();

    std::shared_ptr<cells::Cell<AppSettingProps>> appSetting;
    std::shared_ptr<cells::Cell<WindowProps>> windowSetting;
    std::shared_ptr<cells::Cell<VpnProps>> vpnSetting;
    std::shared_ptr<cells::Cell<NetworkProps>> networkSetting;
    std::shared_ptr<cells::Cell<ThemeProps>> themeSetting;
    std::shared_ptr<cells::Cell<std::optional<qint64>>> currentProfileId;
    std::shared_ptr<cells::Cell<bool>> overrideDns;
    std::shared_ptr<cells::Cell<ProxiesStyleProps>> proxiesStyleSetting;
    std::shared_ptr<cells::Cell<PatchClashConfig>> patchClashConfig;
    // Wi-Fi names on which the proxy is suspended; every new list notifies.
    std::shared_ptr<cells::Cell<cells::Shared<QStringList>>> excludeSSIDs;

    // Calls fn(cell) for each of the ten cells, in the settings record's order.
    void forEach(const std::function<void(cells::CellBase &)> &fn) const;
};

// The joined settings record of the ten cells (configProvider's function).
template <typename Config>
Config joinConfig(const SettingsCells &s)
{
    Config config;
    config.currentProfileId = s.currentProfileId->value();
    config.overrideDns = s.overrideDns->value();
    config.appSettingProps = s.appSetting->value();
    config.networkProps = s.networkSetting->value();
    config.vpnProps = s.vpnSetting->value();
    config.themeProps = s.themeSetting->value();
    config.proxiesStyleProps = s.proxiesStyleSetting->value();
    config.windowProps = s.windowSetting->value();
    config.patchClashConfig = s.patchClashConfig->value();
    config.excludeSSIDs = *s.excludeSSIDs->value();
    return config;
}

// configProvider: recomputed whenever one of the ten cells notifies; notifies
// only when the joined record differs (so a new equal Wi-Fi list saves nothing).
template <typename Config>
std::shared_ptr<cells::Derived<Config>> makeConfigProvider(const SettingsCells &s)
{
    auto provider = std::make_shared<cells::Derived<Config>>(QStringLiteral("configProvider"),
                                                             [&s]() { return joinConfig<Config>(s); });
    provider->watchInput(s.appSetting);
    provider->watchInput(s.windowSetting);
    provider->watchInput(s.vpnSetting);
    provider->watchInput(s.networkSetting);
    provider->watchInput(s.themeSetting);
    provider->watchInput(s.currentProfileId);
    provider->watchInput(s.overrideDns);
    provider->watchInput(s.proxiesStyleSetting);
    provider->watchInput(s.patchClashConfig);
    provider->watchInput(s.excludeSSIDs);
    return provider;
}

// Writes the settings to the "config" preference: after a quiet period of
// 600 ms (debouncer tag savePreferences) or at once. The write reads the
// settings when it runs, so it always stores the newest ones.
class ConfigPersistence {
public:
    // readConfig gives the JSON of the joined settings record at call time.
    ConfigPersistence(Preferences &preferences, std::function<Json()> readConfig);
    // Writes the JSON form of config's value, and starts the quiet period on
    // each of its changes.
    ConfigPersistence(Preferences &preferences, const std::shared_ptr<cells::Derived<Config>> &config);
    ~ConfigPersistence();

    // Watches configProvider: each change (re)starts the quiet period.
    template <typename Config>
    void watch(const std::shared_ptr<cells::Derived<Config>> &configProvider)
    {
        m_subscription = configProvider->listen([this](const Config &previous, const Config &next) {
            if (!(previous == next))
                saveDebounced();
        });
    }

    void saveDebounced();
    // Writes now (and drops a pending quiet-period write); false when the
    // store is unavailable.
    bool saveNow();

private:
    Preferences &m_preferences;
    std::function<Json()> m_readConfig;
    cells::Subscription m_subscription;
};
