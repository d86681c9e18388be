/*
 * Maps enumerators to fixed texts and back by position. An enumerator's value is its index into
 * the name and wire arrays of its EnumMeta specialisation, so declaration order and both arrays
 * have to agree; a wrong order still compiles and yields another member's text. Adding a member
 * therefore means editing the enum and both arrays together. The generic readers return nothing
 * for text they don't know, while parseGroupType and geoResourceFromJson throw one of the two
 * error classes declared after the helpers.
 */
#pragma once
// Every closed set of choices, with its fixed wire texts. Wire texts travel in
// stored settings, the core's JSON and YAML and core method arguments: they
// must never change.
//
// Each enumeration has an EnumMeta specialisation giving its type name, member
// names and wire texts (the member name where no other text is used); the
// generic helpers below work on all of them.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <stdexcept>

// The enumerations themselves live in one Qt namespace so that QML sees them
// typed (Q_ENUM_NS: member names, QMetaEnum); C++ names them without the
// namespace through the using-declarations below.
namespace DravikEnums {
// Declares the namespace's meta-object, with which each Q_ENUM_NS below registers its enumeration.
// It has to stand in this namespace, and the header has to go through moc for the meta-object to
// be defined.
Q_NAMESPACE

enum class GroupType { Selector, URLTest, Fallback, LoadBalance, Relay };
// No enumerator in this namespace has an explicit value, so numbering starts at 0 without gaps:
// Selector is 0 and Relay is 4. The helpers depend on this; giving Relay the value 10 would make
// them index past the five array entries.
Q_ENUM_NS(GroupType)
enum class Mode { rule, global, direct };
Q_ENUM_NS(Mode)
enum class LogLevel { debug, info, warning, error, silent };
// Runs from debug at 0 to silent at 4. MessageLevel shares the names info, warning and error, but
// info is 1 here and 0 there, so convert between the two by member and not by number.
Q_ENUM_NS(LogLevel)
enum class CoreEventType { log, delay, request, loaded, crash, geoUpdate };
Q_ENUM_NS(CoreEventType)
enum class FindProcessMode { always, off };
Q_ENUM_NS(FindProcessMode)
enum class InterfaceNameMode { clear, follow, custom };
Q_ENUM_NS(InterfaceNameMode)
enum class TunStack { gvisor, system, mixed };
Q_ENUM_NS(TunStack)
enum class DnsMode { normal, fakeIp, redirHost, hosts };
Q_ENUM_NS(DnsMode)
enum class ExternalControllerStatus { close, open };
Q_ENUM_NS(ExternalControllerStatus)
enum class GeodataLoader { standard, memconservative };
Q_ENUM_NS(GeodataLoader)
enum class RouteMode { bypassPrivate, config };
Q_ENUM_NS(RouteMode)
enum class ProxiesType { tab, list };
Q_ENUM_NS(ProxiesType)
enum class ProxiesLayout { loose, standard, tight };
Q_ENUM_NS(ProxiesLayout)
enum class ProxyCardType { expand, shrink, min };
Q_ENUM_NS(ProxyCardType)
enum class ProxiesSortType { none, delay, name };
// The position of name is 2 here but 1 in AccessSortType, so a sort choice kept as a number means
// something only together with its own enumeration.
Q_ENUM_NS(ProxiesSortType)
enum class ProxiesIconStyle { none, standard, icon };
Q_ENUM_NS(ProxiesIconStyle)
enum class AccessControlMode { acceptSelected, rejectSelected };
Q_ENUM_NS(AccessControlMode)
enum class AccessSortType { none, name, time };
Q_ENUM_NS(AccessSortType)
enum class OverwriteType { standard, script, custom };
Q_ENUM_NS(OverwriteType)
enum class RuleAction { DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, DOMAIN_WILDCARD, GEOSITE, IP_CIDR, IP_CIDR6, IP_SUFFIX, IP_ASN, GEOIP, SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT, IN_PORT, IN_TYPE, IN_USER, IN_NAME, REMATCH_NAME, PROCESS_PATH, PROCESS_PATH_REGEX, PROCESS_PATH_WILDCARD, PROCESS_NAME, PROCESS_NAME_REGEX, PROCESS_NAME_WILDCARD, UID, NETWORK, DSCP, RULE_SET, AND, OR, NOT, SUB_RULE, MATCH };
// The member names matter beyond C++: ruleKeyword turns them into the keywords of rule lines, and
// parseStoredRuleAction reads them from storage. DOMAIN comes first and is also the default of
// StoredRuleAction, so unrecognised stored text ends up as this kind.
Q_ENUM_NS(RuleAction)
enum class RuleTarget { DIRECT, REJECT, MATCH };
// MATCH is both a target here and a rule kind in RuleAction. Scoped enumerations keep the two
// apart, but their texts are equal, so a reader has to know from context which one it is looking
// at.
Q_ENUM_NS(RuleTarget)
enum class RuleScene { added, disabled, custom };
Q_ENUM_NS(RuleScene)
enum class GeoResource { MMDB, ASN, GEOIP, GEOSITE };
Q_ENUM_NS(GeoResource)
enum class MessageLevel { info, success, warning, error };
Q_ENUM_NS(MessageLevel)
enum class TrafficUnit { B, KB, MB, GB, TB };
// Declared from the smallest unit to the largest, so enumIndex gives the number of steps above B:
// 0 for B, 2 for MB and 4 for TB. A unit inserted in the middle would shift the steps of those
// after it.
Q_ENUM_NS(TrafficUnit)
enum class TrayIconColor { default_, blue, green, red };
// The trailing underscore is there because default is a C++ keyword. The meta-object knows the
// member as default_, while the name and wire arrays below say "default", so the two sources of
// names differ for this one member.
Q_ENUM_NS(TrayIconColor)
enum class PageLabel { dashboard, proxies, profiles, tools, logs, requests, resources, connections, plans, profile, more };
// Holds both profiles (2) and profile (9). The readers match whole texts, so the shorter one is
// never taken for the longer.
Q_ENUM_NS(PageLabel)
enum class CoreStatus { connecting, connected, disconnected };
Q_ENUM_NS(CoreStatus)
enum class SupportPlatform { Windows, MacOS, Linux, Android };
Q_ENUM_NS(SupportPlatform)
enum class NavigationItemMode { mobile, desktop, more };
Q_ENUM_NS(NavigationItemMode)
enum class ViewMode { mobile, laptop, desktop };
Q_ENUM_NS(ViewMode)
enum class ProfileType { file, url };
Q_ENUM_NS(ProfileType)
enum class ResultType { success, error };
Q_ENUM_NS(ResultType)
enum class AuthorizeCode { none, success, error };
// success is 1 here and 0 in ResultType, because none comes first. Zero thus means "nothing yet"
// in one and success in the other, which rules out casting between them.
Q_ENUM_NS(AuthorizeCode)
enum class TunAuthorizationState { none, authorized, unauthorized };
Q_ENUM_NS(TunAuthorizationState)
enum class CommonCardType { plain, filled };
Q_ENUM_NS(CommonCardType)
enum class ItemPosition { start, middle, end, startAndEnd };
Q_ENUM_NS(ItemPosition)
enum class Language { javaScript, json, yaml };
Q_ENUM_NS(Language)
enum class LoadingTag { proxies, batteryOptimization };
Q_ENUM_NS(LoadingTag)
enum class QueryTag { proxies };
Q_ENUM_NS(QueryTag)
enum class UpdatingScope { core };
Q_ENUM_NS(UpdatingScope)
enum class FunctionTag { applyProfile, autoLaunch, changeProxy, checkIp, coreErrorNotifier, loadedProvider, logs, renderPause, savePreferences, suspend, updateConfig, updateDelay, updateGroups, updateLocalIp, updateStatus };
Q_ENUM_NS(FunctionTag)
} // namespace DravikEnums

