// The remote configuration record: tolerant reading, the two writers and the
// subscription fingerprint.
#include "models/remote_config.h"

#include <gtest/gtest.h>

namespace {

// Parses the text and then reads the record. The texts used below are all valid JSON, so an
// exception expected from here comes from fromJson and not from the parser.
RemoteConfig read(const char *text) { return RemoteConfig::fromJson(json::parse(QByteArray(text))); }

} // namespace

TEST(RemoteConfigRecord, EmptyOrNonObjectGivesDefaults)
{
    // A root of the wrong kind is read like an empty object and does not throw.
    for (const char *text : {"{}", "[1,2]", "\"text\"", "null", "7"}) {
        const RemoteConfig c = read(text);
        EXPECT_TRUE(c.hostSource.isEmpty()) << text;
        EXPECT_TRUE(c.hosts.isEmpty());
        EXPECT_TRUE(c.proxies.isEmpty());
        EXPECT_FALSE(c.appUpdate.has_value());
        EXPECT_EQ(c.type, "v2board");
        // The switches do not share one default: these four are on when the key is absent, the
        // five after them are off.
        EXPECT_EQ(c.knowledgeCenter, 1);
        EXPECT_EQ(c.store, 1);
        EXPECT_EQ(c.closeProxySheetOnSelect, 1);
        EXPECT_EQ(c.updateSubscribeOnLaunch, 1);
        EXPECT_EQ(c.exchange, 0);
        EXPECT_EQ(c.trafficDetails, 0);
        EXPECT_EQ(c.onlineTicket, 0);
        EXPECT_EQ(c.renewalTrafficNotice, 0);
        EXPECT_EQ(c.checkIn, 0);
    }
}

TEST(RemoteConfigRecord, SwitchReadingTable)
{
    // Store is a number, not a yes or no: "12" gives 12 and 2 gives 2. Null counts as absent and
    // gives the default 1, while a value of the wrong kind gives 0, and that includes the fraction
    // form 1.0.
    const struct {
        const char *value;
        qint64 store;
    } cases[] = {{"false", 0}, {"true", 1}, {"\"0\"", 0}, {"\"12\"", 12}, {"\"abc\"", 0}, {"null", 1},
                 {"1.0", 0},   {"2", 2},    {"[1]", 0}};
    for (const auto &c : cases) {
        // The value is pasted in as raw JSON, so the quotes in the table decide whether the reader
        // sees text or a number.
        const RemoteConfig config = read(("{\"Store\": " + std::string(c.value) + "}").c_str());
        EXPECT_EQ(config.store, c.store) << c.value;
    }
    // an absent or null "exchange" goes through the converter: 0
    EXPECT_EQ(read("{\"exchange\": null, \"checkIn\": null}").exchange, 0);
    EXPECT_EQ(read("{\"checkIn\": true}").checkIn, 1);
}

TEST(RemoteConfigRecord, TextsListsAndDialect)
{
    const RemoteConfig c = read(R"({"hosts": ["  a.example  ", "", null, 5], "campusHosts": "1.2.3.4 x",
        "host_source": "  https://site  ", "crisp": 12, "UpdateUrl": true, "type": "  PPanel "})");
    // Items are trimmed, blank and null ones are dropped, and the number 5 becomes the text "5".
    EXPECT_EQ(c.hosts, QStringList({"a.example", "5"}));
    // A single text where a list belongs gives an empty list, not a list of one.
    EXPECT_TRUE(c.campusHosts.isEmpty());
    // host_source keeps its outer spaces, unlike hosts and type; the fingerprint further down has
    // to ignore them itself.
    EXPECT_EQ(c.hostSource, "  https://site  ");
    EXPECT_EQ(c.crisp, "12");
    EXPECT_EQ(c.updateUrl, "true");
    EXPECT_EQ(c.type, "PPanel");
    // Here a number is not turned into text as it is for crisp: anything but a non-blank text
    // gives the default.
    EXPECT_EQ(read(R"({"type": 3})").type, "v2board");
    EXPECT_EQ(read(R"({"type": "   "})").type, "v2board");
    // keys are case-sensitive
    EXPECT_TRUE(read(R"({"Hosts": ["x"], "customer": "c"})").hosts.isEmpty());
}

TEST(RemoteConfigRecord, ProxiesAndAppUpdateOfTheWrongKindFailTheReading)
{
    // These two fields are strict where the others fall back, so a caller of fromJson must be
    // ready for the exception.
    EXPECT_THROW(read(R"({"proxies": "text"})"), std::invalid_argument);
    // One bad item fails the whole reading, although the first item is fine.
    EXPECT_THROW(read(R"({"proxies": [{"name": "a"}, "b"]})"), std::invalid_argument);
    EXPECT_THROW(read(R"({"appUpdate": [1]})"), std::invalid_argument);
    EXPECT_TRUE(read(R"({"proxies": null})").proxies.isEmpty());
    const RemoteConfig c = read(R"({"proxies": [{"name": "a", "type": "ss"}], "appUpdate": {"version": "2.0"}})");
    ASSERT_EQ(c.proxies.size(), 1);
    EXPECT_EQ(c.proxies.front()["name"], "a");
    ASSERT_TRUE(c.appUpdate);
    EXPECT_EQ((*c.appUpdate)["version"], "2.0");
}

