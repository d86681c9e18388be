/*
 * Computes what the account centre shows and accepts: user card values, support entries with their
 * badges, top-up amounts and more-links tiles. The functions keep no state of their own between
 * calls; time, config and dialect come in as arguments, while the texts come from the current
 * localizations. For a top-up, typed text passes through filterAmountText, then parseAmountCents,
 * and the cents go to topUpSummary. Money stays in whole cents from parsing on.
 */
#include "pages/account/account_rules.h"

#include "common/panel/payment_handling_fee.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/panel_formats.h"
#include "pagekit/panelkit/reset_offer.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <QUrl>

#include <cmath>
#include <limits>

// ---- user card ----

QString maskEmail(const QString &text)
{
    // Text without exactly one "@" comes back unmasked. Otherwise the first character of the local
    // part, four stars, the last character of the first domain label and the remaining labels are
    // joined: local part "anna" at domain "mail.test" gives "a****l.test". A domain without a dot
    // leaves only "a****".
    if (text.isEmpty())
        return QString();
    const QStringList parts = text.split(QLatin1Char('@'));
    if (parts.size() != 2)
        return text;
    const QString &local = parts.at(0);
    const QString first = local.isEmpty() ? QString() : local.left(1);
    const QStringList labels = parts.at(1).split(QLatin1Char('.'));
    QString middle;
    QString tail;
    if (labels.size() >= 2) {
        const QString &head = labels.first();
        middle = head.isEmpty() ? QString() : head.right(1);
        tail = QLatin1Char('.') + labels.mid(1).join(QLatin1Char('.'));
    }
    return first + QStringLiteral("****") + middle + tail;
}

qint64 expiryEpochToMs(qint64 epoch)
{
    // Accepts seconds or milliseconds and tells them apart by size: 1,700,000,000 is taken as
    // seconds and becomes 1,700,000,000,000, which would itself pass through unscaled. The
    // threshold also keeps the multiplication far from overflowing.
    constexpr qint64 kMsThreshold = 99'999'999'999LL;
    constexpr qint64 kMaxMs = 8'640'000'000'000'000LL;
    const qint64 magnitude = epoch < 0 ? -epoch : epoch;
    if (magnitude > kMsThreshold)
        return std::clamp(epoch, -kMaxMs, kMaxMs);
    return std::clamp(epoch * 1000, -kMaxMs, kMaxMs);
}

QString formatExpiredAt(std::optional<qint64> expiryEpoch, qint64 nowMs)
{
    const auto &l = appLocalizations();
    if (!expiryEpoch)
        return l.noExpired();
    // The moment of expiry itself still shows the date; one millisecond later the text says
    // expired.
    if (nowMs > expiryEpochToMs(*expiryEpoch))
        return l.expired();
    return formatLocalDate(*expiryEpoch, QStringLiteral("yyyy-MM-dd"));
}

QString formatAccountErrorMessage(const QString &text)
{
    const auto &l = appLocalizations();
    // The markers are looked for before "Exception: " goes: removing it
    // first would turn "SocketException: ..." into "Socket..." and hide it.
    if (text.contains(QLatin1String("TimeoutException")))
        return l.networkConnectionTimeout();
    if (text.contains(QLatin1String("SocketException")))
        return l.networkConnectionFailed();
    QString rest = text;
    rest.remove(QStringLiteral("Exception: "));
    return rest;
}