using DravikEnums::GroupType;
using DravikEnums::Mode;
using DravikEnums::LogLevel;
using DravikEnums::CoreEventType;
using DravikEnums::FindProcessMode;
using DravikEnums::InterfaceNameMode;
using DravikEnums::TunStack;
using DravikEnums::DnsMode;
using DravikEnums::ExternalControllerStatus;
using DravikEnums::GeodataLoader;
using DravikEnums::RouteMode;
using DravikEnums::ProxiesType;
using DravikEnums::ProxiesLayout;
using DravikEnums::ProxyCardType;
using DravikEnums::ProxiesSortType;
using DravikEnums::ProxiesIconStyle;
using DravikEnums::AccessControlMode;
using DravikEnums::AccessSortType;
using DravikEnums::OverwriteType;
using DravikEnums::RuleAction;
using DravikEnums::RuleTarget;
using DravikEnums::RuleScene;
using DravikEnums::GeoResource;
using DravikEnums::MessageLevel;
using DravikEnums::TrafficUnit;
using DravikEnums::TrayIconColor;
using DravikEnums::PageLabel;
using DravikEnums::CoreStatus;
using DravikEnums::SupportPlatform;
using DravikEnums::NavigationItemMode;
using DravikEnums::ViewMode;
using DravikEnums::ProfileType;
using DravikEnums::ResultType;
using DravikEnums::AuthorizeCode;
using DravikEnums::TunAuthorizationState;
using DravikEnums::CommonCardType;
using DravikEnums::ItemPosition;
using DravikEnums::Language;
using DravikEnums::LoadingTag;
using DravikEnums::QueryTag;
using DravikEnums::UpdatingScope;
using DravikEnums::FunctionTag;

