/*
 * Turns loosely typed panel answers into optionals, and server addresses into the forms the
 * requests need. Answers pass through isOkEnvelope and the envelope extractors first; single
 * values are then read with ni, truthy, optionalUrl or timeMillis, which return an empty result or
 * false instead of throwing on an unexpected type. Addresses pass through withHttpsScheme and
 * normalizePpanelApiBase before an origin is cut out of them. The functions keep no state between
 * calls apart from compiled patterns and a constant prefix, so their order matters only where one
 * feeds another.
 */
#include "common/panel/ppanel_adapters.h"

#include "l10n/l10n.h"
#include "models/panel_json.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace PpanelAdapters {

namespace {

bool codeIsOk(qint64 code) { return code == 0 || code == 1 || code == 200; }

QString stripTrailingSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// Rounds by way of decimal text, so 33.3333 becomes "33.33" and then the double nearest to 33.33.
double twoPlaces(double value) { return QString::number(value, 'f', 2).toDouble(); }

} // namespace

bool isOkEnvelope(const Json &envelope)
{
    const Json &code = json::at(envelope, "code");
    if (code.is_null())
        return true;
    // Unsigned codes are compared as quint64 and need no conversion to a signed type first.
    if (code.is_number_integer())
        return code.is_number_unsigned() ? code.get<quint64>() == 200 || code.get<quint64>() <= 1 : codeIsOk(code.get<qint64>());
    if (code.is_number_float()) {
        const double d = code.get<double>();
        return std::isfinite(d) && codeIsOk(qint64(std::trunc(d)));
    }
    // Texts are compared whole after trimming: " 200 " passes and "200.0" does not, although the
    // number 200.0 does.
    const QString text = paneljson::textForm(code).trimmed();
    return text == QLatin1String("200") || text == QLatin1String("0") || text == QLatin1String("1");
}