UserCardValues userCardValues(const UserInfo &user, const SubscribeInfo &info, qint64 nowMs, bool canShowStore)
{
    const auto &l = appLocalizations();
    UserCardValues v;
    v.email = user.email;
    v.avatarLetter = user.email.isEmpty() ? QStringLiteral("?") : user.email.left(1).toUpper();
    v.planName = info.plan.shownName();
    v.planId = info.plan.id;
    v.expiryText = formatExpiredAt(info.expiredAt, nowMs);
    v.hasExpiry = info.expiredAt.has_value();
    // Without an expiry date neither flag is set here, so no renewal falls due. With one, 0 to 7
    // days left means expiring soon and a negative count means expired.
    if (v.hasExpiry) {
        v.daysLeft = daysLeft(expiryEpochToMs(*info.expiredAt), nowMs);
        v.expiringSoon = v.daysLeft >= 0 && v.daysLeft <= 7;
        v.expired = v.daysLeft < 0;
    }
    v.renewalDue = v.expiringSoon || v.expired;

    const qint64 used = info.u + info.d;
    const UsageShare share = usageShare(used, info.transferEnable);
    v.usageRatio = share.ratio;
    v.percentText = QString::number(share.percent) + QLatin1Char('%');
    // The higher threshold is tested first, since a share above ninety is also above seventy.
    v.level = share.aboveNinety ? UserCardValues::Level::error
              : share.aboveSeventy ? UserCardValues::Level::orange
                                   : UserCardValues::Level::primary;
    v.trafficText = formatGb(used) + QStringLiteral(" / ") + formatGb(info.transferEnable);

    // A limit of 0 means unlimited, whereas a missing limit leaves the devices row out.
    if (info.deviceLimit) {
        v.showDevices = true;
        const QString limit = *info.deviceLimit == 0 ? l.unlimited() : QString::number(*info.deviceLimit);
        v.devicesText = QString::number(info.aliveIp.value_or(0)) + QStringLiteral(" / ") + limit;
    }
    // The reset row gives way once renewal is due, so the two notices don't appear together.
    if (v.hasExpiry && info.resetDay && !v.renewalDue) {
        v.showResetRow = true;
        v.resetRowText = l.trafficResetDate(QString::number(*info.resetDay));
    }

    // The dashboard's subscription card asks the same question.
    v.resetOffered = shouldShowResetTrafficButton(info, nowMs);
    // Plan id 0 stands for no plan and offers buying. With a plan, renewal is offered only when
    // due, and the reset button follows its own condition beside it.
    if (canShowStore) {
        if (info.plan.id == 0) {
            v.action = UserCardValues::Action::buy;
        } else {
            if (v.renewalDue) {
                v.action = UserCardValues::Action::renew;
                v.renewText = v.expired          ? l.alreadyExpired()
                              : v.daysLeft == 0 ? l.todayExpired()
                                                : l.remainingDaysPrefix(QString::number(v.daysLeft));
            }
            v.showReset = v.resetOffered;
        }
    }
    return v;
}

// ---- help-and-support card ----

QStringList supportEntryKeys(const RemoteConfig *config, bool mobileLayout, bool secondDialect)
{
    // Without a config, entries with an on/off switch stay visible, except the gift card, which
    // needs an explicit non-zero value. Entries that need an address or id from the config are
    // left out. On the desktop in the primary dialect a null config gives orders, traffic_detail,
    // tickets, invite, knowledge and change_password. Keys are added in the order of their groups
    // in supportEntryGroup.
    QStringList keys{QStringLiteral("orders")};
    if ((!config || config->trafficDetails != 0) && !secondDialect)
        keys << QStringLiteral("traffic_detail");
    if (!config || config->onlineTicket != 0)
        keys << QStringLiteral("tickets");
    if (config && !config->crisp.isEmpty())
        keys << QStringLiteral("customer_service");
    if (config && !config->hostSource.isEmpty())
        keys << QStringLiteral("website");
    if (config && !config->customer.isEmpty())
        keys << QStringLiteral("group");
    keys << QStringLiteral("invite");
    if (!config || config->knowledgeCenter != 0)
        keys << QStringLiteral("knowledge");
    if (config && config->exchange != 0)
        keys << QStringLiteral("gift_card");
    keys << QStringLiteral("change_password");
    if (mobileLayout)
        keys << QStringLiteral("tools");
    return keys;
}

int supportEntryGroup(const QString &key)
{
    static const QStringList second{QStringLiteral("invite"), QStringLiteral("knowledge"), QStringLiteral("gift_card")};
    static const QStringList third{QStringLiteral("change_password"), QStringLiteral("tools")};
    if (second.contains(key))
        return 1;
    if (third.contains(key))
        return 2;
    // Any key not listed above, including an unknown one, falls into the first group.
    return 0;
}

SupportEntryBadge supportEntryBadge(const QString &key, int pendingOrders, int openTickets, bool hasUnread)
{
    if (key == QLatin1String("orders"))
        return {countPillText(pendingOrders), false};
    if (key == QLatin1String("tickets"))
        return {countPillText(openTickets), showUnreadDot(openTickets, hasUnread)};
    return {};
}

