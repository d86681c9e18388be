// The panel's human-check switches: flag reading, the registration's check,
// the score threshold, the site-key form and the normalised map.
#include "common/panel/comm_config.h"
#include "common/panel/panel_register_captcha.h"

#include <gtest/gtest.h>

namespace {

// The value is kept as JSON because its type matters to the result: the number 2 switches a flag
// on, the text "2" does not.
struct FlagCase {
    Json value;
    bool enabled;
};

TEST(PanelCaptchaFlags, ReadsEveryKindOfValue)
{
    // Any number other than zero is on, negative ones too. Text is trimmed and compared without
    // regard to case against a fixed set of words, so " ON " is on while "2" and blank text are
    // off. Null and arrays are off.
    const std::vector<FlagCase> cases = {
        {Json(), false},        {Json(true), true},     {Json(false), false},  {Json(0), false},
        {Json(2), true},        {Json(-1), true},       {Json(0.0), false},    {Json(" ON "), true},
        {Json("1"), true},      {Json("true"), true},   {Json("Yes"), true},   {Json("enable"), true},
        {Json("enabled"), true}, {Json("0"), false},    {Json("false"), false}, {Json("off"), false},
        {Json("2"), false},     {Json(""), false},      {Json("  "), false},   {Json::array(), false},
    };
    for (const FlagCase &c : cases)
        EXPECT_EQ(CommConfig::panelFlagEnabled(c.value), c.enabled) << c.value.dump();
}

// One panel configuration and the check that must come out of it. The name is printed on failure,
// since the JSON alone would be hard to find in the table.
struct ProviderCase {
    const char *name;
    Json config;
    RegisterCaptchaProvider provider;
    // Empty for localImage and none: the first needs no key, and with the second there is nothing
    // to use it for.
    QString key;
    // 0.5 is the default and is expected for every provider when the configuration sets no
    // threshold.
    double threshold;
};

TEST(PanelCaptchaProvider, FirstRuleThatAppliesWins)
{
    // The order of the rules matters. The registration's own switches come first, and a turnstile
    // switch without a key is passed over, not treated as an error. Then is_captcha or
    // is_recaptcha leads to the named kind, where a missing key may be borrowed: "Cloudflare" with
    // only recaptcha_site_key gives turnstile with "rk". With no kind named, the keys present
    // decide, reCAPTCHA v2 before turnstile. A site key without a switch has no effect.
    const std::vector<ProviderCase> cases = {
        {"turnstile switch with key", Json{{"enable_register_turnstile", 1}, {"turnstile_site_key", " tk "}},
         RegisterCaptchaProvider::turnstile, "tk", 0.5},
        {"turnstile switch without key falls through to local",
         Json{{"enable_register_turnstile", 1}, {"turnstile_site_key", ""}, {"enable_register_local_captcha", "on"}},
         RegisterCaptchaProvider::localImage, "", 0.5},
        {"turnstile switch without key and nothing else", Json{{"enable_register_turnstile", true}},
         RegisterCaptchaProvider::none, "", 0.5},
        {"register captcha switch", Json{{"enable_register_captcha", "1"}}, RegisterCaptchaProvider::localImage, "", 0.5},
        {"no switch at all", Json{{"recaptcha_site_key", "rk"}}, RegisterCaptchaProvider::none, "", 0.5},
        {"google v3 in mixed case takes the reCAPTCHA key",
         Json{{"is_captcha", "yes"}, {"captcha_type", "GooGle_V3"}, {"recaptcha_v3_site_key", ""}, {"recaptcha_site_key", "rk"}},
         RegisterCaptchaProvider::recaptchaV3, "rk", 0.5},
        {"only the v3 key, threshold read",
         Json{{"is_recaptcha", 1}, {"recaptcha_v3_site_key", "v3"}, {"recaptcha_v3_score_threshold", "0.7"}},
         RegisterCaptchaProvider::recaptchaV3, "v3", 0.7},
        {"another provider named", Json{{"is_captcha", 1}, {"captcha_type", "hcaptcha"}, {"recaptcha_site_key", "rk"}},
         RegisterCaptchaProvider::none, "", 0.5},
        {"cloudflare kind with only a reCAPTCHA key", Json{{"is_captcha", 1}, {"captcha_type", "Cloudflare"}, {"recaptcha_site_key", "rk"}},
         RegisterCaptchaProvider::turnstile, "rk", 0.5},
        {"turnstile kind without keys", Json{{"is_captcha", 1}, {"captcha_type", "turnstile"}}, RegisterCaptchaProvider::none, "", 0.5},
        {"empty kind: v2 first", Json{{"is_recaptcha", 1}, {"recaptcha_site_key", "rk"}, {"turnstile_site_key", "tk"}},
         RegisterCaptchaProvider::recaptchaV2, "rk", 0.5},
        {"empty kind: then turnstile", Json{{"is_recaptcha", 1}, {"turnstile_site_key", "tk"}}, RegisterCaptchaProvider::turnstile, "tk", 0.5},
        {"ppanel kind when captcha_type is absent", Json{{"is_captcha", 1}, {"ppanel_captcha_type", "turnstile"}, {"turnstile_site_key", "tk"}},
         RegisterCaptchaProvider::turnstile, "tk", 0.5},
        {"recaptcha kind without keys", Json{{"is_captcha", 1}, {"captcha_type", "recaptcha"}}, RegisterCaptchaProvider::none, "", 0.5},
        {"not a map", Json::array({1, 2}), RegisterCaptchaProvider::none, "", 0.5},
    };
    for (const ProviderCase &c : cases) {
        const RegisterCaptchaConfig got = PanelCaptcha::resolveRegisterCaptcha(c.config);
        EXPECT_EQ(got.provider, c.provider) << c.name;
        EXPECT_EQ(got.siteKey, c.key) << c.name;
        EXPECT_DOUBLE_EQ(got.scoreThreshold, c.threshold) << c.name;
    }
}

TEST(PanelCaptchaProvider, ScoreThresholdReading)
{
    // Text is brought into the range 0 to 1, so "1.7" gives 1.0 and "-3" gives 0.0. Text that is
    // not a number gives the default 0.5.
    EXPECT_DOUBLE_EQ(PanelCaptcha::readScoreThreshold(Json("1.7")), 1.0);
    EXPECT_DOUBLE_EQ(PanelCaptcha::readScoreThreshold(Json("-3")), 0.0);
    EXPECT_DOUBLE_EQ(PanelCaptcha::readScoreThreshold(Json("abc")), 0.5);
    // A JSON number is taken as it is, so 1.7 stays 1.7; the limits apply to text only.
    EXPECT_DOUBLE_EQ(PanelCaptcha::readScoreThreshold(Json(1.7)), 1.7);
    EXPECT_DOUBLE_EQ(PanelCaptcha::readScoreThreshold(Json()), 0.5);
    EXPECT_DOUBLE_EQ(PanelCaptcha::readScoreThreshold(Json(" 0.25 ")), 0.25);
    // A key sent as a number is turned into text; null gives an empty key.
    EXPECT_EQ(PanelCaptcha::readSiteKey(Json(12)), "12");
    EXPECT_EQ(PanelCaptcha::readSiteKey(Json()), "");
}

TEST(PanelCaptchaSiteKey, OnlyTheFormOfRealKeysIsUsed)
{
    // Mixes letters, digits, an underscore and a hyphen, all of which must be accepted.
    const QString real = QStringLiteral("0x4AAAAAAAB_cd-EF0123456789");
    EXPECT_TRUE(PanelCaptcha::isUsableSiteKey(real));
    // usableSiteKey() removes the blanks and the line break around the key before it is judged;
    // blanks inside a key still make it unusable.
    EXPECT_EQ(PanelCaptcha::usableSiteKey(QStringLiteral("  ") + real + QStringLiteral("\n")), real);
    // 128 characters is the longest key accepted; the list below ends with one of 129.
    EXPECT_TRUE(PanelCaptcha::isUsableSiteKey(QString(128, QLatin1Char('k'))));
    // Apart from empty, blank and overlong keys, these hold characters that would end or change a
    // quoted script string, a tag or an address query. U+2028 is included because it is a line
    // separator although it does not look like a line break.
    const QStringList refused = {QString(),
                                 QStringLiteral("   "),
                                 QStringLiteral("ab'cd"),
                                 QStringLiteral("ab\\cd"),
                                 QStringLiteral("</script><script>alert(1)</script>"),
                                 QStringLiteral("ab\ncd"),
                                 QStringLiteral("ab") + QChar(0x2028) + QStringLiteral("cd"),
                                 QStringLiteral("a b"),
                                 QStringLiteral("key&render=x"),
                                 QString(129, QLatin1Char('k'))};
    for (const QString &key : refused)
        EXPECT_FALSE(PanelCaptcha::isUsableSiteKey(key)) << key.toStdString();
}

TEST(PanelCaptchaCommConfig, CarriesTheResolvedRegistrationCheck)
{
    // No v3 key is given, so the v3 check takes recaptcha_site_key, as in the provider table
    // above.
    const Json map = CommConfig::processCommConfig(
        Json{{"is_captcha", "on"}, {"captcha_type", "google_v3"}, {"recaptcha_site_key", "rk"}, {"recaptcha_v3_score_threshold", 0.3}});
    // The text "on" is normalised to the number 1, so readers of the map need not know the other
    // spellings.
    EXPECT_EQ(map["is_captcha"], 1);
    EXPECT_EQ(map["register_captcha_provider"], "recaptchaV3");
    EXPECT_EQ(map["register_captcha_site_key"], "rk");
    EXPECT_DOUBLE_EQ(map["register_captcha_score_threshold"].get<double>(), 0.3);
    // Normalising twice gives the same map.
    EXPECT_EQ(CommConfig::processCommConfig(map), map);
    // An empty configuration still gets a provider entry, with the text "none", so its absence
    // need not be handled.
    const Json plain = CommConfig::processCommConfig(Json::object());
    EXPECT_EQ(plain["register_captcha_provider"], "none");
}

} // namespace
