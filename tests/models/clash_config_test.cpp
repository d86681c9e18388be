/*
 * Checks how the core configuration and its tun, dns and fallback-filter blocks are read from
 * JSON, defaulted, compared and written back. Reading has two levels: strict readers throw on a
 * bad value, while tolerant wrappers around the tun and dns blocks log one warning and restore
 * that block's defaults. The top-level reader uses the tolerant path for damage inside a tun block
 * but still throws for most wrongly typed values. Tests that count warnings create a `LogCapture`
 * before the read.
 */
#include "model_test_util.h"
#include "models/clash_config.h"

#include <gtest/gtest.h>

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Depends on `Json` iterating in insertion order; with a sorted object type the order checks below
// would lose their meaning.
std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

TEST(PatchClashConfig, EmptyObjectReadsAsDefaultAndWritesAllKeysInOrder)
{
    // Absent keys take their defaults, so an empty object equals a default-built record.
    const auto config = PatchClashConfig::fromJson(Json::object());
    EXPECT_EQ(config, PatchClashConfig{});
    EXPECT_EQ(config.mixedPort, 7892);
    EXPECT_EQ(config.findProcessMode, FindProcessMode::always);
    EXPECT_EQ(config.geodataLoader, GeodataLoader::memconservative);

    // Keys are written even when they hold nothing, so the output has a fixed shape. An unset
    // `global-ua` becomes null, while an empty interface name and a closed controller become empty
    // text.
    const Json j = config.toJson();
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{
                             "mixed-port", "socks-port", "port", "redir-port", "tproxy-port", "mode", "allow-lan", "log-level", "ipv6",
                             "find-process-mode", "interface-name-mode", "interface-name", "keep-alive-interval", "unified-delay",
                             "tcp-concurrent", "tun", "dns", "geox-url", "geodata-loader", "geo-auto-update", "geo-update-interval",
                             "proxy-groups", "rule", "global-ua", "external-controller", "hosts"}));
    EXPECT_TRUE(j["global-ua"].is_null());
    EXPECT_EQ(j["interface-name"], "");
    EXPECT_EQ(j["external-controller"], "");
    EXPECT_EQ(j["mode"], "rule");
    EXPECT_EQ(j["log-level"], "error");
    EXPECT_EQ(keysOf(j["geox-url"]), (std::vector<std::string>{"mmdb", "asn", "geoip", "geosite"}));
    EXPECT_EQ(PatchClashConfig::fromJson(j), config);
}

TEST(PatchClashConfig, RoundTripOfChangedRecord)
{
    PatchClashConfig config;
    config.mixedPort = 7890;
    config.mode = Mode::global;
    config.globalUa = QStringLiteral("ua/1");
    config.tun.enable = true;
    config.dns.nameserverPolicy.insert(QStringLiteral("x.test"), QStringLiteral("1.1.1.1"));
    config.hosts.insert(QStringLiteral("b.test"), QStringLiteral("1.2.3.4"));
    config.hosts.insert(QStringLiteral("a.test"), QStringLiteral("5.6.7.8"));
    config.rule = {QStringLiteral("MATCH,DIRECT")};
    config.externalController = ExternalControllerStatus::open;
    ProxyGroup group;
    // A double has 53 bits of precision and would round this id to 2^58. Getting the same number
    // back shows that the id stays an integer through writing and parsing.
    group.id = 288230376151711745LL; // 2^58 + 1
    group.name = QStringLiteral("G");
    group.type = GroupType::URLTest;
    config.proxyGroups = {group};

    // Goes through text, not just the JSON tree, so number formatting and parsing are covered too.
    const QString text = json::dump(config.toJson());
    const auto back = PatchClashConfig::fromJson(json::parse(text));
    EXPECT_EQ(back, config);
    EXPECT_EQ(back.proxyGroups.first().id, 288230376151711745LL);
    // Hosts keep insertion order on the wire.
    EXPECT_EQ(keysOf(config.toJson()["hosts"]), (std::vector<std::string>{"b.test", "a.test"}));
    // The open state has one fixed address as its wire form, and the reading table below accepts
    // that same text back.
    EXPECT_EQ(config.toJson()["external-controller"], "127.0.0.1:9090");
}

struct ReadCase {
    const char *name;
    const char *json;
    std::function<void(const PatchClashConfig &)> check; // null: the read must fail
};

