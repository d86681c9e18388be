// The remote configuration fetch and the API host selection against the
// panel simulator: sources and the DNS-over-HTTPS race, shared fetches, late
// answers, the encrypted cache, host probes, validation and the reset.
#include "common/panel/config_service.h"

#include "common/panel/api_service.h"
#include "common/panel/oss_config_codec.h"
#include "common/preferences.h"
#include "common/secure_preferences.h"

#include "panel_sim.h"
#include "support/fake_clock.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using panelsim::PanelSim;
using panelsim::Reply;

namespace {

using testutil::finish;
using testutil::run;

quint16 deadPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    // listen was given no port, so the system chose one. It has to be read before close, after
    // which serverPort reports 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

Json configWith(const QString &crisp, const QStringList &hosts, const char *type = "v2board")
{
    // Starting from an array keeps an empty host list as []. A default Json would stay null until
    // the first push.
    Json list = Json::array();
    for (const QString &h : hosts)
        list.push_back(h.toStdString());
    return Json{{"hosts", list}, {"crisp", crisp.toStdString()}, {"type", type}};
}

// Member order matters here: prefs is built from the path of dir, and secure holds pointers to
// prefs and cipher, so each must be declared after what it uses. Destruction runs the other way
// round and keeps those pointers valid to the end.
class ConfigFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start());
        dead = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
        setCurrentApiBaseUrl(std::nullopt);
    }
    void TearDown() override { setCurrentApiBaseUrl(std::nullopt); }

    // Gives the three resolvers different fates: AliDNS refuses the connection, DNSPod is the
    // simulator over plain http, Cloudflare the same simulator over https. That difference in
    // transport is what lets dohCount tell the last two apart. The service receives raw pointers
    // to the fixture's preferences and must not outlive the fixture.
    std::unique_ptr<ConfigService> makeService(QStringList sources)
    {
        ConfigSourceSettings settings;
        settings.sources = std::move(sources);
        settings.aliDnsBase = dead;
        settings.dnsPodBase = sim.httpBase();
        settings.cloudflareBase = sim.httpsBase();
        return std::make_unique<ConfigService>(settings, &prefs, &secure);
    }

    void publish(const char *name, const Json &config, const char *form = "aes")
    {
        sim.fixture()["oss"][name] = Json{{"form", form}, {"config", config}};
    }

    // Counts DNS queries by transport: false gives those sent to the DNSPod address, true those
    // sent to the Cloudflare address, as makeService assigns them.
    int dohCount(bool tls) const
    {
        int n = 0;
        for (const auto &r : sim.requestsTo(QStringLiteral("/dns-query")))
            n += r.request.tls == tls ? 1 : 0;
        return n;
    }

    // The tests use the crisp field as a label for the source a configuration came from. Without a
    // configuration the label is a null string, which makes this usable inside a wait.
    QString crispOf(ConfigService &service) const
    {
        return service.currentConfig() ? service.currentConfig()->crisp : QString();
    }

    PanelSim sim;
    QString dead;
    QTemporaryDir dir;
    Preferences prefs{dir.path()};
    // The key function returns the same 32 bytes on each call, so what one service encrypts into
    // the cache can be read by the next one in the test.
    PrefsCipher cipher{[] { return QByteArray(32, 'k'); }};
    SecurePreferences secure{&prefs, &cipher};
};

} // namespace