QString countPillText(int count)
{
    if (count < 1)
        return QString();
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// The dot appears only when countPillText gives no number, so a badge never has both.
bool showUnreadDot(int count, bool hasUnread) { return hasUnread && count < 1; }

bool isOpenableWebAddress(const QString &text)
{
    // Strict parsing rejects malformed text instead of repairing it. An address without a scheme
    // counts as relative and is refused, as is one without a host.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// ---- balance top-up ----

QString filterAmountText(const QString &edited)
{
    // Each part of the pattern is optional, so it matches any input, if only with an empty string.
    // "12.345" becomes "12.34", "12a3" becomes "12" and "abc" becomes empty.
    static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d{0,2}"));
    QString kept = pattern.match(edited).captured(0);
    // Digits before the point beyond the limit are dropped with the rest.
    const qsizetype point = kept.indexOf(QLatin1Char('.'));
    const qsizetype integerDigits = point < 0 ? kept.size() : point;
    // Cutting at the limit also drops the point and decimals, as they come after the excess
    // digits.
    if (integerDigits > kMaxTopUpIntegerDigits)
        kept = kept.left(kMaxTopUpIntegerDigits);
    return kept;
}

std::optional<qint64> parseAmountCents(const QString &text)
{
    const QString t = text.trimmed();
    // Either side of the point may be missing: "5." gives 500 and ".5" gives 50, but a lone "." is
    // refused below.
    static const QRegularExpression number(QStringLiteral("^(\\d*)(?:\\.(\\d*))?$"));
    const auto m = number.match(t);
    if (t.isEmpty() || !m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(1);
    const QString fraction = m.captured(2);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    // More than 18 digits cannot be held in cents.
    if (whole.size() > 16)
        return std::nullopt;
    // Built from digits rather than a double, so no binary rounding creeps in. "12.345" gives
    // 1200, plus 34, plus 1 for the third decimal: 1235. A single decimal counts as tenths, so
    // "1.5" is 150.
    qint64 cents = whole.isEmpty() ? 0 : whole.toLongLong() * 100;
    if (!fraction.isEmpty()) {
        const int tenths = fraction.at(0).digitValue();
        const int hundredths = fraction.size() > 1 ? fraction.at(1).digitValue() : 0;
        cents += tenths * 10 + hundredths;
        // Halves away from zero on the third decimal.
        if (fraction.size() > 2 && fraction.at(2).digitValue() >= 5)
            cents += 1;
    }
    // Zero is no amount, including one that rounds down to it, such as "0.004".
    if (cents <= 0)
        return std::nullopt;
    return cents;
}

TopUpSummary topUpSummary(std::optional<qint64> amountCents, const std::optional<PaymentMethod> &method, bool secondDialect)
{
    TopUpSummary s;
    // Below the minimum the summary keeps its defaults, so callers must check valid before using
    // the figures.
    s.valid = amountCents && *amountCents >= kMinTopUpCents;
    if (!s.valid)
        return s;
    s.amount = *amountCents;
    // The fee and the amount to pay must use the same rounding, or the displayed rows might not
    // add up.
    const CentRounding rounding = secondDialect ? CentRounding::towardZero : CentRounding::halfAwayFromZero;
    s.fee = method ? calculateHandlingFeeCents(s.amount, *method, rounding) : 0;
    s.pay = calculatePayAmountWithHandlingFee(s.amount, method, rounding);
    return s;
}

// ---- more links ----

int moreTilesPerRow(double width)
{
    // The bounds are exclusive: a width of 380 gives 3 tiles and 1200 gives 7.
    if (width > 1200)
        return 8;
    if (width > 900)
        return 7;
    if (width > 600)
        return 5;
    if (width > 380)
        return 4;
    return 3;
}

QList<MoreLink> moreShownLinks(const MoreLinkGroup &group)
{
    QList<MoreLink> shown;
    // Only links with needConnected set are kept, in their original order; a group may end up
    // empty.
    for (const auto &link : group.list)
        if (link.needConnected)
            shown.append(link);
    return shown;
}
