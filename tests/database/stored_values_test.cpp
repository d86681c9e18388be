#include "database/rows.h"
#include "database/stored_values.h"

#include <gtest/gtest.h>

using namespace storage;

namespace {
std::optional<QString> t(const char *text) { return QString::fromUtf8(text); }
} // namespace

TEST(StoredValuesTest, StoredRuleTypesReadTolerantly)
{
    struct Case {
        const char *stored;
        StoredRuleAction expected;
    };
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
    EXPECT_EQ(parseStoredRuleScene(t("Added")), std::nullopt);
    EXPECT_EQ(parseStoredRuleScene(t("none")), std::nullopt);
    EXPECT_EQ(parseStoredRuleScene(std::nullopt), std::nullopt);
}

TEST(StoredValuesTest, RuleLines)
{
    ParsedRule ip = parseRuleLine(QStringLiteral("IP-CIDR, 10.0.0.0/8 ,REJECT,no-resolve"));
    EXPECT_EQ(ip.action, RuleAction::IP_CIDR);
    EXPECT_EQ(ip.content, t("10.0.0.0/8"));
    EXPECT_EQ(ip.ruleTarget, t("REJECT"));
    EXPECT_TRUE(ip.noResolve);
    EXPECT_FALSE(ip.src);

    ParsedRule set = parseRuleLine(QStringLiteral("rule-set,ads,REJECT,src"));
    EXPECT_EQ(set.action, RuleAction::RULE_SET);
    EXPECT_EQ(set.ruleProvider, t("ads"));
    EXPECT_EQ(set.content, std::nullopt);
    EXPECT_TRUE(set.src);

    ParsedRule logic = parseRuleLine(QStringLiteral("AND,((DOMAIN,a),(NETWORK,udp)),Proxy"));
    EXPECT_EQ(logic.content, t("((DOMAIN,a),(NETWORK,udp))"));
    EXPECT_EQ(logic.ruleTarget, t("Proxy"));

    EXPECT_EQ(parseRuleLine(QStringLiteral("MATCH,Final")).ruleTarget, t("Final"));
    EXPECT_EQ(parseRuleLine(QStringLiteral("SUB-RULE,(NETWORK,tcp),inner")).subRule, t("inner"));
    EXPECT_EQ(parseRuleLine(QString()).ruleTarget, t("DIRECT"));
    ParsedRule garbage = parseRuleLine(QStringLiteral("garbage"));
    EXPECT_EQ(garbage.action, RuleAction::DOMAIN);
    EXPECT_FALSE(isInjectable(garbage.action, garbage.content, garbage.ruleTarget, garbage.ruleProvider, garbage.subRule));
}

TEST(StoredValuesTest, JsonColumnsRoundTripAndDamageReadsAsEmpty)
{
    QStringList warnings;
    EXPECT_EQ(columns::stringSetToSql({}), QStringLiteral("[]"));
    EXPECT_EQ(columns::stringMapToSql({}), QStringLiteral("{}"));
    EXPECT_EQ(columns::stringMapToSql({{QStringLiteral("组"), QStringLiteral("b")}, {QStringLiteral("a"), QStringLiteral("c")}}),
              QStringLiteral("{\"组\":\"b\",\"a\":\"c\"}"));
    EXPECT_EQ(columns::stringSetFromSql(QStringLiteral("[\"x\",\"y\",\"x\"]"), warnings), (QStringList{"x", "y"}));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_TRUE(columns::subscriptionInfoToSql(std::nullopt).isNull());
    const auto info = columns::subscriptionInfoFromSql(QStringLiteral("{\"upload\":12.9,\"download\":3,\"total\":9007199254740993}"), warnings);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->upload, 12);
    EXPECT_EQ(info->total, 9007199254740993LL);
    EXPECT_EQ(info->expire, 0);
    EXPECT_EQ(columns::stringListFromSql(QVariant(), warnings), std::nullopt);
    EXPECT_TRUE(warnings.isEmpty());

    EXPECT_TRUE(columns::stringMapFromSql(QStringLiteral("{not json"), warnings).isEmpty());
    EXPECT_TRUE(columns::stringSetFromSql(QStringLiteral("{\"a\":1}"), warnings).isEmpty());
    EXPECT_EQ(columns::stringMapFromSql(QStringLiteral("{\"a\":\"x\",\"b\":2}"), warnings), (StringPairs{{"a", "x"}}));
    EXPECT_EQ(columns::subscriptionInfoFromSql(QStringLiteral("[1]"), warnings), std::nullopt);
    EXPECT_EQ(warnings.size(), 4);
}

TEST(StoredValuesTest, LinkKeys)
{
    EXPECT_EQ(linkKey(42, 7, RuleScene::added), QStringLiteral("42_7_added"));
    EXPECT_EQ(linkKey(std::nullopt, 7, std::nullopt), QStringLiteral("7"));
    EXPECT_EQ(linkKey(std::nullopt, 9223372036854775807LL, RuleScene::disabled), QStringLiteral("9223372036854775807_disabled"));
}
