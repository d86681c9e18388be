/*
 * Decides which subscription buttons show and carries out their presses. The choice is derived
 * from the record, the store flag and the current time, and it is worked out anew on each read, so
 * no button state is stored here. A press ends in a hook, in the navigator, or in a coroutine that
 * calls the panel and turns a failure into snack bar text. Both coroutines check after their waits
 * that the state still exists. The advancing flag lives on the card, whose change signal is
 * relayed from here.
 */
#include "pages/dashboard/subscription_actions.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/page_openers.h"
#include "pagekit/panelkit/reset_offer.h"
#include "widgets/dialogs.h"
#include "widgets/overlay_host.h"

namespace {

constexpr qint64 kActionMessageMs = 4000;
const QString kTimeoutLabel = QStringLiteral("dashboard plan detail");

// openPlanDetail stays empty in these defaults, which is why navigateToPlanDetail tests it before
// the call.
SubscriptionActionHooks makeDefaults()
{
    SubscriptionActionHooks h;
    h.showLoading = [](QObject *context) -> std::function<void()> {
        OverlayHost *host = OverlayHost::nearest(context);
        if (!host)
            return {};
        // The entry is held weakly because the dialog may be gone before the fetch ends; the
        // closing function then does nothing.
        QPointer<OverlayEntry> entry = host->openDialog(
            QVariant(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Dashboard/PlanInfoWaitDialog.qml"))), {}, false);
        return [entry]() {
            if (entry)
                entry->close(QVariant());
        };
    };
    // Without the store's own hook, the purchase registered by name.
    h.startResetPurchase = [](QObject *context, qint64) { PageOpeners::open(QStringLiteral("reset_traffic"), context); };
    h.confirmAdvance = []() -> QCoro::Task<std::optional<bool>> {
        const auto &l = appLocalizations();
        MessageOptions options;
        options.title = l.advanceNextPeriodTitle();
        options.confirmText = l.confirmAdvanceNextPeriod();
        options.cancelable = true;
        co_return co_await Dialogs::showMessage(l.advanceNextPeriodMessage(), options);
    };
    return h;
}

void showSnack(const QString &text, MessageTone tone)
{
    if (Messenger *messenger = appSeams().messenger)
        messenger->show(SnackMessage{text, kActionMessageMs, tone, {}, {}});
}

} // namespace

SubscriptionActionsView subscriptionActionsView(const std::optional<SubscribeInfo> &info, bool canShowStore, qint64 nowMs)
{
    const auto &l = appLocalizations();
    const SubscriptionCardValues card = subscriptionCardValues(info, nowMs);
    const qint64 planId = info ? info->plan.id : 0;
    const bool resetOffered = shouldShowResetTrafficButton(info, nowMs);
    // An expiry of 0 means none, as the record reads it.
    const bool hasExpiry = info && info->expiredAt && *info->expiredAt != 0;
    SubscriptionActionsView v;
    // With plan 3 and the store available, 5 days left or -1 shows the button and 8 days left
    // hides it. The separate hasExpiry test matters because the card values count an expiry of 0
    // as present and compute days from it.
    v.renewOrBuy = canShowStore && (planId == 0 || (hasExpiry && (card.expiringSoon || card.daysLeft < 0)));
    v.reset = resetOffered && planId != 0;
    v.advance = info && info->allowNewPeriod && canShowStore && planId != 0 && resetOffered;
    v.buy = planId == 0;
    // The missing plan has to be tested first: without a record daysLeft stays 0, and the label
    // would otherwise say that the plan expires today.
    if (v.renewOrBuy)
        v.renewLabel = v.buy                ? l.buyPlan()
                       : card.daysLeft < 0  ? l.alreadyExpired()
                       : card.daysLeft == 0 ? l.todayExpired()
                                            : l.remainingDaysPrefix(QString::number(card.daysLeft));
    return v;
}

// Two buttons stack at a width of 359 and stand side by side at 360; a single button never stacks.
bool subscriptionActionsStacked(int count, double width) { return count >= 3 || (count == 2 && width < 360); }

QString planDetailFailureText(const QString &errorText, bool requestTimedOut)
{
    const auto &l = appLocalizations();
    if (requestTimedOut)
        return l.requestTimeout();
    // The markers are looked for first: removing "Exception: " would turn
    // "SocketException: ..." into "Socket...".
    if (errorText.contains(QLatin1String("TimeoutException")))
        return l.networkConnectionTimeout();
    if (errorText.contains(QLatin1String("SocketException")))
        return l.networkConnectionFailed();
    QString text = errorText;
    text.remove(QStringLiteral("Exception: "));
    if (text.contains(QString::fromUtf8("未登录")))
        return l.loginStatusExpired();
    return text;
}

QString advanceNextPeriodErrorText(const QString &errorText)
{
    const auto &l = appLocalizations();
    if (errorText.contains(QLatin1String("TimeoutException")))
        return l.networkConnectionTimeout();
    if (errorText.contains(QLatin1String("SocketException")))
        return l.networkConnectionFailed();
    QString text = errorText;
    text.remove(QStringLiteral("Exception: "));
    text = text.trimmed();
    // The failure label is cut from the front when the panel's text already starts with it, so
    // "<label>: quota used" becomes "quota used".
    const QString prefix = l.advanceNextPeriodFailed() + QLatin1Char(':');
    if (text.startsWith(prefix))
        text = text.mid(prefix.size()).trimmed();
    return text;
}

bool isPlanNotExistError(const std::exception_ptr &error) { return PanelApi::isSubscriptionPlanNotExistError(error); }

SubscriptionActionHooks &SubscriptionActionHooks::defaults()
{
    // One shared object, returned by reference so that hooks can be replaced. Each
    // SubscriptionActionsState copies it at construction, so a later change here does not reach
    // states that already exist.
    static SubscriptionActionHooks hooks = makeDefaults();
    return hooks;
}

void SubscriptionActionsState::setCard(UserSubscriptionCardState *card)
{
    if (m_card == card)
        return;
    // Without this, a replaced card would go on triggering redraws for as long as it lives.
    if (m_cardWatch)
        disconnect(m_cardWatch);
    m_card = card;
    if (card)
        m_cardWatch = connect(card, &PanelViewModel::stateChanged, this, &PanelViewModel::stateChanged);
    // The cell is followed from the first setCard call that finds an api, and a later change of
    // card keeps that listener. It belongs to the panel's record, not to a card.
    if (!m_subscription && api()) {
        const Life alive = life();
        m_subscription.emplace(api()->subscribeInfo()->listen([this, alive](const std::optional<SubscribeInfo> &) {
            if (alive)
                emit stateChanged();
        }));
    }
    emit cardChanged();
    emit stateChanged();
}

bool SubscriptionActionsState::canShowStore() const { return api() && api()->canShowStore(); }

// Without an api this reads like an empty cell. canShowStore() is false then too, so view() offers
// no button.
std::optional<SubscribeInfo> SubscriptionActionsState::record() const
{
    return api() ? api()->subscribeInfo()->value() : std::nullopt;
}

SubscriptionActionsView SubscriptionActionsState::view() const
{
    return subscriptionActionsView(record(), canShowStore(), Clock::instance().nowMs());
}

void SubscriptionActionsState::renewOrBuy(QObject *context)
{
    if (!mounted() || !canShowStore())
        return;
    // The record is read again at the press, so the plan used is the current one and not the one
    // last drawn. Without a plan there is no detail to fetch, and the plans page opens instead.
    const auto info = record();
    const qint64 planId = info ? info->plan.id : 0;
    if (planId == 0) {
        if (PanelNavigator *nav = appSeams().navigator)
            nav->toPage(PageLabel::plans);
        return;
    }
    fireAndForget(navigateToPlanDetail(planId, context), QStringLiteral("subscription card plan detail"));
}

void SubscriptionActionsState::resetTraffic(QObject *context)
{
    const auto info = record();
    if (!mounted() || !info || info->plan.id == 0 || !m_hooks.startResetPurchase)
        return;
    m_hooks.startResetPurchase(context, info->plan.id);
}

void SubscriptionActionsState::advanceNextPeriod()
{
    // This stops a second press while a start is running. The flag is not yet set while the
    // confirmation is open, so runAdvanceNextPeriod tests it again after the answer.
    if (!mounted() || advancing())
        return;
    fireAndForget(runAdvanceNextPeriod(), QStringLiteral("next period"));
}

QCoro::Task<> SubscriptionActionsState::navigateToPlanDetail(qint64 planId, QObject *context)
{
    PanelApi *panel = api();
    if (!panel)
        co_return;
    const Life alive = life();
    // The context can be destroyed during the fetch; the hook then receives null instead of a
    // dangling pointer.
    QPointer<QObject> where(context);
    std::function<void()> closeLoading = m_hooks.showLoading ? m_hooks.showLoading(context) : std::function<void()>();
    std::optional<PlanDetail> plan;
    std::exception_ptr failure;
    bool timedOut = false;
    try {
        plan = co_await withTimeout(panel->fetchPlanDetail(planId), kPlanDetailTimeoutMs, kTimeoutLabel);
    } catch (const TimeoutException &e) {
        // A TimeoutException may also come from inside the fetch. Only one with both this limit
        // and this label counts as the outer wait running out; another keeps timedOut false and is
        // judged by its text below.
        timedOut = e.limitMs() == kPlanDetailTimeoutMs && e.text().endsWith(kTimeoutLabel);
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // The wait is closed in every case: it may sit on a navigator that
    // outlives the card.
    if (closeLoading)
        closeLoading();
    if (!alive)
        co_return;
    const auto &l = appLocalizations();
    if (plan) {
        if (m_hooks.openPlanDetail)
            m_hooks.openPlanDetail(where.data(), std::move(*plan));
        co_return;
    }
    // This case comes before the general ones because it has its own message and, where the store
    // can be shown, leads to the plans page.
    if (isPlanNotExistError(failure)) {
        if (canShowStore())
            if (PanelNavigator *nav = appSeams().navigator)
                nav->toPage(PageLabel::plans);
        showSnack(l.planNotExistRedirectToPlans(), MessageTone::plain);
        co_return;
    }
    // A wait that ran out here says nothing about the session, so it goes straight to the message.
    if (!timedOut && PanelApi::isSessionInvalidApiError(failure)) {
        co_await panel->navigateToLoginAfterSessionExpired();
        co_return;
    }
    QString text = planDetailFailureText(exceptionText(failure), timedOut);
    text.remove(QStringLiteral("Exception: "));
    showSnack(l.gettingPlanInfoFailed() + QStringLiteral(": ") + text, MessageTone::error);
}

QCoro::Task<> SubscriptionActionsState::runAdvanceNextPeriod()
{
    PanelApi *panel = api();
    if (!panel || !m_card)
        co_return;
    const Life alive = life();
    // The card is pinned weakly at the start, so the flag is set and cleared on the same card even
    // if setCard installs another one meanwhile.
    QPointer<UserSubscriptionCardState> card = m_card;
    std::optional<bool> answer;
    if (m_hooks.confirmAdvance) {
        try {
            answer = co_await m_hooks.confirmAdvance();
        } catch (...) {
            answer.reset();
        }
    }
    // Only an explicit true goes on: a dismissed dialog, a throwing hook and a missing hook all
    // leave the answer empty. Everything else is tested again because it may have changed while
    // the dialog was open.
    if (answer != std::optional<bool>(true) || !alive || !card || card->advancing())
        co_return;
    card->setAdvancing(true);
    std::exception_ptr failure;
    try {
        co_await panel->startNextSubscriptionPeriod();
        if (alive) {
            // The start has succeeded, so a changed copy of the record is handed to the panel
            // before the refresh: used traffic drops to 0, and the cleared allowNewPeriod makes
            // view() withdraw the advance button.
            if (auto info = panel->subscribeInfo()->value()) {
                info->u = 0;
                info->d = 0;
                info->allowNewPeriod = false;
                panel->updateSubscribeInfo(*info);
            }
            // A failed refresh is swallowed here; reaching the outer handler, it would report a
            // start that succeeded as failed.
            try {
                co_await panel->fetchSubscribeInfo(true);
            } catch (...) {
                // The copy stays until the next refresh.
            }
            if (alive)
                showSnack(appLocalizations().advanceNextPeriodSuccess(), MessageTone::plain);
        }
    } catch (...) {
        // The exception is kept for later because C++ forbids co_await inside a handler, and the
        // login step below needs it.
        failure = std::current_exception();
    }
    if (failure && alive) {
        if (PanelApi::isSessionInvalidApiError(failure))
            co_await panel->navigateToLoginAfterSessionExpired();
        else
            showSnack(advanceNextPeriodErrorText(exceptionText(failure)), MessageTone::error);
    }
    // Reached after success and after failure alike, since the handler above catches everything;
    // otherwise the button would stay blocked.
    if (alive && card)
        card->setAdvancing(false);
}
