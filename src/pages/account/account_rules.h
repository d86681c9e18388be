#pragma once
// The rules of the account centre as plain functions: the user card's texts
// and colour choices, the page's error texts, which help entries show and
// their badges, the top-up amount input and submit bar, and the more page's
// tile grid and link filter. No view and no panel call here.

#include "common/panel/more_links.h"
#include "models/payment.h"
#include "models/remote_config.h"
#include "models/subscribe_info.h"
#include "models/user_info.h"

#include <QString>
#include <QStringList>

#include <optional>

// ---- user card ----

// "abc@mail.example.org" reads "a****l.example.org"; a text without exactly
// one at sign is returned unchanged.
QString maskEmail(const QString &text);

// An expiry as the panel sends it (seconds, or milliseconds when its
// magnitude is above 99,999,999,999) in milliseconds.
qint64 expiryEpochToMs(qint64 epoch);

// "Infinite" without an expiry, "Expired" once now is after it, else its
// local date as yyyy-MM-dd.
QString formatExpiredAt(std::optional<qint64> expiryEpoch, qint64 nowMs);

// Time-outs and socket failures as the two network texts; every other text
// with "Exception: " removed.
QString formatAccountErrorMessage(const QString &text);

struct UserCardValues {
    enum class Level { primary, orange, error };
    enum class Action { none, buy, renew };

    QString email;
    QString avatarLetter; // first character of the unmasked e-mail, "?" when empty
    QString planName;
    qint64 planId = 0;
    QString expiryText;
    bool hasExpiry = false;
    qint64 daysLeft = 0;
    bool expiringSoon = false; // 0 <= days left <= 7
    bool expired = false;      // days left < 0
    bool renewalDue = false;   // the accent turns to the error colour

    QString trafficText; // "1.50 GB / 100.00 GB"
    double usageRatio = 0;
    QString percentText;         // "12%"
    Level level = Level::primary;

    bool showDevices = false;
    QString devicesText; // "2 / 5", "2 / Unlimited"
    bool showResetRow = false;
    QString resetRowText;

    // Purchase actions (only while the store is offered).
    Action action = Action::none;
    QString renewText;
    bool showReset = false;
    bool resetOffered = false;
};
UserCardValues userCardValues(const UserInfo &user, const SubscribeInfo &info, qint64 nowMs, bool canShowStore);

// ---- help-and-support card ----

// The entries of the help card in their order, by key: "orders",
// "traffic_detail", "tickets", "customer_service", "website", "group",
// "invite", "knowledge", "gift_card", "change_password", "tools".
// config: none when no remote configuration is held. The second dialect's
// servers keep no traffic statistics: no traffic detail entry there.
QStringList supportEntryKeys(const RemoteConfig *config, bool mobileLayout, bool secondDialect = false);
// The group of an entry key (0, 1 or 2).
int supportEntryGroup(const QString &key);
// The count pill: "" below 1, the count up to 99, then "99+".
QString countPillText(int count);
// The unread dot of the tickets entry shows only without a count.
bool showUnreadDot(int count, bool hasUnread);

// What an entry of the help card carries beside its label: the count pill
// (the orders entry the unpaid orders, the tickets entry the open tickets;
// "" for none) and the unread dot (the tickets entry only).
struct SupportEntryBadge {
    QString pill;
    bool dot = false;
};
SupportEntryBadge supportEntryBadge(const QString &key, int pendingOrders, int openTickets, bool hasUnread);

// Website, group and more-link addresses open only as absolute http or https
// addresses with a host.
bool isOpenableWebAddress(const QString &text);

// ---- balance top-up ----

inline constexpr qint64 kMinTopUpCents = 100;
// At most this many digits before the point, so every amount fits in cents.
inline constexpr int kMaxTopUpIntegerDigits = 9;

// What the amount input keeps of an edit: the start of the text matching
// "^\d*\.?\d{0,2}", with at most 9 digits before the point.
QString filterAmountText(const QString &edited);
// The text as cents ("0.29" 29, "1." 100); none for empty, unreadable, 0 or less.
std::optional<qint64> parseAmountCents(const QString &text);

struct TopUpSummary {
    bool valid = false; // an amount of at least 1.00
    qint64 amount = 0;
    qint64 fee = 0;
    std::optional<qint64> pay;
};
// secondDialect: the fee is truncated to the cent as that dialect's server does.
TopUpSummary topUpSummary(std::optional<qint64> amountCents, const std::optional<PaymentMethod> &method, bool secondDialect = false);

// ---- more links ----

// Tiles per row for the width of a group section.
int moreTilesPerRow(double width);
// The links a group shows (those needing a connection), in order.
QList<MoreLink> moreShownLinks(const MoreLinkGroup &group);