TEST(ConfigServiceHelpers, HostEntriesRootsAndTexts)
{
    RemoteConfig primary;
    RemoteConfig second;
    second.type = QStringLiteral("PPanel");
    // A bare host is trimmed, loses its trailing slash, and gets https and the path of its
    // dialect: /api/v1 for the default configuration, /v1 for the second one further down.
    EXPECT_EQ(ConfigService::apiRootForHostEntry(QStringLiteral(" panel.example/ "), primary), QStringLiteral("https://panel.example/api/v1"));
    // An entry whose path already ends in /api is kept as it stands apart from the trailing slash.
    // Not even a scheme is added, in contrast to the bare host above.
    EXPECT_EQ(ConfigService::apiRootForHostEntry(QStringLiteral("panel.example/api/"), primary), QStringLiteral("panel.example/api"));
    EXPECT_EQ(ConfigService::apiRootForHostEntry(QStringLiteral("panel.example"), primary), QStringLiteral("https://panel.example/api/v1"));
    EXPECT_EQ(ConfigService::apiRootForHostEntry(QStringLiteral("http://127.0.0.1:9"), primary), QStringLiteral("http://127.0.0.1:9/api/v1"));
    EXPECT_EQ(ConfigService::apiRootForHostEntry(QStringLiteral("https://p.example/custom/api"), primary), QStringLiteral("https://p.example/custom/api"));
    EXPECT_EQ(ConfigService::apiRootForHostEntry(QStringLiteral("panel.example"), second), QStringLiteral("https://panel.example/v1"));
    EXPECT_EQ(ConfigService::canonicalApiBaseUrl(QStringLiteral("https://panel.example/v1"), &second), QStringLiteral("https://panel.example/v1/"));
    EXPECT_EQ(ConfigService::preferredTestUrlForApiRoot(QStringLiteral("https://panel.example/v1/"), second),
              QStringLiteral("https://panel.example/v1/common/site/config"));
    // The type is matched after trimming, lowering the case and dropping the underscore. A near
    // miss such as "p-panel2" falls back to the first dialect instead of failing.
    EXPECT_EQ(panelKindFromOssType(QStringLiteral(" P_Panel ")), PanelKind::ppanel);
    EXPECT_EQ(panelKindFromOssType(QStringLiteral("p-panel2")), PanelKind::v2board);
    // An index in the first list beats smaller ones in the second, so 2 wins over 0 and 1. With
    // the first list empty, the smallest index of the second is taken whatever its position: {1,
    // 0} gives 0.
    EXPECT_EQ(preferredOssSourceIndex({2}, {0, 1}), 2);
    EXPECT_EQ(preferredOssSourceIndex({}, {1, 0}), 0);
    EXPECT_FALSE(preferredOssSourceIndex({}, {}).has_value());

    // Addresses are cut out of texts shown to the user. Here nothing is left after the cut, so a
    // general text takes its place; in the "Host panel.example.com: refused" case just the host
    // name and its colon go.
    EXPECT_EQ(ConfigService::sanitizeUserFacingError(QStringLiteral(" https://a.example/x?y ")), QStringLiteral("未知错误"));
    EXPECT_EQ(ConfigService::sanitizeUserFacingError(QStringLiteral("probe  →  failed")), QStringLiteral("probe failed"));
    EXPECT_EQ(ConfigService::sanitizeUserFacingError(QStringLiteral("Host panel.example.com: refused")), QStringLiteral("Host refused"));
    // A known status code is named in the message. The same kind of error without a code gets the
    // general HTTP text below.
    EXPECT_EQ(ConfigService::dioErrorMessage(HttpError(HttpError::Kind::badResponse, {}, 404)), QStringLiteral("HTTP 404"));
    EXPECT_EQ(ConfigService::dioErrorMessage(HttpError(HttpError::Kind::badResponse)), QStringLiteral("HTTP 错误"));
    EXPECT_EQ(ConfigService::dioErrorMessage(HttpError(HttpError::Kind::receiveTimeout)), QStringLiteral("连接超时"));
    EXPECT_EQ(ConfigService::dioErrorMessage(HttpError(HttpError::Kind::unknown)), QStringLiteral("unknown"));
}

