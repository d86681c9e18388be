#pragma once
// LocaleManager: loads the texts of the language setting (the system's
// language when none) and, after the next frame, reports the loaded locale
// in loadedLocaleProvider when it is still the one seen.

#include "l10n/locale_id.h"
#include "models/props.h"
#include "providers/cell.h"

#include <QObject>

#include <functional>
#include <optional>

struct LocaleManagerDeps {
    // The application settings; their locale is the language setting.
    std::shared_ptr<cells::Cell<AppSettingProps>> appSetting;
    std::shared_ptr<cells::Cell<std::optional<LocaleId>>> loadedLocale;
    // Runs fn after the next frame (ThemeAction's hook in the app).
    std::function<void(std::function<void()>)> afterNextFrame;
    // Loads the texts of a locale; the default is AppLocalizations::load.
    std::function<void(const LocaleId &)> loadTexts;
    // The system's language when the setting names none.
    std::function<LocaleId()> systemLocale;
};

class LocaleManager : public QObject {
    Q_OBJECT
public:
    explicit LocaleManager(LocaleManagerDeps deps, QObject *parent = nullptr);
    ~LocaleManager() override;

    // The locale of the setting, or the system's.
    static LocaleId resolve(const std::optional<QString> &setting, const std::function<LocaleId()> &systemLocale);
    std::optional<LocaleId> lastSeen() const { return m_last; }

private:
    void apply();

    LocaleManagerDeps m_deps;
    std::optional<LocaleId> m_last;
    cells::Subscription m_watch;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