// Declared but not defined, so only enumerations with a specialisation below have names and wires.
// Naming a member of EnumMeta for any other type is ill-formed, and the WireEnum concept uses just
// that to turn such types away.
template <typename E>
struct EnumMeta;

template <> struct EnumMeta<GroupType> {
    // enumText puts this before the member name, so changing it changes that text form for the
    // whole enumeration.
    static constexpr const char *typeName = "GroupType";
    // The size is written out, which catches only one kind of slip: too many texts fail to
    // compile, but too few leave null pointers at the end, and enumName then gives an empty string
    // for the last members.
    static constexpr std::array<const char *, 5> names{"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"};
    // These are the spellings for writing and for exact reading. enumFromWire finds "url-test" but
    // neither "urltest" nor "URL-Test"; parseGroupType takes all three.
    static constexpr std::array<const char *, 5> wires{"select", "url-test", "fallback", "load-balance", "relay"};
};

template <> struct EnumMeta<Mode> {
    static constexpr const char *typeName = "Mode";
    static constexpr std::array<const char *, 3> names{"rule", "global", "direct"};
    static constexpr std::array<const char *, 3> wires{"rule", "global", "direct"};
};

template <> struct EnumMeta<LogLevel> {
    static constexpr const char *typeName = "LogLevel";
    static constexpr std::array<const char *, 5> names{"debug", "info", "warning", "error", "silent"};
    static constexpr std::array<const char *, 5> wires{"debug", "info", "warning", "error", "silent"};
};

template <> struct EnumMeta<CoreEventType> {
    static constexpr const char *typeName = "CoreEventType";
    static constexpr std::array<const char *, 6> names{"log", "delay", "request", "loaded", "crash", "geoUpdate"};
    static constexpr std::array<const char *, 6> wires{"log", "delay", "request", "loaded", "crash", "geoUpdate"};
};

template <> struct EnumMeta<FindProcessMode> {
    static constexpr const char *typeName = "FindProcessMode";
    static constexpr std::array<const char *, 2> names{"always", "off"};
    static constexpr std::array<const char *, 2> wires{"always", "off"};
};

template <> struct EnumMeta<InterfaceNameMode> {
    static constexpr const char *typeName = "InterfaceNameMode";
    static constexpr std::array<const char *, 3> names{"clear", "follow", "custom"};
    static constexpr std::array<const char *, 3> wires{"clear", "follow", "custom"};
};

template <> struct EnumMeta<TunStack> {
    static constexpr const char *typeName = "TunStack";
    static constexpr std::array<const char *, 3> names{"gvisor", "system", "mixed"};
    static constexpr std::array<const char *, 3> wires{"gvisor", "system", "mixed"};
};

template <> struct EnumMeta<DnsMode> {
    static constexpr const char *typeName = "DnsMode";
    static constexpr std::array<const char *, 4> names{"normal", "fakeIp", "redirHost", "hosts"};
    // Two members have wire texts that differ from their names. enumFromName finds fakeIp under
    // "fakeIp" and enumFromWire finds it under "fake-ip"; neither accepts the other's text, so a
    // caller has to pick the reader that matches the source.
    static constexpr std::array<const char *, 4> wires{"normal", "fake-ip", "redir-host", "hosts"};
};

