// The web checks' pages: a real key is kept, any other is refused; values are
// escaped for where they stand; the bridge hands over only non-empty tokens.
#include "pages/login/captcha_views.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Checks the text of the generated captcha pages and the bridge that passes their tokens on,
// without loading any page. Each builder takes a site key and script settings and gives either a
// full page or no value when the key is not acceptable. The string checks look at whole fragments,
// so the key, its quotes and the callback name must stand together. The bridge is tested by
// calling its handler directly, as a page's script would.
CaptchaScriptSettings captchaTestSettings()
{
    CaptchaScriptSettings s;
    s.recaptchaScript = QStringLiteral("http://127.0.0.1:9/recaptcha/api.js");
    s.turnstileScript = QStringLiteral("http://127.0.0.1:9/turnstile/v0/api.js");
    return s;
}

// Mixes letters, digits, a hyphen and an underscore, so these characters must all be accepted.
const QString kRealKey = QStringLiteral("6LcR-abc_DEF0123456789");

TEST(CaptchaHtml, RealKeyIsKeptInEveryPage)
{
    const auto settings = captchaTestSettings();
    // The key is trimmed: the attribute check below joins it directly to its quotes and would fail
    // if a space were kept.
    const auto v2 = CaptchaHtml::panelRecaptchaV2Html(QStringLiteral("  ") + kRealKey + QStringLiteral(" "), settings);
    ASSERT_TRUE(v2);
    EXPECT_TRUE(v2->startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(v2->contains(QStringLiteral("class=\"g-recaptcha\" data-sitekey=\"") + kRealKey + QStringLiteral("\" data-callback=\"onRcOk\"")));
    EXPECT_TRUE(v2->contains(QStringLiteral("src=\"http://127.0.0.1:9/recaptcha/api.js\" async defer")));
    EXPECT_TRUE(v2->contains(QStringLiteral("callHost(\"recaptchaToken\",token)")));
    EXPECT_TRUE(v2->contains(QStringLiteral("width=device-width, initial-scale=1.0")));
    EXPECT_TRUE(v2->contains(QStringLiteral("background:transparent")));

    // The action is trimmed as well, so " register " must appear as "register" in the execute
    // call.
    const auto v3 = CaptchaHtml::panelRecaptchaV3Html(kRealKey, QStringLiteral(" register "), settings);
    ASSERT_TRUE(v3);
    // This variant also passes the key in the script address, as the render parameter, besides
    // using it in the execute call.
    EXPECT_TRUE(v3->contains(QStringLiteral("recaptcha/api.js?render=") + kRealKey));
    EXPECT_TRUE(v3->contains(QStringLiteral("grecaptcha.execute(\"") + kRealKey + QStringLiteral("\",{action:\"register\"})")));
    EXPECT_TRUE(v3->contains(QStringLiteral("function runRecaptcha()")));

    const auto ts = CaptchaHtml::ppanelTurnstileHtml(kRealKey, settings);
    ASSERT_TRUE(ts);
    EXPECT_TRUE(ts->contains(QStringLiteral("class=\"cf-turnstile\" data-sitekey=\"") + kRealKey + QStringLiteral("\" data-callback=\"onTsOk\"")));
    EXPECT_TRUE(ts->contains(QStringLiteral("callHost(\"cfToken\",token)")));
    EXPECT_TRUE(ts->contains(QStringLiteral("turnstile/v0/api.js")));
}

TEST(CaptchaHtml, KeysOfAnyOtherFormBuildNothing)
{
    const auto settings = captchaTestSettings();
    // Each entry breaks the key's form in one way: a quote, a backslash, markup, a line break, the
    // U+2028 line separator, too great a length and nothing but spaces. The 129 letters are valid
    // one by one, so only their number can refuse them.
    const QStringList refused = {QStringLiteral("abc'def"),
                                 QStringLiteral("abc\\def"),
                                 QStringLiteral("</script><script>alert(1)</script>"),
                                 QStringLiteral("abc\ndef"),
                                 QStringLiteral("abc") + QChar(0x2028) + QStringLiteral("def"),
                                 QString(129, QLatin1Char('a')),
                                 QStringLiteral("   ")};
    for (const QString &key : refused) {
        EXPECT_FALSE(CaptchaHtml::panelRecaptchaV2Html(key, settings)) << key.toStdString();
        EXPECT_FALSE(CaptchaHtml::panelRecaptchaV3Html(key, QStringLiteral("register"), settings)) << key.toStdString();
        EXPECT_FALSE(CaptchaHtml::ppanelTurnstileHtml(key, settings)) << key.toStdString();
    }
    CaptchaPages pages;
    // Set through the class, not the object, so it applies to the instance already made. It must
    // come before the page request below.
    CaptchaPages::setSettings(settings);
    // This wrapper turns a refused key into an empty string where the builder gives no value.
    EXPECT_EQ(pages.turnstile(QStringLiteral("abc'def")), QString());
    EXPECT_FALSE(pages.usable(QStringLiteral("abc'def")));
    EXPECT_TRUE(pages.usable(kRealKey));
}

TEST(CaptchaHtml, ScriptLiteralsAndAttributesAreEscaped)
{
    EXPECT_EQ(CaptchaHtml::scriptLiteral(QStringLiteral("a\"b\\c")), QStringLiteral("\"a\\\"b\\\\c\""));
    EXPECT_EQ(CaptchaHtml::scriptLiteral(QStringLiteral("</script>&'")), QStringLiteral("\"\\u003c/script\\u003e\\u0026\\u0027\""));
    // A raw line break would end a script string early. U+2028 and U+2029 count as line ends in
    // older script engines, so they are escaped too.
    EXPECT_EQ(CaptchaHtml::scriptLiteral(QStringLiteral("x\ny") + QChar(0x2028) + QChar(0x2029)),
              QStringLiteral("\"x\\ny\\u2028\\u2029\""));
    // The ampersand must not be escaped after the other characters, or their replacements would be
    // escaped a second time.
    EXPECT_EQ(CaptchaHtml::htmlAttribute(QStringLiteral("a\"<b>&'")), QStringLiteral("a&quot;&lt;b&gt;&amp;&#39;"));
}

TEST(CaptchaBridgeTest, HandsOverNonEmptyTokensOfItsHandler)
{
    CaptchaBridge bridge;
    // Names the one handler this bridge answers to; it has to be set before the calls.
    bridge.setProperty("handler", QStringLiteral("cfToken"));
    QSignalSpy spy(&bridge, &CaptchaBridge::token);
    bridge.callHandler(QStringLiteral("cfToken"), {QStringLiteral("tok")});
    bridge.callHandler(QStringLiteral("cfToken"), {QString()});
    bridge.callHandler(QStringLiteral("cfToken"), {});
    bridge.callHandler(QStringLiteral("cfToken"), {QVariant()});
    bridge.callHandler(QStringLiteral("recaptchaToken"), {QStringLiteral("other")});
    // A number is converted to text and passed on. Of the six calls only "tok" and this one come
    // through: the empty string, the missing argument, the invalid value and the other handler's
    // name are dropped.
    bridge.callHandler(QStringLiteral("cfToken"), {42});
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("tok"));
    EXPECT_EQ(spy[1][0].toString(), QStringLiteral("42"));
}

TEST(CaptchaHtml, ScriptAddressesComeFromTheSettingsFile)
{
    const CaptchaScriptSettings shipped = CaptchaScriptSettings::fromAppSecrets();
    // Only the path endings are compared, so the host in the settings may differ.
    EXPECT_TRUE(shipped.recaptchaScript.endsWith(QStringLiteral("/recaptcha/api.js")));
    EXPECT_TRUE(shipped.turnstileScript.endsWith(QStringLiteral("/turnstile/v0/api.js")));
}

} // namespace
