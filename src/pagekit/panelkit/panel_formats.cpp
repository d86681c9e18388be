/*
 * Turns raw integers into the text and usage shares that screens show. Traffic amounts pass
 * through signedFixedTwo, which rounds the magnitude and then puts the sign back, so a negative
 * amount rounds by its size. Money takes its own path, because cents already hold two decimals and
 * need no rounding. Nothing is kept between calls: the currency symbol and the language are read
 * afresh each time.
 */
#include "pagekit/panelkit/panel_formats.h"

#include "foundation/utils.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/panel_api.h"

#include <QDateTime>

#include <algorithm>

namespace {

// units / 10^0 .. with two decimals: whole + "." + two digits, where value
// is a non-negative amount of 1/divisor units, rounded half up.
QString fixedTwoOf(unsigned long long value, unsigned long long divisor)
{
    unsigned long long whole = value / divisor;
    const unsigned long long rest = value % divisor;
    // rest < divisor <= 2^30, so rest * 100 cannot overflow.
    unsigned long long hundredths = (rest * 100 + divisor / 2) / divisor;
    // Rounding can reach a full unit: 2^31 - 1 bytes over 2^30 gives whole 1 and hundredths 100,
    // which must carry to read 2.00 and not 1.100.
    if (hundredths >= 100) {
        whole += 1;
        hundredths -= 100;
    }
    return QString::number(whole) + QLatin1Char('.') + QStringLiteral("%1").arg(hundredths, 2, 10, QLatin1Char('0'));
}

unsigned long long magnitude(qint64 value)
{
    // Negating after the cast to unsigned is defined even for the lowest qint64, whose positive
    // value does not fit the signed type.
    return value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
}

QString signedFixedTwo(qint64 value, unsigned long long divisor)
{
    const QString text = fixedTwoOf(magnitude(value), divisor);
    return value < 0 ? QLatin1Char('-') + text : text;
}

} // namespace

QString shownCurrencySymbol(PanelApi *panel)
{
    const QString symbol = panel ? panel->currencySymbol()->value() : QString();
    return symbol.isEmpty() ? QStringLiteral("¥") : symbol;
}

QString formatMoney(std::optional<qint64> cents, const QString &symbol, const MoneyFormat &format)
{
    if (!cents)
        return format.absentText.isEmpty() ? appLocalizations().noAvailable() : format.absentText;
    // The sign is written apart from the digits, since -5 cents has a whole part of 0 that could
    // not carry it.
    const unsigned long long amount = magnitude(*cents);
    const QString digits = QString::number(amount / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(amount % 100, 2, 10, QLatin1Char('0'));
    const bool minus = *cents < 0 && !format.absolute;
    return symbol + (minus ? QStringLiteral("-") : QString()) + digits;
}

QString formatGb(qint64 bytes)
{
    return signedFixedTwo(bytes, 1ULL << 30) + QStringLiteral(" GB");
}

QString formatBytes(qint64 bytes)
{
    const unsigned long long size = magnitude(bytes);
    // The unit is chosen by magnitude, so -2048 reads -2.00 KB and not a long count of bytes.
    if (size < 1024ULL)
        return QString::number(bytes) + QStringLiteral(" B");
    if (size < (1ULL << 20))
        return signedFixedTwo(bytes, 1ULL << 10) + QStringLiteral(" KB");
    if (size < (1ULL << 30))
        return signedFixedTwo(bytes, 1ULL << 20) + QStringLiteral(" MB");
    return signedFixedTwo(bytes, 1ULL << 30) + QStringLiteral(" GB");
}

qint64 daysLeft(qint64 expiryMs, qint64 nowMs)
{
    constexpr qint64 kDayMs = 24LL * 3600 * 1000;
    // Integer division truncates toward zero.
    return (expiryMs - nowMs) / kDayMs;
}

QString formatLocalDate(qint64 epoch, const QString &pattern)
{
    return dateTimeFromUnixEpoch(epoch).toQDateTime().toString(pattern);
}

UsageShare usageShare(qint64 usedBytes, qint64 totalBytes)
{
    UsageShare out;
    if (totalBytes < 1)
        return out;
    // 128 bits keep used * 200 below from overflowing, which 64 signed bits would do from about
    // 4.6e16 bytes. A negative use counts as 0.
    const __int128 used = std::max<qint64>(usedBytes, 0);
    const __int128 total = totalBytes;
    if (used >= total) {
        out.ratio = 1;
        out.percent = 100;
        out.aboveSeventy = true;
        out.aboveNinety = true;
        return out;
    }
    out.ratio = double(used) / double(total);
    // round(used * 100 / total), halves up (the share is never negative).
    out.percent = int((used * 200 + total) / (total * 2));
    // Compared in whole numbers, not through the rounded percent: 701 of 1000 shows 70 yet is
    // above seventy, while exactly 700 is not.
    out.aboveSeventy = used * 10 > total * 7;
    out.aboveNinety = used * 10 > total * 9;
    return out;
}
