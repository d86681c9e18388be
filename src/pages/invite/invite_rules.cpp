/*
 * Pure functions that turn panel data and typed text into what the invite page shows or sends. A
 * link is built from the configured invite link first, then from the API address, and falls back
 * to the bare code. Statistics and amounts are handled as integers, with money in cents. Input
 * that cannot be used comes back as a dash, an error text or an empty optional, so callers must
 * check before they use a result.
 */
#include "pages/invite/invite_rules.h"

#include "common/panel/config_service.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"
#include "models/remote_config.h"
#include "pagekit/panelkit/panel_formats.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kMissingStat = QStringLiteral("\u2013");

// "https://host/#/register?code=AB12" from the first three parts of an
// address split at "/" ("https:", "", "host"), or none when it has fewer.
std::optional<QString> inviteLinkFromParts(const QString &baseUrl, const QString &tail)
{
    const QStringList parts = baseUrl.split(QLatin1Char('/'));
    if (parts.size() < 3)
        return std::nullopt;
    QString base = parts.mid(0, 3).join(QLatin1Char('/'));
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + tail;
}

// The -1 for other schemes equals what QUrl::port() returns when no port is given, so an explicit
// port on such a scheme counts as non-default and is kept.
int defaultPortOf(const QString &scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

} // namespace

QString generateInviteLink(const QString &code, const RemoteConfig *config, const std::optional<QString> &baseUrl)
{
    const bool second = config && ConfigService::ossDeclaresPpanel(config);
    const QString key = second ? QStringLiteral("invite") : QStringLiteral("code");
    const QString route = second ? QStringLiteral("auth") : QStringLiteral("register");

    if (config && !config->inviteLink.isEmpty()) {
        const QString &link = config->inviteLink;
        if (link.contains(QLatin1String("code=")) || link.contains(QLatin1String("invite=")) || link.endsWith(QLatin1Char('=')))
            return link + code;
        const QChar joint = link.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        return link + joint + key + QLatin1Char('=') + code;
    }
    if (!baseUrl || baseUrl->isEmpty())
        return code;

    const QString tail = QStringLiteral("#/") + route + QLatin1Char('?') + key + QLatin1Char('=') + code;
    const QUrl parsed(*baseUrl, QUrl::StrictMode);
    if (!parsed.isValid())
        return inviteLinkFromParts(*baseUrl, tail).value_or(code);
    // An address without a scheme, such as "host/api", parses as a path and has no host. Splitting
    // it gives two parts, so the result is the bare code.
    if (parsed.host().isEmpty())
        return inviteLinkFromParts(*baseUrl, tail).value_or(code);

    QUrl origin;
    const QString scheme = parsed.scheme().isEmpty() ? QStringLiteral("https") : parsed.scheme();
    origin.setScheme(scheme);
    origin.setHost(parsed.host());
    if (parsed.port() != -1 && parsed.port() != defaultPortOf(scheme))
        origin.setPort(parsed.port());
    if (!origin.isValid())
        return inviteLinkFromParts(*baseUrl, tail).value_or(code);
    QString text = origin.toString();
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text + tail;
}

QString inviteCopyText(const QString &code, const RemoteConfig &config, const std::optional<QString> &baseUrl)
{
    // Tested here because generateInviteLink would otherwise build a link from baseUrl, and a copy
    // without a configured link must give the code alone.
    return config.inviteLink.isEmpty() ? code : generateInviteLink(code, &config, baseUrl);
}

InviteStatTexts inviteStatTexts(const QList<qint64> &stat, const QString &symbol)
{
    const auto at = [&stat](int i) { return i < stat.size() ? std::optional<qint64>(stat.at(i)) : std::nullopt; };
    InviteStatTexts out;
    out.inviteCount = at(0) ? QString::number(*at(0)) : kMissingStat;
    out.totalCommission = at(1) ? formatMoney(*at(1), symbol) : kMissingStat;
    out.pendingCommission = at(2) ? formatMoney(*at(2), symbol) : kMissingStat;
    out.commissionRate = at(3) ? QString::number(*at(3)) + QLatin1Char('%') : kMissingStat;
    return out;
}

TransferAmount parseTransferAmount(const QString &input, qint64 balanceCents)
{
    const auto &t = appLocalizations();
    TransferAmount out;
    // Whole units up to 12 digits, then at most two decimals: "12", "12.3", "12.34", ".5".
    static const QRegularExpression amountPattern(QStringLiteral("^(\\d{0,12})(?:\\.(\\d{0,2}))?$"));
    const QString text = input.trimmed();
    const auto match = amountPattern.match(text);
    // A lone "." passes the pattern with both groups empty, so it is refused here.
    if (text.isEmpty() || !match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty())) {
        out.error = t.pleaseInputAmount();
        return out;
    }
    const qint64 units = match.captured(1).isEmpty() ? 0 : match.captured(1).toLongLong();
    QString fraction = match.captured(2);
    // Padding makes the fraction count as cents: "12.3" gives "30" and 1230 cents, ".5" gives 50.
    // Twelve digits of units times 100 stay well inside 64 bits.
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    const qint64 cents = units * 100 + fraction.toLongLong();
    if (cents <= 0) {
        out.error = t.pleaseInputAmount();
        return out;
    }
    // An amount equal to the balance passes, so the whole commission can be moved.
    if (cents > balanceCents) {
        out.error = t.amountMoreThanBalance();
        return out;
    }
    out.cents = cents;
    return out;
}

bool withdrawTakesFreeText(const Json &config)
{
    if (!config.is_object())
        return false;
    const auto it = config.find("withdraw_free_text");
    // Only a real JSON true counts; the text "true" or the number 1 does not.
    return it != config.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QStringList> withdrawMethodsFrom(const Json &config)
{
    if (!config.is_object())
        return std::nullopt;
    const auto it = config.find("withdraw_methods");
    // No list and an empty list stay distinct: the withdraw flow reports the first as a format
    // error and reads the second as withdrawal disabled or free text.
    if (it == config.end() || !it->is_array())
        return std::nullopt;
    QStringList methods;
    for (const auto &method : *it)
        methods.append(paneljson::textForm(method));
    return methods;
}