template <> struct EnumMeta<ExternalControllerStatus> {
    static constexpr const char *typeName = "ExternalControllerStatus";
    static constexpr std::array<const char *, 2> names{"close", "open"};
    // The wire texts here are setting values and not words for the state. Since enumFromWire
    // compares the whole text, a different host or port does not read as open but as unknown.
    static constexpr std::array<const char *, 2> wires{"", "127.0.0.1:9090"};
};

template <> struct EnumMeta<GeodataLoader> {
    static constexpr const char *typeName = "GeodataLoader";
    static constexpr std::array<const char *, 2> names{"standard", "memconservative"};
    static constexpr std::array<const char *, 2> wires{"standard", "memconservative"};
};

template <> struct EnumMeta<RouteMode> {
    static constexpr const char *typeName = "RouteMode";
    static constexpr std::array<const char *, 2> names{"bypassPrivate", "config"};
    static constexpr std::array<const char *, 2> wires{"bypassPrivate", "config"};
};

template <> struct EnumMeta<ProxiesType> {
    static constexpr const char *typeName = "ProxiesType";
    static constexpr std::array<const char *, 2> names{"tab", "list"};
    static constexpr std::array<const char *, 2> wires{"tab", "list"};
};

template <> struct EnumMeta<ProxiesLayout> {
    static constexpr const char *typeName = "ProxiesLayout";
    static constexpr std::array<const char *, 3> names{"loose", "standard", "tight"};
    static constexpr std::array<const char *, 3> wires{"loose", "standard", "tight"};
};

template <> struct EnumMeta<ProxyCardType> {
    static constexpr const char *typeName = "ProxyCardType";
    static constexpr std::array<const char *, 3> names{"expand", "shrink", "min"};
    static constexpr std::array<const char *, 3> wires{"expand", "shrink", "min"};
};

template <> struct EnumMeta<ProxiesSortType> {
    static constexpr const char *typeName = "ProxiesSortType";
    static constexpr std::array<const char *, 3> names{"none", "delay", "name"};
    static constexpr std::array<const char *, 3> wires{"none", "delay", "name"};
};

template <> struct EnumMeta<ProxiesIconStyle> {
    static constexpr const char *typeName = "ProxiesIconStyle";
    static constexpr std::array<const char *, 3> names{"none", "standard", "icon"};
    static constexpr std::array<const char *, 3> wires{"none", "standard", "icon"};
};

template <> struct EnumMeta<AccessControlMode> {
    static constexpr const char *typeName = "AccessControlMode";
    static constexpr std::array<const char *, 2> names{"acceptSelected", "rejectSelected"};
    static constexpr std::array<const char *, 2> wires{"acceptSelected", "rejectSelected"};
};

template <> struct EnumMeta<AccessSortType> {
    static constexpr const char *typeName = "AccessSortType";
    static constexpr std::array<const char *, 3> names{"none", "name", "time"};
    static constexpr std::array<const char *, 3> wires{"none", "name", "time"};
};

template <> struct EnumMeta<OverwriteType> {
    static constexpr const char *typeName = "OverwriteType";
    static constexpr std::array<const char *, 3> names{"standard", "script", "custom"};
    static constexpr std::array<const char *, 3> wires{"standard", "script", "custom"};
};

