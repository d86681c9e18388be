#pragma once
// The colour state of a run: the theme settings the schemes are seeded
// under, the remote configuration whose "PrimaryColor" may seed them, and the
// platform's brightness. main() makes it before the data phase (the error
// screen draws with it) and lets it follow the run's cells once they exist.

#include "models/props.h"
#include "providers/cell.h"
#include "providers/color_cells.h"

#include <QMetaObject>

#include <optional>
#include <vector>

class RemoteConfigHolder;
class StateContainer;

class AppColors {
public:
    // forcedTheme: the theme mode of the command line, which wins over the
    // stored one. The remote configuration is read from holder and
    // recomputed on each of its changes.
    AppColors(std::optional<ThemeMode> forcedTheme, RemoteConfigHolder *holder, Brightness platformBrightness);
    ~AppColors();
    AppColors(const AppColors &) = delete;
    AppColors &operator=(const AppColors &) = delete;

    // After the data phase: the stored theme settings and the run's
    // systemBrightnessProvider from now on.
    void follow(StateContainer &state);

    std::shared_ptr<cells::Cell<ThemeProps>> themeSetting;
    std::shared_ptr<cells::Derived<std::optional<RemoteConfig>>> remoteConfig;
    std::shared_ptr<cells::Cell<Brightness>> brightness;
    ColorCells colorCells;

private:
    void applyTheme(ThemeProps props);

    std::optional<ThemeMode> m_forcedTheme;
    QMetaObject::Connection m_holderWatch;
    std::vector<cells::Subscription> m_watches;
};
