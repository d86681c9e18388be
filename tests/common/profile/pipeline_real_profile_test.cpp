/*
 * Tests the step that turns a profile's raw configuration plus the app's settings into the final
 * config, as JSON and as YAML with an MD5. Most tests start from baseInput() or goldenInput(),
 * change a few fields, and compare the JSON from build(). The YAML side is checked by reading the
 * text back with yamltest::readBack and expecting the same JSON. Errors come out of the coroutine
 * form, through buildError().
 */
#include "common/profile/make_real_profile.h"

#include "common/config_encryption.h"

#include "common/profile/profile_paths.h"
#include "common/profile/yaml_writer.h"
#include "foundation/errors.h"
#include "foundation/utils.h"
#include "yaml_readback.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

Json object(const char *text) { return Json::parse(text); }

// Ids count up from 1 in each list, so two lists made here share ids.
QList<Rule> rules(std::initializer_list<const char *> lines)
{
    QList<Rule> out;
    qint64 id = 1;
    for (const char *line : lines)
        out.append(Rule::parse(QString::fromUtf8(line), id++));
    return out;
}

// Only the fields set here differ from the defaults; a test that touches files must replace
// profilesPath with a temporary folder.
MakeRealProfileInput baseInput()
{
    MakeRealProfileInput input;
    input.profilesPath = QStringLiteral("/profiles");
    input.profileId = 42;
    input.defaultUA = QStringLiteral("dravik/1.0");
    return input;
}

// Takes the input by value, so a test can pass the same input again after changing a field. The
// notes pointer may be left null when the messages do not matter.
Json build(MakeRealProfileInput input, QStringList *notes = nullptr) { return buildRealProfileConfig(std::move(input), notes); }