TEST_F(ConfigFetch, ThreeSourcesAndTheDnsRace)
{
    const QString live = sim.httpBase();
    publish("s0", configWith(QStringLiteral("s0"), {live}), "aes");
    publish("cfg-one.test", configWith(QStringLiteral("s1"), {live}), "base64");
    publish("s2", configWith(QStringLiteral("s2"), {live}), "plain");
    // Covers two web addresses and one DNS name, each with another encoding. All three carry
    // usable configurations, so the expected label "s0" shows that the lowest index is preferred.
    auto service = makeService({live + QStringLiteral("/oss/s0?v=1"), QStringLiteral("cfg-one.test"), live + QStringLiteral("/oss/s2")});

    auto fetch = run(service->fetchConfig());
    ASSERT_TRUE(finish(fetch));
    ASSERT_TRUE(fetch->value) << "fetch failed";
    EXPECT_EQ(fetch->value->crisp, "s0");
    // the host search of the chosen configuration may still be running
    ASSERT_TRUE(testutil::waitUntil([&] { return service->availableHostUrl().has_value(); }));
    EXPECT_EQ(service->availableHostUrl().value_or(QString()), live + QStringLiteral("/api/v1"));
    // every source was asked; the source address kept its query and got the cache-busting one
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/oss/s2")) == 1 && dohCount(false) == 1; }));
    const auto s0 = sim.requestsTo(QStringLiteral("/oss/s0")).front().request;
    EXPECT_EQ(s0.query.queryItemValue(QStringLiteral("v")), QStringLiteral("1"));
    EXPECT_FALSE(s0.query.queryItemValue(QStringLiteral("_oss")).isEmpty());
    EXPECT_EQ(s0.header("Cache-Control"), "no-cache");
    EXPECT_EQ(s0.header("Pragma"), "no-cache");
    // DNSPod answered the TXT record, so the fallback resolver was never asked
    const auto doh = sim.requestsTo(QStringLiteral("/dns-query")).front().request;
    EXPECT_EQ(doh.query.queryItemValue(QStringLiteral("name")), QStringLiteral("cfg-one.test"));
    EXPECT_EQ(doh.query.queryItemValue(QStringLiteral("type")), QStringLiteral("TXT"));
    EXPECT_EQ(doh.header("accept"), "application/dns-json");
    // The condition is constantly false, so this waits out the full 100 ms. An unwanted query to
    // the fallback resolver gets that time to arrive before it is counted as absent.
    testutil::waitUntil([] { return false; }, 100);
    EXPECT_EQ(dohCount(true), 0);
    // the cache holds the chosen configuration, encrypted
    EXPECT_TRUE(prefs.getString(QStringLiteral("cached_remote_config"))->startsWith(QStringLiteral("enc1:")));
    // value_or(true) makes a missing entry fail too: the flag must really have been written as
    // false.
    EXPECT_FALSE(prefs.getBool(QStringLiteral("api_uses_ppanel_routes")).value_or(true));

    // A name both domestic resolvers fail is asked of the fallback resolver.
    ConfigSourceSettings onlyFallback = service->settings();
    onlyFallback.sources = {QStringLiteral("cfg-one.test")};
    // AliDNS is already dead in the copied settings. With DNSPod dead as well, Cloudflare is the
    // one resolver left to answer.
    onlyFallback.dnsPodBase = dead;
    ConfigService fallback(onlyFallback, &prefs, &secure);
    auto viaCloudflare = run(fallback.fetchConfig(true));
    ASSERT_TRUE(finish(viaCloudflare));
    ASSERT_TRUE(viaCloudflare->value);
    EXPECT_EQ(viaCloudflare->value->crisp, "s1");
    EXPECT_EQ(dohCount(true), 1);
}

