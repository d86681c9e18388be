/*
 * Turns a configured service address into a chat target, and the user's and subscription's facts
 * into the text pairs, storage keys and addresses the chats take. parseCustomerService picks the
 * chat by prefix and leaves Chatwoot addresses to chatwootTarget; both test an address with
 * isAllowedChatAddress before returning it. crispSessionData and chatwootAttributes share the
 * traffic format but word a past expiry differently. Nothing is kept between calls except a
 * constant language table, and the clock is passed in as nowMs.
 */
#include "pages/chat/utils/chat_utils.h"

#include "foundation/date_time.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace chat {

namespace {

// The date follows the computer's time zone: 2023-11-14 22:13 UTC reads 2023-11-15 in UTC+8.
QString localDateText(qint64 epoch)
{
    const QDateTime local = dateTimeFromUnixEpoch(epoch).toLocal().toQDateTime();
    return local.toString(QStringLiteral("yyyy-MM-dd"));
}

// Milliseconds of an epoch value that may be seconds or milliseconds.
qint64 epochMs(qint64 value)
{
    // Uses the same conversion as localDateText, so the expiry test and the shown date read the
    // value's unit alike.
    return dateTimeFromUnixEpoch(value).microsecondsSinceEpoch() / 1000;
}

// QString::number ignores the system locale: the decimal mark is a dot and there are no thousands
// separators.
QString twoDecimals(double value) { return QString::number(value, 'f', 2); }

} // namespace

QString urlSafeBase64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

QString crispChatStateKey(const QString &websiteId, const QString &email)
{
    // The separator keeps "ab" + "c" apart from "a" + "bc". Changing the order, separator or
    // encoding would leave states stored under the old keys unreachable.
    return QStringLiteral("crisp_chat_state_") + urlSafeBase64(websiteId + QLatin1Char('|') + email);
}

QString chatwootConversationKey(const QString &baseUrl, const QString &websiteToken, const QString &identity)
{
    // The parts enter as given, so a base that differs only in letter case or a trailing slash
    // gets another key.
    return QStringLiteral("chatwoot_conversation_")
         + urlSafeBase64(baseUrl + QLatin1Char('|') + websiteToken + QLatin1Char('|') + identity);
}

QString chatwootIdentity(const std::optional<UserInfo> &user)
{
    if (!user || user->email.isEmpty())
        return QStringLiteral("anonymous");
    return user->email;
}

QString buildCustomerServiceCacheKey(const QString &site, const std::optional<QString> &email)
{
    const QString identity = email ? *email : QStringLiteral("anonymous");
    return QStringLiteral("customer_service_cache_")
         + urlSafeBase64(QStringLiteral("salesmartly|") + site + QLatin1Char('|') + identity);
}

QString formatCustomerServiceTraffic(qint64 bytes)
{
    // The unit is fixed, so small amounts vanish: 1610612736 gives "1.50 GB", 5 MiB gives "0.00
    // GB".
    return twoDecimals(double(bytes) / 1073741824.0) + QStringLiteral(" GB");
}

QString formatCustomerServiceExpiredAt(const std::optional<qint64> &expiredAt)
{
    if (!expiredAt)
        return appLocalizations().noExpired();
    return localDateText(*expiredAt);
}

QString chatwootExpiredText(const std::optional<qint64> &expiredAt, qint64 nowMs)
{
    if (!expiredAt)
        return appLocalizations().noExpired();
    // Both sides must be milliseconds, as a raw value in seconds would look long past. An expiry
    // equal to nowMs still shows its date.
    if (epochMs(*expiredAt) < nowMs)
        return appLocalizations().expired() + QLatin1Char('!');
    return localDateText(*expiredAt);
}

QString moneyText(const QString &symbol, qint64 cents) { return symbol + twoDecimals(double(cents) / 100.0); }

QString mimeForExtension(const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    // For these the extension is also the subtype; "jpg" needs its own case above because the
    // registered type is image/jpeg.
    if (ext == QLatin1String("png") || ext == QLatin1String("gif") || ext == QLatin1String("webp") || ext == QLatin1String("bmp"))
        return QStringLiteral("image/") + ext;
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

// Each entry has a case in mimeForExtension; one added only here would be typed
// application/octet-stream.
QStringList pickableExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
            QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("pdf")};
}