TEST(RemoteConfigRecord, BannersSkipItemsThatAreNoObjects)
{
    // Unlike proxies, this list drops the 3 and the "x" and keeps the object between them.
    const RemoteConfig c = read(R"({"Carousel": [3, {"Carouselimages": "https://img"}, "x"]})");
    ASSERT_EQ(c.carousel.size(), 1);
    EXPECT_EQ(c.carousel.front().carouselImages, "https://img");
    EXPECT_EQ(c.carousel.front().carouselAddress, "");
}

TEST(RemoteConfigRecord, WritersKeepTheirOrderAndTheCacheFormRoundTrips)
{
    // SubscribeUa is empty and SubPath is set, which separates the two ways the cache writer
    // treats such a field.
    RemoteConfig c = read(R"({"hosts": ["h1"], "SubscribeUa": "", "SubPath": "/s", "TestUrl": "https://t",
        "Carousel": [{"Carouselimages": "i", "Carouseladdress": "a"}], "KnowledgeCenter": 0})");
    const Json plain = c.toJson();
    std::vector<std::string> keys;
    for (auto it = plain.begin(); it != plain.end(); ++it)
        keys.push_back(it.key());
    // The plain form has no SubscribeUa, SubPath or TestUrl, so those values are lost unless the
    // cache form is used. The comparison covers the order as well, so a new key must be added at
    // its place.
    const std::vector<std::string> expected{"host_source", "Customer", "crisp", "InviteLink", "UpdateUrl", "exchange",
                                            "TrafficDetails", "OnlineTicket", "KnowledgeCenter", "Store", "hosts",
                                            "proxies", "Carousel", "campusHosts", "More", "appUpdate",
                                            "renewalTrafficNotice", "checkIn", "type", "CloseProxySheetOnSelect",
                                            "UpdateSubscribeOnLaunch"};
    EXPECT_EQ(keys, expected);
    // An absent update is written as null; the key is not left out.
    EXPECT_TRUE(plain["appUpdate"].is_null());
    EXPECT_TRUE(plain["KnowledgeCenter"].is_number_integer());

    const Json cache = c.toOssCacheJson();
    // An empty text is left out of the cache. Reading gives an empty text for the absent key, so
    // the round trip below still ends with an equal record.
    EXPECT_FALSE(cache.contains("SubscribeUa"));
    EXPECT_EQ(cache["SubPath"], "/s");
    EXPECT_EQ(cache["TestUrl"], "https://t");
    EXPECT_FALSE(cache.contains("PrimaryColor"));
    const RemoteConfig back = RemoteConfig::fromJson(cache);
    EXPECT_EQ(back, c);
    EXPECT_EQ(back.subscribeUa, "");
}

TEST(RemoteConfigRecord, FingerprintCountsOnlyTheFiveSyncFields)
{
    const RemoteConfig base = read(R"({"hosts": ["a", "b"], "type": "v2board", "host_source": "s", "crisp": "x",
        "TestUrl": "t", "proxies": [{"name": "p"}]})");
    // Without an earlier record there is nothing to compare, and that counts as unchanged.
    EXPECT_FALSE(ossSubscriptionSyncFieldsChanged(std::nullopt, base));
    // Outer spaces do not count, nor do crisp, TestUrl or the missing proxies.
    EXPECT_FALSE(ossSubscriptionSyncFieldsChanged(base, read(R"({"hosts": [" a ", "b"], "type": " v2board ",
        "host_source": " s ", "crisp": "y", "TestUrl": "u"})")));
    // The order of hosts counts. The absent type reads as the default "v2board", which equals the
    // base, so the order is the one difference.
    EXPECT_TRUE(ossSubscriptionSyncFieldsChanged(base, read(R"({"hosts": ["b", "a"], "host_source": "s"})")));
    EXPECT_TRUE(ossSubscriptionSyncFieldsChanged(base, read(R"({"hosts": ["a", "b"], "host_source": "s", "SubPath": "/x"})")));
    // Empty fields stay in the text, and the keys have a fixed order, so equal settings give equal
    // texts.
    EXPECT_EQ(ossSubscriptionSyncFingerprint(base),
              R"({"hosts":["a","b"],"type":"v2board","host_source":"s","SubscribeUa":"","SubPath":""})");
}