// A configuration nested 100,000 deep, through each source and encoding:
// the source is refused like a malformed one, the process goes on, and a
// sound source after it still gives the configuration.
TEST_F(ConfigFetch, ADeepPayloadIsRefusedThroughEverySource)
{
    const QString live = sim.httpBase();
    // Apart from the field x this is a complete configuration with a working host, and the
    // brackets are balanced. A refusal can therefore come from the depth alone.
    std::string deep = R"({"hosts":[")" + live.toStdString() + R"("],"crisp":"deep","x":)";
    deep += std::string(100'000, '[') + std::string(100'000, ']') + "}";
    for (const char *form : {"plain", "base64", "aes"}) {
        // Each form is stored under two names, one to be fetched by web address and one ending in
        // .test to be asked for as a DNS name.
        sim.fixture()["oss"][std::string("deep-") + form] = Json{{"form", form}, {"text", deep}};
        sim.fixture()["oss"][std::string("deep-") + form + ".test"] = Json{{"form", form}, {"text", deep}};
    }
    publish("sound", configWith(QStringLiteral("sound"), {live}), "plain");

    const QStringList deepSources{live + QStringLiteral("/oss/deep-plain"), live + QStringLiteral("/oss/deep-base64"),
                                  live + QStringLiteral("/oss/deep-aes"), QStringLiteral("deep-base64.test"),
                                  QStringLiteral("deep-aes.test")};
    for (const QString &source : deepSources) {
        auto service = makeService({source});
        auto fetch = run(service->fetchConfig(true));
        ASSERT_TRUE(finish(fetch, 20000)) << source.toStdString();
        EXPECT_TRUE(fetch->error) << source.toStdString();
        EXPECT_FALSE(service->currentConfig()) << source.toStdString();
    }
    // The sound source stands at index 5, behind five that are refused, so its label shows that a
    // refused source does not end the search.
    auto mixed = makeService(deepSources + QStringList{live + QStringLiteral("/oss/sound")});
    auto fetch = run(mixed->fetchConfig(true));
    ASSERT_TRUE(finish(fetch, 20000));
    ASSERT_TRUE(fetch->value);
    EXPECT_EQ(fetch->value->crisp, "sound");
}

TEST_F(ConfigFetch, AForcedFetchJoinsTheOneInFlight)
{
    publish("s0", configWith(QStringLiteral("s0"), {sim.httpBase()}));
    auto service = makeService({sim.httpBase() + QStringLiteral("/oss/s0")});
    // All three are started before the first wait, so the later two meet a fetch already in
    // flight. One request for three results proves that they share it, forced or not.
    auto first = run(service->fetchConfig(true));
    auto second = run(service->fetchConfig(true));
    auto third = run(service->fetchConfig(false));
    ASSERT_TRUE(finish(first) && finish(second) && finish(third));
    EXPECT_EQ(sim.countOf(QStringLiteral("/oss/s0")), 1);
    EXPECT_EQ(second->value->crisp, "s0");
    // with a configuration held and nothing in flight, an unforced fetch asks nobody
    auto held = run(service->fetchConfig(false));
    ASSERT_TRUE(finish(held));
    EXPECT_EQ(sim.countOf(QStringLiteral("/oss/s0")), 1);
    auto forced = run(service->fetchConfig(true));
    ASSERT_TRUE(finish(forced));
    EXPECT_EQ(sim.countOf(QStringLiteral("/oss/s0")), 2);
}

TEST_F(ConfigFetch, LateAnswersApplyByIndex)
{
    // Stands before the fetch so that the grace wait runs on this clock. It then ends at the
    // advance below and not by real time passing.
    FakeClock clock;
    const QString live = sim.httpBase();
    publish("s0", configWith(QStringLiteral("s0"), {live}));
    publish("s1", configWith(QStringLiteral("s1"), {live}));
    publish("s2", configWith(QStringLiteral("s2"), {live}));
    sim.setOverride(QStringLiteral("/oss/s0"), Reply::of(Reply::Mode::hold));
    sim.setOverride(QStringLiteral("/oss/s1"), Reply::of(Reply::Mode::hold));
    auto service = makeService({live + QStringLiteral("/oss/s0"), live + QStringLiteral("/oss/s1"), live + QStringLiteral("/oss/s2")});

    auto fetch = run(service->fetchConfig(true));
    // The answer of source 2 is applied to the service at once, although the task that asked for
    // it is still waiting. Current configuration and task result are two different things during
    // the grace time.
    ASSERT_TRUE(testutil::waitUntil([&] { return crispOf(*service) == QLatin1String("s2"); }));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount() == 2; }));
    testutil::waitUntil([] { return false; }, 100);
    EXPECT_FALSE(fetch->done); // waiting up to 4 s for source 0
    clock.advance(ConfigService::kSourceZeroGraceMs);
    ASSERT_TRUE(finish(fetch));
    ASSERT_TRUE(fetch->value);
    EXPECT_EQ(fetch->value->crisp, "s2");

    // Source 0 arrives after the fetch has ended and still replaces source 2, since a lower index
    // ranks higher. Source 1 comes last and ranks below source 0, so it must change nothing; the
    // 200 ms wait gives a wrong replacement time to show.
    sim.release(QStringLiteral("/oss/s0"));
    ASSERT_TRUE(testutil::waitUntil([&] { return crispOf(*service) == QLatin1String("s0"); }));
    sim.release(QStringLiteral("/oss/s1"));
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/api/v1/guest/comm/config")) >= 3; }));
    testutil::waitUntil([] { return false; }, 200);
    EXPECT_EQ(crispOf(*service), "s0");
    // the late answer was cached too
    ConfigService restarted(service->settings(), &prefs, &secure);
    // The new service has asked no source. What it loads comes from the preferences it shares with
    // the first one.
    ASSERT_TRUE(restarted.loadCachedRemoteConfig());
    EXPECT_EQ(crispOf(restarted), "s0");
}

