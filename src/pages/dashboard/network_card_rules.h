#pragma once
// The network cards' rules: the flag of a country code, and the trigger that
// runs the public-address check only while the dashboard's card list holds
// the network-detection card.

#include "models/view_state.h"
#include "providers/cell.h"

#include <QString>

#include <functional>
#include <memory>

// Two letters become their regional indicator symbols ("us" -> the US flag);
// anything else is shown upper-cased and unchanged.
QString countryCodeToEmoji(const QString &code);

// Watches checkIpProvider (initialised, check counter, card listed): every
// value that differs from the previous one and is initialised with the card
// listed asks for a check (the first value counts). Nothing runs while the
// card is not listed, whatever the counter does.
class NetworkCheckTrigger {
public:
    using CheckIpCell = cells::Cell<VM3<bool, int, bool>>;
    NetworkCheckTrigger(std::shared_ptr<CheckIpCell> checkIp, std::function<void()> startCheck);

private:
    void consider(const VM3<bool, int, bool> &value);

    std::function<void()> m_startCheck;
    cells::Subscription m_watch;
};
