#pragma once
// The panel's human-check switches: which check a registration needs
// (resolveRegisterCaptcha), how a switch is read (CommConfig::panelFlagEnabled),
// and which site keys the web checks accept. The configuration service calls
// these while it normalises the communication configuration; the sign-in
// pages call them to decide their checks.

#include "foundation/json.h"

#include <QString>

#include <optional>

enum class RegisterCaptchaProvider { none, localImage, recaptchaV2, recaptchaV3, turnstile };

// "none", "localImage", "recaptchaV2", "recaptchaV3", "turnstile".
QString registerCaptchaProviderName(RegisterCaptchaProvider provider);

struct RegisterCaptchaConfig {
    static constexpr double kDefaultScoreThreshold = 0.5;

    RegisterCaptchaProvider provider = RegisterCaptchaProvider::none;
    QString siteKey;
    double scoreThreshold = kDefaultScoreThreshold;

    static RegisterCaptchaConfig noCheck() { return {}; }
    static RegisterCaptchaConfig localImage() { return {RegisterCaptchaProvider::localImage, QString(), kDefaultScoreThreshold}; }
    bool operator==(const RegisterCaptchaConfig &) const = default;
};

namespace PanelCaptcha {

// The text form of a value, trimmed; "" for none.
QString readSiteKey(const Json &value);
// A number as it is; a text read as a real number and clamped to 0..1;
// anything else (or text that is no number) 0.5.
double readScoreThreshold(const Json &value);

// The first rule that applies wins: the Turnstile switch with a key, the two
// local image switches, then "is_captcha" / "is_recaptcha" with the kind named
// by "captcha_type" (or "ppanel_captcha_type") and the keys present.
RegisterCaptchaConfig resolveRegisterCaptcha(const Json &commConfig);

// A site key is used only when, trimmed, it has the form of real keys:
// 1 to 128 of A-Z, a-z, 0-9, "_" and "-". Anything else counts as missing.
bool isUsableSiteKey(const QString &key);
// The trimmed key when usable, else none.
std::optional<QString> usableSiteKey(const QString &key);

} // namespace PanelCaptcha
