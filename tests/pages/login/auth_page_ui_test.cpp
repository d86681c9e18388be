// The sign-in kit's rules: header colour, foreground, error texts, the
// banner's detail, the whitelist e-mail field and the password check.
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pages/login/auth_page_ui.h"

#include <QFont>

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// Feeds fixed values to the sign-in kit's static helpers and compares what comes back, with no
// page or widget built. The colour tests check properties around a luminance limit instead of
// exact colours. The error tests wrap exceptions in exception pointers, as the formatter takes
// them, and the field tests cover e-mail parts and password checks. Most expected texts are read
// from appLocalizations(), so they follow the language in use. The tests share no fixture, and
// each builds its own input.
TEST(AuthPageColors, HeaderColourKeepsTheHueAndDarkensBrightSeeds)
{
    // A pale yellow: lightness 0.26 is still above luminance 0.18, so it
    // is darkened in steps of 0.03 until it is not (or 0.12 is reached).
    const QColor yellow = AuthPageColors::headerBackground(QColor(0xFF, 0xF5, 0x9D), false);
    EXPECT_LE(AuthPageColors::relativeLuminance(yellow), 0.18);
    const QColor hsl = yellow.toHsl();
    // Hue runs from 0 to 1 here, so the tolerance of 0.01 allows 3.6 degrees of drift from the
    // seed.
    EXPECT_NEAR(hsl.hslHueF(), QColor(0xFF, 0xF5, 0x9D).toHsl().hslHueF(), 0.01);
    // Strictly below the starting lightness of 0.26, which shows that at least one darkening step
    // was taken.
    EXPECT_LT(hsl.lightnessF(), 0.26);
    // One step less would still be too bright.
    const QColor previous = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), hsl.lightnessF() + 0.03);
    // Giving one step back must cross the limit again, so the darkening stopped at the first
    // lightness that was dark enough and did not overshoot.
    EXPECT_GT(AuthPageColors::relativeLuminance(previous), 0.18);

    // A dark blue keeps its starting lightness; saturation rises to 0.55.
    const QColor dark = AuthPageColors::headerBackground(QColor(0x20, 0x30, 0x60), true);
    EXPECT_NEAR(dark.toHsl().lightnessF(), 0.22, 0.01);
    // The seed's channels run from 32 to 96, so its own saturation is 64 / 128 = 0.5. A result of
    // 0.55 shows that it was raised to the minimum.
    EXPECT_NEAR(dark.toHsl().hslSaturationF(), 0.55, 0.01);
    const QColor light = AuthPageColors::headerBackground(QColor(0x20, 0x30, 0x60), false);
    // Same seed with the flag off: only the starting lightness differs, 0.26 instead of 0.22.
    EXPECT_NEAR(light.toHsl().lightnessF(), 0.26, 0.01);
    // A grey seed has no hue: it is read as hue 0.
    EXPECT_TRUE(AuthPageColors::headerBackground(QColor(Qt::gray), false).isValid());
}

TEST(AuthPageColors, ForegroundRuleAtTheThreshold)
{
    // Luminance of grey level g: the WCAG curve; find greys either side of 0.45.
    QColor below, above;
    // Luminance grows with g, so "below" is overwritten until it holds the brightest grey under
    // 0.45, while "above" is set once, by the first grey at or over it. The two end up one level
    // apart, which pins the threshold as tightly as 8-bit greys allow.
    for (int g = 0; g < 256; ++g) {
        const QColor c(g, g, g);
        if (AuthPageColors::relativeLuminance(c) < 0.45)
            below = c;
        else if (!above.isValid())
            above = c;
    }
    EXPECT_TRUE(AuthPageColors::needsLightForeground(below));
    EXPECT_FALSE(AuthPageColors::needsLightForeground(above));
    EXPECT_FALSE(AuthPageColors::needsLightForeground(QColor(Qt::white)));
    EXPECT_EQ(AuthPageColors::mobileForeground(QColor(Qt::black), QColor(Qt::red)), QColor(Qt::white));
    // On a background that needs no light foreground the second colour is used as it is; on black,
    // above, it is ignored in favour of white.
    EXPECT_EQ(AuthPageColors::mobileForeground(QColor(Qt::white), QColor(Qt::red)), QColor(Qt::red));
    EXPECT_EQ(AuthPageColors::resolveSeedColor(QColor(Qt::red), std::nullopt), QColor(Qt::red));
    // The stored seed is an ARGB number and wins over the fallback colour when present. With the
    // alpha byte FF it does not fit a signed 32-bit integer, hence the 64-bit literal.
    EXPECT_EQ(AuthPageColors::resolveSeedColor(QColor(Qt::red), 0xFF1976D2LL), QColor(0x19, 0x76, 0xD2));
}