TextPairs crispSessionData(const std::optional<SubscribeInfo> &subscription, const QString &appVersion)
{
    TextPairs out;
    out.append({QStringLiteral("platform"), QStringLiteral("macOS")});
    out.append({QStringLiteral("app_version"), appVersion});
    if (!subscription)
        return out;
    const SubscribeInfo &sub = *subscription;
    out.append({QStringLiteral("plan_name"), sub.plan.shownName()});
    out.append({QStringLiteral("plan_id"), QString::number(sub.plan.id)});
    out.append({QStringLiteral("expired_at"), formatCustomerServiceExpiredAt(sub.expiredAt)});
    out.append({QStringLiteral("transfer_enable"), formatCustomerServiceTraffic(sub.transferEnable)});
    // With a limit of 10 GB, u = 1 GB and d = 2.5 GB, this reads "3.50 GB" and the remainder "6.50
    // GB".
    out.append({QStringLiteral("used_traffic"), formatCustomerServiceTraffic(sub.u + sub.d)});
    out.append({QStringLiteral("remaining_traffic"), formatCustomerServiceTraffic(sub.transferEnable - sub.u - sub.d)});
    out.append({QStringLiteral("usage_percentage"), twoDecimals(sub.usagePercentage()) + QLatin1Char('%')});
    // Tests presence, not value: a reset day of 0 is still sent.
    if (sub.resetDay)
        out.append({QStringLiteral("reset_day"), QString::number(*sub.resetDay)});
    return out;
}

TextPairs chatwootAttributes(const std::optional<UserInfo> &user, const std::optional<SubscribeInfo> &subscription,
                             const QString &currencySymbol, qint64 nowMs)
{
    TextPairs out;
    // The platform belongs to the user's part, so with neither user nor subscription the list is
    // empty and chatwootUserScript has no attributes to send.
    if (user) {
        out.append({QStringLiteral("platform"), QStringLiteral("macOS")});
        // A zero balance is left out rather than sent as 0.00.
        if (user->balance > 0)
            out.append({QStringLiteral("balance"), moneyText(currencySymbol, user->balance)});
        if (user->commissionBalance > 0)
            out.append({QStringLiteral("commission_balance"), moneyText(currencySymbol, user->commissionBalance)});
    }
    if (subscription) {
        out.append({QStringLiteral("plan_name"), subscription->plan.shownName()});
        // A past expiry becomes the expired text here, while crispSessionData keeps giving the
        // date.
        out.append({QStringLiteral("expired_at"), chatwootExpiredText(subscription->expiredAt, nowMs)});
        out.append({QStringLiteral("transfer_enable"), formatCustomerServiceTraffic(subscription->transferEnable)});
        out.append({QStringLiteral("used_traffic"), formatCustomerServiceTraffic(subscription->u + subscription->d)});
    }
    return out;
}

QString chatwootLocale(const std::optional<QString> &localeName)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("zh_CN"), QStringLiteral("zh_CN")}, {QStringLiteral("zh_TW"), QStringLiteral("zh_TW")},
        {QStringLiteral("zh"), QStringLiteral("zh_CN")},    {QStringLiteral("en"), QStringLiteral("en")},
        {QStringLiteral("ja"), QStringLiteral("ja")},       {QStringLiteral("ko"), QStringLiteral("ko")},
        {QStringLiteral("ru"), QStringLiteral("ru")},       {QStringLiteral("vi"), QStringLiteral("vi")}};
    QString name = localeName.value_or(QStringLiteral("en"));
    // The table's keys use underscores, so "zh-TW" has to become "zh_TW" to match.
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    // The full name goes first; otherwise "zh_TW" would be cut to "zh" and end up as "zh_CN".
    if (const auto it = table.constFind(name); it != table.constEnd())
        return *it;
    // Drops region and script: "ja_JP" gives "ja", "zh_HK" gives "zh" and so "zh_CN".
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    if (const auto it = table.constFind(language); it != table.constEnd())
        return *it;
    return QStringLiteral("en");
}

