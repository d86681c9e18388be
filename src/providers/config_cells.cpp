/*
 * Creates the settings cells and writes their joined record to the preferences. A changed cell
 * makes the config cell recompute; if the record differs, the watcher set by watch() calls
 * saveDebounced(), which later runs saveNow(). The JSON is read only at that last step, so several
 * changes can share one write.
 */
#include "providers/config_cells.h"

#include "foundation/timing.h"

using cells::Cell;
using cells::share;

template <typename T>
static std::shared_ptr<Cell<T>> settingsCell(const char *name, T first = T{})
{
    return std::make_shared<Cell<T>>(QString::fromLatin1(name), std::move(first));
}

// The Wi-Fi list starts as a shared empty list, not a null pointer, because joinConfig
// dereferences it. A new setting must also be added to forEach, joinConfig and makeConfigProvider,
// or its changes are not saved.
SettingsCells::SettingsCells()
    : appSetting(settingsCell<AppSettingProps>("appSettingProvider")),
      windowSetting(settingsCell<WindowProps>("windowSettingProvider")),
      vpnSetting(settingsCell<VpnProps>("vpnSettingProvider")),
      networkSetting(settingsCell<NetworkProps>("networkSettingProvider")),
      themeSetting(settingsCell<ThemeProps>("themeSettingProvider")),
      currentProfileId(settingsCell<std::optional<qint64>>("currentProfileIdProvider")),
      overrideDns(settingsCell("overrideDnsProvider", false)),
      proxiesStyleSetting(settingsCell<ProxiesStyleProps>("proxiesStyleSettingProvider")),
      patchClashConfig(settingsCell<PatchClashConfig>("patchClashConfigProvider")),
      excludeSSIDs(settingsCell("excludeSSIDsProvider", share(QStringList{})))
{
}

void SettingsCells::forEach(const std::function<void(cells::CellBase &)> &fn) const
{
    for (cells::CellBase *c : std::initializer_list<cells::CellBase *>{
             currentProfileId.get(), overrideDns.get(), appSetting.get(), networkSetting.get(), vpnSetting.get(),
             themeSetting.get(), proxiesStyleSetting.get(), windowSetting.get(), patchClashConfig.get(), excludeSSIDs.get()})
        fn(*c);
}

void SettingsCells::dispose()
{
    forEach([](cells::CellBase &c) { c.dispose(); });
}

ConfigPersistence::ConfigPersistence(Preferences &preferences, std::function<Json()> readConfig)
    : m_preferences(preferences), m_readConfig(std::move(readConfig))
{
}

ConfigPersistence::ConfigPersistence(Preferences &preferences, const std::shared_ptr<cells::Derived<Config>> &config)
    : ConfigPersistence(preferences, [weak = std::weak_ptr(config)]() {
          // The reader holds the config cell weakly; the subscription made by watch() is what
          // keeps it alive.
          const auto held = weak.lock();
          return held ? held->value().toJson() : Json();
      })
{
    watch(config);
}

// The pending call captures this, so it must not outlive the object. It is dropped, not run; call
// saveNow() first to keep the last changes.
ConfigPersistence::~ConfigPersistence() { debouncer().cancel(FunctionTag::savePreferences); }

void ConfigPersistence::saveDebounced()
{
    debouncer().call(FunctionTag::savePreferences, [this] { saveNow(); });
}

bool ConfigPersistence::saveNow()
{
    // Cancelled first, so that a direct call is not followed by a second write of the same
    // settings.
    debouncer().cancel(FunctionTag::savePreferences);
    return m_preferences.saveConfig(m_readConfig());
}