TEST(AuthPanelErrors, FormatTable)
{
    const auto &l10n = appLocalizations();
    struct Case {
        QString text;
        QString shown;
    };
    // Blank text, or a prefix with nothing after it, falls back to the retry message.
    // "FormatException: " also ends in the "Exception: " prefix, yet must be read as a format
    // fault and not shortened. The last row guards against too wide a match: an ordinary server
    // text containing "Invalid" is shown unchanged.
    const std::vector<Case> cases = {
        {QStringLiteral("Exception: "), l10n.loginFailedRetry()},
        {QStringLiteral("   "), l10n.loginFailedRetry()},
        {QStringLiteral("Exception: Incorrect email or password"), QStringLiteral("Incorrect email or password")},
        {QStringLiteral("Instance of Failure"), QStringLiteral("Failure")},
        {QStringLiteral("bad type cast here"), l10n.panelResponseFormatError()},
        {QStringLiteral("int is not a subtype of type String"), l10n.panelResponseFormatError()},
        {QStringLiteral("FormatException: Unexpected character"), l10n.panelResponseFormatError()},
        {QStringLiteral("Invalid password"), QStringLiteral("Invalid password")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatPanelError(std::make_exception_ptr(MessageException(c.text))), c.shown) << c.text.toStdString();
}

TEST(AuthPanelErrors, JsonTypeAndParseErrorsAreFormatFaults)
{
    const auto &l10n = appLocalizations();
    std::exception_ptr typeError;
    try {
        const Json j = Json(5);
        (void)j.get<std::string>();
    } catch (...) {
        typeError = std::current_exception();
    }
    // Without an exception the pointer would be null, and a null pointer is not a parse error, so
    // the test stops here with the clearer failure.
    ASSERT_TRUE(typeError);
    EXPECT_TRUE(isPanelTechnicalParseError(typeError));
    EXPECT_EQ(formatPanelError(typeError), l10n.panelResponseFormatError());
    std::exception_ptr parseError;
    try {
        const Json broken = Json::parse("{not json");
        // Reached only if parsing does not throw; parseError then stays null and the check after
        // the block fails.
        EXPECT_TRUE(broken.is_null());
    } catch (...) {
        parseError = std::current_exception();
    }
    EXPECT_TRUE(isPanelTechnicalParseError(parseError));
    EXPECT_TRUE(isPanelTechnicalParseError(std::make_exception_ptr(std::bad_cast())));
    EXPECT_FALSE(isPanelTechnicalParseError(std::make_exception_ptr(MessageException(QStringLiteral("no")))));
    EXPECT_FALSE(isPanelTechnicalParseError(std::exception_ptr()));
    // A standard exception that is no format fault shows its own what() text, without needing the
    // application's exception type.
    EXPECT_EQ(formatPanelError(std::make_exception_ptr(std::runtime_error("plain"))), QStringLiteral("plain"));
}

TEST(AuthErrorBanner, DetailTable)
{
    const auto &l10n = appLocalizations();
    // The code selects the title, the icon and which of the two texts is shown: here the second
    // argument, trimmed from " cfg \n" to "cfg".
    auto detail = AuthErrors::detailFor(QStringLiteral("CONFIG_ERROR"), QStringLiteral(" cfg \n"), QStringLiteral("host"));
    EXPECT_EQ(detail.title, l10n.cannotGetConfig());
    EXPECT_EQ(detail.icon, QStringLiteral("settings_suggest"));
    EXPECT_EQ(detail.detail, QStringLiteral("cfg"));
    // The host text belongs to this code. Although it is blank, the configuration text "cfg" must
    // not take its place.
    detail = AuthErrors::detailFor(QStringLiteral("API_HOST_ERROR"), QStringLiteral("cfg"), QStringLiteral("   "));
    EXPECT_EQ(detail.title, l10n.cannotConnectApiHost());
    EXPECT_EQ(detail.icon, QStringLiteral("cloud_off"));
    EXPECT_EQ(detail.detail, QString()); // blank: no info button
    // With no code and no configuration text, the host text is still shown under the general
    // title.
    detail = AuthErrors::detailFor(std::nullopt, std::nullopt, QStringLiteral("host"));
    EXPECT_EQ(detail.title, l10n.cannotGetConfigError());
    EXPECT_EQ(detail.icon, QStringLiteral("error_outline"));
    EXPECT_EQ(detail.detail, QStringLiteral("host"));
}

TEST(AuthWhitelistEmail, UserPartSuffixAndSlot)
{
    EXPECT_EQ(AuthFields::usernamePart(QStringLiteral("john@gmail.com")), QStringLiteral("john"));
    // The cut is at the first @, so "john@a@b" gives "john" and not "john@a".
    EXPECT_EQ(AuthFields::usernamePart(QStringLiteral("john@a@b")), QStringLiteral("john"));
    EXPECT_EQ(AuthFields::usernamePart(QStringLiteral("john")), QStringLiteral("john"));
    EXPECT_EQ(AuthFields::resolvedEmail(QStringLiteral(" john "), QStringLiteral("@qq.com")), QStringLiteral("john@qq.com"));
    // A blank user part gives an empty address, not the bare suffix "@qq.com", which would look
    // like input.
    EXPECT_EQ(AuthFields::resolvedEmail(QStringLiteral("   "), QStringLiteral("@qq.com")), QString());
    const QStringList suffixes{QStringLiteral("@qq.com"), QStringLiteral("@gmail.com")};
    EXPECT_EQ(AuthFields::initialSuffix(suffixes, QStringLiteral("@gmail.com")), QStringLiteral("@gmail.com"));
    // A preferred suffix that is not in the list is dropped for the first entry.
    EXPECT_EQ(AuthFields::initialSuffix(suffixes, QStringLiteral("@other.io")), QStringLiteral("@qq.com"));
    EXPECT_EQ(AuthFields::suffixSlotWidth({}, QFont()), 96);
    // The slot fits the widest suffix, so adding the longer "@gmail.com" must widen it. Text width
    // depends on the font, so only the relation is checked.
    EXPECT_GT(AuthFields::suffixSlotWidth(suffixes, QFont()), AuthFields::suffixSlotWidth({QStringLiteral("@qq.com")}, QFont()));
    EXPECT_GT(AuthFields::suffixSlotWidth({QStringLiteral("@qq.com")}, QFont()), 34);
}

TEST(AuthPasswordField, Validation)
{
    const auto &l10n = appLocalizations();
    EXPECT_EQ(AuthFields::passwordError(QString(), 0), l10n.pleaseInputPassword());
    // Emptiness is checked before length: with a minimum of 8, an empty password still gets the
    // message for missing input, here the caller's own.
    EXPECT_EQ(AuthFields::passwordError(QString(), 8, QStringLiteral("custom")), QStringLiteral("custom"));
    EXPECT_EQ(AuthFields::passwordError(QStringLiteral("1234567"), 8), l10n.passwordInputMustBeAtLeast8Characters());
    // A minimum of 0 turns the length check off, but the first case shows that an empty password
    // is still refused. No value means no error.
    EXPECT_FALSE(AuthFields::passwordError(QStringLiteral("1234567"), 0));
    EXPECT_FALSE(AuthFields::passwordError(QStringLiteral("12345678"), 8));
}

} // namespace
