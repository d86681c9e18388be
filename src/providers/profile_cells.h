#pragma once
// Lookups over the profile list: any profile by id, the current profile, and
// the remote configuration as a cell.

#include "providers/database_cells.h"
#include "providers/remote_config.h"

#include <QPointer>

struct ProfileCells {
    using ProfileCell = cells::Derived<std::optional<Profile>>;

    ProfileCells(std::shared_ptr<Profiles> profiles, std::shared_ptr<cells::Cell<std::optional<qint64>>> currentProfileId,
                 RemoteConfigHolder *remoteConfigs);
    void dispose();

    // profileProvider(id): the first profile with that id, none for no id or
    // no such profile. Notifies only when that profile's record changes.
    cells::Family<std::optional<qint64>, ProfileCell> profile;
    // currentProfileProvider: the profile of currentProfileIdProvider.
    std::shared_ptr<ProfileCell> currentProfile;
    // remoteConfigProvider: the configuration the holder has when computed;
    // computed again on every change the holder announces, never polled.
    std::shared_ptr<cells::Derived<std::optional<RemoteConfig>>> remoteConfig;

private:
    QObject m_context;
};