TEST_F(ConfigFetch, TheCacheServesWhenEverySourceFails)
{
    const QString live = sim.httpBase();
    publish("good", configWith(QStringLiteral("cached"), {live}));
    {
        // The block destroys this service before the next is built, which leaves the preferences
        // as the one way for its configuration to survive.
        auto first = makeService({live + QStringLiteral("/oss/good")});
        auto fetch = run(first->fetchConfig());
        ASSERT_TRUE(finish(fetch));
        ASSERT_TRUE(fetch->value);
    }
    sim.setOverride(QStringLiteral("/oss/good"), Reply::text("gone", 404));
    // Three different failures: a status code, a name without a usable record and a refused
    // connection. Each must leave its own line in the error text, which is split at line breaks
    // below.
    auto offline = makeService({live + QStringLiteral("/oss/good"), QStringLiteral("missing.test"), dead + QStringLiteral("/x")});
    auto failed = run(offline->fetchConfig(true));
    ASSERT_TRUE(finish(failed, 20000));
    ASSERT_TRUE(failed->error);
    EXPECT_EQ(offline->lastErrorCode().value_or(QString()), "CONFIG_ERROR");
    const QStringList reasons = offline->lastConfigError()->split(QLatin1Char('\n'));
    EXPECT_TRUE(reasons.contains(QStringLiteral("HTTP 404")));
    EXPECT_TRUE(reasons.contains(QStringLiteral("DNS TXT 无有效配置")));
    EXPECT_TRUE(reasons.contains(QStringLiteral("无法连接")));
    // A failed fetch does not fall back on the cache by itself. That is left to checkAvailability,
    // which is why the label turns to "cached" after the check and not here.
    EXPECT_FALSE(offline->currentConfig());

    // the availability check falls back on the cached configuration and its host
    auto check = run(offline->checkAvailability(true));
    ASSERT_TRUE(finish(check, 20000));
    EXPECT_TRUE(*check->value);
    EXPECT_EQ(crispOf(*offline), "cached");
    EXPECT_EQ(currentApiBaseUrl().value_or(QString()), live + QStringLiteral("/api/v1"));
    EXPECT_TRUE(offline->isHostReady());

    // a reset (failover) keeps the configuration and its cache
    offline->resetApiUrl();
    EXPECT_EQ(crispOf(*offline), "cached");
    EXPECT_TRUE(prefs.getString(QStringLiteral("cached_remote_config")).has_value());
    EXPECT_FALSE(currentApiBaseUrl().has_value());
    EXPECT_FALSE(offline->isHostReady());
}

