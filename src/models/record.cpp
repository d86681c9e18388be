#include "models/record.h"

namespace record {

QString jsonTypeName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("Null");
    case Json::value_t::boolean: return QStringLiteral("bool");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("int");
    case Json::value_t::number_float: return QStringLiteral("double");
    case Json::value_t::string: return QStringLiteral("String");
    case Json::value_t::array: return QStringLiteral("List");
    case Json::value_t::object: return QStringLiteral("Map");
    default: return QStringLiteral("unknown");
    }
}

void throwTypeError(const char *expected, const Json &value)
{
    throw JsonReadError(QStringLiteral("type '%1' is not a subtype of type '%2'")
                            .arg(jsonTypeName(value), QString::fromLatin1(expected))
                            .toStdString());
}

void throwUnknownEnum(const QString &text, const QStringList &supported)
{
    QStringList quoted;
    for (const auto &s : supported)
        quoted.append(QLatin1Char('"') + s + QLatin1Char('"'));
    throw ArgumentError(QStringLiteral("value"),
                        QStringLiteral("`%1` is not one of the supported values: %2").arg(text, quoted.join(QStringLiteral(", "))),
                        text);
}

qint64 readInteger(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_unsigned())
        return qint64(value.get<quint64>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            throw JsonReadError("Unsupported operation: Infinity or NaN toInt");
        return qint64(std::trunc(d));
    }
    throwTypeError("num", value);
}

double readNumber(const Json &value)
{
    if (!value.is_number())
        throwTypeError("num", value);
    return value.get<double>();
}

QString describeNumber(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e21)
        return QString::number(value, 'f', 0) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace record