template <> struct EnumMeta<RuleAction> {
    static constexpr const char *typeName = "RuleAction";
    // ruleKeyword builds on this array, so its entries have to keep "_" between words: the entry
    // at index 1, "DOMAIN_SUFFIX", becomes "DOMAIN-SUFFIX". Changing a text here changes the
    // keyword as well as what parseStoredRuleAction recognises.
    static constexpr std::array<const char *, 37> names{"DOMAIN", "DOMAIN_SUFFIX", "DOMAIN_KEYWORD", "DOMAIN_REGEX", "DOMAIN_WILDCARD", "GEOSITE", "IP_CIDR", "IP_CIDR6", "IP_SUFFIX", "IP_ASN", "GEOIP", "SRC_GEOIP", "SRC_IP_ASN", "SRC_IP_CIDR", "SRC_IP_SUFFIX", "DST_PORT", "SRC_PORT", "IN_PORT", "IN_TYPE", "IN_USER", "IN_NAME", "REMATCH_NAME", "PROCESS_PATH", "PROCESS_PATH_REGEX", "PROCESS_PATH_WILDCARD", "PROCESS_NAME", "PROCESS_NAME_REGEX", "PROCESS_NAME_WILDCARD", "UID", "NETWORK", "DSCP", "RULE_SET", "AND", "OR", "NOT", "SUB_RULE", "MATCH"};
    // Same as the names, with underscores, and so not the spelling used in rule lines.
    // enumFromWire does not find "IP-CIDR"; ruleActionFromKeyword is the reader for that form.
    static constexpr std::array<const char *, 37> wires{"DOMAIN", "DOMAIN_SUFFIX", "DOMAIN_KEYWORD", "DOMAIN_REGEX", "DOMAIN_WILDCARD", "GEOSITE", "IP_CIDR", "IP_CIDR6", "IP_SUFFIX", "IP_ASN", "GEOIP", "SRC_GEOIP", "SRC_IP_ASN", "SRC_IP_CIDR", "SRC_IP_SUFFIX", "DST_PORT", "SRC_PORT", "IN_PORT", "IN_TYPE", "IN_USER", "IN_NAME", "REMATCH_NAME", "PROCESS_PATH", "PROCESS_PATH_REGEX", "PROCESS_PATH_WILDCARD", "PROCESS_NAME", "PROCESS_NAME_REGEX", "PROCESS_NAME_WILDCARD", "UID", "NETWORK", "DSCP", "RULE_SET", "AND", "OR", "NOT", "SUB_RULE", "MATCH"};
};

template <> struct EnumMeta<RuleTarget> {
    static constexpr const char *typeName = "RuleTarget";
    static constexpr std::array<const char *, 3> names{"DIRECT", "REJECT", "MATCH"};
    static constexpr std::array<const char *, 3> wires{"DIRECT", "REJECT", "MATCH"};
};

template <> struct EnumMeta<RuleScene> {
    static constexpr const char *typeName = "RuleScene";
    // parseStoredRuleScene reads stored scenes through these names and not through the wire texts.
    // A renamed entry would make existing rows with the former text read as no scene, without an
    // error.
    static constexpr std::array<const char *, 3> names{"added", "disabled", "custom"};
    static constexpr std::array<const char *, 3> wires{"added", "disabled", "custom"};
};

template <> struct EnumMeta<GeoResource> {
    static constexpr const char *typeName = "GeoResource";
    static constexpr std::array<const char *, 4> names{"MMDB", "ASN", "GEOIP", "GEOSITE"};
    // Upper case, unlike the JSON spellings: "mmdb" is read by geoResourceFromJson, not by
    // enumFromWire. The names also form the keys of geoResourceUpdatingKey, such as
    // "geo_resource_MMDB".
    static constexpr std::array<const char *, 4> wires{"MMDB", "ASN", "GEOIP", "GEOSITE"};
};

template <> struct EnumMeta<MessageLevel> {
    static constexpr const char *typeName = "MessageLevel";
    static constexpr std::array<const char *, 4> names{"info", "success", "warning", "error"};
    static constexpr std::array<const char *, 4> wires{"info", "success", "warning", "error"};
};

template <> struct EnumMeta<TrafficUnit> {
    static constexpr const char *typeName = "TrafficUnit";
    static constexpr std::array<const char *, 5> names{"B", "KB", "MB", "GB", "TB"};
    static constexpr std::array<const char *, 5> wires{"B", "KB", "MB", "GB", "TB"};
};

template <> struct EnumMeta<TrayIconColor> {
    static constexpr const char *typeName = "TrayIconColor";
    // Written without the underscore of default_, so enumName gives "default" and enumFromName
    // does not accept "default_".
    static constexpr std::array<const char *, 4> names{"default", "blue", "green", "red"};
    static constexpr std::array<const char *, 4> wires{"default", "blue", "green", "red"};
};

template <> struct EnumMeta<PageLabel> {
    static constexpr const char *typeName = "PageLabel";
    static constexpr std::array<const char *, 11> names{"dashboard", "proxies", "profiles", "tools", "logs", "requests", "resources", "connections", "plans", "profile", "more"};
    static constexpr std::array<const char *, 11> wires{"dashboard", "proxies", "profiles", "tools", "logs", "requests", "resources", "connections", "plans", "profile", "more"};
};

