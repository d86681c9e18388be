// The fallback proxy against the stand-in core: normalising, loading its own
// configuration, choosing the fastest proxy, and the route of own requests.

#include "common/config_encryption.h"
#include "common/global_state.h"
#include "core/embedded_proxy_service.h"
#include "core_calls_support.h"

namespace {

// Answers the service from plain fields. The service is given a pointer to this object, so a field
// changed between two calls takes effect at the next one without setting the environment again.
class FakeEnvironment : public EmbeddedProxyEnvironment {
public:
    MainProxy mainProxy() const override
    {
        // Plays a state that cannot be read. The service has to catch this: findProxy is expected
        // to answer DIRECT and not to let the exception out.
        if (broken)
            throw std::runtime_error("state not readable");
        return main;
    }
    std::optional<RemoteProxyList> heldRemoteConfig() const override { return held; }
    QCoro::Task<std::optional<RemoteProxyList>> fetchRemoteConfig() override
    {
        // Counted before answering, so a fetch that yields nothing still shows up in the count.
        ++fetches;
        co_return fetched;
    }
    MainProxy main;
    bool broken = false;
    std::optional<RemoteProxyList> held;
    std::optional<RemoteProxyList> fetched;
    int fetches = 0;
};

// A null type leaves the key out altogether. Such an entry is one that normalising drops.
Json proxy(const char *name, const char *type = "ss")
{
    Json p{{"name", name}, {"server", "203.0.113.1"}, {"port", 8388}};
    if (type)
        p["type"] = type;
    return p;
}

class EmbeddedProxyTest : public RunningCoreTest {
protected:
    // The core runs and is initialised before the service is built on its controller. An ASSERT
    // here leaves only this helper, not the calling test.
    void startWith(const Json &switches)
    {
        startCore(switches);
        ASSERT_TRUE(finish(controller->init(14))->value.value_or(false));
        fallback = std::make_unique<EmbeddedProxyService>(*controller);
        fallback->setEnvironment(&environment);
    }
    // A thrown failure has no value and so reads as false here; the two cannot be told apart
    // through this helper.
    bool enable(const Json &proxies, std::optional<QString> testUrl)
    {
        auto outcome = finish(fallback->enableWithProxies(proxies, testUrl));
        return outcome->value.value_or(false);
    }
    // Answers JSON null when the call fails or no GLOBAL group exists, so a comparison with an
    // expected object fails normally instead of crashing.
    Json globalGroup()
    {
        auto outcome = finish(controller->getProxiesGroups({}, {}, {}, ProxiesSortType::none));
        for (const Group &g : outcome->value.value_or(QList<Group>()))
            if (g.name == QStringLiteral("GLOBAL"))
                return Json{{"now", g.now.value_or(QString()).toStdString()}, {"size", g.all.size()}};
        return nullptr;
    }

    // Declared before the service, hence destroyed after it: the pointer handed to setEnvironment
    // stays valid for the whole life of the service.
    FakeEnvironment environment;
    std::unique_ptr<EmbeddedProxyService> fallback;
};

} // namespace

TEST(EmbeddedProxyRecords, NormalisingKeepsTheFirstOfANameWithAType)
{
    // Of six entries two remain: B has no type, the second A repeats a name, "junk" is no object
    // and the last has an empty name.
    const Json list = Json::array({proxy("A"), proxy("B", nullptr), proxy("A", "vmess"), proxy("C"), "junk", proxy("", "ss")});
    const Json normalized = EmbeddedProxyService::normalizeProxies(list);
    ASSERT_EQ(normalized.size(), 2u);
    // Compares the whole entry: the "ss" one has to survive, not the later "vmess" one of the same
    // name.
    EXPECT_EQ(normalized[0], proxy("A"));
    EXPECT_EQ(normalized[1]["name"], "C");
    const Json config = EmbeddedProxyService::minimalConfig(normalized, {"A", "C"});
    // Comparing the dumped text also fixes the order of the keys, which a comparison of JSON
    // values might not.
    EXPECT_EQ(config.dump(),
              R"({"mixed-port":7892,"allow-lan":false,"mode":"global","log-level":"silent","ipv6":true,"tcp-concurrent":true,)"
              R"("unified-delay":true,"external-controller":"","proxies":)" +
                  normalized.dump() + R"(,"proxy-groups":[{"name":"GLOBAL","type":"select","proxies":["A","C"]}],"rules":["MATCH,GLOBAL"]})");
}

