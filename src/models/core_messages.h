#pragma once
// The records that travel inside the core's call envelope: the arguments the
// application sends and the values and events the core returns. Argument keys
// are the core's kebab-case keys.

#include "foundation/date_time.h"
#include "models/clash_config.h"
#include "models/profile.h"
#include "models/record.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A list of credentials ("user:password"): written as is, never shown.
struct SecretTextListCodec : rec::Codec<QStringList> {
    static QString text(const QStringList &v);
};

// Arguments of "setupConfig".
struct SetupParams {
    // Group name -> the proxy the user selected in it.
    QMap<QString, QString> selectedMap;
    QString testUrl;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field("selectedMap", "selected-map", &SetupParams::selectedMap),
                               field("testUrl", "test-url", &SetupParams::testUrl));
    }
    DRAVIK_RECORD(SetupParams)
    DRAVIK_RECORD_WRITER(SetupParams)
};

// Arguments of "initClash".
struct InitParams {
    QString homeDir;
    // The operating system's major version.
    int version = 0;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field("homeDir", "home-dir", &InitParams::homeDir), field("version", &InitParams::version));
    }
    DRAVIK_RECORD(InitParams)
    DRAVIK_RECORD_WRITER(InitParams)
};

// Arguments of "changeProxy".
struct ChangeProxyParams {
    QString groupName;
    QString proxyName;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field("groupName", "group-name", &ChangeProxyParams::groupName),
                               field("proxyName", "proxy-name", &ChangeProxyParams::proxyName));
    }
    DRAVIK_RECORD(ChangeProxyParams)
    DRAVIK_RECORD_WRITER(ChangeProxyParams)
};

// Arguments of "updateConfig": the settings the running core takes over
// without a new configuration file.
struct UpdateParams {
    Tun tun;
    int mixedPort = 0;
    bool allowLan = false;
    FindProcessMode findProcessMode = FindProcessMode::always;
    Mode mode = Mode::rule;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    bool tcpConcurrent = false;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    bool unifiedDelay = false;
    // "user:password" entries; empty when authentication is off.
    QStringList authentication;
    bool geoAutoUpdate = false;
    int geoUpdateInterval = 0;

    static constexpr auto fields()
    {
        using namespace rec;
        using U = UpdateParams;
        return std::make_tuple(field("tun", &U::tun), field("mixedPort", "mixed-port", &U::mixedPort),
                               field("allowLan", "allow-lan", &U::allowLan),
                               field("findProcessMode", "find-process-mode", &U::findProcessMode), field("mode", &U::mode),
                               field("logLevel", "log-level", &U::logLevel), field("ipv6", &U::ipv6),
                               field("tcpConcurrent", "tcp-concurrent", &U::tcpConcurrent),
                               field("externalController", "external-controller", &U::externalController),
                               field("unifiedDelay", "unified-delay", &U::unifiedDelay),
                               field<SecretTextListCodec>("authentication", &U::authentication),
                               field("geoAutoUpdate", "geo-auto-update", &U::geoAutoUpdate),
                               field("geoUpdateInterval", "geo-update-interval", &U::geoUpdateInterval));
    }
    DRAVIK_RECORD(UpdateParams)
    DRAVIK_RECORD_WRITER(UpdateParams)
};

// The result of one delay test.
struct Delay {
    QString name;
    QString url;
    // Milliseconds; zero or below for a failed test; none when absent.
    std::optional<qint64> value;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field<Required<QString>>("name", &Delay::name), field<Required<QString>>("url", &Delay::url),
                               field("value", &Delay::value));
    }
    DRAVIK_JSON_RECORD(Delay)
};

// The core's "subscription-info" object: "Upload", "Download", "Total" and
// "Expire", each any number (fraction dropped), 0 when absent or null; none
// for an absent or null object.
std::optional<SubscriptionInfo> subscriptionInfoFormCore(const Json &json);

// Reads "subscription-info" from the core's keys; writes the record's own form.
struct CoreSubscriptionInfoCodec : rec::Codec<std::optional<SubscriptionInfo>> {
    static std::optional<SubscriptionInfo> read(const Json &j) { return subscriptionInfoFormCore(j); }
};

// A proxy or rule provider known to the core.
struct ExternalProvider {
    QString name;
    // The provider kind as the core names it.
    QString type;
    std::optional<QString> path;
    qint64 count = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    // How the provider is fetched, as the core names it.
    QString vehicleType;
    DateTime updateAt;

    static constexpr auto fields()
    {
        using namespace rec;
        using E = ExternalProvider;
        return std::make_tuple(field<Required<QString>>("name", &E::name), field<Required<QString>>("type", &E::type),
                               field("path", &E::path), field<Required<qint64>>("count", &E::count),
                               field<CoreSubscriptionInfoCodec>("subscriptionInfo", "subscription-info", &E::subscriptionInfo),
                               field<Required<QString>>("vehicleType", "vehicle-type", &E::vehicleType),
                               field<Required<DateTime>>("updateAt", "update-at", &E::updateAt));
    }
    DRAVIK_JSON_RECORD(ExternalProvider)
};

// The answer of "getProxies".
struct ProxiesData {
    // Name -> the core's JSON of that proxy or group, as sent.
    OrderedMap<Json> proxies;
    // The group names in the core's order.
    QStringList all;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field<Required<OrderedMap<Json>>>("proxies", &ProxiesData::proxies),
                               field<Required<QStringList>>("all", &ProxiesData::all));
    }
    DRAVIK_JSON_RECORD(ProxiesData)
};

// An event pushed by the core (or made by the application for a crash). The
// data is kept as sent and decoded by the listener of its type.
struct CoreEvent {
    CoreEventType type = CoreEventType::log;
    Json data;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field<Required<CoreEventType>>("type", &CoreEvent::type), field("data", &CoreEvent::data));
    }
    DRAVIK_JSON_RECORD(CoreEvent)
};