template <> struct EnumMeta<CoreStatus> {
    static constexpr const char *typeName = "CoreStatus";
    static constexpr std::array<const char *, 3> names{"connecting", "connected", "disconnected"};
    static constexpr std::array<const char *, 3> wires{"connecting", "connected", "disconnected"};
};

template <> struct EnumMeta<SupportPlatform> {
    static constexpr const char *typeName = "SupportPlatform";
    static constexpr std::array<const char *, 4> names{"Windows", "MacOS", "Linux", "Android"};
    static constexpr std::array<const char *, 4> wires{"Windows", "MacOS", "Linux", "Android"};
};

template <> struct EnumMeta<NavigationItemMode> {
    static constexpr const char *typeName = "NavigationItemMode";
    static constexpr std::array<const char *, 3> names{"mobile", "desktop", "more"};
    static constexpr std::array<const char *, 3> wires{"mobile", "desktop", "more"};
};

template <> struct EnumMeta<ViewMode> {
    static constexpr const char *typeName = "ViewMode";
    static constexpr std::array<const char *, 3> names{"mobile", "laptop", "desktop"};
    static constexpr std::array<const char *, 3> wires{"mobile", "laptop", "desktop"};
};

template <> struct EnumMeta<ProfileType> {
    static constexpr const char *typeName = "ProfileType";
    static constexpr std::array<const char *, 2> names{"file", "url"};
    static constexpr std::array<const char *, 2> wires{"file", "url"};
};

template <> struct EnumMeta<ResultType> {
    static constexpr const char *typeName = "ResultType";
    static constexpr std::array<const char *, 2> names{"success", "error"};
    static constexpr std::array<const char *, 2> wires{"success", "error"};
};

template <> struct EnumMeta<AuthorizeCode> {
    static constexpr const char *typeName = "AuthorizeCode";
    static constexpr std::array<const char *, 3> names{"none", "success", "error"};
    static constexpr std::array<const char *, 3> wires{"none", "success", "error"};
};

template <> struct EnumMeta<TunAuthorizationState> {
    static constexpr const char *typeName = "TunAuthorizationState";
    static constexpr std::array<const char *, 3> names{"none", "authorized", "unauthorized"};
    static constexpr std::array<const char *, 3> wires{"none", "authorized", "unauthorized"};
};

template <> struct EnumMeta<CommonCardType> {
    static constexpr const char *typeName = "CommonCardType";
    static constexpr std::array<const char *, 2> names{"plain", "filled"};
    static constexpr std::array<const char *, 2> wires{"plain", "filled"};
};

template <> struct EnumMeta<ItemPosition> {
    static constexpr const char *typeName = "ItemPosition";
    static constexpr std::array<const char *, 4> names{"start", "middle", "end", "startAndEnd"};
    static constexpr std::array<const char *, 4> wires{"start", "middle", "end", "startAndEnd"};
};

template <> struct EnumMeta<Language> {
    static constexpr const char *typeName = "Language";
    static constexpr std::array<const char *, 3> names{"javaScript", "json", "yaml"};
    static constexpr std::array<const char *, 3> wires{"javaScript", "json", "yaml"};
};

template <> struct EnumMeta<LoadingTag> {
    static constexpr const char *typeName = "LoadingTag";
    static constexpr std::array<const char *, 2> names{"proxies", "batteryOptimization"};
    static constexpr std::array<const char *, 2> wires{"proxies", "batteryOptimization"};
};

template <> struct EnumMeta<QueryTag> {
    static constexpr const char *typeName = "QueryTag";
    // One member is enough for the helpers: enumCount gives 1 and the loops run once.
    static constexpr std::array<const char *, 1> names{"proxies"};
    static constexpr std::array<const char *, 1> wires{"proxies"};
};

template <> struct EnumMeta<UpdatingScope> {
    static constexpr const char *typeName = "UpdatingScope";
    static constexpr std::array<const char *, 1> names{"core"};
    static constexpr std::array<const char *, 1> wires{"core"};
};

