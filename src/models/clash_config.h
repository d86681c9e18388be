#pragma once
// The user's patch over the proxy core's configuration and its TUN and DNS
// blocks. JSON keys are the core's own (kebab-case) YAML keys.

#include "models/record.h"
#include "models/rule.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// When the core falls back to its fallback resolvers.
struct FallbackFilter {
    bool geoip = true;
    QString geoipCode = QStringLiteral("CN");
    QStringList geosite;
    QStringList ipcidr{QStringLiteral("240.0.0.0/4")};
    QStringList domain{QStringLiteral("+.google.com"), QStringLiteral("+.facebook.com"), QStringLiteral("+.youtube.com")};

    static constexpr auto fields()
    {
        using namespace rec;
        using F = FallbackFilter;
        return std::make_tuple(field("geoip", &F::geoip), field("geoipCode", "geoip-code", &F::geoipCode),
                               field("geosite", &F::geosite), field("ipcidr", &F::ipcidr), field("domain", &F::domain));
    }
    DRAVIK_RECORD_READER(FallbackFilter)
    DRAVIK_RECORD_WRITER(FallbackFilter)
    DRAVIK_RECORD(FallbackFilter)
};

// The virtual network interface.
struct Tun {
    bool enable = false;
    QString device = QStringLiteral("Dravik");
    bool autoRoute = false;
    TunStack stack = TunStack::mixed;
    QStringList dnsHijack{QStringLiteral("any:53")};
    QStringList routeAddress;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field("enable", &Tun::enable), field("device", &Tun::device),
                               field("autoRoute", "auto-route", &Tun::autoRoute), field("stack", &Tun::stack),
                               field("dnsHijack", "dns-hijack", &Tun::dnsHijack),
                               field("routeAddress", "route-address", &Tun::routeAddress));
    }
    // Plain reader: fails on a value of the wrong type or an unknown stack.
    DRAVIK_RECORD_READER(Tun)
    // Tolerant reader: null gives the default silently; a damaged block gives
    // the default and one warning ("tun config").
    static Tun safeFormJson(const Json &json);
    DRAVIK_RECORD_WRITER(Tun)
    DRAVIK_RECORD(Tun)
};

namespace TunExt {
// The TUN block as sent to the core: always routed automatically, without
// explicit route addresses, whatever the route mode.
Tun getRealTun(const Tun &tun, RouteMode routeMode);
} // namespace TunExt

// The core's DNS server.
struct Dns {
    static const QString defaultDohResolver;

    bool enable = true;
    QString listen = QStringLiteral("0.0.0.0:1053");
    bool preferH3 = false;
    bool useHosts = true;
    bool useSystemHosts = true;
    bool respectRules = false;
    bool ipv6 = true;
    QStringList defaultNameserver{QStringLiteral("223.5.5.5")};
    DnsMode enhancedMode = DnsMode::fakeIp;
    QString fakeIpRange = QStringLiteral("198.18.0.1/16");
    QStringList fakeIpFilter{QStringLiteral("*.lan"), QStringLiteral("localhost.ptlogin2.qq.com")};
    StringMap nameserverPolicy{{QStringLiteral("www.baidu.com"), QStringLiteral("114.114.114.114")},
                               {QStringLiteral("+.internal.crop.com"), QStringLiteral("10.0.0.1")},
                               {QStringLiteral("geosite:cn"), defaultDohResolver}};
    QStringList nameserver{defaultDohResolver, QStringLiteral("https://dns.alidns.com/dns-query")};
    QStringList fallback{QStringLiteral("tls://8.8.4.4"), QStringLiteral("tls://1.1.1.1")};
    QStringList proxyServerNameserver{defaultDohResolver};
    QStringList directNameserver;
    bool directNameserverFollowPolicy = false;
    FallbackFilter fallbackFilter;

    static constexpr auto fields()
    {
        using namespace rec;
        using D = Dns;
        return std::make_tuple(
            field("enable", &D::enable), field("listen", &D::listen), field("preferH3", "prefer-h3", &D::preferH3),
            field("useHosts", "use-hosts", &D::useHosts), field("useSystemHosts", "use-system-hosts", &D::useSystemHosts),
            field("respectRules", "respect-rules", &D::respectRules), field("ipv6", &D::ipv6),
            field("defaultNameserver", "default-nameserver", &D::defaultNameserver),
            field("enhancedMode", "enhanced-mode", &D::enhancedMode), field("fakeIpRange", "fake-ip-range", &D::fakeIpRange),
            field("fakeIpFilter", "fake-ip-filter", &D::fakeIpFilter),
            field("nameserverPolicy", "nameserver-policy", &D::nameserverPolicy), field("nameserver", &D::nameserver),
            field("fallback", &D::fallback), field("proxyServerNameserver", "proxy-server-nameserver", &D::proxyServerNameserver),
            field("directNameserver", "direct-nameserver", &D::directNameserver),
            field("directNameserverFollowPolicy", "direct-nameserver-follow-policy", &D::directNameserverFollowPolicy),
            field("fallbackFilter", "fallback-filter", &D::fallbackFilter));
    }
    DRAVIK_RECORD_READER(Dns)
    // Tolerant reader: a damaged block gives the default and one warning ("dns config").
    static Dns safeDnsFromJson(const Json &json);
    DRAVIK_RECORD_WRITER(Dns)
    DRAVIK_RECORD(Dns)
};

