#include "models/config.h"

Json Config::normalizeValue(const Json &value)
{
    if (value.is_object())
        return normalizeMap(value);
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &item : value)
            out.push_back(normalizeValue(item));
        return out;
    }
    return value;
}

Json Config::normalizeMap(const Json &value)
{
    Json out = Json::object();
    if (!value.is_object())
        return out;
    // JSON object keys are texts already; a repeated key keeps its last value.
    for (auto it = value.begin(); it != value.end(); ++it)
        out[it.key()] = normalizeValue(it.value());
    return out;
}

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
