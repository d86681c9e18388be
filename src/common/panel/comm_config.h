#pragma once
// The legacy comm-configuration map both panel dialects deliver to the
// sign-in pages (registration and captcha settings, flags as 1 and 0), the
// conversion of the second dialect's site configuration into it, and the
// flag reader the pages share.

#include "foundation/json.h"

#include <QString>

namespace CommConfig {

// none -> false; a bool as it is; a number: not 0; else the trimmed,
// lower-cased text is "1", "true", "yes", "on", "enable" or "enabled".
bool panelFlagEnabled(const Json &value);

// Normalises "email_whitelist_suffix" (texts, empties dropped, "@" in front)
// and the "is_recaptcha" / "is_captcha" flags (to 1 or 0), and adds the
// registration's check ("register_captcha_provider", "..._site_key",
// "..._score_threshold"); idempotent.
Json processCommConfig(Json map);

struct CaptchaFlags {
    QString captchaType;
    bool local = false;
    bool turnstile = false;
};

CaptchaFlags resolveVerifyCaptchaFlags(const Json &verify, const Json &data, bool enabled);
CaptchaFlags resolveRegisterCaptchaFlags(const Json &verify, const Json &data);
CaptchaFlags resolveLoginCaptchaFlags(const Json &verify, const Json &data);
CaptchaFlags resolveResetPasswordCaptchaFlags(const Json &verify, const Json &data);
Json parseEmailWhitelistSuffix(const Json &data, const Json &emailSettings);
// The second dialect's site configuration "data" as the legacy map.
Json siteConfigDataToLegacyCommConfig(const Json &data);

} // namespace CommConfig