TEST_F(ConfigFetch, TheFirstWorkingHostWinsAndStaysValidatedFiveMinutes)
{
    FakeClock clock;
    PanelSim slow;
    ASSERT_TRUE(slow.start());
    slow.setOverride(QStringLiteral("/api/v1/guest/comm/config"), Reply::of(Reply::Mode::hold));
    sim.fixture()["commConfig"] = Json{{"is_email_verify", 1}, {"email_whitelist_suffix", Json::array({"gmail.com"})}};
    // The hosts are ordered refused, silent, working. The last one winning shows that the first
    // good answer decides, not the place in the list.
    publish("s0", configWith(QStringLiteral("s0"), {dead, slow.httpBase(), sim.httpBase()}));
    auto service = makeService({sim.httpBase() + QStringLiteral("/oss/s0")});
    auto fetch = run(service->fetchConfig());
    ASSERT_TRUE(finish(fetch));

    auto found = run(service->findAvailableHost(true));
    ASSERT_TRUE(finish(found));
    ASSERT_TRUE(*found->value);
    EXPECT_EQ(**found->value, sim.httpBase() + QStringLiteral("/api/v1"));
    EXPECT_EQ(currentApiBaseUrl().value_or(QString()), sim.httpBase() + QStringLiteral("/api/v1"));
    ASSERT_TRUE(service->cachedCommConfig());
    // The suffix was published as "gmail.com"; the cached copy has the @ put in front.
    EXPECT_EQ((*service->cachedCommConfig())["email_whitelist_suffix"][0], "@gmail.com");
    EXPECT_FALSE(service->cachedCommConfigFromPpanel());

    // within five minutes: no request at all
    const int probes = sim.countOf(QStringLiteral("/api/v1/guest/comm/config"));
    // One second short of the five minutes. The further two seconds below end one second past
    // them, so the two steps test both sides of the limit.
    clock.advance(ConfigService::kValidationMs - 1000);
    auto again = run(service->findAvailableHost(false));
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(**again->value, sim.httpBase() + QStringLiteral("/api/v1"));
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/guest/comm/config")), probes);
    // after them: one quick probe of the same root
    clock.advance(2000);
    auto later = run(service->findAvailableHost(false));
    ASSERT_TRUE(finish(later));
    EXPECT_EQ(**later->value, sim.httpBase() + QStringLiteral("/api/v1"));
    EXPECT_EQ(sim.countOf(QStringLiteral("/api/v1/guest/comm/config")), probes + 1);

    // the next host never gives the current one back
    const int heldBefore = slow.heldCount();
    // The current root is passed with a trailing slash, while the service reported it without one.
    // The comparison must overlook that, or the same host would be handed back.
    auto next = run(service->findNextAvailableHost(sim.httpBase() + QStringLiteral("/api/v1/")));
    // The slow simulator may still hold a probe of the earlier search. Waiting for the count to
    // grow makes sure that release reaches the new one.
    ASSERT_TRUE(testutil::waitUntil([&] { return slow.heldCount() > heldBefore; }));
    slow.release();
    ASSERT_TRUE(finish(next));
    EXPECT_EQ(**next->value, slow.httpBase() + QStringLiteral("/api/v1"));
    slow.clearOverrides();
}

