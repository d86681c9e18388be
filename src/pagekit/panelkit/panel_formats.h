#pragma once
// The texts the store and account screens write from numbers: money from
// integer cents, traffic from bytes, days left before an expiry and local
// dates. Integer arithmetic only; rounding is stated per function.

#include <QString>

#include <optional>

class PanelApi;

// The symbol prices are written with: the panel's currency symbol, "¥"
// without a panel or when the symbol is empty.
QString shownCurrencySymbol(PanelApi *panel);

struct MoneyFormat {
    // Writes the amount without its sign.
    bool absolute = false;
    // Shown for an absent amount; empty: the current language's "Not available".
    QString absentText;
};

// symbol + cents / 100 with exactly two decimals, no grouping; a negative
// amount keeps its "-" after the symbol (¥-0.05) unless absolute.
QString formatMoney(std::optional<qint64> cents, const QString &symbol, const MoneyFormat &format = {});

// bytes / 2^30 with two decimals (halves rounded up) and " GB": 12.35 GB.
QString formatGb(qint64 bytes);
// "1023 B", then KB, MB and GB with two decimals: 1048575 reads 1024.00 KB.
QString formatBytes(qint64 bytes);

// Whole days from now to the expiry, truncated toward zero (6 days 23 hours
// ahead: 6; 5 hours past: 0; 30 hours past: -1). Times in milliseconds.
qint64 daysLeft(qint64 expiryMs, qint64 nowMs);

// An epoch value as the panel sends it (seconds, or milliseconds when its
// magnitude is above 99,999,999,999) in local time with pattern
// ("yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss").
QString formatLocalDate(qint64 epoch, const QString &pattern = QStringLiteral("yyyy-MM-dd"));

// The used share of an allowance (both in bytes) for the usage bars.
struct UsageShare {
    // used / total clamped to 0..1; 0 without an allowance (total < 1).
    double ratio = 0;
    // ratio x 100 rounded to a whole number, halves away from zero.
    int percent = 0;
    bool aboveSeventy = false; // ratio > 0.7
    bool aboveNinety = false;  // ratio > 0.9
};
UsageShare usageShare(qint64 usedBytes, qint64 totalBytes);
