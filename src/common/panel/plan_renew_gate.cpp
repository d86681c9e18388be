/*
 * Matches free-form panel error text against fixed Chinese and English sentences and the current
 * translation, so a refusal is recognised whichever of these the server answered in. The three
 * plan tests share one substring matcher; the order message function runs them in turn over
 * trimmed text and swaps the whole text for the translation of the first hit. Translations are
 * looked up at each call, so a changed language takes effect at once.
 */
#include "common/panel/plan_renew_gate.h"

#include "foundation/errors.h"
#include "l10n/l10n.h"

#include <QRegularExpression>

namespace {

// The Chinese sentences must appear exactly, the English one in any letter case. All are substring
// tests, so text around the sentence does not matter.
bool matches(const QString &message, const char *simplified, const char *traditional, const char *english, const QString &localized)
{
    if (message.contains(QString::fromUtf8(simplified)) || message.contains(QString::fromUtf8(traditional)))
        return true;
    if (message.toLower().contains(QString::fromUtf8(english).toLower()))
        return true;
    // Every string contains the empty one, so without the guard a missing translation would match
    // any message.
    return !localized.isEmpty() && message.contains(localized);
}

} // namespace

bool messageIndicatesPlanSoldOut(const QString &m)
{
    return matches(m, "该订阅已售罄，请更换其它订阅", "該訂閱已售罄，請更換其它訂閱",
                   "This subscription has been sold out, please choose another subscription", appLocalizations().planSoldOutBlocked());
}

bool messageIndicatesCannotRenew(const QString &m)
{
    return matches(m, "该订阅无法续费，请更换其它订阅", "該訂閱無法續費，請更換其它訂閱",
                   "This subscription cannot be renewed, please change to another subscription", appLocalizations().planCannotRenewBlocked());
}

bool messageIndicatesExpiredRenewBlocked(const QString &m)
{
    return matches(m, "订阅已过期，请更换其它订阅", "訂閱已過期，請更換其它訂閱",
                   "This subscription has expired, please change to another subscription", appLocalizations().planExpiredRenewBlocked());
}

QString localizePanelOrderMessage(const QString &message)
{
    // Stripping the prefix matters for the equality test further down: "Exception:
    // validation.exists" must be reduced to "validation.exists" to match.
    static const QRegularExpression prefix(QStringLiteral("^Exception:\\s*"));
    QString text = message.trimmed();
    const auto m = prefix.match(text);
    if (m.hasMatch())
        text.remove(m.capturedStart(), m.capturedLength());
    if (text.isEmpty())
        return text;
    const auto &l10n = appLocalizations();
    if (messageIndicatesExpiredRenewBlocked(text))
        return l10n.planExpiredRenewBlocked();
    if (messageIndicatesCannotRenew(text))
        return l10n.planCannotRenewBlocked();
    if (messageIndicatesPlanSoldOut(text))
        return l10n.planSoldOutBlocked();
    // the successor's order save names a missing plan only by the untranslated
    // validation key of its "exists" rule
    if (text.contains(QString::fromUtf8("订阅计划不存在")) || text == QLatin1String("validation.exists"))
        return l10n.subscriptionPlanNotExist();
    return text;
}

bool isPanelExpiredRenewBlocked(const PlanDetail &detail, std::optional<qint64> subscribedPlanId, bool subscriptionExpired)
{
    // Any non-zero show ends the check, as does having no subscription or one to another plan;
    // only then does expiry decide.
    if (detail.show != 0 || !subscribedPlanId || *subscribedPlanId != detail.id)
        return false;
    return subscriptionExpired;
}

bool isSubscriptionPlanNotExistError(const QString &text)
{
    if (text.contains(QString::fromUtf8("订阅计划不存在")))
        return true;
    const QString localized = appLocalizations().subscriptionPlanNotExist();
    return !localized.isEmpty() && text.contains(localized);
}

bool isSubscriptionPlanNotExistError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    // Rethrowing is how the type behind an exception_ptr is found. Anything not derived from
    // std::exception has no text to test and counts as no match.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isSubscriptionPlanNotExistError(exceptionText(e));
    } catch (...) {
        return false;
    }
}

bool messageIndicatesPendingOrder(const QString &m)
{
    if (m.contains(QString::fromUtf8("未付款")) || m.contains(QString::fromUtf8("开通中")))
        return true;
    const auto &l10n = appLocalizations();
    // Empty translations are skipped, as they would match every message.
    const QString unpaid = l10n.orderUnpaid();
    const QString opening = l10n.openingService();
    return (!unpaid.isEmpty() && m.contains(unpaid)) || (!opening.isEmpty() && m.contains(opening));
}

QString orderStatusText(qint64 status)
{
    const auto &l10n = appLocalizations();
    switch (status) {
    case 0: return l10n.waitingPayment();
    case 1: return l10n.openingService();
    case 2: return l10n.canceled();
    case 3: return l10n.completed();
    case 4: return l10n.deduction();
    default: return l10n.unknownStatus();
    }
}
