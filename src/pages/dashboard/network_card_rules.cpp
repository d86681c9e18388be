/*
 * Turns a country code into flag symbols, and lets a passed-in function start a check when a
 * watched state value allows it.
 */
#include "pages/dashboard/network_card_rules.h"

QString countryCodeToEmoji(const QString &code)
{
    const QString upper = code.toUpper();
    if (upper.size() != 2)
        return upper;
    QString out;
    for (QChar letter : upper) {
        // For 'U', 85 + 127397 = 127482 (U+1F1FA), which is beyond 16 bits, hence char32_t and
        // fromUcs4.
        const char32_t point = char32_t(letter.unicode()) + 127397;
        out += QString::fromUcs4(&point, 1);
    }
    return out;
}

NetworkCheckTrigger::NetworkCheckTrigger(std::shared_ptr<CheckIpCell> checkIp, std::function<void()> startCheck)
    : m_startCheck(std::move(startCheck))
{
    m_watch = checkIp->listen([this](const VM3<bool, int, bool> &value) { consider(value); });
    consider(checkIp->value());
}

void NetworkCheckTrigger::consider(const VM3<bool, int, bool> &value)
{
    if (value.a && value.c && m_startCheck)
        m_startCheck();
}