template <> struct EnumMeta<FunctionTag> {
    static constexpr const char *typeName = "FunctionTag";
    // The entries follow the declaration, which is alphabetical, so a new tag put in its
    // alphabetical place moves the numbers of the tags after it and has to go to the same place in
    // both arrays.
    static constexpr std::array<const char *, 15> names{"applyProfile", "autoLaunch", "changeProxy", "checkIp", "coreErrorNotifier", "loadedProvider", "logs", "renderPause", "savePreferences", "suspend", "updateConfig", "updateDelay", "updateGroups", "updateLocalIp", "updateStatus"};
    static constexpr std::array<const char *, 15> wires{"applyProfile", "autoLaunch", "changeProxy", "checkIp", "coreErrorNotifier", "loadedProvider", "logs", "renderPause", "savePreferences", "suspend", "updateConfig", "updateDelay", "updateGroups", "updateLocalIp", "updateStatus"};
};

// Satisfied when EnumMeta<E> has a names member. It does not look at wires or typeName, so a
// specialisation lacking one of those passes here and fails inside the helper that uses it.
template <typename E>
concept WireEnum = requires { EnumMeta<E>::names; };

template <WireEnum E>
constexpr int enumIndex(E value)
{
    // Number and array position are the same thing here, as in RuleAction::IP_CIDR giving 6. No
    // range check takes place, so a value cast from a foreign integer has to be checked against
    // enumCount first.
    return static_cast<int>(value);
}

template <WireEnum E>
constexpr int enumCount()
{
    // The names array alone sets the count. The wire readers loop to the same limit while indexing
    // wires, so that array must not be shorter.
    return int(EnumMeta<E>::names.size());
}

template <WireEnum E>
QList<E> enumValues()
{
    // Casting each index back to E gives valid members only because the numbering has no gaps. The
    // list is in declaration order, which groupTypeValueList and addedRuleActions pass on to their
    // callers.
    QList<E> values;
    for (int i = 0; i < enumCount<E>(); ++i)
        values.append(static_cast<E>(i));
    return values;
}

// The member name, e.g. "Selector".
template <WireEnum E>
QString enumName(E value)
{
    // The index is not checked, so value has to be a declared member. The texts are read as
    // Latin-1, which means a table entry with other characters would come out garbled.
    return QString::fromLatin1(EnumMeta<E>::names[std::size_t(enumIndex(value))]);
}

// The text form: type name, a point and the member name ("GroupType.Selector").
template <WireEnum E>
QString enumText(E value)
{
    // Uses the member name and not the wire text, so DnsMode::fakeIp gives "DnsMode.fakeIp". None
    // of the readers here takes this form back; the type name and the point have to be cut off
    // before enumFromName can find the member.
    return QString::fromLatin1(EnumMeta<E>::typeName) + QLatin1Char('.') + enumName(value);
}

// The wire text, e.g. "select" for GroupType::Selector, "" for ExternalControllerStatus::close.
template <WireEnum E>
QString wireName(E value)
{
    // Has the same precondition as enumName, a declared member. For most enumerations here both
    // give the same text, which can hide a mix-up until GroupType, DnsMode or
    // ExternalControllerStatus is used.
    return QString::fromLatin1(EnumMeta<E>::wires[std::size_t(enumIndex(value))]);
}

// Exact match on the wire text; nothing for an unknown text.
template <WireEnum E>
std::optional<E> enumFromWire(QStringView text)
{
    // Compares with case and without trimming, so " rule" and "Rule" are both unknown for Mode.
    // The scan stops at the first hit; if two members shared a wire text, the later one could
    // never be read back.
    for (int i = 0; i < enumCount<E>(); ++i)
        if (text == QLatin1String(EnumMeta<E>::wires[std::size_t(i)]))
            return static_cast<E>(i);
    return std::nullopt;
}

// Exact match on the member name; nothing for an unknown text.
template <WireEnum E>
std::optional<E> enumFromName(QStringView text)
{
    // Callers clean the text themselves, as parseStoredRuleScene does by trimming before it calls
    // this. For RuleAction only the underscore form is found here, which is why
    // parseStoredRuleAction tries the keyword form next.
    for (int i = 0; i < enumCount<E>(); ++i)
        if (text == QLatin1String(EnumMeta<E>::names[std::size_t(i)]))
            return static_cast<E>(i);
    return std::nullopt;
}