// Returns the keys in iteration order, which lets tests compare their order and not just their
// presence.
std::vector<std::string> keysOf(const Json &map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// A file that cannot be opened gives an empty string, so the caller has to check for that before
// comparing.
QString readFixture(const char *name)
{
    QFile file(QStringLiteral(DRAVIK_SOURCE_DIR "/tests/common/profile/fixtures/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A profile with something of everything the build touches.
MakeRealProfileInput goldenInput()
{
    MakeRealProfileInput input = baseInput();
    // The first five keys hold values the build must deal with itself, most of them by
    // overwriting. The "local" provider is inline and keeps its path, and the sniffer ports mix
    // numbers with text.
    input.rawConfig = object(R"({
      "port": 1234,
      "mode": "global",
      "external-controller": "0.0.0.0:9090",
      "secret": "from-profile",
      "interface-name": "en0",
      "proxies": [{"name": "HK 01", "type": "ss", "server": "hk.example", "port": 443, "cipher": "aes-128-gcm", "password": "p:w #1"}],
      "proxy-providers": {"sub": {"type": "http", "url": "https://p.example/sub", "interval": 3600},
                          "local": {"type": "inline", "path": "./keep.yaml", "payload": []}},
      "rule-providers": {"sub": {"type": "file", "behavior": "domain"}},
      "sniffer": {"enable": true, "sniff": {"TLS": {"ports": [443, "8443"]}, "HTTP": {"ports": [80, 1.5]}}},
      "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["HK 01", "DIRECT"]}],
      "dns": {"enable": true, "nameserver": ["https://dns.example/dns-query"]},
      "rules": ["DOMAIN-SUFFIX,example.com,Proxy", "MATCH,Proxy"]
    })");
    input.realPatchConfig.hosts = {{QStringLiteral("router.lan"), QStringLiteral("10.0.0.1, 10.0.0.2")},
                                   {QStringLiteral("nas.lan"), QStringLiteral("10.0.0.3")}};
    input.realPatchConfig.geoXUrl = GeoResourceUrlMapExt::fromJson(
        object(R"({"mmdb": "https://geo.example/a.mmdb", "asn": "https://geo.example/asn.mmdb",
                   "geoip": "https://geo.example/ip.dat", "geosite": "https://geo.example/site.dat"})"));
    input.appendSystemDns = true;
    // The second rule has MATCH as its target. As no match target is given, the build puts in the
    // target of the profile's last MATCH rule, so the line becomes GEOIP,CN,Proxy.
    input.addedRules = rules({"DOMAIN,ads.example,REJECT", "GEOIP,CN,MATCH"});
    // The quote inside the password makes the YAML writer escape it.
    input.authentication = {QStringLiteral("user:pa\"ss")};
    input.controllerSecret = QStringLiteral("0123456789abcdef");
    return input;
}

TEST(RealProfile, GoldenYamlAndStableMd5)
{
    // Two separate builds of equal input must agree byte for byte, or the MD5 could not tell
    // whether a config changed.
    const RealProfile first = makeRealProfile(goldenInput());
    const RealProfile second = makeRealProfile(goldenInput());
    EXPECT_EQ(first.yaml, second.yaml);
    EXPECT_EQ(first.md5, second.md5);
    EXPECT_EQ(first.md5, StringExtension::toMd5(QString::fromUtf8(first.yaml)));
    // The fixture pins the exact bytes, while the read-back below checks the meaning. A deliberate
    // change of the writer's layout needs a new fixture, but must still pass the read-back.
    const QString expected = readFixture("pipeline_real_profile.yaml");
    ASSERT_FALSE(expected.isEmpty()) << "fixture missing";
    EXPECT_EQ(first.yaml, expected.toUtf8());
    EXPECT_EQ(yamltest::readBack(first.yaml.toStdString()), build(goldenInput()));
}

// What the core does with "config.yaml": read the file at rest with the shared
// decoder and load the YAML.
TEST(RealProfile, EncryptedConfigReadsBackAsTheCoreLoadsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.yaml"));
    const RealProfile built = makeRealProfile(goldenInput());
    ConfigEncryption::writeEncryptedConfigFile(path, QString::fromUtf8(built.yaml));
    const auto plain = ConfigEncryption::readEncryptedConfigFile(path);
    // The reader returns an optional, so a failed read has to end the test before the value is
    // used.
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, built.yaml);
    EXPECT_EQ(yamltest::readBack(plain->toStdString()), build(goldenInput()));
}

TEST(RealProfile, ForcedKeysWinAndKeyOrderIsKept)
{
    const Json config = build(goldenInput());
    // Keys of the profile keep their place; new keys follow in build order.
    const auto keys = keysOf(config);
    // Guards the iterator range below, which takes the first five keys.
    ASSERT_GE(keys.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 5),
              (std::vector<std::string>{"port", "mode", "external-controller", "secret", "interface-name"}));
    // The raw profile has twelve top-level keys, at 0 to 11, so index 12 is the first key the
    // build adds.
    EXPECT_EQ(keys[12], "external-controller-tls");
    // The golden profile has no hosts of its own, so the key is new and comes last. With hosts in
    // the profile it would keep its earlier place.
    EXPECT_EQ(keys.back(), "hosts");
    EXPECT_EQ(config["port"], 0);
    EXPECT_EQ(config["mixed-port"], 7892);
    EXPECT_EQ(config["mode"], "rule");
    EXPECT_EQ(config["log-level"], "error");
    EXPECT_EQ(config["find-process-mode"], "always");
    EXPECT_EQ(config["external-controller"], "");
    EXPECT_EQ(config["external-doh-server"], "");
    // The secret comes from the input; the profile's "from-profile" must not get through.
    EXPECT_EQ(config["secret"], "0123456789abcdef");
    EXPECT_EQ(config["authentication"], Json({"user:pa\"ss"}));
    EXPECT_EQ(config["skip-auth-prefixes"], Json::array());
    EXPECT_EQ(config["profile"], object(R"({"store-selected": false})"));
    EXPECT_EQ(config["global-ua"], "dravik/1.0");
    EXPECT_EQ(config["geodata-loader"], "memconservative");
    EXPECT_EQ(keysOf(config["geox-url"]), (std::vector<std::string>{"mmdb", "asn", "geoip", "geosite"}));
    EXPECT_EQ(config["tun"], object(R"({"enable": false, "device": "Dravik", "dns-hijack": ["any:53"], "stack": "mixed",
                                        "route-address": [], "auto-route": false})"));
    // Ports become texts: 443 turns into "443" and 1.5 into "1.5", while "8443" is left as it was.
    EXPECT_EQ(config["sniffer"]["sniff"], object(R"({"TLS": {"ports": ["443", "8443"]}, "HTTP": {"ports": ["80", "1.5"]}})"));
}

TEST(RealProfile, NoSecretGivenWritesAnEmptyOne)
{
    MakeRealProfileInput input = baseInput();
    input.rawConfig = object(R"({"secret": "x"})");
    // Without a controller secret the profile's "x" is still overwritten, so a profile cannot set
    // one.
    EXPECT_EQ(build(input)["secret"], "");
}

TEST(RealProfile, InterfaceNameSurvivesOnlyInFollowMode)
{
    // The patch's "utun9" is set in all three modes, which shows that follow and clear ignore it.
    for (auto [mode, expected] : std::vector<std::pair<InterfaceNameMode, Json>>{
             {InterfaceNameMode::follow, "en0"}, {InterfaceNameMode::clear, ""}, {InterfaceNameMode::custom, "utun9"}}) {
        MakeRealProfileInput input = baseInput();
        input.rawConfig = object(R"({"interface-name": "en0"})");
        input.realPatchConfig.interfaceNameMode = mode;
        input.realPatchConfig.interfaceName = QStringLiteral("utun9");
        EXPECT_EQ(build(input)["interface-name"], expected);
    }
    MakeRealProfileInput follow = baseInput();
    follow.realPatchConfig.interfaceNameMode = InterfaceNameMode::follow;
    // With nothing to follow, the key stays absent instead of being written empty.
    EXPECT_FALSE(build(follow).contains("interface-name"));
}

TEST(RealProfile, RuleAssembly)
{
    // A null profileRules means that the profile has no "rules" key, which differs from an empty
    // list.
    struct Case {
        const char *name;
        Json profileRules;
        QList<Rule> added;
        QList<Rule> custom;
        std::optional<QString> matchTarget;
        Json expected;
    };
    // MATCH is deliberately not the last line, so finding its target means looking past the GEOIP
    // line.
    const Json own = {"DOMAIN,a.com,A", "MATCH,Last", "GEOIP,CN,DIRECT"};
    // The order of choice for a MATCH target is: the given matchTarget, trimmed, so " Given "
    // becomes "Given"; then the target of the profile's last MATCH rule; then the word MATCH
    // unchanged. A matchTarget of blanks counts as not given, and lower-case "match" is replaced
    // too. Custom rules drop both the added and the profile's rules.
    const std::vector<Case> cases = {
        {"nothing at all", nullptr, {}, {}, std::nullopt, Json::array()},
        {"profile only", own, {}, {}, std::nullopt, own},
        {"added first, MATCH from matchTarget", own, rules({"DOMAIN,x.com,match", "DOMAIN,y.com,Y"}), {}, QStringLiteral(" Given "),
         {"DOMAIN,x.com,Given", "DOMAIN,y.com,Y", "DOMAIN,a.com,A", "MATCH,Last", "GEOIP,CN,DIRECT"}},
        {"MATCH from the profile's last MATCH", own, rules({"DOMAIN,x.com,MATCH"}), {}, QStringLiteral("  "),
         {"DOMAIN,x.com,Last", "DOMAIN,a.com,A", "MATCH,Last", "GEOIP,CN,DIRECT"}},
        {"no target anywhere keeps MATCH", Json({"FOO,bar", "DOMAIN,a.com,A"}), rules({"DOMAIN,x.com,MATCH"}), {}, std::nullopt,
         {"DOMAIN,x.com,MATCH", "FOO,bar", "DOMAIN,a.com,A"}},
        {"custom rules replace everything", own, rules({"DOMAIN,x.com,X"}), rules({"MATCH,Custom", "DOMAIN,z.com,Z"}), std::nullopt,
         {"MATCH,Custom", "DOMAIN,z.com,Z"}},
    };
    // A profile's list read from the core may have room to spare, where the
    // added lines are put in place: the same lines in the same order.
    for (const bool withRoom : {false, true}) {
        for (const Case &c : cases) {
            MakeRealProfileInput input = baseInput();
            if (!c.profileRules.is_null())
                input.rawConfig["rules"] = c.profileRules;
            // Reserves on the underlying array, as eight spare places are more than any case adds,
            // so the lines can be inserted without a new allocation.
            if (withRoom && c.profileRules.is_array())
                input.rawConfig["rules"].get_ref<Json::array_t &>().reserve(c.profileRules.size() + 8);
            input.addedRules = c.added;
            input.rules = c.custom;
            input.matchTarget = c.matchTarget;
            // The move matters: a copied array would not be sure to keep the spare capacity
            // reserved above.
            EXPECT_EQ(build(std::move(input))["rules"], c.expected) << c.name << (withRoom ? " (list with room)" : "");
        }
    }
}

TEST(RealProfile, InvalidRulesAreCountedOnTheConsole)
{
    MakeRealProfileInput input = baseInput();
    Rule noTarget = Rule::parse(QStringLiteral("DOMAIN,x.com,X"), 9);
    // Without a target the rule cannot be written as a line, so it is skipped and counted.
    noTarget.ruleTarget.reset();
    input.addedRules = {noTarget, Rule::parse(QStringLiteral("DOMAIN,y.com,Y"), 10)};
    QStringList notes;
    EXPECT_EQ(build(input, &notes)["rules"], Json({"DOMAIN,y.com,Y"}));
    EXPECT_EQ(notes, QStringList{"[profile] skipped 1 invalid added rule(s)"});
    input.rules = {noTarget};
    // Cleared so that the next comparison sees just the messages of the second build.
    notes.clear();
    // addedRules still holds a valid rule here. A custom list replaces the others even when none
    // of its rules is usable, so the result is empty and the added rules are neither used nor
    // reported.
    EXPECT_EQ(build(input, &notes)["rules"], Json::array());
    EXPECT_EQ(notes, QStringList{"[profile] skipped 1 invalid custom rule(s)"});
}

TEST(RealProfile, DnsHostsAndSystemResolver)
{
    // An enabled profile DNS stays, but hosts force enable/use-hosts and the
    // system resolver is appended once.
    MakeRealProfileInput input = baseInput();
    input.rawConfig = object(R"({"dns": {"enable": true, "use-hosts": false, "nameserver": ["1.1.1.1", "system://"]},
                                 "hosts": {"own.lan": "10.1.1.1"}})");
    // Commas, semicolons and spaces part the addresses and empty parts vanish, so the first value
    // gives three. A single address is not split and keeps its blanks.
    input.realPatchConfig.hosts = {{QStringLiteral("two.lan"), QStringLiteral("10.0.0.1, 10.0.0.2;;10.0.0.3")},
                                   {QStringLiteral("one.lan"), QStringLiteral(" 10.0.0.9 ")}};
    input.appendSystemDns = true;
    Json config = build(input);
    EXPECT_EQ(config["dns"], object(R"({"enable": true, "use-hosts": true, "nameserver": ["1.1.1.1", "system://"]})"));
    EXPECT_EQ(config["hosts"], object(R"({"own.lan": "10.1.1.1", "two.lan": ["10.0.0.1", "10.0.0.2", "10.0.0.3"],
                                          "one.lan": " 10.0.0.9 "})"));

    // With the override on, the patch's DNS goes over the profile's, the
    // policy values split into lists.
    input.overrideDns = true;
    input.realPatchConfig.dns.nameserverPolicy = {{QStringLiteral("geosite:cn"), QStringLiteral("a.example b.example")},
                                                  {QStringLiteral("+.lan"), QStringLiteral("10.0.0.1")}};
    // With no patch hosts left, nothing forces use-hosts, so it is expected to hold the value of
    // the patch's DNS.
    input.realPatchConfig.hosts = {};
    // A key the patch does not know shows that the two maps are merged and the profile's is not
    // thrown away.
    input.rawConfig["dns"]["custom-key"] = 1;
    config = build(input);
    const Json patchDns = input.realPatchConfig.dns.toJson();
    EXPECT_EQ(config["dns"]["custom-key"], 1);
    EXPECT_EQ(config["dns"]["fake-ip-range"], patchDns["fake-ip-range"]);
    EXPECT_EQ(config["dns"]["use-hosts"], patchDns["use-hosts"]);
    EXPECT_EQ(config["dns"]["nameserver-policy"], object(R"({"geosite:cn": ["a.example", "b.example"], "+.lan": "10.0.0.1"})"));
    // Appending the system resolver comes after the merge, or the patch's nameserver list would
    // have replaced it.
    EXPECT_EQ(config["dns"]["nameserver"].back(), "system://");
}

TEST(RealProfile, ProvidersAreConfinedToTheProfileFolder)
{
    // The build moves a real cache file in this test, so it needs a folder on disk.
    QTemporaryDir dir;
    MakeRealProfileInput input = baseInput();
    input.profilesPath = dir.path();
    input.profileId = 999999;
    // "same" stands in both sections to show that their files do not collide. "inline" and "odd"
    // must pass through unchanged, and a null "profile" must not stop the build.
    input.rawConfig = object(R"({
      "proxy-providers": {"same": {"type": "file"}, "web": {"type": "http", "url": "https://u.example/x"},
                          "inline": {"type": "inline", "path": "mine"}, "odd": "not a map"},
      "rule-providers": {"same": {"type": "file", "path": "./somewhere"}},
      "profile": null
    })");
    // A cache of the older naming (MD5 of the URL alone) moves to the new name.
    const QString legacy = getProvidersFilePathInner(dir.path(), 999999, QStringLiteral("proxies"), QStringLiteral("https://u.example/x"));
    // Opening a file for writing does not create its folders.
    QDir().mkpath(QFileInfo(legacy).absolutePath());
    QFile legacyFile(legacy);
    ASSERT_TRUE(legacyFile.open(QIODevice::WriteOnly));
    legacyFile.write("cached");
    // Closing flushes the content, so the build finds a complete file to move.
    legacyFile.close();

    const Json config = build(input);
    const QString base = dir.path() + QStringLiteral("/providers/fa9b5c73b8c0213d/");
    const auto pathOf = [&](const char *section, const char *name) {
        return QString::fromStdString(config[section][name]["path"].get<std::string>());
    };
    // A provider without a URL is hashed as section/name, so equal names in the two sections
    // differ. One with a URL is hashed as name@url, as for "web" below.
    EXPECT_EQ(pathOf("proxy-providers", "same"), base + QStringLiteral("proxies/") + StringExtension::toMd5(QStringLiteral("proxy-providers/same")));
    EXPECT_EQ(pathOf("rule-providers", "same"), base + QStringLiteral("rules/") + StringExtension::toMd5(QStringLiteral("rule-providers/same")));
    const QString webPath = pathOf("proxy-providers", "web");
    EXPECT_EQ(webPath, base + QStringLiteral("proxies/") + StringExtension::toMd5(QStringLiteral("web@https://u.example/x")));
    EXPECT_EQ(config["proxy-providers"]["inline"]["path"], "mine");
    EXPECT_EQ(config["proxy-providers"]["odd"], "not a map");
    QFile moved(webPath);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), QByteArray("cached"));
    // The cache is moved and not copied, so no stale file stays behind.
    EXPECT_FALSE(QFile::exists(legacy));
}