TEST_F(ConfigFetch, AResetDuringASearchGivesNone)
{
    PanelSim slow;
    ASSERT_TRUE(slow.start());
    slow.setOverride(QStringLiteral("/api/v1/guest/comm/config"), Reply::of(Reply::Mode::hold));
    publish("s0", configWith(QStringLiteral("s0"), {slow.httpBase()}));
    auto service = makeService({sim.httpBase() + QStringLiteral("/oss/s0")});
    // The outcome of the fetch does not matter here. The test needs the configuration in memory,
    // which the next line waits for.
    ASSERT_TRUE(finish(run(service->fetchConfig())) || true);
    ASSERT_TRUE(testutil::waitUntil([&] { return service->currentConfig() != nullptr; }));

    auto search = run(service->findAvailableHost(true));
    ASSERT_TRUE(testutil::waitUntil([&] { return slow.heldCount() >= 1; }));
    service->resetApiUrl();
    slow.release();
    ASSERT_TRUE(finish(search));
    // An interrupted search ends normally with an empty optional; it does not end with an error.
    // Even the good answer released after the reset must not validate a root.
    EXPECT_FALSE(search->value->has_value());
    EXPECT_FALSE(service->validatedApiRoot().has_value());
}

// Work in flight when its service goes (a restart of the app's composition
// root, a test's next service) touches nothing of the service afterwards: not
// the held host probe and configuration source that fail once their client
// is gone, nor the time limits of the waits for the first source and for the
// configuration. The address sanitizer sees any read of the freed service;
// the hooks must not be called after it went.
namespace {

// A free function, so the task depends on nothing the hook captured. If the hook lambda were
// itself a coroutine, it would reach its captures through a lambda object that goes away with the
// service.
QCoro::Task<bool> proxyRefused()
{
    co_return false;
}

} // namespace

