#pragma once
// The stored application settings: one record gathering everything the user
// sets that outlives a run (stored as JSON under the preference "config").

#include "models/clash_config.h"
#include "models/props.h"

#include <optional>

// "appSettingProps": an object, read tolerantly.
struct AppSettingsPartCodec : rec::Codec<AppSettingProps> {
    static AppSettingProps read(const Json &j)
    {
        if (!j.is_object())
            throw rec::TypeError(QStringLiteral("Map<String, dynamic>"), j);
        return AppSettingProps::safeFromJson(j);
    }
};

// "themeProps": read tolerantly also when missing or null (the stored default).
struct ThemePartCodec : rec::Codec<ThemeProps> {
    static constexpr bool acceptsNull = true;
    static ThemeProps read(const Json &j)
    {
        if (!j.is_null() && !j.is_object())
            throw rec::TypeError(QStringLiteral("Map<String, dynamic>"), j);
        return ThemeProps::safeFromJson(j);
    }
};

struct Config {
    std::optional<qint64> currentProfileId;
    bool overrideDns = false;
    AppSettingProps appSettingProps;
    NetworkProps networkProps;
    VpnProps vpnProps;
    ThemeProps themeProps = ThemeProps::storedDefault();
    ProxiesStyleProps proxiesStyleProps;
    WindowProps windowProps;
    PatchClashConfig patchClashConfig;
    QStringList excludeSSIDs;

    static constexpr auto fields()
    {
        using R = Config;
        return std::tuple{
            rec::field("currentProfileId", &R::currentProfileId),
            rec::field("overrideDns", &R::overrideDns),
            rec::field<AppSettingsPartCodec>("appSettingProps", &R::appSettingProps),
            rec::field("networkProps", &R::networkProps),
            rec::field("vpnProps", &R::vpnProps),
            rec::field<ThemePartCodec>("themeProps", &R::themeProps),
            rec::field("proxiesStyleProps", &R::proxiesStyleProps),
            rec::field("windowProps", &R::windowProps),
            rec::field("patchClashConfig", &R::patchClashConfig),
            rec::field("excludeSSIDs", &R::excludeSSIDs),
        };
    }
    // fromJson fails (rec::TypeError, ArgumentError) on a wrong JSON type or an
    // unknown text in a plainly read part; damage inside the application and
    // theme settings restores those parts with a warning.
    DRAVIK_JSON_RECORD(Config)

    // The settings from the stored map: the default record without one (null);
    // otherwise the normalised map read by fromJson, with the developer mode
    // and the core's external controller always switched off.
    static Config realFromJson(const Json &map);

    // Every map at any depth with text keys; anything but a map gives an empty map.
    static Json normalizeMap(const Json &value);
};