TEST(RealProfile, CustomGroupsReplaceTheProfileGroups)
{
    MakeRealProfileInput input = baseInput();
    input.rawConfig = object(R"({"proxies": [{"name": "A"}], "proxy-groups": [{"name": "Sub", "type": "select", "proxies": ["A"]},
                                                                          {"name": "Other", "type": "select", "proxies": ["A"]}]})");
    ProxyGroup mine;
    mine.name = QStringLiteral("Mine");
    // "Sub" is reached through this list and kept; "Gone" exists nowhere and is dropped. "Other"
    // is not named, so it disappears from the result.
    mine.proxies = QStringList{"Sub", "Gone"};
    input.proxyGroups = {mine};
    QStringList notes;
    const Json config = build(input, &notes);
    ASSERT_EQ(config["proxy-groups"].size(), 2u);
    EXPECT_EQ(config["proxy-groups"][0]["name"], "Sub");
    EXPECT_EQ(config["proxy-groups"][1]["name"], "Mine");
    EXPECT_EQ(config["proxy-groups"][1]["proxies"], Json({"Sub"}));
    EXPECT_EQ(notes, QStringList{"[profile] proxy-groups sanitize: dropped=1, retainedSubGroups=1"});
}

// waitFor cannot carry an exception out, so the error is caught inside.
QCoro::Task<QString> buildError(MakeRealProfileInput input)
{
    // Returned when nothing is thrown, so a missing error shows up as a readable mismatch.
    QString text = QStringLiteral("<no error>");
    try {
        // Awaiting inside the try block is what brings an error from the worker here. Exceptions
        // of other types are not caught.
        co_await makeRealProfileTask(std::move(input));
    } catch (const MessageException &e) {
        text = e.text();
    }
    co_return text;
}

