/*
 * Turns the subscription record into the values the card draws, and loads that record. start()
 * launches the first load and then listens to the cell; each change redraws the card and, if a
 * record is there, schedules a status sync. fetchData serves both the visible and the silent load,
 * which differ in whether loading and errors reach the card. The drawn values are not cached: they
 * are recomputed from the cell and the clock.
 */
#include "pages/dashboard/subscription_card.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"
#include "providers/actions/ui_actions.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/panel_formats.h"

SubscriptionCardValues subscriptionCardValues(const std::optional<SubscribeInfo> &info, qint64 nowMs)
{
    SubscriptionCardValues v;
    if (info) {
        v.usedBytes = info->u + info->d;
        v.totalBytes = info->transferEnable;
        v.planId = info->plan.id;
    }
    const UsageShare share = usageShare(v.usedBytes, v.totalBytes);
    v.usageRatio = share.ratio;
    v.percent = share.percent;

    const auto &texts = appLocalizations();
    if (info && info->expiredAt) {
        // The second dialect sends milliseconds; the date helper takes both.
        const qint64 expiryMs = dateTimeFromUnixEpoch(*info->expiredAt).millisecondsSinceEpoch();
        v.hasExpiry = true;
        // The day count sets the flags: 8 days left gives the accent colour and allows the reset
        // line, 7 down to 0 is expiring soon without either, and -1 is expired.
        v.daysLeft = daysLeft(expiryMs, nowMs);
        v.expiringSoon = v.daysLeft >= 0 && v.daysLeft <= 7;
        v.expired = v.daysLeft < 0;
        // Compared in milliseconds, apart from the day count, so the text changes to expired once
        // the moment has passed, whatever daysLeft says.
        v.pastExpiry = nowMs > expiryMs;
        v.expiryText = v.pastExpiry ? texts.expired() : formatLocalDate(*info->expiredAt);
        if (info->resetDay && !v.expiringSoon && v.daysLeft >= 0) {
            v.showResetLine = true;
            v.resetDay = *info->resetDay;
        }
    } else {
        v.expiryText = texts.noExpired();
    }
    v.expiryInAccent = v.hasExpiry && v.daysLeft > 7;
    v.statusIsError = v.expiringSoon || v.expired;
    // The higher mark is tested first, so a share that has both flags set gets the error tone.
    v.usageTone = share.aboveNinety    ? SubscriptionCardValues::UsageTone::error
                  : share.aboveSeventy ? SubscriptionCardValues::UsageTone::orange
                                       : SubscriptionCardValues::UsageTone::status;
    v.trafficText = formatGb(v.usedBytes) + QStringLiteral(" / ") + formatGb(v.totalBytes);
    v.percentText = QString::number(v.percent) + QLatin1Char('%');
    return v;
}

void UserSubscriptionCardState::start()
{
    // The flag is set only once an api exists, so a call made too early does not use up the single
    // start.
    if (m_started || !api())
        return;
    m_started = true;
    fireAndForget(loadDataIfNeeded(), QStringLiteral("subscription card load"));
    const Life alive = life();
    m_subscription.emplace(api()->subscribeInfo()->listen([this, alive](const std::optional<SubscribeInfo> &next) {
        if (!alive)
            return;
        if (next)
            updateSubscriptionStatus();
        emit stateChanged();
    }));
}

void UserSubscriptionCardState::retry()
{
    if (!api())
        return;
    fireAndForget(fetchData(false, false), QStringLiteral("subscription card retry"));
}

void UserSubscriptionCardState::setAdvancing(bool value)
{
    if (m_advancing == value)
        return;
    m_advancing = value;
    emit stateChanged();
}

// Each property getter built on this computes the whole set again. Passing time alone sends no
// signal, so a new day shows only when something emits stateChanged.
SubscriptionCardValues UserSubscriptionCardState::values() const
{
    return subscriptionCardValues(api() ? api()->subscribeInfo()->value() : std::nullopt, Clock::instance().nowMs());
}

QString UserSubscriptionCardState::resetLineText() const
{
    const auto v = values();
    return v.showResetLine ? appLocalizations().trafficResetDate(QString::number(v.resetDay)) : QString();
}

int UserSubscriptionCardState::planId() const
{
    const auto id = values().planId;
    return id ? int(*id) : -1;
}

// Needs an api; the ways in, start() and retry(), return early without one.
bool UserSubscriptionCardState::cellsEmpty() const
{
    return !api()->userInfo()->value() && !api()->subscribeInfo()->value();
}

// Without a session token it only ends the loading state. With both cells empty it waits for a
// visible load; if either holds data, that is shown at once and refreshed silently.
QCoro::Task<> UserSubscriptionCardState::loadDataIfNeeded()
{
    if (!api()->hasSessionToken()) {
        if (mounted()) {
            m_loading = false;
            emit stateChanged();
        }
        co_return;
    }
    if (cellsEmpty()) {
        co_await fetchData(false, false);
        co_return;
    }
    m_loading = false;
    m_errorText.reset();
    emit stateChanged();
    if (api()->subscribeInfo()->value())
        updateSubscriptionStatus();
    fireAndForget(fetchData(false, true), QStringLiteral("subscription card silent load"));
}

QCoro::Task<> UserSubscriptionCardState::fetchData(bool immediate, bool silent)
{
    PanelApi *panel = api();
    if (!silent) {
        safeSetState(
            [this]() {
                m_loading = true;
                m_errorText.reset();
            },
            immediate);
    }
    if (!panel->hasSessionToken())
        co_return;
    const Life alive = life();
    std::exception_ptr failure;
    try {
        // Only the visible load syncs the status itself here; a silent one leaves that to the cell
        // listener and loadDataIfNeeded.
        co_await panel->refreshPanelDataSilently(!silent, !silent, false, silent);
        if (alive) {
            if (!silent)
                updateSubscriptionStatus();
            safeSetState(
                [this, silent]() {
                    if (!silent)
                        m_loading = false;
                },
                immediate);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Tested before the life check on purpose: an expired session leads to sign-in even if the
    // card is gone, and this needs only the panel pointer. It applies to silent loads too.
    if (PanelApi::isSessionInvalidApiError(failure)) {
        // The card stays as it is; sign-in takes over.
        co_await panel->navigateToLoginAfterSessionExpired();
        co_return;
    }
    if (!alive)
        co_return;
    if (silent) {
        m_loading = false;
        emit stateChanged();
        co_return;
    }
    // The error view is for a card with nothing to draw. If either cell still holds data, the
    // failure is dropped and the old values stay.
    const bool empty = cellsEmpty();
    const QString text = userErrorText(failure);
    safeSetState(
        [this, empty, text]() {
            m_loading = false;
            if (empty)
                m_errorText = text;
            else
                m_errorText.reset();
        },
        immediate);
}

void UserSubscriptionCardState::updateSubscriptionStatus()
{
    if (!mounted() || !api()->subscribeInfo()->value())
        return;
    const Life alive = life();
    PanelApi *panel = api();
    // The sync runs a frame later, so it captures the life token and the panel, and reads the cell
    // again to pass on the record current at that time.
    ThemeAction::afterNextFrameRun([alive, panel]() {
        if (!alive)
            return;
        try {
            const auto info = panel->subscribeInfo()->value();
            if (info)
                panel->syncSubscriptionStatus(*info);
        } catch (...) {
            // The status keeps its previous value.
        }
    });
}
