// The invite page's rules without a panel: the invite link in both dialects,
// the copy text, the statistics boxes, the transfer amount and the
// withdrawal methods; the traffic card's rate badge and byte texts.
#include "models/remote_config.h"
#include "pages/invite/invite_rules.h"
#include "pages/invite/traffic_detail_vm.h"
#include "pagekit/panelkit/panel_formats.h"

#include <gtest/gtest.h>

namespace {

// Feeds fixed inputs to the invite page's stateless helpers and compares the returned texts and
// values. The rules with many shapes of input are written as tables of cases that one loop runs
// through a single call, printing the input on a mismatch. The link tests build their
// configuration with inviteConfig, whose flag picks the dialect, and pass a panel address beside
// it. No panel, clock or page object takes part, so the tests share no state and can run in any
// order.
RemoteConfig inviteConfig(const char *inviteLink, bool second)
{
    RemoteConfig c;
    c.inviteLink = QString::fromUtf8(inviteLink);
    // The type text is what selects the second dialect; left at its default, the configuration
    // counts as the primary one.
    if (second)
        c.type = QStringLiteral("PPanel");
    return c;
}

} // namespace

// A link that ends in "=" takes the code directly. Otherwise the code comes as a parameter of its
// own, named "code" in the primary dialect and "invite" in the second, joined with "?" when the
// link has no query and with "&" when it has one: "r?lang=en" becomes "r?lang=en&code=AB12".
TEST(InviteLink, InviteLinkOfTheConfigurationTakesTheCodeByItsShape)
{
    struct Case {
        const char *inviteLink;
        bool second;
        const char *expected;
    };
    const Case cases[] = {
        {"https://shop.test/register?ref=", false, "https://shop.test/register?ref=AB12"},
        {"https://shop.test/register?ref=", true, "https://shop.test/register?ref=AB12"},
        {"https://shop.test/register", false, "https://shop.test/register?code=AB12"},
        {"https://shop.test/register", true, "https://shop.test/register?invite=AB12"},
        {"https://shop.test/r?lang=en", false, "https://shop.test/r?lang=en&code=AB12"},
        {"https://shop.test/r?lang=en", true, "https://shop.test/r?lang=en&invite=AB12"},
        {"https://shop.test/?code=x&y", false, "https://shop.test/?code=x&yAB12"},
        {"https://shop.test/#/auth?invite=", true, "https://shop.test/#/auth?invite=AB12"},
    };
    // A valid panel address on another host: the expected links all stay on shop.test, which shows
    // that a configured link wins over the panel's own address.
    const std::optional<QString> base = QStringLiteral("https://panel.test/api/v1");
    for (const auto &c : cases) {
        const RemoteConfig config = inviteConfig(c.inviteLink, c.second);
        EXPECT_EQ(generateInviteLink(QStringLiteral("AB12"), &config, base), QString::fromUtf8(c.expected)) << c.inviteLink << " second=" << c.second;
    }
}

TEST(InviteLink, WithoutInviteLinkThePanelOriginIsUsedAndThePathDropped)
{
    struct Case {
        // A missing address, an empty one and one without scheme and host ("panel") end alike:
        // there is no origin to build on, so the bare code comes back.
        std::optional<QString> base;
        int dialect; // 0 no configuration, 1 primary, 2 second
        const char *expected;
    };
    const Case cases[] = {
        {QStringLiteral("https://panel.test/api/v1"), 1, "https://panel.test/#/register?code=AB12"},
        {QStringLiteral("https://panel.test/api/v1"), 2, "https://panel.test/#/auth?invite=AB12"},
        {QStringLiteral("https://panel.test/api/v1"), 0, "https://panel.test/#/register?code=AB12"},
        {QStringLiteral("https://panel.test:8080/api/v1"), 1, "https://panel.test:8080/#/register?code=AB12"},
        {QStringLiteral("https://panel.test:443/api/v1"), 1, "https://panel.test/#/register?code=AB12"},
        {QStringLiteral("http://user:pw@10.0.0.2:8000/v1?x=1#f"), 2, "http://10.0.0.2:8000/#/auth?invite=AB12"},
        {std::nullopt, 1, "AB12"},
        {QString(), 2, "AB12"},
        {QStringLiteral("panel"), 1, "AB12"},
    };
    for (const auto &c : cases) {
        const RemoteConfig config = inviteConfig("", c.dialect == 2);
        // A null configuration is a different input from an empty one, but it must give the
        // primary dialect's route and not fail.
        const RemoteConfig *held = c.dialect == 0 ? nullptr : &config;
        EXPECT_EQ(generateInviteLink(QStringLiteral("AB12"), held, c.base), QString::fromUtf8(c.expected)) << c.base.value_or(QStringLiteral("<none>")).toStdString();
    }
}