std::optional<QString> failureMessage(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    // A blank text does not end the search: a "message" of spaces with a "msg" of "Expired" gives
    // "Expired".
    for (const char *key : {"message", "msg"}) {
        const Json &value = json::at(body, key);
        if (value.is_null())
            continue;
        const QString text = paneljson::textForm(value).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

// Gives a copy of the rows, looking first at "data" itself, then at its "list" and
// "announcements", then at its other members. An empty result means a failed or unreadable answer,
// while an empty array is a valid list without rows; callers must keep the two apart.
std::optional<Json> listFromEnvelope(const Json &body)
{
    if (!body.is_object() || !isOkEnvelope(body))
        return std::nullopt;
    const Json &data = json::at(body, "data");
    if (data.is_array())
        return std::optional<Json>(std::in_place, data);
    if (!data.is_object())
        return std::nullopt;
    for (const char *key : {"list", "announcements"})
        if (const Json &v = json::at(data, key); v.is_array())
            return std::optional<Json>(std::in_place, v);
    // The last resort takes the first array that is empty or starts with an object. An array of
    // plain values, such as [1, 2], is passed over because it cannot hold rows.
    for (auto it = data.begin(); it != data.end(); ++it)
        if (it->is_array() && (it->empty() || it->front().is_object()))
            return std::optional<Json>(std::in_place, *it);
    return std::nullopt;
}

std::optional<qint64> listTotalFromEnvelope(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    const Json &data = json::at(body, "data");
    if (!data.is_object())
        return std::nullopt;
    const Json &total = json::at(data, "total");
    // ni would read true as 1, and a paged read would then stop after its first row, so booleans
    // count as no total.
    return total.is_boolean() ? std::nullopt : ni(total);
}

std::optional<Json> mapFromEnvelope(const Json &body)
{
    if (!body.is_object() || !isOkEnvelope(body))
        return std::nullopt;
    const Json &data = json::at(body, "data");
    if (!data.is_object())
        return std::nullopt;
    return std::optional<Json>(std::in_place, data);
}

// Here "data" may be one subscription rather than a list. Having one of the four row keys, even
// with a null value, makes it a row and wraps it in an array of one; this test precedes the list
// keys, so an object with both "token" and "list" gives one row.
std::optional<Json> extractListEnvelope(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    const Json &data = json::at(body, "data");
    if (data.is_array())
        return std::optional<Json>(std::in_place, data);
    if (!data.is_object())
        return std::nullopt;
    for (const char *key : {"token", "subscribe_id", "plan_id", "subscribe_url"})
        if (data.contains(key))
            return std::optional<Json>(std::in_place, Json::array({data}));
    for (const char *key : {"list", "subscribe", "subscriptions", "records", "rows"})
        if (const Json &v = json::at(data, key); v.is_array())
            return std::optional<Json>(std::in_place, v);
    return std::nullopt;
}

std::optional<qint64> ni(const Json &value)
{
    if (value.is_number_integer())
        return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 9.2e18 lies just under the qint64 limit of about 9.223e18, so the truncated value fits.
        // NaN and infinity are refused before the conversion.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (!value.is_string())
        return std::nullopt;
    QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    bool ok = false;
    // Digits that overflow qint64 give none, not a clipped value. A text with a fraction, such as
    // "12.5", matches neither pattern and gives none, although the number 12.5 gives 12.
    if (decimal.match(text).hasMatch()) {
        const qint64 n = text.toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    // The sign is captured apart from the digits and applied afterwards: "-0x1F" parses 1F as 31
    // and returns -31.
    if (const auto m = hex.match(text); m.hasMatch()) {
        const qint64 n = m.captured(2).toLongLong(&ok, 16);
        if (!ok)
            return std::nullopt;
        return m.captured(1) == QLatin1String("-") ? -n : n;
    }
    return std::nullopt;
}

// Numbers and texts follow different rules: the number 2 is true, but the text "2" is false, since
// only four words count as true. Null, arrays and objects are false.
bool truthy(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("on");
    }
    return false;
}

// Tests only for blankness; the text is not parsed, so a result need not be a valid address.
std::optional<QString> optionalUrl(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    const QString text = paneljson::textForm(value).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Since ni does the reading, the text "1700000000" works like the number: it is under the
// milliseconds threshold and becomes 1700000000000.
std::optional<qint64> timeMillis(const Json &value)
{
    const auto n = ni(value);
    return n ? std::optional<qint64>(paneljson::epochToMillis(*n)) : std::nullopt;
}

QString resolvePpanelLanguage()
{
    QString name = AppLocalizations::currentLanguageName().value_or(QString());
    if (name.isEmpty())
        name = QStringLiteral("zh-CN");
    return name.replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString withHttpsScheme(const QString &address)
{
    QString text = address.trimmed();
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
        text.prepend(QStringLiteral("https://"));
    return text;
}

QString originOf(const QUrl &url)
{
    QString out = url.scheme() + QStringLiteral("://") + url.host();
    // For a scheme other than http and https the default is -1, which no given port equals, so a
    // given port is then kept.
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : url.scheme() == QLatin1String("http") ? 80 : -1;
    if (url.port() != -1 && url.port() != defaultPort)
        out += QLatin1Char(':') + QString::number(url.port());
    return out;
}

QString apiPathPrefixFromBase(const QString &address)
{
    if (address.trimmed().isEmpty())
        return {};
    // Without a scheme QUrl would take a bare "host/api" wholly as a path, and the host would end
    // up in the prefix.
    const QString text = withHttpsScheme(address);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString path = stripTrailingSlashes(url.path());
    return (path.isEmpty() || path == QLatin1String("/")) ? QString() : path;
}

QString normalizePpanelApiBase(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.endsWith(QLatin1Char('/')))
        text.append(QLatin1Char('/'));
    if (!apiPathPrefixFromBase(text).isEmpty())
        return text;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return stripTrailingSlashes(text) + QStringLiteral("/v1/");
    // A bare "host/" has no host part for QUrl and comes back with only the slash added. Callers
    // that need the "/v1/" form add the scheme first, as portalOriginFromApiBase does.
    if (url.host().isEmpty())
        return text;
    return originOf(url) + QStringLiteral("/v1/");
}

QString ppanelApiRootForOrigin(const QString &origin) { return stripTrailingSlashes(origin) + QStringLiteral("/v1"); }

QString siteConfigUrl(const QString &root)
{
    QString base = root;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/common/site/config");
}

QString ppanelQuantityToPeriodType(qint64 quantity) { return QStringLiteral("ppanel_q_") + QString::number(quantity); }

// Reverses ppanelQuantityToPeriodType: "ppanel_q_3" gives 3. Zero, negative, missing or
// overflowing quantities give none, so a result is at least 1.
std::optional<qint64> ppanelPeriodTypeToQuantity(const QString &text)
{
    static const QString prefix = QStringLiteral("ppanel_q_");
    if (!text.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const qint64 n = text.mid(prefix.size()).toLongLong(&ok, 10);
    return ok && n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> tierDiscountOffPercentFromPayPercent(std::optional<double> payPercent)
{
    if (!payPercent || *payPercent >= 100)
        return std::nullopt;
    const double off = 100 - *payPercent;
    // Paying 85 percent gives 15 off. The comparison also drops NaN, which passes the test for 100
    // above.
    return off > 0 ? std::optional<double>(twoPlaces(off)) : std::nullopt;
}

std::optional<double> tierDiscountOffPercentFromPrices(qint64 listPrice, qint64 price)
{
    // Refusing a list price of zero or less also keeps the division below from dividing by zero. A
    // list price of 3000 and a price of 2000 give 33.33.
    if (listPrice <= 0 || price >= listPrice)
        return std::nullopt;
    return twoPlaces(double(listPrice - price) / double(listPrice) * 100.0);
}

QString unitTimeDisplayKey(const QString &unit)
{
    const QString t = unit.trimmed();
    return t.isEmpty() ? QStringLiteral("Month") : t;
}

QString portalOriginFromApiBase(const QString &apiBase)
{
    if (apiBase.trimmed().isEmpty())
        return {};
    const QString text = withHttpsScheme(apiBase);
    // The scheme must already be there, or the normalized address would have no host and the
    // result would be empty.
    const QUrl url(normalizePpanelApiBase(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QString out = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1)
        out += QLatin1Char(':') + QString::number(url.port());
    return out;
}

std::optional<QString> checkoutReturnUrl(const QString &apiBase, const QString &orderNo)
{
    const QString order = orderNo.trimmed();
    if (order.isEmpty())
        return std::nullopt;
    const QString origin = portalOriginFromApiBase(apiBase);
    if (origin.isEmpty())
        return std::nullopt;
    // The quotes are part of the value: order A1 becomes order_no=%22A1%22. Encoding keeps
    // characters such as "&" or "#" in the number from splitting the parameter.
    const QByteArray quoted = QUrl::toPercentEncoding(QLatin1Char('"') + order + QLatin1Char('"'));
    return origin + QStringLiteral("/#/payment?order_no=") + QString::fromLatin1(quoted);
}

} // namespace PpanelAdapters
