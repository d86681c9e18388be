// The account centre's rules as tables: e-mail masking, expiry and days
// left with the actions they bring, usage levels, devices, the page's error
// texts, which help entries show and their badges, the top-up amount input
// and submit values, the more page's tiles and the address rule.
#include "l10n/l10n.h"
#include "pages/account/account_rules.h"
#include "pagekit/panelkit/reset_offer.h"

#include <gtest/gtest.h>

namespace {

// Checks the account rules as plain functions, mostly through tables that place a value on each
// side of a limit. The time is a fixed number of milliseconds passed in by the caller, so day
// counts do not depend on when the tests run. Subscriptions are built relative to that moment,
// while expiry times are kept in seconds. Most user card checks build a subscription, turn it into
// card values and compare the fields the page would show; the remaining cases call their rule
// directly.
constexpr qint64 kRulesNowMs = 1'750'000'000'000LL;
constexpr qint64 kHourSec = 3600;

// Builds a subscription with a plan whose expiry lies the given number of seconds after the fixed
// time, or before it when negative. Without a number the expiry stays unset, which means it does
// not run out. Unless told otherwise nothing is used of an allowance of 100 GB, counted as 2^30
// bytes each.
SubscribeInfo rulesSubscription(std::optional<qint64> expiresInSeconds, qint64 used = 0, qint64 total = 100LL << 30)
{
    SubscribeInfo s;
    s.plan.id = 3;
    s.plan.name = QStringLiteral("Pro");
    // The fixed time is in milliseconds and the expiry in seconds, hence the division. An offset
    // of -1 gives 1,749,999,999.
    if (expiresInSeconds)
        s.expiredAt = kRulesNowMs / 1000 + *expiresInSeconds;
    s.u = used;
    s.transferEnable = total;
    return s;
}

UserInfo rulesUser()
{
    UserInfo u;
    u.email = QStringLiteral("jane@example.com");
    return u;
}

} // namespace