// Copying differs from generateInviteLink when no invite link is configured: the address here is
// valid, yet the bare code is copied, not a link on the panel's origin.
TEST(InviteLink, CopyPutsTheLinkOnlyWhenInviteLinkIsSet)
{
    const std::optional<QString> base = QStringLiteral("https://panel.test/api/v1");
    EXPECT_EQ(inviteCopyText(QStringLiteral("AB12"), inviteConfig("", false), base), QStringLiteral("AB12"));
    EXPECT_EQ(inviteCopyText(QStringLiteral("AB12"), inviteConfig("https://shop.test/r", false), base), QStringLiteral("https://shop.test/r?code=AB12"));
}

// The numbers arrive by position: invite count, total commission, pending commission, rate. The
// two amounts are in cents, so 1500 reads "¥15.00"; the count and the rate are shown as they are.
TEST(InviteStats, FourNumbersFillTheBoxesAndMissingOnesReadADash)
{
    // This is an en dash, not the hyphen of the keyboard; the comparison fails if one is put for
    // the other.
    const QString dash = QStringLiteral("\u2013");
    const InviteStatTexts full = inviteStatTexts({3, 1500, 250, 20}, QStringLiteral("¥"));
    EXPECT_EQ(full.inviteCount, QStringLiteral("3"));
    EXPECT_EQ(full.totalCommission, QStringLiteral("¥15.00"));
    EXPECT_EQ(full.pendingCommission, QStringLiteral("¥2.50"));
    EXPECT_EQ(full.commissionRate, QStringLiteral("20%"));

    // A short list fills the boxes from the front, and the positions it does not reach get the
    // dash.
    const InviteStatTexts two = inviteStatTexts({3, 1500}, QStringLiteral("¥"));
    EXPECT_EQ(two.inviteCount, QStringLiteral("3"));
    EXPECT_EQ(two.totalCommission, QStringLiteral("¥15.00"));
    EXPECT_EQ(two.pendingCommission, dash);
    EXPECT_EQ(two.commissionRate, dash);

    const InviteStatTexts none = inviteStatTexts({}, QStringLiteral("$"));
    EXPECT_EQ(none.inviteCount, dash);
    EXPECT_EQ(none.totalCommission, dash);

    // A fifth number is ignored. Zero is a value and not a gap, so it reads "$0.00", and a
    // negative amount carries its sign after the currency symbol.
    const InviteStatTexts extra = inviteStatTexts({1, -5, 0, 7, 99}, QStringLiteral("$"));
    EXPECT_EQ(extra.totalCommission, QStringLiteral("$-0.05"));
    EXPECT_EQ(extra.pendingCommission, QStringLiteral("$0.00"));
    EXPECT_EQ(extra.commissionRate, QStringLiteral("7%"));
}

