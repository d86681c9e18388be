// The proxy selector's rules as tables: the group shown, the resolved
// selection with its text and delay target, the delay pill and the sizes.
#include "l10n/l10n.h"
#include "pages/dashboard/proxy_selector.h"

#include <gtest/gtest.h>

using namespace proxy_selector;

namespace {

// Every member gets the same plain proxy type, even one that bears the name of a group. A nested
// group is therefore recognised by finding its name in the list of groups, not by the member's
// type. Leaving out now means that the core reports no pick, and leaving out testUrl that the
// group has no test address of its own.
Group selectorGroup(const QString &name, GroupType type, QStringList members, std::optional<QString> now = std::nullopt,
                    std::optional<QString> testUrl = std::nullopt)
{
    Group g;
    g.name = name;
    g.type = type;
    for (const QString &m : members)
        g.all.append(Proxy{m, QStringLiteral("Shadowsocks"), std::nullopt});
    g.now = std::move(now);
    g.testUrl = std::move(testUrl);
    return g;
}

} // namespace

TEST(ProxySelectorRules, GroupChoice)
{
    struct Case {
        const char *name;
        QStringList groups;
        std::optional<QString> expected;
    };
    // The match is any name that contains "global" in whatever case, and list order decides
    // between several. That is why "Global Select" beats the exact "GLOBAL" behind it. Without a
    // match the first group is taken, and an empty list gives no name.
    const QList<Case> cases = {
        {"first match in list order", {"Proxy", "Global Select", "GLOBAL"}, QStringLiteral("Global Select")},
        {"exact GLOBAL", {"Auto", "GLOBAL"}, QStringLiteral("GLOBAL")},
        {"lower case", {"Proxy", "my-global"}, QStringLiteral("my-global")},
        {"no match: first", {"Proxy", "Auto"}, QStringLiteral("Proxy")},
        {"direct mode: empty", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseGroupName(c.groups), c.expected);
    }
}