TEST(AccountRules, MaskEmail)
{
    // What remains is the first character of the name, four stars, and the domain from the last
    // character before its first dot: mail.example.org becomes l.example.org. Without a dot the
    // domain disappears entirely, and an empty name leaves just the stars. Text without exactly
    // one @ is returned unchanged.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a@b.com", "a****b.com"},
        {"abc@mail.example.org", "a****l.example.org"},
        {"no-at-sign", "no-at-sign"},
        {"a@b@c.com", "a@b@c.com"},
        {"abc@localhost", "a****"},
        {"@example.com", "****e.com"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskEmail(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(AccountRules, ExpiryDaysLeftAndRenewalActions)
{
    const auto &l = appLocalizations();
    // Days are cut toward zero, so 12 hours ahead and 12 hours past both give 0, and 36 hours past
    // gives -1. The extra 60 seconds keep the 3 and 8 day rows clear of the whole-day edge.
    // Renewal is due at 3 days but not at 8.
    const struct {
        const char *name;
        std::optional<qint64> expiresIn;
        qint64 days;
        bool renewalDue;
        bool pastExpiry;
        QString renewText;
    } cases[] = {
        {"12 h ahead", 12 * kHourSec, 0, true, false, l.todayExpired()},
        {"12 h past", -12 * kHourSec, 0, true, true, l.todayExpired()},
        {"36 h past", -36 * kHourSec, -1, true, true, l.alreadyExpired()},
        {"3 days ahead", 3 * 24 * kHourSec + 60, 3, true, false, l.remainingDaysPrefix(QStringLiteral("3"))},
        {"8 days ahead", 8 * 24 * kHourSec + 60, 8, false, false, QString()},
    };
    for (const auto &c : cases) {
        SubscribeInfo s = rulesSubscription(c.expiresIn);
        // A reset day is needed for the reset row to have something to show. Without it the row's
        // text is empty, as the last check of this case expects.
        s.resetDay = 5;
        const UserCardValues v = userCardValues(rulesUser(), s, kRulesNowMs, true);
        EXPECT_EQ(v.daysLeft, c.days) << c.name;
        EXPECT_EQ(v.renewalDue, c.renewalDue) << c.name;
        // The row 12 hours past tells the two texts apart: the expiry line already says expired,
        // while the renewal text still speaks of today because the day count is 0.
        EXPECT_EQ(v.expiryText == l.expired(), c.pastExpiry) << c.name;
        EXPECT_EQ(v.action, c.renewalDue ? UserCardValues::Action::renew : UserCardValues::Action::none) << c.name;
        EXPECT_EQ(v.renewText, c.renewText) << c.name;
        // The next reset shows only while no renewal is due.
        EXPECT_EQ(v.showResetRow, !c.renewalDue) << c.name;
    }
    const UserCardValues infinite = userCardValues(rulesUser(), rulesSubscription(std::nullopt), kRulesNowMs, true);
    EXPECT_EQ(infinite.expiryText, l.noExpired());
    EXPECT_FALSE(infinite.renewalDue);
    // The 8-day expiry reads as a date.
    const UserCardValues later = userCardValues(rulesUser(), rulesSubscription(8 * 24 * kHourSec + 60), kRulesNowMs, true);
    // Only the length is checked, ten characters as in a date with a four-digit year and two-digit
    // month and day.
    EXPECT_EQ(later.expiryText.size(), 10);
    EXPECT_EQ(later.resetRowText, QString());
}

TEST(AccountRules, PurchaseActionsFollowThePlanAndTheStoreSwitch)
{
    SubscribeInfo noPlan = rulesSubscription(std::nullopt);
    // A default plan stands for having none. The purchase action then depends solely on the store
    // switch, the last argument.
    noPlan.plan = SubscriptionPlan{};
    EXPECT_EQ(userCardValues(rulesUser(), noPlan, kRulesNowMs, true).action, UserCardValues::Action::buy);
    EXPECT_EQ(userCardValues(rulesUser(), noPlan, kRulesNowMs, false).action, UserCardValues::Action::none);

    // Low traffic on a running plan offers the reset, not with the store off.
    SubscribeInfo low = rulesSubscription(30 * 24 * kHourSec, 99LL << 30);
    const UserCardValues offered = userCardValues(rulesUser(), low, kRulesNowMs, true);
    EXPECT_TRUE(offered.showReset);
    EXPECT_EQ(offered.action, UserCardValues::Action::none);
    const UserCardValues storeOff = userCardValues(rulesUser(), low, kRulesNowMs, false);
    EXPECT_FALSE(storeOff.showReset);
    EXPECT_EQ(storeOff.action, UserCardValues::Action::none);
    // The same low traffic, but expired 36 hours ago: a reset would not help a plan that is no
    // longer running, so none is offered.
    SubscribeInfo expiredLow = rulesSubscription(-36 * kHourSec, 99LL << 30);
    EXPECT_FALSE(userCardValues(rulesUser(), expiredLow, kRulesNowMs, true).showReset);
}

// The user card and the dashboard's subscription card share one offer rule:
// a subscription without an expiry (none or 0) is never offered the reset.
TEST(AccountRules, ResetOfferIsTheSharedRule)
{
    const qint64 low = 99LL << 30;
    const struct {
        const char *name;
        SubscribeInfo info;
        bool offered;
    } cases[] = {
        {"running, low", rulesSubscription(30 * 24 * kHourSec, low), true},
        {"running, plenty left", rulesSubscription(30 * 24 * kHourSec, 10LL << 30), false},
        {"no expiry, low", rulesSubscription(std::nullopt, low), false},
        {"expiry 0, low", [] {
             SubscribeInfo s = rulesSubscription(std::nullopt, 99LL << 30);
             // An expiry of 0 is a set value, unlike the unset one in the row before, and the rule
             // has to treat the two alike.
             s.expiredAt = 0;
             return s;
         }(),
         false},
        {"just expired, low", rulesSubscription(-1, low), false},
        {"no plan, low", [] {
             // Low traffic and a running expiry would be enough for the offer, so the missing plan
             // alone must prevent it.
             SubscribeInfo s = rulesSubscription(30 * 24 * kHourSec, 99LL << 30);
             s.plan = SubscriptionPlan{};
             return s;
         }(),
         false},
    };
    for (const auto &c : cases) {
        const UserCardValues v = userCardValues(rulesUser(), c.info, kRulesNowMs, true);
        // The store is open here, so the offer and its display must agree with each other and with
        // the function called directly. With the store closed the display alone is known to be
        // held back.
        EXPECT_EQ(v.resetOffered, c.offered) << c.name;
        EXPECT_EQ(v.showReset, c.offered) << c.name;
        EXPECT_EQ(shouldShowResetTrafficButton(c.info, kRulesNowMs), c.offered) << c.name;
    }
}

TEST(AccountRules, UsageLevelsAndPercent)
{
    const qint64 gb = 1LL << 30;
    // Each limit still belongs to the lower level: exactly 0.7 is primary and exactly 0.9 is
    // orange. Adding 1024 bytes tips the level while the rounded percentage stays the same. A
    // ratio of -1 marks rows whose ratio is not compared.
    const struct {
        const char *name;
        qint64 used;
        qint64 total;
        UserCardValues::Level level;
        const char *percent;
        double ratio;
    } cases[] = {
        {"0.7 exactly", 7 * gb, 10 * gb, UserCardValues::Level::primary, "70%", 0.7},
        {"just above 0.7", 7 * gb + 1024, 10 * gb, UserCardValues::Level::orange, "70%", -1},
        {"0.9 exactly", 9 * gb, 10 * gb, UserCardValues::Level::orange, "90%", 0.9},
        {"just above 0.9", 9 * gb + 1024, 10 * gb, UserCardValues::Level::error, "90%", -1},
        {"allowance 0", 5 * gb, 0, UserCardValues::Level::primary, "0%", 0},
        {"over the allowance", 12 * gb, 10 * gb, UserCardValues::Level::error, "100%", 1},
    };
    for (const auto &c : cases) {
        const UserCardValues v = userCardValues(rulesUser(), rulesSubscription(std::nullopt, c.used, c.total), kRulesNowMs, true);
        EXPECT_EQ(v.level, c.level) << c.name;
        EXPECT_EQ(v.percentText, QString::fromUtf8(c.percent)) << c.name;
        // Usage above the allowance is capped: 12 of 10 GB gives a ratio of 1 and 100%, not 1.2.
        // An allowance of 0 gives a ratio of 0 instead of a division by zero.
        if (c.ratio >= 0)
            EXPECT_DOUBLE_EQ(v.usageRatio, c.ratio) << c.name;
    }
    // With no allowance the level and percentage stay at their lowest, but the traffic text still
    // reports the 5 GB that were used.
    const UserCardValues none = userCardValues(rulesUser(), rulesSubscription(std::nullopt, 5 * gb, 0), kRulesNowMs, true);
    EXPECT_EQ(none.trafficText, QStringLiteral("5.00 GB / 0.00 GB"));
}

TEST(AccountRules, DevicesRow)
{
    SubscribeInfo s = rulesSubscription(std::nullopt);
    // A limit that is not set hides the row altogether, whereas the limit of 0 below shows it and
    // reads as unlimited.
    EXPECT_FALSE(userCardValues(rulesUser(), s, kRulesNowMs, true).showDevices);
    s.deviceLimit = 0;
    s.aliveIp = 2;
    UserCardValues v = userCardValues(rulesUser(), s, kRulesNowMs, true);
    EXPECT_TRUE(v.showDevices);
    EXPECT_EQ(v.devicesText, QStringLiteral("2 / ") + appLocalizations().unlimited());
    s.deviceLimit = 5;
    // A missing number of devices in use counts as 0.
    s.aliveIp.reset();
    EXPECT_EQ(userCardValues(rulesUser(), s, kRulesNowMs, true).devicesText, QStringLiteral("0 / 5"));
}

TEST(AccountRules, ErrorMessages)
{
    const auto &l = appLocalizations();
    // Network failures are recognised by words inside the text and replaced by a translated
    // message. When both words occur, the timeout wins, as the third check shows.
    EXPECT_EQ(formatAccountErrorMessage(QStringLiteral("Exception: SocketException: Failed host lookup")), l.networkConnectionFailed());
    EXPECT_EQ(formatAccountErrorMessage(QStringLiteral("TimeoutException after 0:00:10")), l.networkConnectionTimeout());
    EXPECT_EQ(formatAccountErrorMessage(QStringLiteral("SocketException then TimeoutException")), l.networkConnectionTimeout());
    // The prefix is removed as often as it is repeated, and the rest of an unrecognised text is
    // shown as it is.
    EXPECT_EQ(formatAccountErrorMessage(QStringLiteral("Exception: Exception: Plan gone")), QStringLiteral("Plan gone"));
}

TEST(AccountRules, SupportEntriesFollowTheRemoteConfiguration)
{
    auto keys = [](const RemoteConfig *config, bool mobile) { return supportEntryKeys(config, mobile).join(QLatin1Char(',')); };
    // Having no configuration differs from having an empty one. Without any, traffic details and
    // tickets are shown; with an object that lacks their keys they are hidden. The knowledge entry
    // stays in both cases and goes only when it is switched off, as in the third configuration.
    EXPECT_EQ(keys(nullptr, false), QStringLiteral("orders,traffic_detail,tickets,invite,knowledge,change_password"));
    EXPECT_EQ(keys(nullptr, true), QStringLiteral("orders,traffic_detail,tickets,invite,knowledge,change_password,tools"));

    const RemoteConfig withoutKeys = RemoteConfig::fromJson(Json::object());
    EXPECT_EQ(keys(&withoutKeys, false), QStringLiteral("orders,invite,knowledge,change_password"));

    const RemoteConfig allOff = RemoteConfig::fromJson(Json{{"TrafficDetails", 0}, {"OnlineTicket", 0}, {"KnowledgeCenter", 0},
                                                            {"crisp", ""}, {"host_source", ""}, {"Customer", ""}});
    EXPECT_EQ(keys(&allOff, false), QStringLiteral("orders,invite,change_password"));
    // The tools entry depends on the mobile flag alone and comes last, even with every switch off.
    EXPECT_EQ(keys(&allOff, true), QStringLiteral("orders,invite,change_password,tools"));

    // A switch may arrive as the number 1 or as the text "1", and either turns the entry on. The
    // knowledge key is left out here, yet its entry is expected.
    const RemoteConfig allOn = RemoteConfig::fromJson(Json{{"TrafficDetails", 1}, {"OnlineTicket", "1"}, {"crisp", "abc"},
                                                           {"host_source", "https://example.com"}, {"Customer", "https://t.me/x"}});
    EXPECT_EQ(keys(&allOn, false),
              QStringLiteral("orders,traffic_detail,tickets,customer_service,website,group,invite,knowledge,change_password"));

    // the second dialect's servers have no traffic statistics to show
    EXPECT_EQ(supportEntryKeys(&allOn, false, true).join(QLatin1Char(',')),
              QStringLiteral("orders,tickets,customer_service,website,group,invite,knowledge,change_password"));
    EXPECT_EQ(supportEntryKeys(nullptr, false, true).join(QLatin1Char(',')), QStringLiteral("orders,tickets,invite,knowledge,change_password"));

    // The gift card entry appears for each of these exchange values, including 5, which has no
    // route of its own in the gift-card box tests. The configurations above carry no exchange
    // value and bring no such entry.
    for (int exchange : {1, 2, 5}) {
        const RemoteConfig c = RemoteConfig::fromJson(Json{{"exchange", exchange}});
        EXPECT_TRUE(supportEntryKeys(&c, false).contains(QStringLiteral("gift_card"))) << exchange;
    }
    EXPECT_EQ(supportEntryGroup(QStringLiteral("group")), 0);
    EXPECT_EQ(supportEntryGroup(QStringLiteral("gift_card")), 1);
    EXPECT_EQ(supportEntryGroup(QStringLiteral("tools")), 2);
}

TEST(AccountRules, Badges)
{
    // Zero and a negative count give no pill at all, and counts above 99 are shortened to 99+.
    const struct {
        int count;
        const char *pill;
    } pills[] = {{-1, ""}, {0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}};
    for (const auto &c : pills)
        EXPECT_EQ(countPillText(c.count), QString::fromUtf8(c.pill)) << c.count;
    // The dot stands in for an unknown count, given as -1. Once a count is known it takes
    // precedence, so three open tickets give no dot even when something is unread.
    EXPECT_TRUE(showUnreadDot(-1, true));
    EXPECT_FALSE(showUnreadDot(-1, false));
    EXPECT_FALSE(showUnreadDot(3, true));

    // Which entry carries which pill: orders the unpaid orders, tickets the
    // open tickets (and the dot without a count), nothing else either.
    const struct {
        // The rows give orders and tickets different counts, so a pill taken from the wrong one
        // would show. An entry of any other kind must stay empty whatever the counts are.
        const char *key;
        int orders, tickets;
        bool unread;
        const char *pill;
        bool dot;
    } entries[] = {
        {"orders", 100, 3, true, "99+", false},
        {"orders", 0, 3, true, "", false},
        {"tickets", 100, 3, true, "3", false},
        {"tickets", 5, -1, true, "", true},
        {"tickets", 5, 0, false, "", false},
        {"invite", 5, 3, true, "", false},
        {"traffic_detail", 5, 3, true, "", false},
    };
    for (const auto &e : entries) {
        const SupportEntryBadge badge = supportEntryBadge(QString::fromLatin1(e.key), e.orders, e.tickets, e.unread);
        EXPECT_EQ(badge.pill, QString::fromUtf8(e.pill)) << e.key << " " << e.orders << " " << e.tickets;
        EXPECT_EQ(badge.dot, e.dot) << e.key << " " << e.tickets;
    }
}

TEST(AccountRules, OpenableAddresses)
{
    const struct {
        const char *address;
        bool ok;
    } cases[] = {
        {"https://example.com/path?q=1", true}, {" http://example.com ", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},         {"example.com", false},         {"http://", false},
        {"myapp://open", false},                {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isOpenableWebAddress(QString::fromUtf8(c.address)), c.ok) << c.address;
}

TEST(AccountRules, AmountInputAndCents)
{
    // Filtering stops at the first character that does not fit and drops the rest, so 12a3 becomes
    // 12 rather than 123. Two decimals and nine whole digits are the most that is kept. The row
    // 0.29 catches cents computed in binary floating point, where 0.29 times 100 falls just under
    // 29 and would be cut to 28.
    const struct {
        const char *typed;
        const char *kept;
        std::optional<qint64> cents;
    } cases[] = {
        {"12.345", "12.34", 1234}, {"0.99", "0.99", 99}, {"1", "1", 100},     {"1.", "1.", 100},
        {".", ".", std::nullopt},  {"0", "0", std::nullopt}, {"12a3", "12", 1200}, {"0.29", "0.29", 29},
        {"1234567890", "123456789", 12345678900LL}, {"", "", std::nullopt},
    };
    for (const auto &c : cases) {
        const QString kept = filterAmountText(QString::fromUtf8(c.typed));
        EXPECT_EQ(kept, QString::fromUtf8(c.kept)) << c.typed;
        // Parsing is given the filtered text, never the raw input. Zero and a lone point yield no
        // amount, so callers need not treat 0 cents separately.
        EXPECT_EQ(parseAmountCents(kept), c.cents) << c.typed;
    }
}

TEST(AccountRules, TopUpSummary)
{
    PaymentMethod tenPercent;
    tenPercent.id = 4;
    tenPercent.handlingFeePercent = QStringLiteral("10");
    // 10 percent of 1000 cents is a fee of 100, which makes 1100 to pay. Without a method, as in
    // the next summary, the fee is 0 and the amount is paid as it stands.
    TopUpSummary s = topUpSummary(1000, tenPercent);
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.fee, 100);
    EXPECT_EQ(s.pay, 1100);
    s = topUpSummary(1000, std::nullopt);
    EXPECT_EQ(s.fee, 0);
    EXPECT_EQ(s.pay, 1000);
    // One cent below the minimum of 100 makes the summary invalid, and so does a missing amount,
    // even with a method chosen.
    EXPECT_FALSE(topUpSummary(99, tenPercent).valid);
    EXPECT_FALSE(topUpSummary(std::nullopt, tenPercent).valid);
}

TEST(AccountRules, MoreTilesAndShownLinks)
{
    // Each width limit still belongs to the smaller number of tiles: 380 gives 3 and 381 gives 4.
    // The steps go from 5 straight to 7, so no width in the table gives 6.
    const struct {
        double width;
        int tiles;
    } cases[] = {{380, 3}, {381, 4}, {600, 4}, {601, 5}, {900, 5}, {901, 7}, {1200, 7}, {1201, 8}};
    for (const auto &c : cases)
        EXPECT_EQ(moreTilesPerRow(c.width), c.tiles) << c.width;

    MoreLinkGroup group;
    group.list = {MoreLink{QStringLiteral("a"), {}, QStringLiteral("https://a"), false},
                  MoreLink{QStringLiteral("b"), {}, QStringLiteral("https://b"), true}};
    ASSERT_EQ(moreShownLinks(group).size(), 1);
    EXPECT_EQ(moreShownLinks(group).first().text, QStringLiteral("b"));
    // Removes the one link that is shown. The hidden link alone must give an empty list, which
    // lets the more page leave out the whole group.
    group.list.removeLast();
    EXPECT_TRUE(moreShownLinks(group).isEmpty());
}
