/*
 * Pins the JSON form of the records exchanged with the core. Outgoing parameter records are filled
 * in and their dumps or keys compared in order, so a renamed or moved key fails a test. Incoming
 * records are parsed from literal JSON, checked field by field and written back, and malformed
 * input has to throw instead of giving a half-filled record.
 */
#include "models/core_messages.h"

#include <gtest/gtest.h>

TEST(CoreMessages, ArgumentRecordsWriteCoreKeysInOrder)
{
    SetupParams setup{{{QStringLiteral("G"), QStringLiteral("p")}}, QStringLiteral("http://t")};
    EXPECT_EQ(json::dump(setup.toJson()), R"({"selected-map":{"G":"p"},"test-url":"http://t"})");
    EXPECT_EQ(json::dump(InitParams{QStringLiteral("/home"), 14}.toJson()), R"({"home-dir":"/home","version":14})");
    EXPECT_EQ(json::dump(ChangeProxyParams{QStringLiteral("G"), QStringLiteral("p")}.toJson()), R"({"group-name":"G","proxy-name":"p"})");

    UpdateParams update;
    update.tun = TunExt::getRealTun(Tun{}, RouteMode::config);
    update.mixedPort = 7890;
    const Json off = update.toJson();
    // Keys are collected by walking the object, since lookups by name would not show their order.
    std::vector<std::string> keys;
    for (auto it = off.begin(); it != off.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"tun", "mixed-port", "allow-lan", "find-process-mode", "mode", "log-level", "ipv6",
                                              "tcp-concurrent", "external-controller", "unified-delay", "authentication",
                                              "geo-auto-update", "geo-update-interval"}));
    // With nothing set, both keys are still written: no logins give an empty list, a closed
    // controller an empty text.
    EXPECT_EQ(off["authentication"], Json::array());
    EXPECT_EQ(off["external-controller"], "");
    EXPECT_EQ(off["tun"]["auto-route"], true);

    update.authentication = {QStringLiteral("user:s3cret")};
    update.externalController = ExternalControllerStatus::open;
    EXPECT_EQ(update.toJson()["authentication"][0], "user:s3cret");
    EXPECT_EQ(update.toJson()["external-controller"], "127.0.0.1:9090");
    // toJson carries the real login while toString masks it, so a change to the printed form must
    // keep the secret out.
    EXPECT_FALSE(update.toString().contains(QStringLiteral("s3cret"))) << update.toString().toStdString();
    EXPECT_TRUE(update.toString().contains(QStringLiteral("authentication: [***]")));
}

TEST(CoreMessages, DelayReader)
{
    // The fraction is cut, not rounded: 123.9 reads as 123 and is written back as 123.
    const Delay d = Delay::fromJson(Json::parse(R"({"name":"p","url":"http://t","value":123.9})"));
    EXPECT_EQ(d.value, 123);
    // A missing value and an explicit null both leave the delay empty, whereas -1 is kept as a
    // real value.
    EXPECT_FALSE(Delay::fromJson(Json::parse(R"({"name":"p","url":"u"})")).value);
    EXPECT_FALSE(Delay::fromJson(Json::parse(R"({"name":"p","url":"u","value":null})")).value);
    EXPECT_EQ(Delay::fromJson(Json::parse(R"({"name":"p","url":"u","value":-1})")).value, -1);
    EXPECT_EQ(json::dump(d.toJson()), R"({"name":"p","url":"http://t","value":123})");
    EXPECT_ANY_THROW(Delay::fromJson(Json::parse(R"({"url":"u"})")));
    EXPECT_ANY_THROW(Delay::fromJson(Json::parse(R"({"name":"p","url":"u","value":"1"})")));
}

TEST(CoreMessages, ProxiesDataKeepsCoreOrderAndRejectsBadNames)
{
    const char *text = R"({"proxies":{"z":{"type":"Selector","all":["a"]},"a":{"type":"Direct"}},"all":["z","GLOBAL"]})";
    const ProxiesData data = ProxiesData::fromJson(Json::parse(text));
    EXPECT_EQ(data.proxies.keys(), (QStringList{QStringLiteral("z"), QStringLiteral("a")}));
    EXPECT_EQ((*data.proxies.find(QStringLiteral("z")))["all"][0], "a");
    EXPECT_EQ(json::dump(data.toJson()), QString::fromUtf8(json::dump(Json::parse(text)).toUtf8()));
    // One entry of the wrong kind in "all" refuses the whole record, as does a missing "proxies"
    // or a list in its place.
    EXPECT_ANY_THROW(ProxiesData::fromJson(Json::parse(R"({"proxies":{},"all":["a",1]})")));
    EXPECT_ANY_THROW(ProxiesData::fromJson(Json::parse(R"({"all":[]})")));
    EXPECT_ANY_THROW(ProxiesData::fromJson(Json::parse(R"({"proxies":[],"all":[]})")));
}

TEST(CoreMessages, CoreEventTypesAreExact)
{
    const CoreEvent e = CoreEvent::fromJson(Json::parse(R"({"type":"geoUpdate","data":{"type":"GEOIP","updating":true}})"));
    EXPECT_EQ(e.type, CoreEventType::geoUpdate);
    EXPECT_EQ(e.data["updating"], true);
    EXPECT_EQ(json::dump(e.toJson()), R"({"type":"geoUpdate","data":{"type":"GEOIP","updating":true}})");
    // An event without data is accepted and holds a JSON null; the type is required.
    EXPECT_EQ(CoreEvent::fromJson(Json::parse(R"({"type":"crash"})")).data, Json());
    EXPECT_ANY_THROW(CoreEvent::fromJson(Json::parse(R"({"type":"Log","data":{}})")));
    EXPECT_ANY_THROW(CoreEvent::fromJson(Json::parse(R"({"data":"x"})")));
    const CoreEvent crash{CoreEventType::crash, QStringLiteral("core done")};
    EXPECT_EQ(json::dump(crash.toJson()), R"({"type":"crash","data":"core done"})");
}
