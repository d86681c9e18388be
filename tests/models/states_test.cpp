/*
 * Checks when a changed SetupState calls for a new setup, and how some other state records
 * compare, start out and print. The core is a table whose rows edit a pair of equal states,
 * current and last, before needSetup compares them. Since the pair starts out equal, a row's
 * expected answer depends on its own edit and on the overwrite type it names. The remaining tests
 * build their records directly.
 */
#include "models/states.h"

#include <gtest/gtest.h>

namespace {

// Id and target are fixed, so two rules made here can differ in content only.
Rule rule(const char *content)
{
    Rule r;
    r.id = 1;
    r.content = QString::fromLatin1(content);
    r.ruleTarget = QStringLiteral("DIRECT");
    return r;
}

SetupState base(OverwriteType type)
{
    SetupState s;
    s.profileId = 42;
    // The stamp is in milliseconds, and the update time row moves it from 123 to 124 at the end,
    // so a difference of one millisecond has to count.
    s.profileLastUpdateDate = 1'700'000'000'123LL;
    s.overwriteType = type;
    return s;
}

TEST(NeedSetup, TruthTable)
{
    using T = OverwriteType;
    struct Case {
        const char *name;
        // Receives both states, because some rows have to edit last as well to isolate the field
        // they test.
        std::function<void(SetupState &current, SetupState &last)> change;
        bool expected;
        // Applied to both states before change runs; rows that leave it out are compared as
        // standard.
        T type = T::standard;
    };
    Script scriptA{1, QStringLiteral("a"), DateTime::fromMillisecondsSinceEpoch(1)};
    Script scriptB{2, QStringLiteral("b"), DateTime::fromMillisecondsSinceEpoch(1)};
    Dns otherDns;
    // Has to differ from the default Dns, or the row with the override on would compare equal
    // values and fail.
    otherDns.ipv6 = false;
    ProxyGroup group;
    group.name = QStringLiteral("G");
    // Only the inputs of the overwrite type in force count: added rules for standard, rules and
    // groups for custom, the script for script. A change of the type itself counts even when these
    // inputs are equal or absent on both sides. The dns settings count only while the override is
    // on.
    const Case cases[] = {
        {"identical", [](SetupState &, SetupState &) {}, false},
        {"profile id", [](SetupState &c, SetupState &) { c.profileId = 43; }, true},
        {"no profile now", [](SetupState &c, SetupState &) { c.profileId.reset(); }, true},
        {"update time", [](SetupState &c, SetupState &) { c.profileLastUpdateDate = 1'700'000'000'124LL; }, true},
        {"standard: added rules", [](SetupState &c, SetupState &) { c.addedRules = {rule("a.com")}; }, true},
        {"standard: custom rules ignored", [](SetupState &c, SetupState &) { c.rules = {rule("a.com")}; }, false},
        {"standard: script ignored", [&](SetupState &c, SetupState &) { c.script = scriptA; }, false},
        {"custom: rules", [](SetupState &c, SetupState &) { c.rules = {rule("a.com")}; }, true, T::custom},
        {"custom: groups", [&](SetupState &c, SetupState &) { c.proxyGroups = {group}; }, true, T::custom},
        {"custom: added rules ignored", [](SetupState &c, SetupState &) { c.addedRules = {rule("a.com")}; }, false, T::custom},
        {"script: script", [&](SetupState &c, SetupState &l) { c.script = scriptA; l.script = scriptB; }, true, T::script},
        {"script: both none", [](SetupState &, SetupState &) {}, false, T::script},
        {"type changed, lists equal", [](SetupState &c, SetupState &) { c.overwriteType = OverwriteType::custom; }, true},
        {"type changed to script without script", [](SetupState &c, SetupState &) { c.overwriteType = OverwriteType::script; }, true},
        {"override switched", [](SetupState &c, SetupState &) { c.overrideDns = true; }, true},
        {"dns changed, override off", [&](SetupState &c, SetupState &) { c.dns = otherDns; }, false},
        {"dns changed, override on",
         [&](SetupState &c, SetupState &l) {
             // Switched on in both states, since a difference in the switch alone already gives
             // true and would hide the dns comparison.
             c.overrideDns = l.overrideDns = true;
             c.dns = otherDns;
         },
         true},
        {"match target", [](SetupState &c, SetupState &) { c.matchTarget = QStringLiteral("Proxy"); }, true},
        {"match target both none", [](SetupState &c, SetupState &l) { c.matchTarget.reset(); l.matchTarget.reset(); }, false},
    };
    for (const auto &c : cases) {
        SetupState current = base(c.type);
        SetupState last = base(c.type);
        c.change(current, last);
        EXPECT_EQ(SetupStateExt::needSetup(current, last), c.expected) << c.name;
        // Without a last state the answer is false, whatever the row changed.
        EXPECT_FALSE(SetupStateExt::needSetup(current, std::nullopt)) << c.name;
    }
}

TEST(ProxyStateRecord, ListOrderMatters)
{
    const ProxyState a{true, true, {QStringLiteral("a"), QStringLiteral("b")}, 7890};
    // Copied so that the order of the bypass list is the only difference between the two.
    ProxyState b = a;
    b.bypassDomain = {QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_NE(a, b);
    EXPECT_EQ(a.toString(), QStringLiteral("ProxyState(isStart: true, systemProxy: true, bypassDomain: [a, b], port: 7890)"));
}

TEST(MigrationDataRecord, EmptyByDefaultAndCarriesTheSettingsMap)
{
    // An absent settings map is nullopt, which differs from a map that is present but empty.
    const MigrationData none;
    EXPECT_FALSE(none.configMap.has_value());
    EXPECT_TRUE(none.rules.isEmpty() && none.scripts.isEmpty() && none.profiles.isEmpty() && none.links.isEmpty()
                && none.proxyGroups.isEmpty());
    MigrationData data;
    data.configMap = Json::parse(R"({"overrideDns":true})");
    EXPECT_EQ((*data.configMap)["overrideDns"], true);
}

TEST(MakeRealProfileStateRecord, TextFormHidesCredentials)
{
    MakeRealProfileState state;
    // Only the part after the colon is searched for, so the test makes no statement about whether
    // the name before it is printed.
    state.authentication = {QStringLiteral("me:secret")};
    EXPECT_FALSE(state.toString().contains(QStringLiteral("secret")));
}

} // namespace