TEST(ProxySelectorRules, SelectionTextAndDelayTarget)
{
    const QString autoUrl = QStringLiteral("https://auto.test/generate_204");
    const QString selUrl = QStringLiteral("https://sel.test/generate_204");
    // Each group covers one situation: GLOBAL and Auto have a pick and an address of their own,
    // Idle has neither, Empty has no members, and Fresh has a member but nothing picked. HK 01
    // sits in both GLOBAL and Auto, so the expected address shows which group the proxy was
    // reached through.
    const QList<Group> groups = {
        selectorGroup(QStringLiteral("GLOBAL"), GroupType::Selector, {"Auto", "HK 01"}, QStringLiteral("HK 01"), selUrl),
        selectorGroup(QStringLiteral("Auto"), GroupType::URLTest, {"HK 01", "JP 01"}, QStringLiteral("HK 01"), autoUrl),
        selectorGroup(QStringLiteral("Idle"), GroupType::URLTest, {"JP 01"}, std::nullopt, std::nullopt),
        selectorGroup(QStringLiteral("Empty"), GroupType::Selector, {}),
        selectorGroup(QStringLiteral("Fresh"), GroupType::Selector, {"A"}),
    };
    struct Case {
        const char *name;
        QString group;
        StringMap selected;
        QString text;
        std::optional<DelayTarget> target;
    };
    // A stored choice beats the core's now at both levels. With GLOBAL set to Auto and Auto set to
    // JP 01, the first step gives Auto instead of HK 01 and the second JP 01 instead of HK 01, so
    // the text is "Auto - JP 01" and the delay is taken under Auto's address. Idle has no pick to
    // follow, so the path ends at the group itself, under GLOBAL's address.
    const QList<Case> cases = {
        {"core pick, plain proxy", "GLOBAL", {}, "HK 01", DelayTarget{"HK 01", selUrl}},
        {"fixed nested group", "GLOBAL", {{"GLOBAL", "Auto"}}, "Auto - HK 01", DelayTarget{"HK 01", autoUrl}},
        {"nested fixed wins", "GLOBAL", {{"GLOBAL", "Auto"}, {"Auto", "JP 01"}}, "Auto - JP 01", DelayTarget{"JP 01", autoUrl}},
        {"nested group without pick", "GLOBAL", {{"GLOBAL", "Idle"}}, "Idle", DelayTarget{"Idle", selUrl}},
        {"url-test: fixed over now", "Auto", {{"Auto", "JP 01"}}, "JP 01", DelayTarget{"JP 01", autoUrl}},
        {"url-test: now", "Auto", {}, "HK 01", DelayTarget{"HK 01", autoUrl}},
        {"nothing chosen", "Fresh", {}, appLocalizations().noNodesAvailable(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> name = c.group;
        const bool has = hasProxies(name, groups);
        // Each group in the table has members. If this failed, the texts below would come from the
        // branch without proxies and say nothing about the selection.
        ASSERT_TRUE(has);
        const Selection s = resolveSelection(has, name, groups, c.selected);
        EXPECT_EQ(cardText(has, true, std::nullopt, s), c.text);
        EXPECT_EQ(delayTarget(has, true, s), c.target);
        // The same selection yields no target once the second flag is false, so that flag alone
        // switches the delay off.
        EXPECT_EQ(delayTarget(has, false, s), std::nullopt);
    }

    // A missing or empty group: not hasProxies, the empty selection.
    EXPECT_FALSE(hasProxies(QStringLiteral("Empty"), groups));
    EXPECT_FALSE(hasProxies(QStringLiteral("Gone"), groups));
    EXPECT_FALSE(hasProxies(std::nullopt, groups));
    EXPECT_EQ(resolveSelection(false, QStringLiteral("Empty"), groups, {}), Selection{});

    // Texts without proxies.
    EXPECT_EQ(cardText(false, true, QStringLiteral("expired"), Selection{}), appLocalizations().clickToUpdateNodes());
    // Without proxies the second flag decides first: when true it hides even a given message, as
    // above. When false the message is shown, and invalidSubscription() only stands in for a
    // missing one.
    EXPECT_EQ(cardText(false, false, QStringLiteral("expired"), Selection{}), QStringLiteral("expired"));
    EXPECT_EQ(cardText(false, false, std::nullopt, Selection{}), appLocalizations().invalidSubscription());
    // One true flag is enough, whichever it is; each is tried alone and then none.
    EXPECT_TRUE(isAvailable(true, false, false));
    EXPECT_TRUE(isAvailable(false, true, false));
    EXPECT_TRUE(isAvailable(false, false, true));
    EXPECT_FALSE(isAvailable(false, false, false));
}

TEST(ProxySelectorRules, DelayPillAndSizes)
{
    struct Case {
        std::optional<int> delay;
        std::optional<QRgb> color;
    };
    // The values sit on the edges of the bands: below 100 is green, 100 to 199 orange, 200 and up
    // red. Zero, a negative value and no value at all give no pill.
    for (const Case &c : {Case{99, kGreen}, Case{100, kOrange}, Case{199, kOrange}, Case{200, kRed}, Case{0, std::nullopt},
                          Case{-1, std::nullopt}, Case{std::nullopt, std::nullopt}}) {
        // An absent delay is traced as -999, since -1 is a case of its own.
        SCOPED_TRACE(c.delay.value_or(-999));
        const auto pill = delayPill(c.delay);
        // Must stop the test on a mismatch: a pill without an expected colour would make the next
        // check read an empty optional.
        ASSERT_EQ(pill.has_value(), c.color.has_value());
        if (pill)
            EXPECT_EQ(pill->color.rgba(), *c.color);
    }
    EXPECT_EQ(delayPill(85)->text, QStringLiteral("85ms"));
    // Compact ends just below 400; 400 itself already gets the full size.
    EXPECT_TRUE(isCompact(399));
    EXPECT_FALSE(isCompact(400));
    EXPECT_EQ(messageStyleFor(1).icon, QStringLiteral("check_circle"));
    EXPECT_EQ(messageStyleFor(2).foreground.rgba(), kRed);
    EXPECT_EQ(messageStyleFor(7).icon, QStringLiteral("info"));
    EXPECT_NEAR(messageStyleFor(3).background.alphaF(), 0.12, 0.01);
}

TEST(ProxySelectorRules, LatencyTestGroup)
{
    const QStringList groups{QStringLiteral("Proxy"), QStringLiteral("Auto")};
    struct Case {
        const char *name;
        std::optional<QString> view;
        QStringList groups;
        std::optional<QString> profileGroup;
        std::optional<QString> expected;
    };
    // The view's group is returned as it stands: GLOBAL is not in the list and still wins. The
    // profile's group counts only if it is listed, so "Gone" falls back to "Proxy". With an empty
    // list even a named profile group gives nothing.
    const QList<Case> cases = {
        {"the view's group first", QStringLiteral("GLOBAL"), groups, QStringLiteral("Auto"), QStringLiteral("GLOBAL")},
        {"the profile's current group", std::nullopt, groups, QStringLiteral("Auto"), QStringLiteral("Auto")},
        {"unknown profile group: the first", std::nullopt, groups, QStringLiteral("Gone"), QStringLiteral("Proxy")},
        {"no groups: nothing", std::nullopt, {}, QStringLiteral("Auto"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(latencyTestGroup(c.view, c.groups, c.profileGroup), c.expected);
    }
}

// The sheet's list: every group with its proxies, each proxy's delay as the
// card's pill shows it under the group's test address.
TEST(ProxySelectorRules, SheetGroupsCarryTheDelayTexts)
{
    Group pick;
    pick.name = QStringLiteral("Pick");
    pick.now = QStringLiteral("b");
    pick.testUrl = QStringLiteral("http://t");
    pick.all = {Proxy{QStringLiteral("a"), {}, {}}, Proxy{QStringLiteral("b"), {}, {}}, Proxy{QStringLiteral("c"), {}, {}}};
    // Stands in for the delay lookup, and checks on each call that the group's address is handed
    // along with the proxy. Each return spells out std::optional<int> because the lambda's return
    // type is deduced and all of them have to agree.
    const QVariantList groups = proxy_selector::sheetGroups({pick}, [](const QString &proxy, const std::optional<QString> &url) {
        EXPECT_EQ(url, std::optional<QString>(QStringLiteral("http://t")));
        if (proxy == QLatin1String("a"))
            return std::optional<int>(85);
        if (proxy == QLatin1String("b"))
            return std::optional<int>(-1);
        return std::optional<int>();
    });
    // The size is asserted before indexing, as reading past the end of a QList is undefined.
    ASSERT_EQ(groups.size(), 1);
    const QVariantMap group = groups[0].toMap();
    EXPECT_EQ(group.value(QStringLiteral("name")).toString(), QStringLiteral("Pick"));
    EXPECT_EQ(group.value(QStringLiteral("now")).toString(), QStringLiteral("b"));
    const QVariantList proxies = group.value(QStringLiteral("proxies")).toList();
    ASSERT_EQ(proxies.size(), 3);
    EXPECT_EQ(proxies[0].toMap().value(QStringLiteral("delayText")).toString(), QStringLiteral("85ms"));
    // fromRgba keeps the alpha of the constant, which the plain QColor(QRgb) constructor would
    // ignore.
    EXPECT_EQ(proxies[0].toMap().value(QStringLiteral("delayColor")).value<QColor>(), QColor::fromRgba(proxy_selector::kGreen));
    EXPECT_TRUE(proxies[1].toMap().value(QStringLiteral("delayText")).toString().isEmpty()) << "a failed test";
    EXPECT_TRUE(proxies[2].toMap().value(QStringLiteral("delayText")).toString().isEmpty()) << "never tested";
}
