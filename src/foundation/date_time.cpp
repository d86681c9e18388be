/*
 * Converts between text, QDateTime and one signed count of microseconds since the epoch. Text
 * output splits that count into whole milliseconds, which QDateTime can hold, and a rest of 0 to
 * 999 microseconds written after them. The UTC flag does not move the instant; it picks the zone
 * used to break it down and the closing Z.
 */
#include "foundation/date_time.h"

#include "foundation/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Rounds down, where C++ division cuts toward zero: for -1500 and 1000, q is -1 with a remainder
// and differing signs, so the result is -2. This keeps the microsecond rest from going negative
// before 1970.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

QString pad(qint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString yearText(int year)
{
    if (year >= 0 && year <= 9999)
        return pad(year, 4);
    // Years outside four digits get a sign and six digits: 12345 gives +012345, a form that parse
    // also accepts.
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(qAbs(year), 6);
}

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 us, bool isUtc)
{
    DateTime d;
    d.m_us = us;
    d.m_utc = isUtc;
    return d;
}

DateTime DateTime::fromMillisecondsSinceEpoch(qint64 ms, bool isUtc)
{
    return fromMicrosecondsSinceEpoch(ms * 1000, isUtc);
}

DateTime DateTime::fromQDateTime(const QDateTime &value)
{
    // Only Qt::UTC sets the flag; a value with another offset or zone keeps its instant and counts
    // as local.
    return fromMillisecondsSinceEpoch(value.toMSecsSinceEpoch(), value.timeSpec() == Qt::UTC);
}

DateTime DateTime::now()
{
    return fromMillisecondsSinceEpoch(Clock::instance().nowMs(), false);
}

std::optional<DateTime> DateTime::parse(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    qint64 fractionUs = 0;
    // Pads or cuts the fraction to six digits: "5" becomes 500000 and "1234567" becomes 123456.
    if (!m.captured(7).isEmpty())
        fractionUs = m.captured(7).left(6).leftJustified(6, QLatin1Char('0')).toLongLong();
    const bool hasZone = !m.captured(8).isEmpty();
    if (!hasZone) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return fromMicrosecondsSinceEpoch(local.toMSecsSinceEpoch() * 1000 + fractionUs, false);
    }
    qint64 offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        offsetSeconds = m.captured(10).toInt() * 3600 + (m.captured(11).isEmpty() ? 0 : m.captured(11).toInt() * 60);
        if (m.captured(9) == QLatin1String("-"))
            offsetSeconds = -offsetSeconds;
    }
    // The fields are first read as if they were UTC, then the offset is taken off: 03:00+02:00
    // gives 01:00 UTC.
    const QDateTime utc(date, time, Qt::UTC);
    return fromMicrosecondsSinceEpoch((utc.toMSecsSinceEpoch() - offsetSeconds * 1000) * 1000 + fractionUs, true);
}

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_us, 1000), m_utc ? Qt::UTC : Qt::LocalTime);
}

int DateTime::year() const
{
    return toQDateTime().date().year();
}

QString DateTime::toIso8601String() const
{
    const QDateTime q = toQDateTime();
    const QDate d = q.date();
    const QTime t = q.time();
    // A count of 1234567 leaves 567 after the milliseconds 234, written .234567; -1500 leaves 500
    // after 998.
    const qint64 micros = m_us - floorDiv(m_us, 1000) * 1000;
    QString out = yearText(d.year()) + QLatin1Char('-') + pad(d.month(), 2) + QLatin1Char('-') + pad(d.day(), 2) + QLatin1Char('T')
        + pad(t.hour(), 2) + QLatin1Char(':') + pad(t.minute(), 2) + QLatin1Char(':') + pad(t.second(), 2) + QLatin1Char('.')
        + pad(t.msec(), 3);
    if (micros != 0)
        out += pad(micros, 3);
    if (m_utc)
        out += QLatin1Char('Z');
    return out;
}

QString DateTime::toString() const
{
    QString out = toIso8601String();
    // The year has no letters, so the first T is the separator.
    const int t = out.indexOf(QLatin1Char('T'));
    if (t >= 0)
        out[t] = QLatin1Char(' ');
    return out;
}