// The form of the text is judged before the balance, and exactly one of cents and error is filled.
// Parsing has to be exact: in binary floating point 0.29 * 100 falls just below 29, so cutting it
// to an integer would transfer 28 cents.
TEST(TransferAmount, ReadIntoWholeCentsAgainstTheBalance)
{
    const QString please = QStringLiteral("Please input the amount");
    const QString more = QStringLiteral("Amount to transfer cannot be greater than the current commission balance");
    struct Case {
        const char *input;
        std::optional<qint64> cents;
        // Points at one of the two messages above; null stands for an accepted amount, whose error
        // text must be empty.
        const QString *error;
    };
    // Blanks around the number and a missing leading zero are accepted. A third decimal, an
    // exponent, a comma, zero and a sign are not. The fourteen-digit number also gets the "please"
    // message, although it is larger than the balance.
    const Case cases[] = {
        {"12.34", 1234, nullptr},  {" 12.34 ", 1234, nullptr}, {"0.29", 29, nullptr},     {"12", 1200, nullptr},
        {"12.3", 1230, nullptr},   {".5", 50, nullptr},        {"12.35", {}, &more},      {"13", {}, &more},
        {"12.341", {}, &please},   {"0.004", {}, &please},     {"0", {}, &please},        {"0.00", {}, &please},
        {"-1", {}, &please},       {"", {}, &please},          {"   ", {}, &please},     {"NaN", {}, &please},
        {"1e2", {}, &please},      {".", {}, &please},         {"1,5", {}, &please},      {"99999999999999", {}, &please},
    };
    for (const auto &c : cases) {
        // The balance is 1234 cents, so "12.34" may move all of it and "12.35" is one cent too
        // much.
        const TransferAmount amount = parseTransferAmount(QString::fromUtf8(c.input), 1234);
        EXPECT_EQ(amount.cents, c.cents) << c.input;
        EXPECT_EQ(amount.error, c.error ? *c.error : QString()) << c.input;
    }
}

// An empty list and no list are different answers, and the page depends on it: for the first it
// says that withdrawal is disabled, for the second that the server's data has the wrong format.
// Elements that are numbers become their text, so 1 reads "1".
TEST(WithdrawMethods, TheListsElementsAsTextOrNoneWhenNoList)
{
    EXPECT_EQ(withdrawMethodsFrom(Json{{"withdraw_methods", Json::array({1, 2})}}), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(withdrawMethodsFrom(Json{{"withdraw_methods", Json::array({"alipay", "usdt"})}, {"currency_symbol", "$"}}),
              QStringList({QStringLiteral("alipay"), QStringLiteral("usdt")}));
    EXPECT_EQ(withdrawMethodsFrom(Json{{"withdraw_methods", Json::array()}}), QStringList());
    // A single text is not taken as a list of one, and below an array in place of the object is
    // refused in the same way.
    EXPECT_EQ(withdrawMethodsFrom(Json{{"withdraw_methods", "alipay"}}), std::nullopt);
    EXPECT_EQ(withdrawMethodsFrom(Json{{"currency_symbol", "$"}}), std::nullopt);
    EXPECT_EQ(withdrawMethodsFrom(Json::array({1})), std::nullopt);
}

TEST(TrafficCardTexts, RateBadgeAndByteCounts)
{
    // The rate is passed on as text and not reformatted, so "1.0" keeps its zero.
    EXPECT_EQ(TrafficDetailVM::rateText(QStringLiteral("1.5")), QStringLiteral("Magnification:1.5x"));
    EXPECT_EQ(TrafficDetailVM::rateText(QStringLiteral("1.0")), QStringLiteral("Magnification:1.0x"));
    // The unit is chosen from the byte count before rounding. That is why 1048575, one byte short
    // of a megabyte, reads "1024.00 KB" and not "1.00 MB". Plain bytes carry no decimals.
    const std::pair<qint64, const char *> bytes[] = {{0, "0 B"},           {1023, "1023 B"},          {1024, "1.00 KB"},
                                                     {1048575, "1024.00 KB"}, {1048576, "1.00 MB"}, {1073741823, "1024.00 MB"},
                                                     {1073741824, "1.00 GB"}};
    for (const auto &[count, text] : bytes)
        EXPECT_EQ(formatBytes(count), QString::fromUtf8(text)) << count;
}
