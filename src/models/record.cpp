/*
 * Reports JSON values of the wrong type and converts numbers and durations to fixed forms. A
 * TypeError keeps the expected type, the actual type and a key path as separate texts, so withKey
 * can build a new error with a longer path.
 */
#include "models/record.h"


namespace rec {

QString jsonTypeName(const Json &j)
{
    switch (j.type()) {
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

namespace {
// Both names are filled in by one arg call, so a "%2" inside the first is not taken for a
// placeholder.
QString typeErrorText(const QString &expected, const QString &actual, const QString &key)
{
    QString text = QStringLiteral("type '%1' is not a subtype of type '%2'").arg(actual, expected);
    if (!key.isEmpty())
        text += QStringLiteral(" at \"%1\"").arg(key);
    return text;
}
} // namespace

TypeError::TypeError(const QString &expected, const Json &actual, QString key)
    : TypeError(expected, jsonTypeName(actual), std::move(key), 0)
{
}

// The unnamed int only sets this overload apart from the Json one. The base class is initialised
// before the members, so the message is built before the texts are moved out.
TypeError::TypeError(QString expected, QString actual, QString key, int)
    : std::runtime_error(typeErrorText(expected, actual, key).toStdString()),
      m_expected(std::move(expected)), m_actual(std::move(actual)), m_key(std::move(key))
{
}

TypeError TypeError::withKey(const QString &outer) const
{
    // The outer key goes in front: "enable" inside "authentication" becomes
    // "authentication.enable".
    return TypeError(m_expected, m_actual, m_key.isEmpty() ? outer : outer + QLatin1Char('.') + m_key, 0);
}

qint64 readInteger(const Json &j)
{
    if (j.is_number_integer())
        return j.get<qint64>();
    if (j.is_number_unsigned())
        return qint64(j.get<quint64>());
    if (j.is_number_float()) {
        const double value = j.get<double>();
        if (!std::isfinite(value))
            throw TypeError(QStringLiteral("int"), j);
        // Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(std::trunc(value));
    }
    throw TypeError(QStringLiteral("int"), j);
}

QString doubleText(double value)
{
    // Whole values keep a decimal point, so 3 becomes "3.0". The bound keeps the cast within
    // qint64.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value)) + QStringLiteral(".0");
    // 17 significant digits are enough to read the same double back.
    return QString::number(value, 'g', 17);
}

QString Codec<std::chrono::microseconds>::text(std::chrono::microseconds v)
{
    // Hours:minutes:seconds.microseconds, e.g. 24:00:00.000000.
    qint64 us = v.count();
    // The sign is taken off first, since / and % would otherwise make every field negative:
    // -1500000 gives "-0:00:01.500000".
    const bool negative = us < 0;
    if (negative)
        us = -us;
    // Hours do not wrap into days: 90000000000 gives 25.
    const qint64 hours = us / 3600000000LL;
    const qint64 minutes = (us / 60000000LL) % 60;
    const qint64 seconds = (us / 1000000LL) % 60;
    const qint64 micros = us % 1000000LL;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

} // namespace rec