QUrl chatwootWidgetUrl(const QString &baseUrl, const QString &websiteToken, const QString &locale,
                       const std::optional<QString> &conversationToken)
{
    QUrl url(baseUrl + QStringLiteral("/widget"));
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves a "+" as it is, which servers commonly read as a
    // space: "a+b&c" goes in as "a%2Bb%26c".
    query.addQueryItem(QStringLiteral("website_token"), QString::fromLatin1(QUrl::toPercentEncoding(websiteToken)));
    query.addQueryItem(QStringLiteral("locale"), QString::fromLatin1(QUrl::toPercentEncoding(locale)));
    if (conversationToken && !conversationToken->isEmpty())
        query.addQueryItem(QStringLiteral("cw_conversation"), QString::fromLatin1(QUrl::toPercentEncoding(*conversationToken)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

std::optional<QString> harvestToken(const QString &candidate)
{
    const QString token = candidate.trimmed();
    // Measured after trimming, so surrounding spaces cannot lift a text of seven characters over
    // the minimum.
    if (token.size() < 8 || token.size() > 512)
        return std::nullopt;
    return token;
}

// Names the coming attempt: the counts canRetry accepts, 0 to 2, show as 1 to 3.
QString RetryPolicy::buttonLabel(int count) { return appLocalizations().retryWithCount(count + 1, kMaxRetries); }

bool isAllowedChatAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // The name needs its own test, since QHostAddress parses only numeric addresses and looks
    // nothing up.
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

QString originOf(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // The port stays, while user name and password go. Full encoding writes an international host
    // in its ASCII form, as browsers do in an origin.
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

namespace {

// The kind stays none, which together with the key marks the failure.
CustomerServiceTarget failedTarget(const QString &key)
{
    CustomerServiceTarget out;
    out.errorKey = key;
    return out;
}

CustomerServiceTarget chatwootTarget(const QString &rest)
{
    const QString formatError = QStringLiteral("chatwootConfigFormatError");
    CustomerServiceTarget out;
    out.kind = CustomerServiceTarget::Kind::chatwoot;
    const QString lower = rest.toLower();
    // The lower-case copy serves only this test; base and token are cut from rest, so the token
    // keeps its letter case.
    if (lower.startsWith(QLatin1String("https://")) || lower.startsWith(QLatin1String("http://"))) {
        // The rest is an address of its own: its scheme, host and port form
        // the base, the path after them the token.
        const QUrl url(rest, QUrl::StrictMode);
        if (!isAllowedChatAddress(url))
            return failedTarget(formatError);
        // Decoded because chatwootWidgetUrl encodes the token again; "%20" would otherwise turn
        // into "%2520".
        QString path = url.path(QUrl::FullyDecoded);
        if (path.isEmpty())
            return failedTarget(formatError);
        out.baseUrl = originOf(url);
        out.websiteToken = path.mid(1);
        return out;
    }
    const QStringList parts = rest.split(QLatin1Char('/'));
    // The short form is host/token and needs at least one slash after a non-empty host.
    if (parts.size() < 2 || parts.first().isEmpty())
        return failedTarget(formatError);
    out.baseUrl = QStringLiteral("https://") + parts.first();
    // The scheme is already https, so this only refuses a host that does not parse.
    if (!isAllowedChatAddress(QUrl(out.baseUrl)))
        return failedTarget(formatError);
    // Later slashes belong to the token: "host/abc/d" gives "abc/d".
    out.websiteToken = parts.mid(1).join(QLatin1Char('/'));
    return out;
}

} // namespace

CustomerServiceTarget parseCustomerService(const std::optional<QString> &value)
{
    const QString noService = QStringLiteral("onlineCustomerServiceDesc");
    if (!value || value->isEmpty())
        return failedTarget(noService);
    const QString lower = value->toLower();
    // Prefixes match in any letter case, but the remainder is taken from the original value; 11
    // and 14 are the prefix lengths.
    if (lower.startsWith(QLatin1String("chatwoot://")))
        return chatwootTarget(value->mid(11));
    if (lower.startsWith(QLatin1String("salesmartly://"))) {
        const QString address = value->mid(14);
        // Strict parsing makes a malformed address invalid instead of quietly repairing it.
        if (address.isEmpty() || !isAllowedChatAddress(QUrl(address, QUrl::StrictMode)))
            return failedTarget(QStringLiteral("salesmartlyConfigFormatError"));
        CustomerServiceTarget out;
        out.kind = CustomerServiceTarget::Kind::salesmartly;
        out.address = address;
        return out;
    }
    if (value->trimmed().isEmpty())
        return failedTarget(noService);
    // Any other text that is not blank counts as Crisp, even one with an unknown scheme. The value
    // is not copied into the target, so the caller has to take it from its own input.
    CustomerServiceTarget out;
    out.kind = CustomerServiceTarget::Kind::crisp;
    return out;
}

} // namespace chat
