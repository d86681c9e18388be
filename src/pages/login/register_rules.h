#pragma once
// Registration's pure rules: the invite code found in a copied link and the
// e-mail field's check, with and without the panel's allowed suffixes.

#include <QString>
#include <QStringList>

#include <optional>

namespace RegisterRules {

// "https://x.io/#/reg?code=AB12" → "AB12"; "https://x.io/r?invite=X" → "X";
// none when the text holds no non-empty "code" or "invite" value.
std::optional<QString> extractInviteCode(const QString &text);

// The user name typed before a whitelisted suffix: trimmed, the first suffix
// cut off, the part before the first "@", trimmed again.
QString extractWhitelistUsername(const QString &value, const std::optional<QString> &firstSuffix);

// The e-mail field's message; none when the value passes.
std::optional<QString> validateEmail(const std::optional<QString> &value, const QStringList &suffixes);

// What the checks before a registration look at.
struct RegisterCheckInput {
    bool emailVerificationRequired = false;
    QString emailCode;
    bool inviteCodeRequired = false;
    QString inviteCode;
    bool localImageCheck = false;
    QString captchaCode;
    std::optional<QString> captchaId;
};

// The first message that stops a registration, in this order: the e-mail
// code, the invite code, the typed captcha (trimmed), the captcha's id.
std::optional<QString> registerCheck(const RegisterCheckInput &input);

// Where a human-check token goes: the second dialect's Turnstile token, or
// the primary dialect's reCAPTCHA data.
struct RegisterTokenFields {
    std::optional<QString> cfToken;
    std::optional<QString> recaptcha;
    bool operator==(const RegisterTokenFields &) const = default;
};
RegisterTokenFields routeToken(const std::optional<QString> &token, bool secondDialect);

} // namespace RegisterRules
