#include "models/panel_json.h"

#include <cmath>
#include <cstdlib>

namespace paneljson {

QString textForm(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_integer())
        return value.is_number_unsigned() ? QString::number(value.get<quint64>()) : QString::number(value.get<qint64>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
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
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

qint64 epochToMillis(qint64 value)
{
    return (value >= 100'000'000'000LL || value <= -100'000'000'000LL) ? value : value * 1000;
}

} // namespace paneljson
