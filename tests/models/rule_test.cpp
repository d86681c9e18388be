/*
 * Checks the rule and proxy-group records: reading a rule from a config line, writing it back, the
 * JSON forms, and the placing of rules in a list. Most of it is one table in which each line is
 * parsed, its fields compared, and the same Rule then handed to rawValue and isInjectable. The
 * rest covers ids, order keys made by a caller's generator, and the errors that bad JSON raises.
 */
#include "models/rule.h"

#include <gtest/gtest.h>

namespace {

// The keys in the order they were written, so a comparison with a fixed list also checks that
// order.
std::vector<std::string> ruleKeysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Wraps a text as an optional, so that a table cell can be either a text or none.
std::optional<QString> t(const char *s)
{
    return QString::fromUtf8(s);
}
const std::optional<QString> none;

struct ParseCase {
    const char *line;
    // Matched without regard to case or outer spaces. An unknown word such as FOO falls back to
    // DOMAIN and the rest of the line is still used, while a line whose first item is empty
    // (",a,b") is dropped as a whole for the defaults.
    RuleAction action;
    // Commas inside brackets do not split, so the whole AND condition is one content. A regular
    // expression has no such cover: "^a,b$" becomes content ^a and target b$. Empty items are
    // skipped, as in "DOMAIN,,x.test".
    std::optional<QString> content;
    // DIRECT is filled in just for a line with no usable start. MATCH alone, or a blank last item,
    // leaves the target unset, and the single value of "NOT,x" is taken as the target, not as the
    // content.
    std::optional<QString> target;
    // Set for RULE-SET, whose second item goes here and leaves the content unset.
    std::optional<QString> provider;
    // Set for SUB-RULE, whose last item goes here and leaves the target unset.
    std::optional<QString> subRule;
    bool src;
    // DOMAIN accepts no-resolve as well, but rawValue writes it back for IP-CIDR and GEOIP and
    // drops it for DOMAIN. An unknown extra item is ignored.
    bool noResolve;
    // What rawValue builds from the fields. It is not the text read: case, spaces and unknown
    // words come out normalised, so "FOO,x.test,DIRECT" returns as "DOMAIN,x.test,DIRECT".
    const char *raw;
    // False when a needed part is missing: the target for a bare MATCH, the content for
    // "DOMAIN,DIRECT" or "NOT,x".
    bool injectable;
};

} // namespace

