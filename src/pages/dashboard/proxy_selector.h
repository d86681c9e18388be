#pragma once
// The dashboard's node chooser as rules: which group the card shows, what its
// selection really ends in (one level of nested groups), the card's text, the
// delay pill and the sheet's message styles. The QML only draws the answers.

#include "models/record.h"
#include "models/runtime.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

#include <optional>

namespace proxy_selector {

inline constexpr double kCompactWidth = 400;
inline constexpr QRgb kGreen = 0xFF4CAF50;
inline constexpr QRgb kOrange = 0xFFFF9800;
inline constexpr QRgb kRed = 0xFFF44336;
inline constexpr QRgb kBlue = 0xFF2196F3;

// Narrower than 400 (exactly 400 is not compact).
bool isCompact(double width);

// The first name whose upper-case form contains "GLOBAL", else the first
// name; none for an empty list.
std::optional<QString> chooseGroupName(const QStringList &groupNames);

// The named group exists in the full list and has at least one proxy.
bool hasProxies(const std::optional<QString> &groupName, const QList<Group> &groups);

// Something to select or a usable subscription.
bool isAvailable(bool hasSubscriptionProfile, bool hasGroupNames, bool subscriptionValid);

struct Selection {
    std::optional<QString> proxyName;
    std::optional<QString> resolvedName;
    QString groupTestUrl;
    QString resolvedTestUrl;
    bool isNested = false;
    bool operator==(const Selection &) const = default;
};

// The selection of the shown group: the user's fixed choice over the core's
// current pick, following a selected group one level down.
Selection resolveSelection(bool hasProxies, const std::optional<QString> &groupName, const QList<Group> &groups,
                           const StringMap &selectedMap);

// The card's one line of text.
QString cardText(bool hasProxies, bool isAvailable, const std::optional<QString> &statusMessage, const Selection &selection);

// The proxy and test address whose delay the pill shows, or none when the
// pill is absent.
struct DelayTarget {
    QString proxy;
    QString testUrl;
    bool operator==(const DelayTarget &) const = default;
};
std::optional<DelayTarget> delayTarget(bool hasProxies, bool isAvailable, const Selection &selection);

struct DelayPill {
    QString text;
    QColor color;
};
// None for no value or a value of 0 or less (a failed test).
std::optional<DelayPill> delayPill(const std::optional<int> &delayMs);

// The sheet's list of groups: [{name, now, proxies: [{name, delayText,
// delayColor}]}], each proxy's delay as the card's pill shows it ("" when
// none or failed). delayOf reads the delay of a proxy under a test address.
// selectedOf names a group's current proxy (the user's fixed choice over the
// core's pick); without it the group's own "now".
QVariantList sheetGroups(const QList<Group> &groups,
                         const std::function<std::optional<int>(const QString &, const std::optional<QString> &)> &delayOf,
                         const std::function<QString(const Group &)> &selectedOf = {});

// The group the sheet's latency test measures: the embedded view's current
// group, else the current mode's group named like the profile's current
// group, else its first; none when the mode shows no group.
std::optional<QString> latencyTestGroup(const std::optional<QString> &viewGroup, const QStringList &currentGroupNames,
                                        const std::optional<QString> &profileCurrentGroup);

// The sheet's message kinds: 0 info, 1 success, 2 error, 3 progress.
struct MessageStyle {
    QColor foreground;
    QColor background;
    QString icon; // check_circle, error, refresh, info
};
MessageStyle messageStyleFor(int kind);

} // namespace proxy_selector
