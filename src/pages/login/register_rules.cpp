/*
 * Holds registration's checks on plain text: reading an invite code out of a link, judging the
 * e-mail field, finding the first unmet requirement and placing a human-check token. No call
 * leaves state for the next one. An empty optional means no code found or no objection. Messages
 * are taken from the current localization at call time, so a caller must call again to get them in
 * another language.
 */
#include "pages/login/register_rules.h"

#include "l10n/l10n.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace RegisterRules {

namespace {

std::optional<QString> codeFromQuery(const QUrlQuery &query)
{
    // "code" when present (even empty), else "invite".
    const QString name = query.hasQueryItem(QStringLiteral("code")) ? QStringLiteral("code") : QStringLiteral("invite");
    const QString value = query.queryItemValue(name, QUrl::FullyDecoded);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// A percent escape that does not decode (a lone "%" or "%zz") is a failure.
bool hasBadEscape(const QString &text)
{
    // The lookahead matches a "%" not followed by two hex digits: "%41" passes, "%4" and "%zz" are
    // caught.
    static const QRegularExpression bad(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    return bad.match(text).hasMatch();
}

} // namespace

std::optional<QString> extractInviteCode(const QString &text)
{
    // One bad escape rejects the whole text, even when it stands outside the query.
    if (hasBadEscape(text))
        return std::nullopt;
    if (text.contains(QLatin1Char('#'))) {
        const QStringList parts = text.split(QLatin1Char('#'));
        if (parts.size() >= 2 && parts[1].contains(QLatin1Char('?'))) {
            const QString afterQuestion = parts[1].mid(parts[1].indexOf(QLatin1Char('?')) + 1);
            const QString queryText = afterQuestion.section(QLatin1Char('?'), 0, 0);
            if (auto code = codeFromQuery(QUrlQuery(queryText)))
                return code;
        }
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return codeFromQuery(QUrlQuery(url));
}

QString extractWhitelistUsername(const QString &value, const std::optional<QString> &firstSuffix)
{
    QString name = value.trimmed();
    if (firstSuffix && !firstSuffix->isEmpty() && name.endsWith(*firstSuffix))
        name.chop(firstSuffix->size());
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at >= 0)
        name = name.left(at);
    return name.trimmed();
}

std::optional<QString> validateEmail(const std::optional<QString> &value, const QStringList &suffixes)
{
    const auto &l10n = appLocalizations();
    if (!value || value->isEmpty())
        return l10n.emailInput();
    if (suffixes.isEmpty()) {
        static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
        if (!pattern.match(*value).hasMatch())
            return l10n.pleaseInputEmail();
        return std::nullopt;
    }
    // With a suffix list only the user name is judged: "@a.com" alone leaves "" and fails, while
    // "bob" passes without any domain.
    if (extractWhitelistUsername(*value, suffixes.first()).isEmpty())
        return l10n.emailInput();
    return std::nullopt;
}

std::optional<QString> registerCheck(const RegisterCheckInput &input)
{
    const auto &l10n = appLocalizations();
    if (input.emailVerificationRequired && input.emailCode.isEmpty())
        return l10n.pleaseInputEmailCode();
    if (input.inviteCodeRequired && input.inviteCode.isEmpty())
        return l10n.inviteCodeInputRequiredDesc();
    if (input.localImageCheck && input.captchaCode.trimmed().isEmpty())
        return l10n.pleaseInputRegisterCaptcha();
    if (input.localImageCheck && input.captchaId.value_or(QString()).isEmpty())
        return l10n.captchaLoadFailedRefresh();
    return std::nullopt;
}

RegisterTokenFields routeToken(const std::optional<QString> &token, bool secondDialect)
{
    RegisterTokenFields fields;
    if (secondDialect)
        fields.cfToken = token;
    else
        fields.recaptcha = token;
    return fields;
}

} // namespace RegisterRules
