#include "models/config.h"

#include "foundation/utils.h"

Json Config::normalizeMap(const Json &value) { return normalizeStringKeyMap(value); }

Config Config::realFromJson(const Json &map)
{
    if (map.is_null())
        return {};
    Config config = fromJson(normalizeMap(map));
    // The developer mode and the external controller never survive a restart.
    config.appSettingProps.developerMode = false;
    config.patchClashConfig.externalController = ExternalControllerStatus::close;
    return config;
}
