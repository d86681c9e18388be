#pragma once
// Pure helpers of the second panel dialect: its answer envelope ("code",
// "msg"/"message", "data"), tolerant value readers, API roots and addresses,
// and the period, discount and return-address helpers both dialects share.

#include "foundation/json.h"

#include <QString>

#include <optional>

class QUrl;

namespace PpanelAdapters {

// No "code" (or null), or a code of 0, 1 or 200 (numbers truncated, texts
// trimmed) is a success.
bool isOkEnvelope(const Json &envelope);
// The trimmed "message", else the trimmed "msg", when non-empty; none for a
// body that is not an object.
std::optional<QString> failureMessage(const Json &body);
std::optional<Json> listFromEnvelope(const Json &body);
std::optional<Json> mapFromEnvelope(const Json &body);
// The "total" of a paged list answer ("data" {"list", "total"}), when it
// reads as an integer.
std::optional<qint64> listTotalFromEnvelope(const Json &body);
// The subscription rows of an answer (no code test).
std::optional<Json> extractListEnvelope(const Json &body);

// Tolerant integer: integers as they are, other numbers truncated, texts with
// an optional sign or "0x" form, booleans 1/0; none otherwise.
std::optional<qint64> ni(const Json &value);
bool truthy(const Json &value);
std::optional<QString> optionalUrl(const Json &value);
// A time in seconds or milliseconds, as milliseconds (a value of
// 100,000,000,000 or more is milliseconds).
std::optional<qint64> timeMillis(const Json &value);

// The message lookup's current locale name with "_" as "-"; "zh-CN" before
// any language is loaded.
QString resolvePpanelLanguage();

QString normalizePpanelApiBase(const QString &address);
// The address trimmed, with "https://" put before it when it names neither
// http nor https.
QString withHttpsScheme(const QString &address);
// "scheme://host", with ":port" when the port is given and is not the
// scheme's default (443 for https, 80 for http).
QString originOf(const QUrl &url);
QString apiPathPrefixFromBase(const QString &address);
QString ppanelApiRootForOrigin(const QString &origin);
QString siteConfigUrl(const QString &root);

QString ppanelQuantityToPeriodType(qint64 quantity);
std::optional<qint64> ppanelPeriodTypeToQuantity(const QString &text);
std::optional<double> tierDiscountOffPercentFromPayPercent(std::optional<double> payPercent);
std::optional<double> tierDiscountOffPercentFromPrices(qint64 listPrice, qint64 price);
QString unitTimeDisplayKey(const QString &unit);

std::optional<QString> checkoutReturnUrl(const QString &apiBase, const QString &orderNo);
QString portalOriginFromApiBase(const QString &apiBase);

} // namespace PpanelAdapters
