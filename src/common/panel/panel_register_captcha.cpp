/*
 * Decides from the panel's configuration which human check a registration needs, and with which
 * key and score threshold. Missing and null entries are read alike, switches go through
 * CommConfig, and keys are trimmed before an ordered list of rules picks one provider. The rules
 * ask only that a key is not empty; whether it has an acceptable form is a separate test that
 * callers make with usableSiteKey.
 */
#include "common/panel/panel_register_captcha.h"

#include "common/panel/comm_config.h"
#include "models/panel_json.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

QString registerCaptchaProviderName(RegisterCaptchaProvider provider)
{
    switch (provider) {
    case RegisterCaptchaProvider::none:
        return QStringLiteral("none");
    case RegisterCaptchaProvider::localImage:
        return QStringLiteral("localImage");
    case RegisterCaptchaProvider::recaptchaV2:
        return QStringLiteral("recaptchaV2");
    case RegisterCaptchaProvider::recaptchaV3:
        return QStringLiteral("recaptchaV3");
    case RegisterCaptchaProvider::turnstile:
        return QStringLiteral("turnstile");
    }
    return QStringLiteral("none");
}

namespace PanelCaptcha {

namespace {

const Json &captchaConfigValue(const Json &map, const char *key)
{
    // A static null lets the function return a reference even when the key is missing or the map
    // is no object. Otherwise the reference points into the map, which must outlive it.
    static const Json null;
    if (!map.is_object())
        return null;
    const auto it = map.find(key);
    return it == map.end() ? null : *it;
}

bool captchaSwitchOn(const Json &map, const char *key) { return CommConfig::panelFlagEnabled(captchaConfigValue(map, key)); }

} // namespace

QString readSiteKey(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return QString();
    return paneljson::textForm(value).trimmed();
}

double readScoreThreshold(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    const QString text = value.is_null() || value.is_discarded() ? QString() : paneljson::textForm(value).trimmed();
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    // The text "nan" parses successfully and clamp would let it through, so it needs its own test.
    // Examples: "1.7" gives 1.0, "abc" gives 0.5.
    if (!ok || std::isnan(parsed))
        return RegisterCaptchaConfig::kDefaultScoreThreshold;
    return std::clamp(parsed, 0.0, 1.0);
}

RegisterCaptchaConfig resolveRegisterCaptcha(const Json &map)
{
    const QString turnstileKey = readSiteKey(captchaConfigValue(map, "turnstile_site_key"));
    // A switch that is on without a key does not end the search; the later rules still apply.
    if (captchaSwitchOn(map, "enable_register_turnstile") && !turnstileKey.isEmpty())
        return {RegisterCaptchaProvider::turnstile, turnstileKey, RegisterCaptchaConfig::kDefaultScoreThreshold};
    if (captchaSwitchOn(map, "enable_register_local_captcha") || captchaSwitchOn(map, "enable_register_captcha"))
        return RegisterCaptchaConfig::localImage();
    if (!captchaSwitchOn(map, "is_captcha") && !captchaSwitchOn(map, "is_recaptcha"))
        return RegisterCaptchaConfig::noCheck();

    // The second name is consulted only if the first is missing or null. An empty text in
    // "captcha_type" counts as present and leaves the kind empty.
    const Json &typeValue = captchaConfigValue(map, "captcha_type").is_null() ? captchaConfigValue(map, "ppanel_captcha_type")
                                                                              : captchaConfigValue(map, "captcha_type");
    const QString kind = readSiteKey(typeValue).toLower();
    const QString recaptchaKey = readSiteKey(captchaConfigValue(map, "recaptcha_site_key"));
    const QString v3Key = readSiteKey(captchaConfigValue(map, "recaptcha_v3_site_key"));
    const double threshold = readScoreThreshold(captchaConfigValue(map, "recaptcha_v3_score_threshold"));

    if (kind.contains(QLatin1String("turnstile")) || kind.contains(QLatin1String("cloudflare"))) {
        // The provider's own key goes first, with "recaptcha_site_key" as the shared fallback; the
        // v3 branch does the same.
        const QString key = turnstileKey.isEmpty() ? recaptchaKey : turnstileKey;
        if (key.isEmpty())
            return RegisterCaptchaConfig::noCheck();
        return {RegisterCaptchaProvider::turnstile, key, RegisterCaptchaConfig::kDefaultScoreThreshold};
    }
    // Must come before the general reCAPTCHA handling: "recaptcha_v3" also contains "recaptcha"
    // and would otherwise be treated as v2 whenever the shared key is set.
    if (kind.contains(QLatin1String("v3"))) {
        const QString key = v3Key.isEmpty() ? recaptchaKey : v3Key;
        if (key.isEmpty())
            return RegisterCaptchaConfig::noCheck();
        return {RegisterCaptchaProvider::recaptchaV3, key, threshold};
    }
    // A named kind that matches none of the known words means no check, whatever keys are set. An
    // empty kind goes on, and the keys below decide: with only a v3 key present, the result is v3
    // with the configured threshold.
    if (!kind.isEmpty() && !kind.contains(QLatin1String("recaptcha")) && !kind.contains(QLatin1String("google")))
        return RegisterCaptchaConfig::noCheck();
    if (!recaptchaKey.isEmpty())
        return {RegisterCaptchaProvider::recaptchaV2, recaptchaKey, RegisterCaptchaConfig::kDefaultScoreThreshold};
    if (!turnstileKey.isEmpty())
        return {RegisterCaptchaProvider::turnstile, turnstileKey, RegisterCaptchaConfig::kDefaultScoreThreshold};
    if (!v3Key.isEmpty())
        return {RegisterCaptchaProvider::recaptchaV3, v3Key, threshold};
    return RegisterCaptchaConfig::noCheck();
}

bool isUsableSiteKey(const QString &key)
{
    // The anchors make the pattern cover the whole text, so a single foreign character anywhere,
    // such as a quote or an inner space, refuses the key.
    static const QRegularExpression form(QStringLiteral("\\A[A-Za-z0-9_-]{1,128}\\z"));
    return form.match(key.trimmed()).hasMatch();
}

std::optional<QString> usableSiteKey(const QString &key)
{
    if (!isUsableSiteKey(key))
        return std::nullopt;
    // Trimmed again because isUsableSiteKey tests its own trimmed copy and leaves the argument
    // unchanged.
    return key.trimmed();
}

} // namespace PanelCaptcha
