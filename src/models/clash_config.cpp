/*
 * Reads the core settings from JSON, containing damage block by block. The TUN and DNS codecs
 * first insist on a JSON object, then pass it to the safe readers, which restore the whole default
 * block when decoding fails. Geo data addresses are instead merged entry by entry over the
 * defaults, and are written back under lowercase text keys.
 */
#include "models/clash_config.h"
#include "foundation/app_secrets.h"

#include "foundation/utils.h"

const QString Dns::defaultDohResolver = QStringLiteral("https://doh.pub/dns-query");

Tun Tun::safeFormJson(const Json &json)
{
    if (json.is_null())
        return Tun{};
    return decodeOrRestoreDefault(
        QStringLiteral("tun config"), [&] { return Tun::fromJson(json); }, [] { return Tun{}; });
}

namespace TunExt {

Tun getRealTun(const Tun &tun, RouteMode)
{
    // Works on a copy, so the caller's block keeps its own autoRoute and routeAddress.
    Tun real = tun;
    real.autoRoute = true;
    real.routeAddress = {};
    return real;
}

} // namespace TunExt

Dns Dns::safeDnsFromJson(const Json &json)
{
    return decodeOrRestoreDefault(
        QStringLiteral("dns config"), [&] { return Dns::fromJson(json); }, [] { return Dns{}; });
}

namespace GeoResourceUrlMapExt {

GeoXUrl defaults()
{
    // Where the geo data files are published is a deployment setting of the
    // shipped settings file; the files keep their fixed names below it.
    static const QString base = [] {
        // Runs on the first call only; later calls reuse the result, so changing the setting
        // afterwards has no effect in this process.
        QString url = AppSecrets::text(QStringLiteral("geoDataBaseUrl"));
        if (url.isEmpty())
            url = QStringLiteral("https://geodata.dravik.example/releases/latest/");
        // File names are appended directly, so the base must end in a slash: "host/geo" becomes
        // "host/geo/" and then "host/geo/geoip.dat".
        return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
    }();
    return {
        {GeoResource::MMDB, base + QStringLiteral("geoip.metadb")},
        {GeoResource::ASN, base + QStringLiteral("GeoLite2-ASN.mmdb")},
        {GeoResource::GEOIP, base + QStringLiteral("geoip.dat")},
        {GeoResource::GEOSITE, base + QStringLiteral("geosite.dat")},
    };
}

QString key(GeoResource resource)
{
    return enumName(resource).toLower();
}

StringMap raw(const GeoXUrl &map)
{
    StringMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(key(it.key()), it.value());
    return out;
}

GeoXUrl copyWithResource(const GeoXUrl &map, GeoResource resource, const QString &url)
{
    GeoXUrl out = map;
    out.insert(resource, url);
    return out;
}

GeoXUrl fromJson(const Json &json)
{
    if (!json.is_object())
        throw rec::TypeError(QStringLiteral("Map<String, dynamic>"), json);
    // Starting from the defaults keeps all four resources present: {"mmdb": "", "geoip": 5} leaves
    // both entries at their defaults.
    GeoXUrl out = defaults();
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it.value().is_string())
            continue;
        const QString url = QString::fromStdString(it.value().get<std::string>());
        if (url.isEmpty())
            continue;
        // The try sits inside the loop, so an unknown key costs only its own entry and the
        // following ones are still read.
        try {
            out.insert(geoResourceFromJson(QString::fromStdString(it.key())), url);
        } catch (const ArgumentError &) {
            // An unknown resource key is skipped.
        }
    }
    return out;
}

} // namespace GeoResourceUrlMapExt

FindProcessMode FindProcessModeCodec::read(const Json &j)
{
    // Unknown text falls back to off, whereas a record built without JSON starts at always.
    return enumFromWireOr(rec::Codec<QString>::read(j), FindProcessMode::off);
}

InterfaceNameMode InterfaceNameModeCodec::read(const Json &j)
{
    return enumFromWireOr(rec::Codec<QString>::read(j), InterfaceNameMode::clear);
}

Tun TunBlockCodec::read(const Json &j)
{
    // safeFormJson would turn null into the defaults silently; this check makes null an error,
    // like any other non-object.
    if (!j.is_object())
        throw rec::TypeError(QStringLiteral("Map<String, dynamic>"), j);
    return Tun::safeFormJson(j);
}

Dns DnsBlockCodec::read(const Json &j)
{
    if (!j.is_object())
        throw rec::TypeError(QStringLiteral("Map<String, dynamic>"), j);
    return Dns::safeDnsFromJson(j);
}

Json GeoXUrlCodec::write(const GeoXUrl &v)
{
    return rec::Codec<StringMap>::write(GeoResourceUrlMapExt::raw(v));
}

QString GeoXUrlCodec::text(const GeoXUrl &v)
{
    QStringList parts;
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        parts << enumText(it.key()) + QStringLiteral(": ") + it.value();
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

namespace PatchClashConfigExt {
PatchClashConfig resetDns(PatchClashConfig config)
{
    config.dns = Dns{};
    return config;
}
} // namespace PatchClashConfigExt
