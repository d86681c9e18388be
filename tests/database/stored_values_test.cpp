/*
 * Checks the conversions between records and their database form without opening a database. Rule
 * types, scenes and JSON columns are read tolerantly: text that cannot be used gives a fallback or
 * an empty value, and the JSON readers also add to a list of warnings. Links, proxy groups and
 * profiles are turned into raw rows, where some values lose precision or get a default; the group
 * and profile rows are then read back.
 */
#include "database/rows.h"
#include "database/stored_values.h"
#include "database/record_converters.h"

#include <gtest/gtest.h>


namespace {
// Gives a present value even for an empty text, which keeps it distinct from the {} in the tables
// below, where nothing was found.
std::optional<QString> t(const char *text) { return QString::fromUtf8(text); }
} // namespace

TEST(StoredValuesTest, StoredRuleTypesReadTolerantly)
{
    struct Case {
        const char *stored;
        StoredRuleAction expected;
    };
    // Expected values are the type, the content and the target. Spaces around the text and '_' for
    // '-' are accepted, but case counts: "match" is no type, so it falls back to DOMAIN and is
    // kept as the target MATCH, while "bogus" leaves nothing but the fallback. In a full rule
    // line, commas inside parentheses do not split, so (NETWORK,tcp) stays one content.
    const Case cases[] = {
        {"DOMAIN-SUFFIX", {RuleAction::DOMAIN_SUFFIX, {}, {}}},
        {"  GEOIP ", {RuleAction::GEOIP, {}, {}}},
        {"IP_CIDR6", {RuleAction::IP_CIDR6, {}, {}}},
        {"MATCH", {RuleAction::MATCH, {}, {}}},
        {"match", {RuleAction::DOMAIN, {}, t("MATCH")}},
        {"direct", {RuleAction::DOMAIN, {}, t("DIRECT")}},
        {"", {RuleAction::DOMAIN, {}, {}}},
        {"bogus", {RuleAction::DOMAIN, {}, {}}},
        {"DOMAIN-SUFFIX,example.com,Proxy", {RuleAction::DOMAIN_SUFFIX, t("example.com"), t("Proxy")}},
        {"SUB-RULE,(NETWORK,tcp),inner", {RuleAction::SUB_RULE, t("(NETWORK,tcp)"), t("inner")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseStoredRuleAction(QString::fromUtf8(c.stored)), c.expected) << c.stored;
}

TEST(StoredValuesTest, StoredScenes)
{
    EXPECT_EQ(parseStoredRuleScene(t(" added ")), RuleScene::added);
    EXPECT_EQ(parseStoredRuleScene(t("custom")), RuleScene::custom);
    // Scene names are trimmed but case-sensitive, and an unknown name reads the same as no value.
    EXPECT_EQ(parseStoredRuleScene(t("Added")), std::nullopt);
    EXPECT_EQ(parseStoredRuleScene(t("none")), std::nullopt);
    EXPECT_EQ(parseStoredRuleScene(std::nullopt), std::nullopt);
}

TEST(StoredValuesTest, JsonColumnsRoundTripAndDamageReadsAsEmpty)
{
    QStringList warnings;
    EXPECT_EQ(columns::stringSetToSql({}), QStringLiteral("[]"));
    EXPECT_EQ(columns::stringMapToSql({}), QStringLiteral("{}"));
    // The pairs are written in the order given, not sorted: "组" stays ahead of "a".
    EXPECT_EQ(columns::stringMapToSql({{QStringLiteral("组"), QStringLiteral("b")}, {QStringLiteral("a"), QStringLiteral("c")}}),
              QStringLiteral("{\"组\":\"b\",\"a\":\"c\"}"));
    EXPECT_EQ(columns::stringSetFromSql(QStringLiteral("[\"x\",\"y\",\"x\"]"), warnings), (QStringList{"x", "y"}));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(columns::subscriptionInfoToSql(std::nullopt).isNull());
    // A fraction is cut off, 12.9 to 12, and the missing expire reads as 0. The total is 2^53 + 1,
    // which a double cannot hold, so it has to be read as an integer.
    const auto info = columns::subscriptionInfoFromSql(QStringLiteral("{\"upload\":12.9,\"download\":3,\"total\":9007199254740993}"), warnings);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->upload, 12);
    EXPECT_EQ(info->total, 9007199254740993LL);
    EXPECT_EQ(info->expire, 0);
    // NULL is a normal absent value, not damage, so it adds no warning.
    EXPECT_EQ(columns::stringListFromSql(QVariant(), warnings), std::nullopt);
    EXPECT_TRUE(warnings.isEmpty());

    // These four reads bring the warnings from 0 to 4. In the mixed map the text entry "a"
    // survives and just the number under "b" is dropped.
    EXPECT_TRUE(columns::stringMapFromSql(QStringLiteral("{not json"), warnings).isEmpty());
    EXPECT_TRUE(columns::stringSetFromSql(QStringLiteral("{\"a\":1}"), warnings).isEmpty());
    EXPECT_EQ(columns::stringMapFromSql(QStringLiteral("{\"a\":\"x\",\"b\":2}"), warnings), (StringPairs{{"a", "x"}}));
    EXPECT_EQ(columns::subscriptionInfoFromSql(QStringLiteral("[1]"), warnings), std::nullopt);
    EXPECT_EQ(warnings.size(), 4);
}

TEST(StoredValuesTest, LinkKeys)
{
    // Links are stored under their key, with the given order over their own.
    EXPECT_EQ(toRawLink(ProfileRuleLink{42, 7, RuleScene::added, QStringLiteral("a1")}, QStringLiteral("b00")),
              (RawProfileRuleLink{QStringLiteral("42_7_added"), 42, 7, RuleScene::added, QStringLiteral("b00")}));
    // Without a profile and a scene the key is the rule id alone, here the largest qint64 written
    // out in full.
    EXPECT_EQ(toRawLink(ProfileRuleLink{std::nullopt, 9223372036854775807LL, std::nullopt, QStringLiteral("a1")}).id,
              QStringLiteral("9223372036854775807"));
}

TEST(StoredValuesTest, ProxyGroupConversionKeepsNoListAndPicksTheProfile)
{
    ProxyGroup group;
    group.id = 7;
    group.name = QStringLiteral("G");
    group.type = GroupType::URLTest;
    RawProxyGroup row = toRawProxyGroup(group, 42, QStringLiteral("a3"));
    EXPECT_EQ(row.type, QStringLiteral("url-test"));
    EXPECT_EQ(row.profileId, 42);
    EXPECT_EQ(row.proxies, std::nullopt);
    EXPECT_EQ(row.order, QStringLiteral("a3"));
    // The group's own profile wins over the argument: 5 is kept although 42 is passed. Above, with
    // none set, 42 was used.
    group.profileId = 5;
    EXPECT_EQ(toRawProxyGroup(group, 42).profileId, 5);
    row.type = QStringLiteral("URLTEST");
    EXPECT_EQ(toProxyGroup(row).type, GroupType::URLTest);
    // Unlike a rule type, an unknown group type has no fallback and throws.
    row.type = QStringLiteral("nonsense");
    EXPECT_ANY_THROW(toProxyGroup(row));
}

TEST(StoredValuesTest, ProfileConversionKeepsSecondsAndMilliseconds)
{
    Profile profile;
    // This id is 2^53 + 1, so a trip through a double would change it.
    profile.id = 9007199254740993LL;
    profile.lastUpdateDate = DateTime::fromMillisecondsSinceEpoch(1700000000999LL);
    // The row keeps whole milliseconds, so 1500999 microseconds become 1500 and the last 999 are
    // lost. The date above keeps whole seconds, so its 999 ms are gone when it is read back.
    profile.autoUpdateDuration = std::chrono::microseconds(1'500'999);
    profile.unfoldSet = {QStringLiteral("b"), QStringLiteral("a")};
    const RawProfile row = toRawProfile(profile, 3);
    EXPECT_EQ(row.lastUpdateDate, 1700000000);
    EXPECT_EQ(row.autoUpdateDurationMillis, 1500);
    // The row lists the names sorted, though they were given as b, a.
    EXPECT_EQ(row.unfoldSet, (QStringList{"a", "b"}));
    EXPECT_EQ(row.order, 3);
    EXPECT_EQ(toRawProfile(Profile{}).subscriptionInfo, std::nullopt);
    const Profile back = toProfile(row);
    EXPECT_EQ(back.id, profile.id);
    EXPECT_EQ(back.lastUpdateDate->microsecondsSinceEpoch() / 1000, 1700000000000LL);
    EXPECT_EQ(back.autoUpdateDuration, std::chrono::milliseconds(1500));
    EXPECT_EQ(back.unfoldSet, profile.unfoldSet);
}
