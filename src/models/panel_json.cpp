/*
 * Turns loosely typed JSON values into texts, whole numbers and times for the record readers. Most
 * functions look at the value's kind in turn and answer with a fallback or none when nothing fits;
 * strictText is the one that throws on a wrong kind.
 */
#include "models/panel_json.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace paneljson {

QString textForm(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Unsigned values are read separately, so those above the qint64 maximum still print
    // correctly.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? QString::number(value.get<quint64>()) : QString::number(value.get<qint64>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // A whole double keeps its ".0": 12.0 gives "12.0", while the integer 12 gives "12".
        // Others get 17 significant digits, enough to restore the same double, so 0.1 gives
        // "0.10000000000000001".
        if (std::isfinite(d) && d == double(qint64(d)) && std::abs(d) < 1e15)
            return QString::number(qint64(d)) + QStringLiteral(".0");
        return QString::number(d, 'g', 17);
    }
    return json::dump(value);
}

std::optional<QString> optionalText(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return textForm(value);
}

qint64 boolToInt(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
    if (value.is_string()) {
        bool ok = false;
        // toLongLong reports failure through ok, so "abc", "2.5" and numbers too large for qint64
        // give 0.
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

std::optional<qint64> lenientInt(const Json &value, LenientInt how)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    if (value.is_boolean()) {
        if (!how.readBooleans)
            return std::nullopt;
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_unsigned())
        return qint64(value.get<quint64>());
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Checked before the cast, since converting NaN or a double beyond the qint64 range is
        // undefined.
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            return std::nullopt;
        return qint64(how.roundFraction ? std::round(d) : std::trunc(d));
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> strictText(const Json &value, const std::string &what)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    if (!value.is_string())
        throw std::invalid_argument(what + " must be a text");
    return QString::fromStdString(value.get<std::string>());
}

const Json &firstNonNull(const Json &object, std::initializer_list<const char *> keys)
{
    // Static because the function returns a reference, which must outlive the call. 0, false and
    // an empty text count as found; only null is passed over.
    static const Json null;
    for (const char *k : keys)
        if (const Json &v = json::at(object, k); !v.is_null())
            return v;
    return null;
}

Json intListJson(const std::optional<QList<qint64>> &list)
{
    if (!list)
        return nullptr;
    Json out = Json::array();
    for (qint64 v : *list)
        out.push_back(v);
    return out;
}

qint64 epochToMillis(qint64 value)
{
    // 1700000000 is taken as seconds and becomes 1700000000000, which would itself pass unchanged.
    // Millisecond times within about three years of 1970 fall under the limit and are multiplied
    // too.
    return (value >= 100'000'000'000LL || value <= -100'000'000'000LL) ? value : value * 1000;
}

} // namespace paneljson
