/*
 * Checks the enum helpers that turn members into texts and back. A generic round trip walks each
 * listed enum through its wire text, its name and its JSON form, and the later tests fix single
 * texts that a round trip alone could not catch, since it passes for any consistent spelling. The
 * rest covers the readers with rules of their own: group types, rule keywords and geo resources.
 * Those differ in how strictly they treat case and separators, so a text accepted by one may be
 * refused by another.
 */
#include "foundation/json.h"
#include "enums/enums.h"

#include <gtest/gtest.h>

TEST(Enums, WireTextsRoundTripForEveryMember)
{
    // The argument's value is not used; it only lets decltype pick the enum, so each call below
    // passes a default-made member.
    auto roundTrip = [](auto sample) {
        using E = decltype(sample);
        for (E value : enumValues<E>()) {
            // This also proves the wire texts distinct: if two members shared one text, the
            // reverse lookup could return only one of them and the other would fail here.
            EXPECT_EQ(enumFromWire<E>(wireName(value)), value) << qPrintable(enumText(value));
            EXPECT_EQ(enumFromName<E>(enumName(value)), value);
            Json j = value;
            EXPECT_EQ(j.get<E>(), value);
        }
    };
    roundTrip(GroupType{});
    roundTrip(Mode{});
    roundTrip(LogLevel{});
    roundTrip(CoreEventType{});
    roundTrip(FindProcessMode{});
    roundTrip(InterfaceNameMode{});
    roundTrip(TunStack{});
    roundTrip(DnsMode{});
    roundTrip(ExternalControllerStatus{});
    roundTrip(GeodataLoader{});
    roundTrip(RouteMode{});
    roundTrip(ProxiesType{});
    roundTrip(ProxiesLayout{});
    roundTrip(ProxyCardType{});
    roundTrip(ProxiesSortType{});
    roundTrip(ProxiesIconStyle{});
    roundTrip(AccessControlMode{});
    roundTrip(AccessSortType{});
    roundTrip(OverwriteType{});
    roundTrip(RuleAction{});
    roundTrip(TrayIconColor{});
    roundTrip(PageLabel{});
    roundTrip(FunctionTag{});
}

TEST(Enums, FixedWireTextsAndTextForms)
{
    EXPECT_EQ(wireName(GroupType::URLTest), QStringLiteral("url-test"));
    EXPECT_EQ(enumText(GroupType::Selector), QStringLiteral("GroupType.Selector"));
    EXPECT_EQ(wireName(DnsMode::fakeIp), QStringLiteral("fake-ip"));
    // The member name is not accepted as wire text; only the hyphenated form reads back.
    EXPECT_FALSE(enumFromWire<DnsMode>(QStringLiteral("fakeIp")).has_value());
    EXPECT_EQ(wireName(ExternalControllerStatus::close), QString());
    EXPECT_EQ(wireName(ExternalControllerStatus::open), QStringLiteral("127.0.0.1:9090"));
    EXPECT_EQ(Json(ExternalControllerStatus::close).dump(), "\"\"");
    // The C++ member carries a trailing underscore because default is a keyword, and its name
    // drops it.
    EXPECT_EQ(enumName(TrayIconColor::default_), QStringLiteral("default"));
    EXPECT_EQ(enumCount<RuleAction>(), 37);
    // MATCH is the last member, at index 36 of 37, so an action appended after it breaks the count
    // above, and one inserted before it breaks both checks.
    EXPECT_EQ(enumIndex(RuleAction::MATCH), 36);
    // JSON holds the underscore name, while ruleKeyword gives the hyphenated spelling used in
    // rules; the two must not be mixed.
    EXPECT_EQ(Json(RuleAction::DOMAIN_SUFFIX).dump(), "\"DOMAIN_SUFFIX\"");
    EXPECT_THROW(Json("nope").get<Mode>(), std::invalid_argument);
}

