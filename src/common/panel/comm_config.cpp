/*
 * Produces the legacy settings map for the sign-in pages, either by tidying a map that already has
 * that form or by building one from a nested site configuration. The builder collects email,
 * invitation and captcha settings that may sit under several alternative keys, with the more
 * specific object asked before the general one. The three captcha resolvers differ only in the
 * switch they look up and share one rule for choosing between a local captcha and Turnstile. Apart
 * from constant helpers nothing is kept between calls, so each result depends only on the values
 * passed in.
 */
#include "common/panel/comm_config.h"

#include "common/panel/panel_register_captcha.h"
#include "common/panel/ppanel_adapters.h"
#include "foundation/utils.h"
#include "models/panel_json.h"

#include <QRegularExpression>

namespace CommConfig {

namespace {

// The candidates are ordered by priority, and only null is skipped: an explicit false or empty
// text in an earlier place wins over a true in a later one. The result refers into the candidate
// objects, so it must not outlive them.
const Json &firstNonNull(std::initializer_list<std::pair<const Json *, const char *>> candidates)
{
    static const Json null;
    for (const auto &[object, key] : candidates) {
        const Json &v = json::at(*object, key);
        if (!v.is_null())
            return v;
    }
    return null;
}

QString trimmedText(const Json &value) { return value.is_null() ? QString() : paneljson::textForm(value).trimmed(); }

} // namespace

bool panelFlagEnabled(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    // Text is matched against a fixed list, unlike numbers: the number 2 counts as enabled, while
    // the text "2" does not. " Enabled " does, after trimming and lower-casing.
    const QString t = paneljson::textForm(value).trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on") ||
           t == QLatin1String("enable") || t == QLatin1String("enabled");
}

Json processCommConfig(Json map)
{
    if (!map.is_object())
        return map;
    if (auto it = map.find("email_whitelist_suffix"); it != map.end() && it->is_array()) {
        Json list = Json::array();
        for (const Json &item : *it) {
            QString text = item.is_null() ? QString() : paneljson::textForm(item);
            if (text.isEmpty())
                continue;
            // "mail.example" becomes "@mail.example", and an entry that has the sign keeps it, so
            // a second pass changes nothing.
            if (!text.startsWith(QLatin1Char('@')))
                text.prepend(QLatin1Char('@'));
            list.push_back(text.toStdString());
        }
        *it = list;
    }
    // Flags that are absent stay absent. This runs ahead of the captcha resolution below, which
    // therefore sees 1 or 0 and not the panel's own spelling.
    for (const char *key : {"is_recaptcha", "is_captcha"})
        if (auto it = map.find(key); it != map.end())
            *it = panelFlagEnabled(*it) ? 1 : 0;
    // The registration's check, resolved once for every reader of the map.
    const RegisterCaptchaConfig captcha = PanelCaptcha::resolveRegisterCaptcha(map);
    map["register_captcha_provider"] = registerCaptchaProviderName(captcha.provider).toStdString();
    map["register_captcha_site_key"] = captcha.siteKey.toStdString();
    map["register_captcha_score_threshold"] = captcha.scoreThreshold;
    return map;
}

// The captcha type is filled in even when the captcha is switched off; both flags then stay false.
// When it is switched on, exactly one of local and turnstile becomes true.
CaptchaFlags resolveVerifyCaptchaFlags(const Json &verify, const Json &data, bool enabled)
{
    CaptchaFlags flags;
    flags.captchaType = trimmedText(firstNonNull({{&verify, "captcha_type"}, {&data, "ppanel_captcha_type"}})).toLower();
    if (!enabled)
        return flags;
    // A blank key in "verify" counts as missing and the one in "data" is tried. Turnstile needs a
    // key: type "turnstile" with a key sets turnstile, the same type without one falls back to
    // local, and so does type "image" with a key.
    QString siteKey = trimmedText(json::at(verify, "turnstile_site_key"));
    if (siteKey.isEmpty())
        siteKey = trimmedText(json::at(data, "turnstile_site_key"));
    // A site key with no captcha type named means Turnstile too.
    if (!siteKey.isEmpty() && (flags.captchaType.isEmpty() || flags.captchaType.contains(QLatin1String("turnstile")) ||
                               flags.captchaType.contains(QLatin1String("cloudflare"))))
        flags.turnstile = true;
    else
        flags.local = true;
    return flags;
}

CaptchaFlags resolveRegisterCaptchaFlags(const Json &verify, const Json &data)
{
    // Newer and older spellings of one switch, with "verify" asked before "data". If "verify" says
    // false under any of its names and no earlier name is set, a true in "data" is not reached.
    const Json &v = firstNonNull({{&verify, "enable_user_register_captcha"},
                                  {&verify, "enable_register_captcha"},
                                  {&verify, "enable_register_verify"},
                                  {&data, "enable_register_verify"},
                                  {&data, "enable_register_captcha"}});
    return resolveVerifyCaptchaFlags(verify, data, PpanelAdapters::truthy(v));
}

CaptchaFlags resolveLoginCaptchaFlags(const Json &verify, const Json &data)
{
    const Json &v = firstNonNull({{&verify, "enable_user_login_captcha"}, {&verify, "enable_login_verify"}, {&data, "enable_login_verify"}});
    return resolveVerifyCaptchaFlags(verify, data, PpanelAdapters::truthy(v));
}

CaptchaFlags resolveResetPasswordCaptchaFlags(const Json &verify, const Json &data)
{
    // Same scheme as for registration and login: the first spelling that is not null decides,
    // whether it is on or off.
    const Json &v = firstNonNull({{&verify, "enable_user_reset_password_captcha"},
                                  {&verify, "enable_reset_password_captcha"},
                                  {&verify, "enable_reset_password_verify"},
                                  {&data, "enable_reset_password_verify"}});
    return resolveVerifyCaptchaFlags(verify, data, PpanelAdapters::truthy(v));
}

// A list already present in "data" is passed on as it is, whatever the email settings say.
// Otherwise the suffixes count only while "enable_domain_suffix" is on, and an empty array means
// that no restriction was found.
Json parseEmailWhitelistSuffix(const Json &data, const Json &emailSettings)
{
    if (const Json &ready = json::at(data, "email_whitelist_suffix"); ready.is_array())
        return ready;
    if (!emailSettings.is_object() || !PpanelAdapters::truthy(json::at(emailSettings, "enable_domain_suffix")))
        return Json::array();
    const Json &value = firstNonNull({{&emailSettings, "domain_suffix_list"},
                                      {&emailSettings, "whitelist_suffix"},
                                      {&emailSettings, "suffixes"},
                                      {&emailSettings, "domains"}});
    if (value.is_array())
        return value;
    if (!value.is_string())
        return Json::array();
    // Runs of separators count as one, and a line break separates too: "a.example;
    // b.example,,c.example" gives three entries, trimmed. No "@" is added here; that is done by
    // processCommConfig.
    static const QRegularExpression separators(QStringLiteral("[,;\\n\\r]+"));
    Json out = Json::array();
    for (const QString &piece : QString::fromStdString(value.get<std::string>()).split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out.push_back(trimmed.toStdString());
    }
    return out;
}

Json siteConfigDataToLegacyCommConfig(const Json &data)
{
    Json emailSettings;
    if (const Json &auth = json::at(data, "auth"); auth.is_object())
        if (const Json &email = json::at(auth, "email"); email.is_object())
            emailSettings = email;
    const Json &verifyValue = firstNonNull({{&emailSettings, "enable_verify"}, {&data, "is_email_verify"}, {&data, "email_verify"}});
    const Json &isEmailVerify = json::at(data, "is_email_verify");
    // The number 1 in "is_email_verify" switches verification on even if a candidate of higher
    // priority says no: "enable_verify" false together with "is_email_verify" 1 gives 1.
    const bool emailVerify = PpanelAdapters::truthy(verifyValue) ||
                             (isEmailVerify.is_number() && isEmailVerify.get<double>() == 1.0);
    bool inviteForced = false;
    // When an "invite" object exists it decides alone, and the flat "is_invite_force" is read only
    // without it. Within the object the second spelling is used only if the first is null.
    if (const Json &invite = json::at(data, "invite"); invite.is_object()) {
        const Json &forced = json::at(invite, "forced_invite");
        inviteForced = PpanelAdapters::truthy(forced.is_null() ? json::at(invite, "forcedInvite") : forced);
    } else {
        inviteForced = PpanelAdapters::truthy(json::at(data, "is_invite_force"));
    }
    // Held by value because both branches may produce a temporary; the resolvers below take
    // references to it.
    const Json verify = json::at(data, "verify").is_object() ? normalizeStringKeyMap(json::at(data, "verify")) : Json::object();
    const CaptchaFlags reg = resolveRegisterCaptchaFlags(verify, data);
    const CaptchaFlags login = resolveLoginCaptchaFlags(verify, data);
    const CaptchaFlags reset = resolveResetPasswordCaptchaFlags(verify, data);
    QString siteKey = trimmedText(json::at(verify, "turnstile_site_key"));
    if (siteKey.isEmpty())
        siteKey = trimmedText(json::at(data, "turnstile_site_key"));

    Json out = Json::object();
    out["is_email_verify"] = emailVerify ? 1 : 0;
    out["is_invite_force"] = inviteForced ? 1 : 0;
    // Both keys carry the local captcha only. A registration protected by Turnstile therefore has
    // 0 here and 1 in "enable_register_turnstile".
    out["enable_register_captcha"] = reg.local ? 1 : 0;
    out["enable_register_local_captcha"] = reg.local ? 1 : 0;
    out["enable_register_turnstile"] = reg.turnstile ? 1 : 0;
    out["enable_login_local_captcha"] = login.local ? 1 : 0;
    out["enable_login_turnstile"] = login.turnstile ? 1 : 0;
    out["enable_reset_local_captcha"] = reset.local ? 1 : 0;
    out["enable_reset_turnstile"] = reset.turnstile ? 1 : 0;
    out["turnstile_site_key"] = siteKey.toStdString();
    // All three resolvers read the type from the same two places, so the one from registration
    // stands for login and password reset as well.
    if (!reg.captchaType.isEmpty())
        out["ppanel_captcha_type"] = reg.captchaType.toStdString();
    out["email_whitelist_suffix"] = parseEmailWhitelistSuffix(data, emailSettings);
    return out;
}

} // namespace CommConfig