// The wire text read leniently: the value, or fallback for a missing/unknown text.
template <WireEnum E>
E enumFromWireOr(QStringView text, E fallback)
{
    // For Mode with fallback direct, "global" gives global while "Global" gives direct. The result
    // does not show whether the text was known, so use enumFromWire where that makes a difference.
    return enumFromWire<E>(text).value_or(fallback);
}

// ---- Errors raised by the two strict readers ----

// An unknown text where a known one is required (reads as a not-implemented error).
class UnimplementedError : public std::logic_error {
public:
    // Derives from std::logic_error, so a handler for std::exception also catches it. The message
    // is kept as UTF-8, the encoding toStdString uses.
    explicit UnimplementedError(const QString &what) : std::logic_error(what.toStdString()) {}
};

// An invalid argument: the argument's name, a message and the rejected value.
class ArgumentError : public std::invalid_argument {
public:
    // Takes its arguments by value. The base class is constructed first, so the message is put
    // together from all three before they are moved into the fields; inside the initialisers the
    // name message means the parameter, not the field.
    ArgumentError(QString name, QString message, QString value)
        : std::invalid_argument(QStringLiteral("Invalid argument (%1): %2: \"%3\"").arg(name, message, value).toStdString()),
          argumentName(std::move(name)), message(std::move(message)), invalidValue(std::move(value))
    {
    }
    // The parts are kept next to the combined text so that a handler can use them without parsing
    // what(). For geoResourceFromJson("foo") they are "value", "Invalid geo resource" and "foo",
    // and what() reads: Invalid argument (value): Invalid geo resource: "foo".
    QString argumentName;
    QString message;
    QString invalidValue;
};

// ---- GroupType ----

// The core's type text, case-insensitive, with the alternative spellings the
// core uses; throws UnimplementedError for anything else.
GroupType parseGroupType(const QString &text);
// URLTest and Fallback: the core chooses their current member.
bool isComputedSelected(GroupType type);
// Member names in declaration order.
QStringList groupTypeValueList();
// The GroupType whose member name equals text exactly.
std::optional<GroupType> getGroupType(const QString &text);

// ---- RuleAction ----

// The keyword in the core's rule lines: the member name with "_" as "-".
QString ruleKeyword(RuleAction action);
// The inverse of ruleKeyword, for every kind. It is case-sensitive and returns nothing for an
// unknown keyword, leaving the choice of a default to the caller.
std::optional<RuleAction> ruleActionFromKeyword(QStringView keyword);
// Kinds that take rule options (no-resolve, src).
bool hasParams(RuleAction action);
// Kinds whose payload may itself contain commas.
bool hasCommaPayload(RuleAction action);
// Kinds offered for rules the user adds: all but MATCH, RULE_SET and SUB_RULE.
QList<RuleAction> addedRuleActions();

// ---- RuleTarget ----

// A fresh insertion-ordered set holding "DIRECT" and "REJECT".
QStringList ruleBaseTargets();

// ---- GeoResource ----

// Exact (case-sensitive) read: "mmdb", "asn", "geo-ip"/"geoip", "geo-site"/"geosite";
// anything else throws ArgumentError("value", "Invalid geo resource", text).
GeoResource geoResourceFromJson(const QString &text);
// Key of a running geo update: "geo_resource_" + member name.
QString geoResourceUpdatingKey(GeoResource resource);

// ---- SupportPlatform ----

constexpr SupportPlatform currentPlatform() { return SupportPlatform::MacOS; }

// ---- Colour roles (Material 3 role names; empty = the default text colour) ----

QString logLevelColorRole(LogLevel level);
// The background role, to be paired with the content role below: errorContainer goes with
// onErrorContainer, and surfaceContainerHigh, used for the other three levels, goes with
// onSurfaceVariant. Changing one side alone breaks the contrast pair.
QString messageLevelSurfaceColorRole(MessageLevel level);
// Splits the levels just as the surface role does, error against the rest, so success and warning
// messages have the same text colour as info.
QString messageLevelContentColorRole(MessageLevel level);
// Tells all four levels apart, unlike the two roles above: success gets primary and warning gets
// tertiary on the shared surface, while info and error repeat their content role. With success and
// warning the icon is thus the only one of the three roles that shows the level.
QString messageLevelIconColorRole(MessageLevel level);
