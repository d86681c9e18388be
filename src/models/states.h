#pragma once
// Derived values that carry decisions between the state cells and the parts
// that act on them: whether the core needs a new configuration, the inputs of
// the background configuration build and group list, the data the legacy
// migration found, a resolved selection and what the system proxy needs.
// None of them is stored.

#include "models/proxy_sort.h"
#include "models/clash_config.h"
#include "models/core_messages.h"
#include "models/profile.h"
#include "models/rule.h"
#include "models/runtime.h"
#include "models/script.h"

#include <optional>

struct SetupState {
    std::optional<qint64> profileId;
    std::optional<qint64> profileLastUpdateDate; // milliseconds since the epoch
    OverwriteType overwriteType = OverwriteType::standard;
    QList<Rule> rules;
    QList<ProxyGroup> proxyGroups;
    QList<Rule> addedRules;
    std::optional<Script> script;
    bool overrideDns = false;
    Dns dns;
    std::optional<QString> matchTarget;

    static constexpr auto fields()
    {
        using R = SetupState;
        return std::tuple{
            rec::field("profileId", &R::profileId),
            rec::field("profileLastUpdateDate", &R::profileLastUpdateDate),
            rec::field("overwriteType", &R::overwriteType),
            rec::field("rules", &R::rules),
            rec::field("proxyGroups", &R::proxyGroups),
            rec::field("addedRules", &R::addedRules),
            rec::field("script", &R::script),
            rec::field("overrideDns", &R::overrideDns),
            rec::field("dns", &R::dns),
            rec::field("matchTarget", &R::matchTarget),
        };
    }
    DRAVIK_RECORD(SetupState)
};

namespace SetupStateExt {

// Whether an unforced profile application must build and send a new core
// configuration, comparing current with the last applied state: never without
// a last state; then on a change of the profile, its update time or the
// overwrite type; with the same type, on a change of its own inputs (script;
// added rules; custom rules, then custom groups); then on a change of the DNS
// override switch, of the DNS block while the override is on, or of the match
// target.
bool needSetup(const SetupState &current, const std::optional<SetupState> &last);

} // namespace SetupStateExt

struct MakeRealProfileState {
    QString profilesPath;
    qint64 profileId = 0;
    Json rawConfig = Json::object();
    PatchClashConfig realPatchConfig;
    bool overrideDns = false;
    bool appendSystemDns = false;
    QList<ProxyGroup> proxyGroups;
    QList<Rule> rules;
    QList<Rule> addedRules;
    QString defaultUA;
    QStringList authentication; // "user:password" credentials
    std::optional<QString> matchTarget;

    static constexpr auto fields()
    {
        using R = MakeRealProfileState;
        return std::tuple{
            rec::field("profilesPath", &R::profilesPath),
            rec::field("profileId", &R::profileId),
            rec::field("rawConfig", &R::rawConfig),
            rec::field("realPatchConfig", &R::realPatchConfig),
            rec::field("overrideDns", &R::overrideDns),
            rec::field("appendSystemDns", &R::appendSystemDns),
            rec::field("proxyGroups", &R::proxyGroups),
            rec::field("rules", &R::rules),
            rec::field("addedRules", &R::addedRules),
            rec::field("defaultUA", &R::defaultUA),
            rec::field<SecretTextListCodec>("authentication", &R::authentication),
            rec::field("matchTarget", &R::matchTarget),
        };
    }
    DRAVIK_RECORD(MakeRealProfileState)
};

struct MigrationData {
    std::optional<Json> configMap;
    QList<Rule> rules;
    QList<Script> scripts;
    QList<Profile> profiles;
    QList<ProfileRuleLink> links;
    QList<ProxyGroup> proxyGroups;

    static constexpr auto fields()
    {
        using R = MigrationData;
        return std::tuple{
            rec::field("configMap", &R::configMap),
            rec::field("rules", &R::rules),
            rec::field("scripts", &R::scripts),
            rec::field("profiles", &R::profiles),
            rec::field("links", &R::links),
            rec::field("proxyGroups", &R::proxyGroups),
        };
    }
    DRAVIK_RECORD(MigrationData)
};

struct ComputeGroupsState {
    ProxiesData proxiesData;
    ProxiesSortType sortType = ProxiesSortType::none;
    DelayMap delayMap;
    StringMap selectedMap;
    QString defaultTestUrl;

    static constexpr auto fields()
    {
        using R = ComputeGroupsState;
        return std::tuple{
            rec::field("proxiesData", &R::proxiesData),
            rec::field("sortType", &R::sortType),
            rec::field("delayMap", &R::delayMap),
            rec::field("selectedMap", &R::selectedMap),
            rec::field("defaultTestUrl", &R::defaultTestUrl),
        };
    }
    DRAVIK_RECORD(ComputeGroupsState)
};

// SelectedProxyState: see models/proxy_sort.h.

struct ProxyState {
    bool isStart = false;
    bool systemProxy = false;
    QStringList bypassDomain;
    int port = 0;

    static constexpr auto fields()
    {
        using R = ProxyState;
        return std::tuple{rec::field("isStart", &R::isStart), rec::field("systemProxy", &R::systemProxy),
                          rec::field("bypassDomain", &R::bypassDomain), rec::field("port", &R::port)};
    }
    DRAVIK_RECORD(ProxyState)
};