TEST(Rule, ParseAndRawValueTable)
{
    const std::vector<ParseCase> cases = {
        {"domain-suffix , example.com ,  Proxy ", RuleAction::DOMAIN_SUFFIX, t("example.com"), t("Proxy"), none, none, false, false,
         "DOMAIN-SUFFIX,example.com,Proxy", true},
        {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", RuleAction::IP_CIDR, t("10.0.0.0/8"), t("DIRECT"), none, none, false, true,
         "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", true},
        {"DOMAIN,a.test,DIRECT,no-resolve", RuleAction::DOMAIN, t("a.test"), t("DIRECT"), none, none, false, true, "DOMAIN,a.test,DIRECT",
         true},
        {"AND,((DOMAIN,baidu.com),(NETWORK,UDP)),REJECT", RuleAction::AND, t("((DOMAIN,baidu.com),(NETWORK,UDP))"), t("REJECT"), none,
         none, false, false, "AND,((DOMAIN,baidu.com),(NETWORK,UDP)),REJECT", true},
        {"MATCH,Final", RuleAction::MATCH, none, t("Final"), none, none, false, false, "MATCH,Final", true},
        {"MATCH", RuleAction::MATCH, none, none, none, none, false, false, "MATCH", false},
        {"RULE-SET,ads,REJECT,src", RuleAction::RULE_SET, none, t("REJECT"), t("ads"), none, true, false, "RULE-SET,ads,REJECT,src", true},
        {"SUB-RULE,(NETWORK,tcp),sub1", RuleAction::SUB_RULE, t("(NETWORK,tcp)"), none, none, t("sub1"), false, false,
         "SUB-RULE,(NETWORK,tcp),sub1", true},
        {"FOO,x.test,DIRECT", RuleAction::DOMAIN, t("x.test"), t("DIRECT"), none, none, false, false, "DOMAIN,x.test,DIRECT", true},
        {"   ", RuleAction::DOMAIN, none, t("DIRECT"), none, none, false, false, "DOMAIN,DIRECT", false},
        {"", RuleAction::DOMAIN, none, t("DIRECT"), none, none, false, false, "DOMAIN,DIRECT", false},
        {",a,b", RuleAction::DOMAIN, none, t("DIRECT"), none, none, false, false, "DOMAIN,DIRECT", false},
        {"GEOIP,CN,DIRECT,src,no-resolve", RuleAction::GEOIP, t("CN"), t("DIRECT"), none, none, true, true,
         "GEOIP,CN,DIRECT,src,no-resolve", true},
        {"DOMAIN,,x.test,DIRECT,extra", RuleAction::DOMAIN, t("x.test"), t("DIRECT"), none, none, false, false, "DOMAIN,x.test,DIRECT",
         true},
        {"DOMAIN-REGEX,^a,b$", RuleAction::DOMAIN_REGEX, t("^a"), t("b$"), none, none, false, false, "DOMAIN-REGEX,^a,b$", true},
        {"NOT,x", RuleAction::NOT, none, t("x"), none, none, false, false, "NOT,x", false},
        {"DOMAIN,a.test,   ", RuleAction::DOMAIN, t("a.test"), none, none, none, false, false, "DOMAIN,a.test", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const Rule rule = Rule::parse(QString::fromUtf8(c.line), 7);
        EXPECT_EQ(rule.id, 7);
        EXPECT_EQ(rule.ruleAction, c.action);
        EXPECT_EQ(rule.content, c.content);
        EXPECT_EQ(rule.ruleTarget, c.target);
        EXPECT_EQ(rule.ruleProvider, c.provider);
        EXPECT_EQ(rule.subRule, c.subRule);
        EXPECT_EQ(rule.src, c.src);
        EXPECT_EQ(rule.noResolve, c.noResolve);
        // Parsing leaves the order key unset; autoOrder fills it later.
        EXPECT_FALSE(rule.order);
        EXPECT_EQ(RuleExt::rawValue(rule), QString::fromUtf8(c.raw));
        EXPECT_EQ(RuleExt::isInjectable(rule), c.injectable);
    }
}

TEST(Rule, ParseWithoutIdMakesFreshLargeIds)
{
    const Rule a = Rule::parse(QStringLiteral("MATCH,DIRECT"));
    const Rule b = Rule::parse(QStringLiteral("MATCH,DIRECT"));
    EXPECT_NE(a.id, b.id);
    // Generated ids lie above 2^50, so they do not fit in 32 bits.
    EXPECT_GT(a.id, qint64(1) << 50);
}

TEST(Rule, BlankTargetIsNotInjectable)
{
    Rule rule;
    rule.ruleAction = RuleAction::DOMAIN;
    // The fields are set by hand because parse turns blank items into unset ones; a rule built
    // elsewhere can still hold spaces, and these count as missing too.
    rule.content = QStringLiteral("a.test");
    rule.ruleTarget = QStringLiteral("   ");
    EXPECT_FALSE(RuleExt::isInjectable(rule));
    rule.ruleTarget = QStringLiteral("DIRECT");
    rule.content = QStringLiteral(" ");
    EXPECT_FALSE(RuleExt::isInjectable(rule));
}

TEST(Rule, JsonUsesMemberNamesAndKeepsLargeIds)
{
    // The id is 2^58 + 3. A double steps by 64 at that size and would give 288230376151711744, so
    // the id must stay an integer all the way through JSON.
    Rule rule = Rule::parse(QStringLiteral("DOMAIN-SUFFIX,a.test,DIRECT"), 288230376151711747LL);
    const Json j = rule.toJson();
    EXPECT_EQ(ruleKeysOf(j),
              (std::vector<std::string>{"id", "ruleAction", "content", "ruleTarget", "ruleProvider", "subRule", "noResolve", "src", "order"}));
    // JSON uses the enumerator name with an underscore, not the spelling of the config line; the
    // hyphen form is refused further down.
    EXPECT_EQ(j["ruleAction"], "DOMAIN_SUFFIX");
    EXPECT_TRUE(j["ruleProvider"].is_null());
    EXPECT_EQ(Rule::fromJson(json::parse(json::dump(j))), rule);
    EXPECT_EQ(json::dump(j).contains(QStringLiteral("288230376151711747")), true);

    const Rule empty = Rule::fromJson(Json::object());
    // A missing id reads as -1; no fresh id is made here, unlike in parse or ProxyGroup::fromJson.
    EXPECT_EQ(empty.id, -1);
    EXPECT_EQ(empty.ruleAction, RuleAction::DOMAIN);
    EXPECT_FALSE(empty.noResolve);
    EXPECT_THROW(Rule::fromJson(Json::parse(R"({"ruleAction":"DOMAIN-SUFFIX"})")), ArgumentError);
    EXPECT_THROW(Rule::fromJson(Json::parse(R"({"src":"true"})")), rec::TypeError);
}

TEST(Rule, AutoOrderAndCopyAndPut)
{
    QList<std::pair<std::optional<QString>, std::optional<QString>>> calls;
    // Stands in for the key generator: it records the bounds it is asked for and answers "Zz" when
    // there is an upper bound, "a0" when there is none.
    const OrderKeyBetween gen = [&](const std::optional<QString> &a, const std::optional<QString> &b) {
        calls.append({a, b});
        return b ? QStringLiteral("Zz") : QStringLiteral("a0");
    };
    Rule rule = Rule::parse(QStringLiteral("MATCH,DIRECT"), 1);
    EXPECT_EQ(RuleExt::autoOrder(rule, std::nullopt, gen).order, t("a0"));
    // The rule goes in front of the key "a0", and "Zz" does sort before it (Z is 90, a is 97).
    // rule itself must still be without a key after the first call, or the generator would not be
    // asked again.
    EXPECT_EQ(RuleExt::autoOrder(rule, QStringLiteral("a0"), gen).order, t("Zz"));
    ASSERT_EQ(calls.size(), 2);
    // The lower bound is empty and the present first key is the upper one.
    EXPECT_FALSE(calls[1].first);
    EXPECT_EQ(calls[1].second, t("a0"));
    // A rule that already has a key keeps it, and the generator is not called: the count stays at
    // 2.
    rule.order = QStringLiteral("b1");
    EXPECT_EQ(RuleExt::autoOrder(rule, QStringLiteral("a0"), gen).order, t("b1"));
    EXPECT_EQ(calls.size(), 2);
    const OrderKeyBetween failing = [](const auto &, const auto &) -> QString { throw std::runtime_error("Invalid order key: !"); };
    // An empty key that is present counts as no key, so the generator runs and its exception
    // reaches the caller.
    rule.order = QString();
    EXPECT_THROW(RuleExt::autoOrder(rule, QStringLiteral("!"), failing), std::runtime_error);

    const QList<Rule> list{Rule::parse(QStringLiteral("MATCH,A"), 1), Rule::parse(QStringLiteral("MATCH,B"), 2),
                           Rule::parse(QStringLiteral("MATCH,C"), 3)};
    const Rule changed = Rule::parse(QStringLiteral("MATCH,Z"), 2);
    // Matched by id: the rule with id 2 is replaced at its place, while an unknown id such as 9 is
    // put at the front. The list passed in keeps its three rules.
    const auto replaced = RulesExt::copyAndPut(list, changed);
    ASSERT_EQ(replaced.size(), 3);
    EXPECT_EQ(replaced[1], changed);
    const auto added = RulesExt::copyAndPut(list, Rule::parse(QStringLiteral("MATCH,N"), 9));
    ASSERT_EQ(added.size(), 4);
    EXPECT_EQ(added[0].id, 9);
    EXPECT_EQ(list.size(), 3);
}

TEST(ProxyGroup, JsonKeysRequiredFieldsAndFreshIds)
{
    // There is no id, so each reading makes its own, and the fraction 5.9 is cut to 5.
    const Json in = Json::parse(R"({"name":"Auto","type":"url-test","proxies":["a","b"],"disable-udp":true,"max-failed-times":5.9})");
    const ProxyGroup a = ProxyGroup::fromJson(in);
    const ProxyGroup b = ProxyGroup::fromJson(in);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.type, GroupType::URLTest);
    EXPECT_EQ(a.proxies, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(a.disableUDP, true);
    EXPECT_EQ(a.maxFailedTimes, 5);
    // An absent optional stays unset; it does not become an empty list or false, and it is written
    // as null.
    EXPECT_FALSE(a.use);
    EXPECT_FALSE(a.lazy);

    const Json out = a.toJson();
    EXPECT_EQ(ruleKeysOf(out), (std::vector<std::string>{"profileId", "id", "name", "type", "proxies", "use", "interval", "lazy",
                                                     "disable-udp", "url", "timeout", "max-failed-times", "filter", "exclude-filter",
                                                     "exclude-type", "expected-status", "include-all", "include-all-proxies",
                                                     "include-all-providers", "hidden", "icon", "order"}));
    EXPECT_EQ(out["type"], "url-test");
    EXPECT_TRUE(out["use"].is_null());
    // Equal because the id is written too; without it the reading would make a new one.
    EXPECT_EQ(ProxyGroup::fromJson(json::parse(json::dump(out))), a);

    // name and type are both required.
    EXPECT_THROW(ProxyGroup::fromJson(Json::parse(R"({"name":"x"})")), rec::TypeError);
    EXPECT_THROW(ProxyGroup::fromJson(Json::parse(R"({"type":"select"})")), rec::TypeError);
    // The type must have the config spelling, "select"; the enumerator name is refused.
    EXPECT_THROW(ProxyGroup::fromJson(Json::parse(R"({"name":"x","type":"Selector"})")), ArgumentError);
    EXPECT_EQ(ProxyGroup::fromJson(Json::parse(R"({"name":"x","type":"select","id":288230376151711749})")).id, 288230376151711749LL);
}