TEST_F(ConfigFetch, WorkInFlightTouchesNothingOfAServiceThatWent)
{
    struct Case {
        const char *name;
        std::function<void(ConfigService &)> start;
    };
    const Case cases[] = {
        {"a forced configuration fetch", [](ConfigService &s) { run(s.fetchConfig(true)); }},
        {"an availability check", [](ConfigService &s) { run(s.checkAvailability(true)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        PanelSim slow;
        ASSERT_TRUE(slow.start());
        slow.setOverride(QStringLiteral("/api/v1/guest/comm/config"), Reply::of(Reply::Mode::hold));
        publish("s0", configWith(QStringLiteral("s0"), {slow.httpBase()}));
        publish("s1", configWith(QStringLiteral("s1"), {slow.httpBase()}));
        sim.setOverride(QStringLiteral("/oss/s0"), Reply::of(Reply::Mode::hold));
        auto service = makeService({sim.httpBase() + QStringLiteral("/oss/s0"), sim.httpBase() + QStringLiteral("/oss/s1")});
        bool gone = false;
        int lateCalls = 0;
        ConfigServiceHooks hooks;
        hooks.updateBaseUrl = [&](std::optional<QString>) { lateCalls += gone ? 1 : 0; };
        hooks.enableEmbeddedProxy = [&](std::optional<QString>, RemoteConfig) {
            lateCalls += gone ? 1 : 0;
            return proxyRefused();
        };
        hooks.disableEmbeddedProxy = [&]() { lateCalls += gone ? 1 : 0; };
        service->setHooks(hooks);

        c.start(*service);
        // The second source answered and its host probe is held; the first
        // source is held, so the fetch waits for it up to its grace time.
        ASSERT_TRUE(testutil::waitUntil([&] { return sim.heldCount() == 1 && slow.heldCount() >= 1; }));
        // Destroys the service with both requests still held. The flag is set after this, so hook
        // calls made during destruction are not counted, and the held answers are let go later
        // still.
        service.reset();
        gone = true;
        slow.release();
        sim.release();
        clock.advance(ConfigService::kEnsureLoadedLimitMs);
        // Waits for the unwanted event: a late call ends the wait early and fails the next line,
        // while a good run takes the whole 500 ms.
        testutil::waitUntil([&] { return lateCalls > 0; }, 500);
        EXPECT_EQ(lateCalls, 0);
        sim.clearOverrides();
    }
}

TEST_F(ConfigFetch, AllHostsDeadGiveApiHostError)
{
    const QString otherDead = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
    // Both hosts refuse the connection, hence the 2 in the expected text, which also names the
    // latest reason.
    publish("s0", configWith(QStringLiteral("s0"), {dead, otherDead}));
    auto service = makeService({sim.httpBase() + QStringLiteral("/oss/s0")});
    auto check = run(service->checkAvailability(true));
    ASSERT_TRUE(finish(check, 20000));
    EXPECT_FALSE(*check->value);
    EXPECT_EQ(service->lastErrorCode().value_or(QString()), "API_HOST_ERROR");
    EXPECT_EQ(service->lastHostError().value_or(QString()), QStringLiteral("已尝试 2 个地址均失败，最近：无法连接"));
    EXPECT_FALSE(service->isHostReady());

    // with no source and no cache at all: a configuration error
    prefs.remove(QStringLiteral("cached_remote_config"));
    // The first check stored its configuration in the shared preferences. Without the removal
    // above, this service could load it and would report a host error instead of a configuration
    // error.
    auto none = makeService({});
    auto failed = run(none->checkAvailability(true));
    ASSERT_TRUE(finish(failed));
    EXPECT_FALSE(*failed->value);
    EXPECT_EQ(none->lastErrorCode().value_or(QString()), "CONFIG_ERROR");
    EXPECT_EQ(none->lastConfigError().value_or(QString()), "所有配置源都失败");
}

TEST_F(ConfigFetch, SecondDialectHostsAreProbedOnTheSiteConfiguration)
{
    // The second dialect nests its settings under "verify" and uses real booleans. The cached form
    // is flat: true becomes 1 under enable_login_turnstile, and the site key loses its blanks.
    sim.fixture()["siteConfig"] = Json{{"verify", Json{{"enable_login_verify", true}, {"turnstile_site_key", " key "},
                                                       {"captcha_type", "TURNSTILE"}}}};
    publish("s0", configWith(QStringLiteral("s0"), {sim.httpBase()}, "ppanel"));
    auto service = makeService({sim.httpBase() + QStringLiteral("/oss/s0")});
    auto check = run(service->checkAvailability(true));
    ASSERT_TRUE(finish(check, 20000));
    EXPECT_TRUE(*check->value);
    EXPECT_TRUE(service->apiUsesPpanelRoutes());
    // Roots of this dialect keep the trailing slash, unlike those of the first one, so comparisons
    // with this address have to include it.
    EXPECT_EQ(currentApiBaseUrl().value_or(QString()), sim.httpBase() + QStringLiteral("/v1/"));
    EXPECT_GE(sim.countOf(QStringLiteral("/v1/common/site/config")), 1);
    ASSERT_TRUE(service->cachedCommConfig());
    EXPECT_TRUE(service->cachedCommConfigFromPpanel());
    EXPECT_EQ((*service->cachedCommConfig())["enable_login_turnstile"], 1);
    EXPECT_EQ((*service->cachedCommConfig())["turnstile_site_key"], "key");
    EXPECT_TRUE(prefs.getBool(QStringLiteral("api_uses_ppanel_routes")).value_or(false));

    // a failing envelope code is no working host
    sim.setOverride(QStringLiteral("/v1/common/site/config"), Reply::json(Json{{"code", 500}, {"msg", "down"}, {"data", Json::object()}}));
    auto failing = run(service->checkAvailability(true));
    ASSERT_TRUE(finish(failing, 20000));
    EXPECT_FALSE(*failing->value);
    // The request itself succeeded and the code 500 stood in the body, so the reason names the
    // HTTP status and not the envelope code.
    EXPECT_EQ(service->lastHostError().value_or(QString()), QStringLiteral("HTTP 200"));
}