// Download address of each geo data file.
using GeoXUrl = QMap<GeoResource, QString>;

namespace GeoResourceUrlMapExt {
// The four default download addresses.
GeoXUrl defaults();
// The key text of a resource in "geox-url": "mmdb", "asn", "geoip", "geosite".
QString key(GeoResource resource);
// The same entries keyed by their texts, in resource order.
StringMap raw(const GeoXUrl &map);
// A new map with the resource's entry set to url.
GeoXUrl copyWithResource(const GeoXUrl &map, GeoResource resource, const QString &url);
// Reads "geox-url": starts from the defaults; non-text or empty values and
// unknown keys are skipped silently; a later entry overwrites an earlier one.
GeoXUrl fromJson(const Json &json);
} // namespace GeoResourceUrlMapExt

// Field codecs of PatchClashConfig.
// "find-process-mode": an unknown text gives off.
struct FindProcessModeCodec : rec::Codec<FindProcessMode> {
    static FindProcessMode read(const Json &j);
};
// "interface-name-mode": an unknown text gives clear.
struct InterfaceNameModeCodec : rec::Codec<InterfaceNameMode> {
    static InterfaceNameMode read(const Json &j);
};
// "tun" and "dns" must be objects; damage inside restores the block.
struct TunBlockCodec : rec::Codec<Tun> {
    static Tun read(const Json &j);
};
struct DnsBlockCodec : rec::Codec<Dns> {
    static Dns read(const Json &j);
};
// "geox-url" in its text-keyed form.
struct GeoXUrlCodec {
    static GeoXUrl read(const Json &j) { return GeoResourceUrlMapExt::fromJson(j); }
    static Json write(const GeoXUrl &v);
    static QString text(const GeoXUrl &v);
};

struct PatchClashConfig {
    int mixedPort = 7892;
    int socksPort = 0;
    int port = 0;
    int redirPort = 0;
    int tproxyPort = 0;
    Mode mode = Mode::rule;
    bool allowLan = false;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = true;
    FindProcessMode findProcessMode = FindProcessMode::always;
    InterfaceNameMode interfaceNameMode = InterfaceNameMode::clear;
    QString interfaceName;
    // Seconds.
    int keepAliveInterval = 30;
    bool unifiedDelay = true;
    bool tcpConcurrent = true;
    Tun tun;
    Dns dns;
    GeoXUrl geoXUrl = GeoResourceUrlMapExt::defaults();
    GeodataLoader geodataLoader = GeodataLoader::memconservative;
    bool geoAutoUpdate = false;
    // Hours.
    int geoUpdateInterval = 24;
    QList<ProxyGroup> proxyGroups;
    QStringList rule;
    // None: the profile builder writes the subscription User-Agent.
    std::optional<QString> globalUa;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    StringMap hosts;

    static constexpr auto fields()
    {
        using namespace rec;
        using P = PatchClashConfig;
        return std::make_tuple(
            field("mixedPort", "mixed-port", &P::mixedPort), field("socksPort", "socks-port", &P::socksPort),
            field("port", &P::port), field("redirPort", "redir-port", &P::redirPort),
            field("tproxyPort", "tproxy-port", &P::tproxyPort), field("mode", &P::mode), field("allowLan", "allow-lan", &P::allowLan),
            field("logLevel", "log-level", &P::logLevel), field("ipv6", &P::ipv6),
            field<FindProcessModeCodec>("findProcessMode", "find-process-mode", &P::findProcessMode),
            field<InterfaceNameModeCodec>("interfaceNameMode", "interface-name-mode", &P::interfaceNameMode),
            field("interfaceName", "interface-name", &P::interfaceName),
            field("keepAliveInterval", "keep-alive-interval", &P::keepAliveInterval),
            field("unifiedDelay", "unified-delay", &P::unifiedDelay), field("tcpConcurrent", "tcp-concurrent", &P::tcpConcurrent),
            field<TunBlockCodec>("tun", &P::tun), field<DnsBlockCodec>("dns", &P::dns),
            field<GeoXUrlCodec>("geoXUrl", "geox-url", &P::geoXUrl),
            field("geodataLoader", "geodata-loader", &P::geodataLoader), field("geoAutoUpdate", "geo-auto-update", &P::geoAutoUpdate),
            field("geoUpdateInterval", "geo-update-interval", &P::geoUpdateInterval),
            field("proxyGroups", "proxy-groups", &P::proxyGroups), field("rule", &P::rule), field("globalUa", "global-ua", &P::globalUa),
            field("externalController", "external-controller", &P::externalController), field("hosts", &P::hosts));
    }
    // Fails on a wrong JSON type or an unknown mode, log level, geodata loader
    // or controller text; damage inside "tun" and "dns" restores those blocks.
    DRAVIK_RECORD_READER(PatchClashConfig)
    DRAVIK_RECORD_WRITER(PatchClashConfig)
    DRAVIK_RECORD(PatchClashConfig)

};

namespace PatchClashConfigExt {
// The record with the DNS block back at its defaults; everything else kept.
PatchClashConfig resetDns(PatchClashConfig config);
} // namespace PatchClashConfigExt
