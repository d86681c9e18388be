/*
 * Checks the helpers that turn remote and user settings into a user agent, a test address, a
 * primary colour and view sizes. Most tests are tables: a row holds optional inputs, where nullopt
 * is an absent setting and blank text a present but empty one, and a loop compares the result.
 * Where a refused setting is to be logged, each row has its own log capture, so that messages from
 * one row do not count for the next.
 */
#include "common/primary_color.h"
#include "common/test_url.h"
#include "common/user_agent.h"
#include "common/view_constants.h"

#include "log_capture.h"

#include <gtest/gtest.h>

namespace {

using OptText = std::optional<QString>;

TEST(SubscriptionUserAgent, Table)
{
    struct Case {
        OptText version, remote, tag;
        const char *expected;
    };
    // Inputs are trimmed, and a blank remote text counts as none. A remote text with a version of
    // its own, such as MyClient/V3, gets no second one. One with a Platform/ token is kept as it
    // stands, so Foo Platform/ios gains neither 2.0.1 nor another platform.
    const Case cases[] = {
        {QStringLiteral("1.2.3"), std::nullopt, std::nullopt, "vessimor/v1.2.3 clash-verge Platform/macos"},
        {QStringLiteral(" 1.2.3 "), QStringLiteral("   "), std::nullopt, "vessimor/v1.2.3 clash-verge Platform/macos"},
        {std::nullopt, std::nullopt, std::nullopt, "vessimor clash-verge Platform/macos"},
        {QStringLiteral("1.2.3"), std::nullopt, QStringLiteral(" beta "), "vessimor/v1.2.3 clash-verge Platform/macos beta"},
        {QStringLiteral("2.0.1"), QStringLiteral("MyClient"), std::nullopt, "MyClient/v2.0.1 Platform/macos"},
        {QStringLiteral("2.0.1"), QStringLiteral(" MyClient/V3 "), std::nullopt, "MyClient/V3 Platform/macos"},
        {QStringLiteral("2.0.1"), QStringLiteral("Foo Platform/ios"), std::nullopt, "Foo Platform/ios"},
        {std::nullopt, QStringLiteral("MyClient"), std::nullopt, "MyClient Platform/macos"},
        // "platform/" in lower case is not a platform token.
        {QStringLiteral("1"), QStringLiteral("x platform/ios"), std::nullopt, "x platform/ios/v1 Platform/macos"},
        // A tag already in the text is not repeated.
        {QStringLiteral("2.0.1"), QStringLiteral("MyClient"), QStringLiteral("Platform/macos"), "MyClient/v2.0.1 Platform/macos"},
        {QStringLiteral("2.0.1"), QStringLiteral("MyClient"), QStringLiteral("MyClient"), "MyClient/v2.0.1 Platform/macos"},
        {QStringLiteral("2.0.1"), QStringLiteral("MyClient"), QStringLiteral("t1"), "MyClient/v2.0.1 Platform/macos t1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolveSubscriptionUserAgent(c.version, c.remote, c.tag), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(SubscriptionUserAgent, CustomGlobalUaWinsTrimmed)
{
    // The custom text replaces the whole result: version, remote text and tag leave no trace in
    // it.
    EXPECT_EQ(subscriptionDownloadUserAgent(QStringLiteral("  custom-ua "), QStringLiteral("1.0"), QStringLiteral("Remote"), QString()),
              QStringLiteral("custom-ua"));
    // Blank custom text counts as unset, and the result is built from the remaining three
    // arguments as in the table above.
    EXPECT_EQ(subscriptionDownloadUserAgent(QStringLiteral("  "), QStringLiteral("1.0"), QStringLiteral("Remote"), QStringLiteral("x")),
              QStringLiteral("Remote/v1.0 Platform/macos x"));
}

TEST(BrowserUserAgent, ProductWordAndExtraTag)
{
    const QString plain = browserUserAgent();
    // Just the two ends are fixed here; the text between the parentheses is left open.
    EXPECT_TRUE(plain.startsWith(QStringLiteral("Mozilla/5.0 (")));
    EXPECT_TRUE(plain.endsWith(QStringLiteral(") Quillomar")));
    EXPECT_EQ(browserUserAgent(QStringLiteral("tag")), plain + QStringLiteral(" tag"));
}

TEST(TestUrl, Table)
{
    const QString builtIn = QString::fromLatin1(kDefaultTestUrl);
    struct Case {
        OptText remote, user;
        QString expected;
        bool logsRemote;
    };
    // The user's address is tried first, then the remote one, then the built-in one. In the fourth
    // row mailto:x@y is refused, so the remote address is used, trimmed. A refused user address
    // does not produce the message about the remote one; a refused remote address does, unless it
    // is blank.
    const Case cases[] = {
        {std::nullopt, QStringLiteral(" ftp://files.example.org/x "), QStringLiteral("ftp://files.example.org/x"), false},
        {QStringLiteral("https://remote.example/204"), QStringLiteral("https://user.example/204"), QStringLiteral("https://user.example/204"), false},
        {std::nullopt, QStringLiteral("not a url"), builtIn, false},
        {QStringLiteral(" https://remote.example/204 "), QStringLiteral("mailto:x@y"), QStringLiteral("https://remote.example/204"), false},
        {QStringLiteral("   "), QStringLiteral(""), builtIn, false},
        {QStringLiteral("http:///nohost"), std::nullopt, builtIn, true},
        {QStringLiteral("gopher://remote.example"), std::nullopt, builtIn, true},
    };
    for (const Case &c : cases) {
        LogCapture logs;
        EXPECT_EQ(resolveTestUrl(c.remote, c.user), c.expected);
        EXPECT_EQ(!logs.matching(QStringLiteral("invalid OSS TestUrl, ignored: "), LogLevel::info).isEmpty(), c.logsRemote);
    }
    // The built-in address is the last resort, so it has to pass the same check as the others.
    EXPECT_TRUE(isValidTestAddress(builtIn));
}

TEST(PrimaryColor, ParsesTheRemoteForms)
{
    struct Case {
        OptText text;
        std::optional<qint64> expected;
        bool logged;
    };
    // Six digits get an opaque alpha, and three are doubled first: #1e8 becomes 11EE88, then
    // FF11EE88. Eight digits bring their own alpha in front. Other lengths, such as five, are
    // refused.
    const Case cases[] = {
        {QStringLiteral("#1976D2"), 0xFF1976D2, false},
        {QStringLiteral(" 1976d2 "), 0xFF1976D2, false},
        {QStringLiteral("#1e8"), 0xFF11EE88, false},
        {QStringLiteral("0x801976D2"), 0x801976D2, false},
        {QStringLiteral("0X1976D2"), 0x1976D2, false}, // no alpha is added to the 0x form
        {QStringLiteral("#80123456"), 0x80123456, false},
        {QStringLiteral("#12345"), std::nullopt, true},
        {QStringLiteral("#12345g"), std::nullopt, true},
        {QStringLiteral("0x"), std::nullopt, true},
        {QStringLiteral("0xzz"), std::nullopt, true},
        {QStringLiteral("  "), std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        LogCapture logs;
        EXPECT_EQ(parseOssPrimaryColor(c.text), c.expected) << c.text.value_or(QStringLiteral("<none>")).toStdString();
        // The message repeats the text as it was given, before trimming. Blank and absent texts
        // count as unset and are not reported.
        EXPECT_EQ(!logs.matching(QStringLiteral("invalid OSS PrimaryColor, ignored: ") + c.text.value_or(QString()), LogLevel::info).isEmpty(),
                  c.logged);
    }
}

TEST(PrimaryColor, EffectiveColorPrefersTheUsersOwn)
{
    // The second argument is the user's colour. A user value of nullopt is an answer in itself and
    // does not fall back to the remote text. The default colour does give way, but only to a text
    // that parses, so nope leaves it in place.
    EXPECT_EQ(resolveEffectivePrimaryColor(QStringLiteral("#000000"), 0xFF00FF00), 0xFF00FF00);
    EXPECT_EQ(resolveEffectivePrimaryColor(QStringLiteral("#000000"), std::nullopt), std::nullopt);
    EXPECT_EQ(resolveEffectivePrimaryColor(QStringLiteral("#000000"), kDefaultPrimaryColor), 0xFF000000);
    EXPECT_EQ(resolveEffectivePrimaryColor(QStringLiteral("nope"), kDefaultPrimaryColor), kDefaultPrimaryColor);
    EXPECT_EQ(resolveEffectivePrimaryColor(std::nullopt, kDefaultPrimaryColor), kDefaultPrimaryColor);
}

TEST(ViewConstants, SizesFollowTheTextScale)
{
    using namespace view_constants;
    EXPECT_EQ(baseInfoEdgeInsets(1.0), QMarginsF(16, 16, 16, 16));
    // Small text shrinks the padding by half the scale's change; large text never grows it.
    EXPECT_EQ(baseInfoEdgeInsets(0.8), QMarginsF(14.4, 14.4, 14.4, 14.4));
    EXPECT_EQ(baseInfoEdgeInsets(1.4), QMarginsF(16, 16, 16, 16));
    EXPECT_EQ(listHeaderPadding(1.0), QMarginsF(16, 24, 8, 8));
    EXPECT_DOUBLE_EQ(getWidgetHeight(1, 1.0), 80);
    // Each unit is 80 high with a gap of 14 between units: 2 * (80 + 14) - 14 = 174.
    EXPECT_DOUBLE_EQ(getWidgetHeight(2, 1.0), 174);
    // Height grows by half the scale's change: 0.4 gives 1.2, and 80 * 1.2 is the 96 used here.
    // The gap does not grow.
    EXPECT_DOUBLE_EQ(getWidgetHeight(2, 1.4), 2 * (96 + 14) - 14);
    // Zero units need a case of their own, as the formula would give -14.
    EXPECT_DOUBLE_EQ(getWidgetHeight(0, 1.0), 0);
    EXPECT_DOUBLE_EQ(kHeaderHeight, 28.0);
}

} // namespace
