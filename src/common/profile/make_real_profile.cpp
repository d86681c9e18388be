/*
 * Builds the configuration the core runs with from a profile's own map and the application's
 * settings, then writes it as YAML with a hash. buildRealProfileConfig works on a single map, step
 * by step: fixed settings first, then sniffer ports and provider paths, hosts and DNS, and last
 * the rules and proxy groups. The order matters where a step reads what another replaces, as with
 * the profile's groups. The large parts are moved instead of copied, so the input is used up on
 * the way. Malformed sections stop the build with an exception, and the task variant runs the same
 * work on a background worker.
 */
#include "common/profile/make_real_profile.h"

#include "common/background_run.h"
#include "common/profile/custom_groups.h"
#include "common/profile/profile_paths.h"
#include "common/profile/yaml_writer.h"
#include "foundation/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <iterator>

namespace {

std::string str(const QString &text) { return text.toStdString(); }

// Room for the top-level keys the build may add (about thirty-five today).
constexpr std::size_t kAddedTopLevelKeys = 64;

// An absent or null entry becomes an empty map; any other type throws under the name given in
// what. The returned reference points into config, so finish with it before adding further
// top-level keys, which may move the entries.
Json &mapAt(Json &config, const char *key, const char *what)
{
    Json &value = config[key];
    if (value.is_null())
        value = Json::object();
    if (!value.is_object())
        throw MessageException(QStringLiteral("\"%1\" is not a map").arg(QString::fromLatin1(what)));
    return value;
}

// Text form of a scalar: texts as they are, numbers and booleans as written.
Json textForm(const Json &value)
{
    if (value.is_string())
        return value;
    return value.dump();
}

// Makes every entry of a protocol's "ports" list a text, so [80, "8080-8880"] becomes ["80",
// "8080-8880"]. A missing or non-map "sniffer" is left alone, but a "sniff" of the wrong type
// throws.
void confineSnifferPorts(Json &config)
{
    auto sniffer = config.find("sniffer");
    if (sniffer == config.end() || !sniffer->is_object())
        return;
    auto sniff = sniffer->find("sniff");
    if (sniff == sniffer->end() || sniff->is_null())
        return;
    if (!sniff->is_object())
        throw MessageException(QStringLiteral("\"sniffer.sniff\" is not a map"));
    for (auto &protocol : *sniff) {
        if (!protocol.is_object())
            continue;
        auto ports = protocol.find("ports");
        if (ports == protocol.end() || !ports->is_array())
            continue;
        Json texts = Json::array();
        for (const Json &port : *ports)
            texts.push_back(textForm(port));
        *ports = std::move(texts);
    }
}

// Moves a provider cache of the older naming (MD5 of the URL alone) to its
// current path. Never fails: on any error the provider downloads again.
void migrateLegacyProviderFile(const QString &oldPath, const QString &newPath)
{
    // A file already at the new path wins, and the old one is then left where it is.
    if (oldPath == newPath || QFileInfo::exists(newPath) || !QFileInfo::exists(oldPath))
        return;
    // Renaming does not create folders, so the target folder has to exist first.
    QDir().mkpath(QFileInfo(newPath).absolutePath());
    QDir().rename(oldPath, newPath);
}

// Overwrites each provider's "path" with one worked out from the profile id, the kind and the
// provider's key, so a path written in the profile has no effect.
void confineProviders(Json &config, const char *section, const char *kind, const MakeRealProfileInput &input)
{
    auto providers = config.find(section);
    if (providers == config.end() || !providers->is_object())
        return;
    const QString kindFolder = QString::fromLatin1(kind);
    for (auto it = providers->begin(); it != providers->end(); ++it) {
        Json &provider = it.value();
        if (!provider.is_object())
            continue;
        const Json &type = json::at(provider, "type");
        // Inline providers carry their content in the configuration and need no cache file.
        if (type.is_string() && type.get<std::string>() == "inline")
            continue;
        const QString name = QString::fromStdString(it.key());
        const Json &url = json::at(provider, "url");
        const bool hasUrl = url.is_string() && !url.get<std::string>().empty();
        const QString urlText = hasUrl ? QString::fromStdString(url.get<std::string>()) : QString();
        // The name is part of the key, so two providers with the same URL get separate files. A
        // provider "ads" with URL U gives "ads@U"; without a URL it gives, for instance,
        // "rule-providers/ads".
        const QString keyText = hasUrl ? name + QLatin1Char('@') + urlText
                                       : QString::fromLatin1(section) + QLatin1Char('/') + name;
        const QString path = getProvidersFilePathInner(input.profilesPath, input.profileId, kindFolder, keyText);
        // The older path depended on the URL alone. When two providers share one, the first takes
        // the file over and the second finds nothing to move.
        if (hasUrl)
            migrateLegacyProviderFile(getProvidersFilePathInner(input.profilesPath, input.profileId, kindFolder, urlText),
                                      path);
        provider["path"] = str(path);
    }
}

// The text is printed even when the caller passes no list.
void note(QStringList *notes, const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
    if (notes)
        notes->append(text);
}

// A rule whose target is the word MATCH, in any letter case, is to be pointed at the profile's
// final target; see withTarget.
bool targetIsMatch(const Rule &rule)
{
    const auto target = RuleExt::target(rule);
    return target && target->toUpper() == QLatin1String("MATCH");
}

Rule withTarget(Rule rule, const QString &target)
{
    // Sub-rules keep their target in a different field. The rule is taken by value, so the
    // caller's list is not altered.
    if (rule.ruleAction == RuleAction::SUB_RULE)
        rule.subRule = target;
    else
        rule.ruleTarget = target;
    return rule;
}

// The target of the profile's last MATCH line that has one. Lines that do not
// read as a rule are passed over.
std::optional<QString> lastMatchTarget(const Json &baseRules)
{
    // Searches from the end so that the last usable line wins. Each entry must be a text,
    // otherwise get throws; finalRules checks this before calling.
    for (auto it = baseRules.rbegin(); it != baseRules.rend(); ++it) {
        const Rule rule = Rule::parse(QString::fromStdString(it->get<std::string>()), 0);
        if (rule.ruleAction != RuleAction::MATCH)
            continue;
        const auto target = RuleExt::target(rule);
        if (target && !target->isEmpty())
            return target;
    }
    return std::nullopt;
}

Json linesToJson(const QStringList &lines)
{
    Json out = Json::array();
    for (const QString &line : lines)
        out.push_back(str(line));
    return out;
}

// The final rule lines; takes the profile's own lines out of config.
Json finalRules(Json &config, const MakeRealProfileInput &input, QStringList *notes)
{
    // The user's own rules replace the profile's entirely, and addedRules is then not looked at.
    // The old lines stay in config until the caller overwrites them.
    if (!input.rules.isEmpty()) {
        const SanitizedRuleLines custom = sanitizeRuleLines(input.rules);
        if (custom.skipped > 0)
            note(notes, QStringLiteral("[profile] skipped %1 invalid custom rule(s)").arg(custom.skipped));
        return linesToJson(custom.lines);
    }
    Json base = Json::array();
    auto own = config.find("rules");
    if (own != config.end() && !own->is_null()) {
        if (!own->is_array())
            throw MessageException(QStringLiteral("\"rules\" is not a list"));
        // All lines are checked before any is moved or parsed, because lastMatchTarget reads them
        // as texts without checking.
        for (const Json &line : *own) {
            if (!line.is_string())
                throw MessageException(QStringLiteral("a rule line is not a text: ") + QString::fromStdString(line.dump()));
        }
        // Leaves a null under "rules"; buildRealProfileConfig fills the key again at its end.
        base = std::move(*own);
    }
    if (input.addedRules.isEmpty())
        return base;

    // An explicit target that is not blank has priority; otherwise the profile's last MATCH line
    // supplies it. With the profile line "MATCH,Proxy", an added rule with target MATCH is given
    // the target Proxy. If neither source has one, the rule keeps its target as it is.
    std::optional<QString> target;
    if (input.matchTarget && !input.matchTarget->trimmed().isEmpty())
        target = input.matchTarget->trimmed();
    // The profile's lines are parsed only if some added rule needs the answer, which spares a scan
    // of a long list.
    const bool anyMatch = std::any_of(input.addedRules.cbegin(), input.addedRules.cend(), targetIsMatch);
    if (!target && anyMatch)
        target = lastMatchTarget(base);
    QList<Rule> added;
    added.reserve(input.addedRules.size());
    for (const Rule &rule : input.addedRules)
        added.append(target && targetIsMatch(rule) ? withTarget(rule, *target) : rule);

    // Comes after the targets are replaced, so each rule is judged in its final form.
    const SanitizedRuleLines lines = sanitizeRuleLines(added);
    if (lines.skipped > 0)
        note(notes, QStringLiteral("[profile] skipped %1 invalid added rule(s)").arg(lines.skipped));
    // The added lines go first. A long list read from the core has a little
    // room to spare (see parseCoreMessage): they are put in place there, so
    // the profile's lines (50,000 and more) are not copied into a second list
    // while the whole document is held.
    Json out = linesToJson(lines.lines);
    Json::array_t &first = out.get_ref<Json::array_t &>();
    Json::array_t &rest = base.get_ref<Json::array_t &>();
    // With 50,000 lines, capacity for 50,010 and 3 added, the lines are inserted in place. With 12
    // added the spare room of 10 is too small, and the profile's lines are moved behind the added
    // ones instead.
    if (rest.capacity() - rest.size() >= first.size()) {
        rest.insert(rest.begin(), std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
        return base;
    }
    first.reserve(first.size() + rest.size());
    for (Json &line : rest)
        first.push_back(std::move(line));
    return out;
}

} // namespace

Json splitServerList(const Json &value)
{
    if (!value.is_string())
        return value;
    static const QRegularExpression separators(QStringLiteral("[, ;]+"));
    const QStringList pieces =
        QString::fromStdString(value.get<std::string>()).split(separators, Qt::SkipEmptyParts);
    // "a, b;c" gives a list of three. "a;" has only one piece and comes back whole, with its
    // semicolon.
    if (pieces.size() < 2)
        return value;
    Json list = Json::array();
    for (const QString &piece : pieces)
        list.push_back(str(piece));
    return list;
}

Json buildRealProfileConfig(MakeRealProfileInput input, QStringList *notes)
{
    if (!input.rawConfig.is_object())
        throw MessageException(QStringLiteral("the profile configuration is not a map"));
    // The steps below add some thirty top-level keys. Each growth of the
    // ordered map would copy every entry (proxies and rules included: its
    // entries have a constant key, so they are not moved), so the entries are
    // moved once into a map with room for all of them.
    Json config = Json::object();
    {
        Json::object_t &entries = config.get_ref<Json::object_t &>();
        Json::object_t &raw = input.rawConfig.get_ref<Json::object_t &>();
        entries.reserve(raw.size() + kAddedTopLevelKeys);
        for (auto &[key, value] : raw)
            entries.emplace_back(key, std::move(value));
        // The values have been moved out, so only keys and empty shells are freed here. Later
        // steps must read config, not input.rawConfig.
        input.rawConfig = Json();
    }
    // The JSON form supplies values that are copied under the same key; the typed form serves
    // where a case has to be chosen, as for the interface name.
    const Json patch = input.realPatchConfig.toJson();
    const PatchClashConfig &p = input.realPatchConfig;

    // The keys are written even when the profile lacks them, so each is present with an empty
    // text.
    for (const char *key : kBlankedControllerKeys)
        config[key] = "";
    config["secret"] = str(input.controllerSecret);

    switch (p.interfaceNameMode) {
    case InterfaceNameMode::custom:
        config["interface-name"] = str(p.interfaceName);
        break;
    case InterfaceNameMode::clear:
        config["interface-name"] = "";
        break;
    // Whatever the profile says about the interface stays in place.
    case InterfaceNameMode::follow:
        break;
    }

    // at throws when the patch lacks a key, so a setting missing from the patch stops the build
    // instead of leaving the profile's value in force.
    for (const char *key : {"tcp-concurrent", "unified-delay", "ipv6", "log-level", "port", "socks-port",
                            "keep-alive-interval", "mixed-port", "redir-port", "tproxy-port", "find-process-mode",
                            "allow-lan"})
        config[key] = patch.at(key);
    config["authentication"] = linesToJson(input.authentication);
    // Emptied so that no address range named by the profile may skip the proxy login set just
    // above.
    config["skip-auth-prefixes"] = Json::array();
    config["mode"] = patch.at("mode");

    Json &tun = mapAt(config, "tun", "tun");
    const Json &patchTun = patch.at("tun");
    // Only these keys are forced; other TUN settings of the profile remain.
    for (const char *key : {"enable", "device", "dns-hijack", "stack", "route-address", "auto-route"})
        tun[key] = patchTun.at(key);

    config["geodata-loader"] = patch.at("geodata-loader");
    confineSnifferPorts(config);
    // Makes sure "profile" is a map before "store-selected" is set in it below; a wrong type gets
    // a clear message here.
    mapAt(config, "profile", "profile");
    confineProviders(config, "proxy-providers", kProxyProvidersKind, input);
    confineProviders(config, "rule-providers", kRuleProvidersKind, input);
    config["profile"]["store-selected"] = false;

    config["geox-url"] = patch.at("geox-url");
    config["geo-auto-update"] = patch.at("geo-auto-update");
    config["geo-update-interval"] = patch.at("geo-update-interval");
    config["global-ua"] = p.globalUa ? str(*p.globalUa) : str(input.defaultUA);

    Json &hosts = mapAt(config, "hosts", "hosts");
    // Entries are laid over the profile's hosts: the patch wins for a name in both, and the
    // profile's other names stay.
    const Json &patchHosts = patch.at("hosts");
    for (auto it = patchHosts.begin(); it != patchHosts.end(); ++it)
        hosts[it.key()] = splitServerList(it.value());

    const Json &ownDns = json::at(config, "dns");
    // Unlike "tun" and "hosts", a "dns" entry of the wrong type does not throw but is replaced by
    // an empty map.
    config["dns"] = ownDns.is_object() ? ownDns : Json::object();
    const Json &enabled = json::at(config["dns"], "enable");
    // The profile's DNS section is left as it is only when overriding is off and "enable" is the
    // boolean true. A missing value or the text "true" counts as not enabled.
    if (input.overrideDns || !(enabled.is_boolean() && enabled.get<bool>())) {
        const Json &patchDns = patch.at("dns");
        Json policy = Json::object();
        const Json &patchPolicy = json::at(patchDns, "nameserver-policy");
        if (patchPolicy.is_object())
            for (auto it = patchPolicy.begin(); it != patchPolicy.end(); ++it)
                policy[it.key()] = splitServerList(it.value());
        // The patch is laid over the profile's section, so keys known only to the profile survive.
        // "nameserver-policy" is the exception: it is replaced as a whole by the split version, or
        // by an empty map if the patch has none.
        Json dns = config["dns"];
        for (auto it = patchDns.begin(); it != patchDns.end(); ++it)
            dns[it.key()] = it.value();
        dns["nameserver-policy"] = std::move(policy);
        config["dns"] = std::move(dns);
    }
    // Runs after the DNS merge, which could otherwise switch these two back off. Hosts that come
    // only from the profile do not trigger it.
    if (!patchHosts.empty()) {
        config["dns"]["enable"] = true;
        config["dns"]["use-hosts"] = true;
    }
    if (input.appendSystemDns) {
        Json &dns = config["dns"];
        Json servers = json::at(dns, "nameserver");
        if (servers.is_null())
            servers = Json::array();
        if (!servers.is_array())
            throw MessageException(QStringLiteral("\"dns.nameserver\" is not a list"));
        const bool hasSystem = std::any_of(servers.begin(), servers.end(), [](const Json &server) {
            return server.is_string() && server.get<std::string>() == "system://";
        });
        if (!hasSystem)
            servers.push_back("system://");
        dns["nameserver"] = std::move(servers);
    }

    Json rules = finalRules(config, input, notes);

    // The check reads the profile's own "proxy-groups", so that key may be overwritten only
    // afterwards. Without custom groups the profile's groups stay.
    if (!input.proxyGroups.isEmpty()) {
        SanitizedProxyGroups groups = sanitizeCustomProxyGroups(input.proxyGroups, config);
        if (groups.dropped > 0 || groups.retained > 0)
            note(notes, QStringLiteral("[profile] proxy-groups sanitize: dropped=%1, retainedSubGroups=%2")
                            .arg(groups.dropped)
                            .arg(groups.retained));
        config["proxy-groups"] = std::move(groups.groupMaps);
    }
    config["rules"] = std::move(rules);
    return config;
}

RealProfile makeRealProfile(MakeRealProfileInput input)
{
    RealProfile result;
    // The document is freed as its text is written, and the text is hashed
    // beside the writing.
    QByteArray md5;
    // md5 is filled in during this call as raw digest bytes, so the hex text can be made only
    // after it.
    result.yaml = Yaml::encodeUtf8Releasing(buildRealProfileConfig(std::move(input), &result.notes), &md5);
    result.md5 = QString::fromLatin1(md5.toHex());
    return result;
}

QCoro::Task<RealProfile> makeRealProfileTask(MakeRealProfileInput input)
{
    // The lambda owns the input, so the worker does not depend on the caller's objects. It is
    // mutable because the input is moved on into the build.
    return runInBackground([input = std::move(input)]() mutable {
        try {
            return makeRealProfile(std::move(input));
        } catch (const AppException &) {
            // Must come before the general handler, so that messages already meant for the user
            // are not wrapped a second time.
            throw;
        } catch (const std::exception &e) {
            // Covers errors of the libraries, such as a key missing from the patch.
            throw MessageException(QStringLiteral("profile build failed: ") + exceptionText(e));
        }
    });
}
