/*
 * Turns a colour text into an ARGB number held in a signed 64-bit integer, and chooses between the
 * remote colour and the user's. The text is trimmed, then read by its prefix and digit count.
 * resolveEffectivePrimaryColor parses the remote text only when the user's colour equals the
 * default.
 */
#include "common/primary_color.h"

#include "foundation/logging.h"

namespace {

bool allHexDigits(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

// Checking the digits first keeps out signs and inner blanks that a number parser might accept.
std::optional<qint64> readHex(const QString &digits)
{
    // Up to 15 digits always fit a signed 64-bit integer.
    if (digits.isEmpty() || digits.size() > 15 || !allHexDigits(digits))
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 16);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> parseTrimmed(const QString &text)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return readHex(text.mid(2));
    QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if (!allHexDigits(digits))
        return std::nullopt;
    switch (digits.size()) {
    // Each digit is doubled and full alpha is put on top: "#1af" becomes "11aaff" and then
    // 0xFF11AAFF. The result of readHex holds a value here, because six checked digits remain.
    case 3: {
        QString doubled;
        for (QChar c : digits)
            doubled += QString(2, c);
        return 0xFF000000LL | *readHex(doubled);
    }
    case 6: return 0xFF000000LL | *readHex(digits);
    case 8: return readHex(digits);
    default: return std::nullopt;
    }
}

} // namespace

std::optional<qint64> parseOssPrimaryColor(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmedText = text->trimmed();
    // An absent or blank text is not an error and is not logged.
    if (trimmedText.isEmpty())
        return std::nullopt;
    std::optional<qint64> color = parseTrimmed(trimmedText);
    if (!color)
        commonPrint().log(QStringLiteral("invalid OSS PrimaryColor, ignored: ") + *text, LogLevel::info);
    return color;
}

std::optional<qint64> resolveEffectivePrimaryColor(const std::optional<QString> &remotePrimaryColor, std::optional<qint64> userPrimaryColor)
{
    // An empty optional also differs from the default, so it is returned as it is.
    if (userPrimaryColor != kDefaultPrimaryColor)
        return userPrimaryColor;
    return parseOssPrimaryColor(remotePrimaryColor).value_or(kDefaultPrimaryColor);
}