TEST_F(EmbeddedProxyTest, LoadsItsOwnConfigurationAndPicksTheFastestThroughTheSecondAddress)
{
    // The first address fails for all three proxies, so the choice has to come from the second.
    // There B and C tie at 40 before A at 70, and B wins as the earlier in the list.
    startWith({{"delaysByUrl",
                {{"http://first.test", {{"A", -1}, {"B", -1}, {"C", -1}}}, {"http://second.test", {{"A", 70}, {"B", 40}, {"C", 40}}}}}});
    // The held configuration brings no proxies, only the second test address.
    environment.held = RemoteProxyList{Json::array(), QStringLiteral("http://second.test")};
    // Set beforehand so that its absence further down proves that loading the fallback
    // configuration cleared it.
    globalState().setLastConfigMd5(QStringLiteral("user-digest"));

    ASSERT_TRUE(enable(Json::array({proxy("A"), proxy("B"), proxy("A", "vmess"), proxy("C")}), QStringLiteral("http://first.test")));
    EXPECT_TRUE(fallback->isEnabled());
    // Size 3, not 4: the repeated A was dropped before the configuration was built.
    EXPECT_EQ(globalGroup(), (Json{{"now", "B"}, {"size", 3}}));
    EXPECT_FALSE(globalState().lastConfigMd5().has_value());
    EXPECT_FALSE(globalState().lastSetupState());
    // The file is encrypted on disk, so it is read back through the same helper before its text is
    // searched.
    const auto written = ConfigEncryption::readEncryptedConfigFile(appPath().configFilePath());
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(written->contains("mixed-port: 7892")) << written->toStdString();

    // While enabled, an ordinary host goes through the fallback port and a loopback address stays
    // direct; after disable() the same ordinary host is direct too.
    EXPECT_EQ(fallback->findProxy(QUrl(QStringLiteral("https://panel.test/api"))), QStringLiteral("PROXY localhost:7892"));
    EXPECT_EQ(fallback->findProxy(QUrl(QStringLiteral("http://127.0.0.1:9/x"))), QStringLiteral("DIRECT"));
    fallback->disable();
    EXPECT_EQ(fallback->findProxy(QUrl(QStringLiteral("https://panel.test/api"))), QStringLiteral("DIRECT"));
}

TEST_F(EmbeddedProxyTest, AnotherConfigurationMakesTheNextEnablingLoadAgain)
{
    startWith({{"delays", {{"A", 30}}}});
    const Json proxies = Json::array({proxy("A")});
    ASSERT_TRUE(enable(proxies, std::nullopt));
    const auto key = fallback->appliedProxiesKey();
    ASSERT_TRUE(key.has_value());

    // Same list again: only the listeners are opened.
    QFile::remove(appPath().configFilePath());
    // The file removed above serves as a probe: had this call written the configuration again, the
    // file would be back.
    ASSERT_TRUE(enable(proxies, std::nullopt));
    EXPECT_FALSE(QFile::exists(appPath().configFilePath()));

    // The user's configuration replaces ours: the key is forgotten and the
    // next enabling writes and loads the fallback configuration again.
    ConfigEncryption::writeEncryptedConfigFile(appPath().configFilePath(),
                                               QStringLiteral("proxies:\n  - {name: U, type: ss, server: 203.0.113.9, port: 1}\n"));
    EXPECT_EQ(finish(controller->setupConfig(SetupParams{}))->value, QString());
    // The load went through the controller and not through the service, yet the service has to
    // notice it. With the old key kept, the next enabling would open listeners on the user's
    // proxies.
    EXPECT_FALSE(fallback->appliedProxiesKey().has_value());
    EXPECT_EQ(globalGroup(), (Json{{"now", "U"}, {"size", 1}}));
    ASSERT_TRUE(enable(proxies, std::nullopt));
    // The key depends on the list and not on the particular load, so the same list gives the same
    // key again.
    EXPECT_EQ(fallback->appliedProxiesKey(), key);
    EXPECT_EQ(globalGroup(), (Json{{"now", "A"}, {"size", 1}}));
}

TEST_F(EmbeddedProxyTest, StandsAsideWhileTheUserProxyRuns)
{
    startWith({{"delays", {{"A", 30}}}});
    // The user's proxy runs on port 7899, and own requests follow it there although the fallback
    // was never enabled.
    environment.main = {true, false, 7899};
    EXPECT_EQ(fallback->findProxy(QUrl(QStringLiteral("https://panel.test"))), QStringLiteral("PROXY localhost:7899"));
    environment.main.suspended = true;
    EXPECT_EQ(fallback->findProxy(QUrl(QStringLiteral("https://panel.test"))), QStringLiteral("DIRECT"));
    environment.broken = true;
    EXPECT_EQ(fallback->findProxy(QUrl(QStringLiteral("https://panel.test"))), QStringLiteral("DIRECT"));
    // Both flags are put back so that the enabling below meets a readable state with the user's
    // proxy running.
    environment.broken = false;
    environment.main.suspended = false;

    // Nothing is loaded; the running configuration does not know "A".
    EXPECT_FALSE(enable(Json::array({proxy("A")}), std::nullopt));
    // A load would have left a file here, so its absence shows that the service kept its hands off
    // the running configuration.
    EXPECT_FALSE(QFile::exists(appPath().configFilePath()));
    EXPECT_FALSE(fallback->isEnabled());
}

TEST_F(EmbeddedProxyTest, FailuresAnswerFalse)
{
    IpcLogCapture log;
    startWith({{"methods", {{"setupConfig", {{"result", "bad config"}}}}}});
    // The single entry has no type and is dropped, which leaves nothing to enable. The warning
    // counted below comes from the next call alone, as the expected count of one shows.
    EXPECT_FALSE(enable(Json::array({proxy("A", nullptr)}), std::nullopt));
    EXPECT_FALSE(enable(Json::array({proxy("A")}), std::nullopt));
    EXPECT_EQ(log.countExact(QStringLiteral("Enable embedded proxy failed: bad config"), LogLevel::warning), 1);
    // The key is not kept after a failed load; otherwise a later enabling with the same list would
    // skip the load it still needs.
    EXPECT_FALSE(fallback->appliedProxiesKey().has_value());

    // Nothing held and a failed fetch: false without asking the core.
    auto outcome = finish(fallback->enableFromRemoteConfig(std::nullopt));
    // Compared directly and not through enable(), so a thrown failure, which has no value, would
    // not pass for false.
    EXPECT_EQ(outcome->value, false);
    EXPECT_EQ(environment.fetches, 1);
}