TEST(PatchClashConfig, ReadingTable)
{
    // Enum fields differ in how they take unknown text: `find-process-mode` falls back to off and
    // `interface-name-mode` to clear, but mode, log level, geodata loader and controller throw. A
    // null `find-process-mode` acts like a missing key and gives the default, always, instead of
    // off.
    const std::vector<ReadCase> cases = {
        {"unknown find-process-mode is off", R"({"find-process-mode":"sometimes"})",
         [](const PatchClashConfig &c) { EXPECT_EQ(c.findProcessMode, FindProcessMode::off); }},
        {"null find-process-mode is always", R"({"find-process-mode":null})",
         [](const PatchClashConfig &c) { EXPECT_EQ(c.findProcessMode, FindProcessMode::always); }},
        {"unknown interface-name-mode is clear", R"({"interface-name-mode":"whatever"})",
         [](const PatchClashConfig &c) { EXPECT_EQ(c.interfaceNameMode, InterfaceNameMode::clear); }},
        {"known interface-name-mode", R"({"interface-name-mode":"custom","interface-name":"en1"})",
         [](const PatchClashConfig &c) {
             EXPECT_EQ(c.interfaceNameMode, InterfaceNameMode::custom);
             EXPECT_EQ(c.interfaceName, "en1");
         }},
        {"fractional port is cut", R"({"mixed-port":7890.7})", [](const PatchClashConfig &c) { EXPECT_EQ(c.mixedPort, 7890); }},
        {"controller open", R"({"external-controller":"127.0.0.1:9090"})",
         [](const PatchClashConfig &c) { EXPECT_EQ(c.externalController, ExternalControllerStatus::open); }},
        {"controller close", R"({"external-controller":""})",
         [](const PatchClashConfig &c) { EXPECT_EQ(c.externalController, ExternalControllerStatus::close); }},
        {"global-ua null stays none", R"({"global-ua":null})", [](const PatchClashConfig &c) { EXPECT_FALSE(c.globalUa); }},
        {"port as text fails", R"({"mixed-port":"7890"})", nullptr},
        {"unknown mode fails", R"({"mode":"Rule"})", nullptr},
        {"unknown log level fails", R"({"log-level":"verbose"})", nullptr},
        {"unknown geodata loader fails", R"({"geodata-loader":"fast"})", nullptr},
        {"unknown controller fails", R"({"external-controller":"0.0.0.0:9090"})", nullptr},
        {"number for a boolean fails", R"({"ipv6":1})", nullptr},
        {"tun as text fails", R"({"tun":"on"})", nullptr},
        {"dns as list fails", R"({"dns":[]})", nullptr},
        {"hosts with a number fails", R"({"hosts":{"a":1}})", nullptr},
        {"rule with a number fails", R"({"rule":["MATCH,DIRECT",3]})", nullptr},
        {"proxy group without type fails", R"({"proxy-groups":[{"name":"x"}]})", nullptr},
        {"find-process-mode as number fails", R"({"find-process-mode":1})", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A `nullptr` in the table makes an empty function, which tests as false and selects the
        // failure branch. That branch accepts any exception because the readers throw more than
        // one type.
        if (c.check) {
            c.check(PatchClashConfig::fromJson(parse(c.json)));
        } else {
            EXPECT_ANY_THROW(PatchClashConfig::fromJson(parse(c.json)));
        }
    }
}

TEST(PatchClashConfig, UnknownModeNamesTextAndSupportedValues)
{
    // Caught by hand because the test looks inside the exception. `FAIL` reports a read that
    // wrongly succeeds, and the message must list the supported modes.
    try {
        PatchClashConfig::fromJson(parse(R"({"mode":"fast"})"));
        FAIL() << "expected a failure";
    } catch (const ArgumentError &e) {
        EXPECT_EQ(e.invalidValue, "fast");
        EXPECT_TRUE(e.message.contains(QStringLiteral("rule, global, direct"))) << e.what();
    }
}

TEST(PatchClashConfig, GeoUrlReaderSkipsDamageAndWritesCanonicalKeys)
{
    // Covers four kinds of input: an alias spelling, an empty address, an unknown name and a
    // number. Only the alias is taken over; geosite and mmdb keep their defaults, as does the
    // absent asn, so the map still has four entries.
    const auto config = PatchClashConfig::fromJson(
        parse(R"({"geox-url":{"geo-ip":"https://x.test/ip.dat","geosite":"","other":"https://x.test/o","mmdb":5}})"));
    const auto defaults = GeoResourceUrlMapExt::defaults();
    EXPECT_EQ(config.geoXUrl.size(), 4);
    EXPECT_EQ(config.geoXUrl[GeoResource::GEOIP], "https://x.test/ip.dat");
    EXPECT_EQ(config.geoXUrl[GeoResource::GEOSITE], defaults[GeoResource::GEOSITE]);
    EXPECT_EQ(config.geoXUrl[GeoResource::MMDB], defaults[GeoResource::MMDB]);
    EXPECT_EQ(config.geoXUrl[GeoResource::ASN], defaults[GeoResource::ASN]);
    // The alias is accepted only on reading: "geo-ip" comes back out as "geoip", in the fixed key
    // order.
    const Json written = config.toJson()["geox-url"];
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"mmdb", "asn", "geoip", "geosite"}));
    EXPECT_EQ(written["geoip"], "https://x.test/ip.dat");

    // A later entry overwrites an earlier one for the same resource.
    const auto later = PatchClashConfig::fromJson(parse(R"({"geox-url":{"geoip":"https://a","geo-ip":"https://b"}})"));
    EXPECT_EQ(later.geoXUrl[GeoResource::GEOIP], "https://b");

    // Returns a changed copy; the map passed in must keep its own address.
    const auto changed = GeoResourceUrlMapExt::copyWithResource(defaults, GeoResource::ASN, QStringLiteral("https://asn"));
    EXPECT_EQ(changed[GeoResource::ASN], "https://asn");
    EXPECT_EQ(defaults[GeoResource::ASN].endsWith(QStringLiteral("GeoLite2-ASN.mmdb")), true);
}

TEST(PatchClashConfig, DamagedTunBlockRestoresDefaultWithOneWarningAndKeepsTheRest)
{
    LogCapture log;
    // The block is restored as a whole: "yes" is no boolean, so the valid device "utun9" is
    // dropped with it. The port outside the block survives.
    const auto config = PatchClashConfig::fromJson(parse(R"({"mixed-port":1234,"tun":{"enable":"yes","device":"utun9"}})"));
    EXPECT_EQ(config.mixedPort, 1234);
    EXPECT_EQ(config.tun, Tun{});
    // Must be an assertion that stops the test, since the next lines index the first entry.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0].first, LogLevel::warning);
    EXPECT_TRUE(log.lines[0].second.contains(QStringLiteral("Discarded damaged tun config and restored defaults: ")))
        << log.lines[0].second.toStdString();
}

TEST(PatchClashConfig, EqualityIgnoresHostInsertionOrderButNotRuleOrder)
{
    // Hosts are a lookup table, so the order of insertion carries no meaning. Rules form an
    // ordered list, so the same two entries swapped make the records differ.
    PatchClashConfig a;
    PatchClashConfig b;
    a.hosts.insert(QStringLiteral("x"), QStringLiteral("1"));
    a.hosts.insert(QStringLiteral("y"), QStringLiteral("2"));
    b.hosts.insert(QStringLiteral("y"), QStringLiteral("2"));
    b.hosts.insert(QStringLiteral("x"), QStringLiteral("1"));
    EXPECT_EQ(a, b);
    a.rule = {QStringLiteral("r1"), QStringLiteral("r2")};
    b.rule = {QStringLiteral("r2"), QStringLiteral("r1")};
    EXPECT_NE(a, b);
}

TEST(Tun, DefaultsTextFormAndEffectiveBlock)
{
    const Tun tun = Tun::fromJson(Json::object());
    EXPECT_EQ(tun.device, "Dravik");
    EXPECT_EQ(tun.stack, TunStack::mixed);
    EXPECT_EQ(tun.dnsHijack, QStringList{QStringLiteral("any:53")});
    EXPECT_EQ(tun.toString(),
              "Tun(enable: false, device: Dravik, autoRoute: false, stack: TunStack.mixed, dnsHijack: [any:53], routeAddress: [])");
    EXPECT_EQ(keysOf(tun.toJson()),
              (std::vector<std::string>{"enable", "device", "auto-route", "stack", "dns-hijack", "route-address"}));

    Tun stored = tun;
    // These values differ from the expected result on purpose, so the loop can show which fields
    // `getRealTun` overrides.
    stored.enable = true;
    stored.autoRoute = false;
    stored.routeAddress = {QStringLiteral("10.0.0.0/8"), QStringLiteral("fd00::/8")};
    // Both route modes turn `autoRoute` on and clear the stored route addresses, while `enable`
    // and the hijack list pass through unchanged.
    for (RouteMode mode : {RouteMode::bypassPrivate, RouteMode::config}) {
        const Tun real = TunExt::getRealTun(stored, mode);
        EXPECT_TRUE(real.autoRoute);
        EXPECT_TRUE(real.routeAddress.isEmpty());
        EXPECT_TRUE(real.enable);
        EXPECT_EQ(real.dnsHijack, stored.dnsHijack);
    }
}

TEST(Tun, TolerantReaderWithoutMapIsSilentDefault)
{
    LogCapture log;
    // A missing block is normal and gives defaults without a log line. The bad stack name
    // afterwards gives the same defaults but adds one warning.
    EXPECT_EQ(Tun::safeFormJson(Json()), Tun{});
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(Tun::safeFormJson(parse(R"({"stack":"lwip"})")), Tun{});
    EXPECT_EQ(log.lines.size(), 1);
    // The same input makes the strict reader throw; the tolerant one turns that failure into
    // defaults.
    EXPECT_THROW(Tun::fromJson(parse(R"({"stack":"lwip"})")), ArgumentError);
}

TEST(Dns, DefaultsKeyOrderAndRoundTrip)
{
    const Dns dns;
    const Json j = dns.toJson();
    EXPECT_EQ(keysOf(j), (std::vector<std::string>{"enable", "listen", "prefer-h3", "use-hosts", "use-system-hosts", "respect-rules",
                                                   "ipv6", "default-nameserver", "enhanced-mode", "fake-ip-range", "fake-ip-filter",
                                                   "nameserver-policy", "nameserver", "fallback", "proxy-server-nameserver",
                                                   "direct-nameserver", "direct-nameserver-follow-policy", "fallback-filter"}));
    EXPECT_EQ(j["enhanced-mode"], "fake-ip");
    EXPECT_EQ(keysOf(j["nameserver-policy"]).back(), "geosite:cn");
    // The default policy for this key and the proxy server resolver both repeat the first default
    // nameserver, so changing that default means changing all three.
    EXPECT_EQ(j["nameserver-policy"]["geosite:cn"], j["nameserver"][0]);
    EXPECT_EQ(j["proxy-server-nameserver"][0], j["nameserver"][0]);
    EXPECT_TRUE(j["nameserver"][0].get<std::string>().ends_with("/dns-query"));
    EXPECT_TRUE(j["fallback"][1].get<std::string>().starts_with("tls://"));
    EXPECT_EQ(Dns::fromJson(j), dns);
    EXPECT_EQ(Dns::fromJson(Json::object()), dns);
}

TEST(Dns, GivenListsReplaceDefaultsAndDamageRestoresAll)
{
    // A list or map that is present replaces its default entirely, even when empty; nothing is
    // merged in. The absent `fallback` keeps its default.
    const Dns empty = Dns::fromJson(parse(R"({"nameserver":[],"nameserver-policy":{"a":"b"}})"));
    EXPECT_TRUE(empty.nameserver.isEmpty());
    EXPECT_EQ(empty.nameserverPolicy, (StringMap{{QStringLiteral("a"), QStringLiteral("b")}}));
    EXPECT_EQ(empty.fallback, Dns{}.fallback);

    LogCapture log;
    // One bad enum discards the whole block, including the readable `enable`. The warning quotes
    // the rejected value so the cause can be found.
    const Dns restored = Dns::safeDnsFromJson(parse(R"({"enable":false,"enhanced-mode":"fake"})"));
    EXPECT_EQ(restored, Dns{});
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].second.contains(QStringLiteral("Discarded damaged dns config and restored defaults: ")));
    EXPECT_TRUE(log.lines[0].second.contains(QStringLiteral("fake")));

    // List entries are checked one by one, so a single null fails the read, as does a list where
    // an object is expected.
    EXPECT_THROW(Dns::fromJson(parse(R"({"fallback":["tls://1.1.1.1",null]})")), rec::TypeError);
    EXPECT_THROW(Dns::fromJson(parse(R"({"fallback-filter":[]})")), rec::TypeError);
}

TEST(FallbackFilter, PartialObjectKeepsOtherDefaults)
{
    // Unlike the whole-list replacement in dns, this object is merged field by field: only `geoip`
    // changes here.
    const auto filter = FallbackFilter::fromJson(parse(R"({"geoip":false})"));
    EXPECT_FALSE(filter.geoip);
    EXPECT_EQ(filter.geoipCode, "CN");
    EXPECT_TRUE(filter.geosite.isEmpty());
    EXPECT_EQ(filter.ipcidr, QStringList{QStringLiteral("240.0.0.0/4")});
    EXPECT_EQ(filter.domain.size(), 3);
    for (const auto &d : filter.domain)
        EXPECT_TRUE(d.startsWith(QStringLiteral("+.")));
    // The same merge holds when the filter is nested in a dns block: the code becomes "US" and
    // `geoip` stays true.
    const Dns dns = Dns::fromJson(parse(R"({"fallback-filter":{"geoip-code":"US"}})"));
    EXPECT_EQ(dns.fallbackFilter.geoipCode, "US");
    EXPECT_TRUE(dns.fallbackFilter.geoip);
}
