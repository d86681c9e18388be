/*
 * Checks how user-made proxy groups are fitted to a profile's configuration, and how stored rules
 * become text lines. The group tests pass groups built by group() together with the shared
 * constant kConfig to sanitizeCustomProxyGroups, then compare its counters, the JSON maps meant
 * for the config and the cleaned groups. The last test is separate: it runs sanitizeRuleLines on
 * parsed rules.
 */
#include "common/profile/custom_groups.h"

#include <gtest/gtest.h>

namespace {

ProxyGroup group(const QString &name, std::optional<QStringList> proxies, std::optional<QStringList> use = std::nullopt)
{
    ProxyGroup g;
    g.profileId = 7;
    g.id = 100;
    g.name = name;
    g.proxies = std::move(proxies);
    g.use = std::move(use);
    g.order = QStringLiteral("a0");
    return g;
}

// Holds the odd cases the tests lean on: a padded name that must still match "HK", a blank name,
// entries that are not maps or texts, a second "S", a group named like the custom one, and S and T
// naming each other, so a walk without a visited check would not end.
const Json kConfig = Json::parse(R"({
  "proxies": [{"name": " HK "}, {"name": "JP"}, {"name": ""}, "not a map"],
  "proxy-providers": {"prov-a": {}, "prov-b": {}},
  "proxy-groups": [
    {"name": "S", "type": "select", "proxies": ["T", "HK", "gone"]},
    {"name": "Unused", "type": "select", "proxies": ["JP"]},
    {"name": "T", "type": "url-test", "proxies": ["S", "JP", 5, null, "Custom"]},
    {"name": "Custom", "type": "select", "proxies": ["JP"]},
    {"name": "S", "type": "select", "proxies": ["T", "HK"]}
  ]
})");

TEST(CustomGroups, EmptyInputLooksAtNothing)
{
    // With no custom groups the configuration is not needed, so even a text in its place must not
    // raise an error.
    const auto result = sanitizeCustomProxyGroups({}, Json("not even a map"));
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.dropped, 0);
    EXPECT_TRUE(result.groupMaps.empty());
}

TEST(CustomGroups, RetainsReachedSubscriptionGroupsOnceInConfigOrder)
{
    const auto result = sanitizeCustomProxyGroups({group(QStringLiteral("Custom"), QStringList{"S", "HK", "DIRECT", "Nope"})}, kConfig);
    EXPECT_EQ(result.retained, 2); // S and T, through the S <-> T cycle
    EXPECT_EQ(result.dropped, 1);  // "Nope"
    EXPECT_TRUE(result.changed);
    // Two retained groups come first, then the custom one; "Unused" is named by no reached group
    // and is left out.
    ASSERT_EQ(result.groupMaps.size(), 3u);
    // The later "S" replaced the earlier map and kept its place; T's own
    // members are not filtered.
    EXPECT_EQ(result.groupMaps[0], kConfig["proxy-groups"][4]);
    EXPECT_EQ(result.groupMaps[1], kConfig["proxy-groups"][2]);
    const Json custom = result.groupMaps[2];
    EXPECT_EQ(custom["name"], "Custom");
    EXPECT_EQ(custom["type"], "select");
    EXPECT_EQ(custom["proxies"], Json({"S", "HK", "DIRECT"}));
    EXPECT_FALSE(custom.contains("profileId"));
    EXPECT_FALSE(custom.contains("id"));
    EXPECT_FALSE(custom.contains("order"));
    // Unset optional fields are written as null, while the storage fields checked above are left
    // out.
    EXPECT_TRUE(custom.contains("interval") && custom["interval"].is_null()) << custom.dump();
    ASSERT_EQ(result.groups.size(), 1);
    EXPECT_EQ(result.groups[0].proxies, (QStringList{"S", "HK", "DIRECT"}));
}

TEST(CustomGroups, CustomNameWinsOverSubscriptionGroup)
{
    // "Custom" exists in the subscription too; it is never retained, so T is
    // reached only through S.
    const auto result = sanitizeCustomProxyGroups({group(QStringLiteral("Custom"), QStringList{"Custom", "JP"})}, kConfig);
    // The group's own name counts as a known member, so nothing is dropped, and the subscription's
    // "Custom" is not pulled in.
    EXPECT_EQ(result.retained, 0);
    EXPECT_EQ(result.dropped, 0);
    EXPECT_FALSE(result.changed);
    ASSERT_EQ(result.groupMaps.size(), 1u);
    EXPECT_EQ(result.groups[0], group(QStringLiteral("Custom"), QStringList{"Custom", "JP"}));
}

TEST(CustomGroups, EmptiedGroupFallsBackToDirectUnlessIncluding)
{
    ProxyGroup includeAll = group(QStringLiteral("All"), QStringList{"gone"});
    includeAll.includeAll = true;
    const auto result = sanitizeCustomProxyGroups(
        {group(QStringLiteral("A"), QStringList{"gone", "hk"}, QStringList{"prov-x"}), includeAll,
         group(QStringLiteral("B"), std::nullopt, QStringList{"prov-a", "prov-gone"})},
        kConfig);
    // Three from A ("gone", "hk", "prov-x"), one from All and one from B. "hk" is lost because
    // names match by exact case.
    EXPECT_EQ(result.dropped, 5);
    EXPECT_TRUE(result.changed);
    // A lost its members and its providers, so DIRECT fills the gap; All may stay empty because
    // includeAll supplies members.
    EXPECT_EQ(result.groups[0].proxies, QStringList{"DIRECT"});
    EXPECT_EQ(result.groups[0].use, QStringList{});
    EXPECT_EQ(result.groups[1].proxies, QStringList{});
    // A list that was never set stays unset instead of turning into an empty one.
    EXPECT_EQ(result.groups[2].proxies, std::nullopt);
    EXPECT_EQ(result.groups[2].use, QStringList{"prov-a"});
}

TEST(CustomGroups, RuleLines)
{
    // Parsed whole first and then blanked, which gives rules with one part missing.
    Rule blankTarget = Rule::parse(QStringLiteral("DOMAIN,a.com,DIRECT"), 1);
    blankTarget.ruleTarget = QStringLiteral("  ");
    Rule blankPayload = Rule::parse(QStringLiteral("DOMAIN,a.com,DIRECT"), 2);
    blankPayload.content = QString();
    const auto result = sanitizeRuleLines({Rule::parse(QStringLiteral("DOMAIN-SUFFIX,b.com,Proxy"), 3), blankTarget,
                                           blankPayload, Rule::parse(QStringLiteral("MATCH,Final"), 4),
                                           Rule::parse(QStringLiteral("IP-CIDR,1.1.1.1/32,DIRECT,no-resolve"), 5)});
    // A target of spaces counts as blank. MATCH has no payload and is still valid.
    EXPECT_EQ(result.skipped, 2);
    EXPECT_EQ(result.lines, (QStringList{"DOMAIN-SUFFIX,b.com,Proxy", "MATCH,Final", "IP-CIDR,1.1.1.1/32,DIRECT,no-resolve"}));
}

} // namespace