TEST(RealProfile, TaskRunsOnWorkerAndReportsBadContent)
{
    // The coroutine form must give the same result as the direct call.
    EXPECT_EQ(QCoro::waitFor(makeRealProfileTask(goldenInput())).md5, makeRealProfile(goldenInput()).md5);
    MakeRealProfileInput badSniff = baseInput();
    badSniff.rawConfig = object(R"({"sniffer": {"sniff": ["TLS"]}})");
    EXPECT_EQ(QCoro::waitFor(buildError(badSniff)), QStringLiteral("\"sniffer.sniff\" is not a map"));
    MakeRealProfileInput badRule = baseInput();
    // The first line is valid, so the message has to name the offending element, 5.
    badRule.rawConfig = object(R"({"rules": ["MATCH,DIRECT", 5]})");
    EXPECT_EQ(QCoro::waitFor(buildError(badRule)), QStringLiteral("a rule line is not a text: 5"));
}

TEST(RealProfile, HostileNamesSurviveTheWholeBuild)
{
    // Texts that plain YAML would misread: words and numbers that would change type, leading
    // indicator characters, blanks at the ends, line breaks and control characters. Written
    // without proper quoting, they would come back altered or break the parse.
    const std::vector<std::string> hostile = {"say \"hi\"", "it's", "a: b", "# not a comment", " lead", "trail ",
                                              "line\nfeed", "cr\rhere", "tab\there", "\x01\x1b\x7f", "true", "NULL",
                                              "0x1F", "1e3", ".inf", "- item", "? key", "&anchor", "*alias", "!tag",
                                              "{flow}", "[list]", "%percent", "@at", "`tick", "\xE2\x80\xA8", "\xEF\xBB\xBF",
                                              "multi\nline\n", "\n\nlead blanks", "中文 ✓"};
    MakeRealProfileInput input = baseInput();
    Json proxies = Json::array();
    Json groupMembers = Json::array();
    Json hosts = Json::object();
    for (const std::string &name : hostile) {
        // Each name is used as a value and also as a key, since keys need quoting just as values
        // do.
        proxies.push_back({{"name", name}, {"type", "ss"}, {"password", name}, {name, name}});
        groupMembers.push_back(name);
        hosts[name] = name;
    }
    input.rawConfig = {{"proxies", proxies},
                       {"proxy-groups", Json::array({{{"name", hostile[2]}, {"type", "select"}, {"proxies", groupMembers}}})},
                       {"hosts", hosts},
                       {"rules", Json::array({"DOMAIN," + hostile[0] + "," + hostile[2], "MATCH," + hostile[7]})}};
    for (const std::string &name : hostile)
        input.realPatchConfig.hosts.insert(QString::fromStdString("patched " + name), QString::fromStdString(name));
    const RealProfile built = makeRealProfile(input);
    // The expected side is the built JSON and not the raw names, because the build itself adds
    // keys and may split host values into lists. Only the step from JSON to YAML is judged here.
    EXPECT_EQ(yamltest::readBack(built.yaml.toStdString()), build(input));
}

TEST(RealProfile, SplitServerList)
{
    // With two or more parts the result is a list; with fewer, the text comes back untouched, so "
    // a ," keeps its blanks and comma.
    EXPECT_EQ(splitServerList("a, b;c  d"), Json({"a", "b", "c", "d"}));
    EXPECT_EQ(splitServerList(" a ,"), " a ,");
    EXPECT_EQ(splitServerList(""), "");
}

} // namespace