TEST(Enums, GroupTypeReaders)
{
    // An empty parsed value marks a text that parseGroupType must refuse by throwing.
    struct Case { const char *text; std::optional<GroupType> parsed; };
    const Case cases[] = {
        {"URLTest", GroupType::URLTest}, {"urltest", GroupType::URLTest}, {"url-test", GroupType::URLTest},
        {"Selector", GroupType::Selector}, {"select", GroupType::Selector}, {"LoadBalance", GroupType::LoadBalance},
        {"load-balance", GroupType::LoadBalance}, {"FALLBACK", GroupType::Fallback}, {"Relay", GroupType::Relay},
        {"smart", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &c : cases) {
        if (c.parsed)
            EXPECT_EQ(parseGroupType(QString::fromLatin1(c.text)), *c.parsed) << c.text;
        else
            EXPECT_THROW(parseGroupType(QString::fromLatin1(c.text)), UnimplementedError) << c.text;
    }
    // Unlike parseGroupType, getGroupType takes the exact member name and answers anything else
    // here with an empty result, not an exception.
    EXPECT_EQ(getGroupType(QStringLiteral("URLTest")), GroupType::URLTest);
    EXPECT_FALSE(getGroupType(QStringLiteral("urltest")).has_value());
    EXPECT_FALSE(getGroupType(QStringLiteral("url-test")).has_value());
    EXPECT_EQ(groupTypeValueList(), (QStringList{"Selector", "URLTest", "Fallback", "LoadBalance", "Relay"}));
    EXPECT_TRUE(isComputedSelected(GroupType::URLTest));
    EXPECT_TRUE(isComputedSelected(GroupType::Fallback));
    EXPECT_FALSE(isComputedSelected(GroupType::Selector));
}

TEST(Enums, RuleActionKeywordsAndKinds)
{
    EXPECT_EQ(ruleKeyword(RuleAction::DOMAIN_SUFFIX), QStringLiteral("DOMAIN-SUFFIX"));
    EXPECT_EQ(ruleKeyword(RuleAction::PROCESS_NAME_WILDCARD), QStringLiteral("PROCESS-NAME-WILDCARD"));
    EXPECT_EQ(ruleKeyword(RuleAction::GEOIP), QStringLiteral("GEOIP"));
    EXPECT_EQ(ruleActionFromKeyword(u"SRC-IP-CIDR"), RuleAction::SRC_IP_CIDR);
    EXPECT_FALSE(ruleActionFromKeyword(u"SRC_IP_CIDR").has_value());
    const auto added = addedRuleActions();
    // 34 is the 37 actions less MATCH, RULE_SET and SUB_RULE, which the next checks name.
    EXPECT_EQ(added.size(), 34);
    EXPECT_FALSE(added.contains(RuleAction::MATCH));
    EXPECT_FALSE(added.contains(RuleAction::RULE_SET));
    EXPECT_FALSE(added.contains(RuleAction::SUB_RULE));
    EXPECT_EQ(added.first(), RuleAction::DOMAIN);
    int withParams = 0, withCommas = 0;
    // Each bool adds 0 or 1, so the sums count the actions of each kind; a new action that belongs
    // to either kind changes the totals below.
    for (RuleAction a : enumValues<RuleAction>()) {
        withParams += hasParams(a);
        withCommas += hasCommaPayload(a);
    }
    EXPECT_EQ(withParams, 7);
    EXPECT_EQ(withCommas, 7);
    EXPECT_TRUE(hasParams(RuleAction::RULE_SET));
    EXPECT_TRUE(hasCommaPayload(RuleAction::DOMAIN_REGEX));
}

TEST(Enums, GeoResourceAndBaseTargets)
{
    EXPECT_EQ(geoResourceFromJson(QStringLiteral("geo-site")), GeoResource::GEOSITE);
    EXPECT_EQ(geoResourceFromJson(QStringLiteral("geosite")), GeoResource::GEOSITE);
    EXPECT_EQ(geoResourceFromJson(QStringLiteral("geoip")), GeoResource::GEOIP);
    EXPECT_EQ(geoResourceFromJson(QStringLiteral("mmdb")), GeoResource::MMDB);
    // A plain EXPECT_THROW could not look at the error's fields, so it is caught by hand; FAIL
    // leaves the test if nothing is thrown.
    try {
        geoResourceFromJson(QStringLiteral("GEOIP"));
        FAIL() << "upper case must be refused";
    } catch (const ArgumentError &e) {
        EXPECT_EQ(e.argumentName, QStringLiteral("value"));
        EXPECT_EQ(e.message, QStringLiteral("Invalid geo resource"));
        EXPECT_EQ(e.invalidValue, QStringLiteral("GEOIP"));
    }
    EXPECT_EQ(geoResourceUpdatingKey(GeoResource::GEOIP), QStringLiteral("geo_resource_GEOIP"));
    QStringList targets = ruleBaseTargets();
    EXPECT_EQ(targets, (QStringList{"DIRECT", "REJECT"}));
    // Appending to the returned list must not change what the next call returns.
    targets << QStringLiteral("PROXY");
    EXPECT_EQ(ruleBaseTargets().size(), 2);
    // This expectation holds only when the tests run on macOS.
    EXPECT_EQ(currentPlatform(), SupportPlatform::MacOS);
}
