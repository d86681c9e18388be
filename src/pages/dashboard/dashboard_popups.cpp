/*
 * Runs the two start-up popups as separate coroutines that gather their answers through the
 * injected deps and stop at the first one that rules the popup out. The deps and a shared alive
 * flag are copied into each coroutine, because the page can be destroyed while one is suspended;
 * members are touched after a wait only once that flag was tested. The process-wide marks carry a
 * decision from one page instance to the next. Waits for a value still on its way set a cell
 * listener against a single-shot timer on one promise.
 */
#include "pages/dashboard/dashboard_popups.h"

#include "foundation/async.h"
#include "foundation/logging.h"
#include "foundation/utils.h"

#include <QDateTime>

bool DashboardPopupMarks::noticePopupHandled = false;
bool DashboardPopupMarks::checkinPopupHandled = false;

void DashboardPopupMarks::reset()
{
    noticePopupHandled = false;
    checkinPopupHandled = false;
}

QString checkinPopupKey(const QString &email)
{
    const QString base = QString::fromLatin1(kCheckinShownKey);
    return email.isEmpty() ? base : base + QLatin1Char('_') + email;
}

QString dashboardToday()
{
    // The day turns at local midnight. checkAndShowCheckin compares this text with the stored one,
    // so another format would no longer match dates already saved.
    return QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs()).toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<QString> waitForUserEmail(std::shared_ptr<cells::Cell<std::optional<UserInfo>>> userInfo, qint64 limitMs)
{
    // An e-mail made only of blanks counts as none.
    const auto emailOf = [](const std::optional<UserInfo> &user) { return user ? user->email.trimmed() : QString(); };
    if (!userInfo)
        co_return QString();
    if (const QString now = emailOf(userInfo->value()); !now.isEmpty())
        co_return now;
    Promise<QString> next;
    // User info that arrives without an e-mail does not end the wait; only a non-empty e-mail or
    // the timer does.
    auto listening = userInfo->listen([next, emailOf](const std::optional<UserInfo> &value) {
        const QString email = emailOf(value);
        if (!email.isEmpty())
            next.complete(email);
    });
    std::shared_ptr<Timer> limit(Clock::instance().createTimer().release());
    limit->setSingleShot(true);
    QObject::connect(limit.get(), &Timer::timeout, [next]() { next.complete(QString()); });
    limit->start(limitMs);
    const QString email = co_await next;
    limit->stop();
    listening.cancel();
    co_return email;
}

QCoro::Task<std::optional<QString>> DashboardPopups::userKey(DashboardPopupDeps deps)
{
    // The two sources treat a missing e-mail differently: from the plain getter, or with neither
    // set, "" is passed on as a key, while an empty awaited one becomes none, on which both
    // callers leave without setting a mark.
    if (!deps.awaitUserEmail)
        co_return std::optional<QString>(deps.userEmail ? deps.userEmail() : QString());
    auto waiting = deps.awaitUserEmail();
    const QString email = co_await std::move(waiting);
    if (email.isEmpty())
        co_return std::nullopt;
    co_return std::optional<QString>(email);
}

DashboardPopups::DashboardPopups(DashboardPopupDeps deps) : m_deps(std::move(deps)) {}

// Suspended coroutines and the timer callback share this flag, so they can still read it after the
// object is gone.
DashboardPopups::~DashboardPopups()
{
    *m_alive = false;
    if (m_checkinTimer)
        m_checkinTimer->stop();
}

void DashboardPopups::start()
{
    fireAndForget(checkAndShowNotice(), QStringLiteral("notice popup"));
    fireAndForget(checkAndShowCheckin(), QStringLiteral("check-in popup"));
}

QCoro::Task<> DashboardPopups::checkAndShowNotice()
{
    if (DashboardPopupMarks::noticePopupHandled)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const DashboardPopupDeps deps = m_deps;
    try {
        auto naming = userKey(deps);
        const std::optional<QString> user = co_await std::move(naming);
        if (!user || !*alive)
            co_return;
        const QString email = *user;
        auto reading = deps.hasReadNoticePopupToday(email);
        if (co_await std::move(reading)) {
            DashboardPopupMarks::noticePopupHandled = true;
            co_return;
        }
        auto fetching = deps.clientNotices();
        const QList<Json> notices = co_await std::move(fetching);
        if (!*alive || notices.isEmpty()) {
            DashboardPopupMarks::noticePopupHandled = true;
            co_return;
        }
        const Json &first = notices.first();
        // A notice that is no object, or whose field is missing or not a string, gives none here;
        // the title then falls back to the notice centre's and the content to "".
        const auto textOf = [&first](const char *key) -> std::optional<QString> {
            if (!first.is_object() || !first.contains(key) || !first[key].is_string())
                return std::nullopt;
            return first[key].get<QString>();
        };
        const QString title = textOf("title").value_or(deps.noticeCenterTitle);
        const QString content = textOf("content").value_or(QString());
        // Marked before the dialog is awaited, so a page shown while it is still open does not
        // raise it a second time.
        DashboardPopupMarks::noticePopupHandled = true;
        auto showing = deps.showNoticeDialog(title, content);
        co_await std::move(showing);
        try {
            auto marking = deps.markNoticePopupReadToday(email);
            co_await std::move(marking);
        } catch (...) {
        }
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("notice popup: ") + exceptionText(e), LogLevel::warning);
    }
}

QCoro::Task<std::optional<SubscribeInfo>> DashboardPopups::waitForSubscription()
{
    Promise<std::optional<SubscribeInfo>> next;
    // Whatever the cell reports next ends the wait, a change to none included. The caller treats
    // none, like the 5000 ms timeout, as no subscription and settles the popup as not shown.
    auto listening = m_deps.subscribeInfo->listen([next](const std::optional<SubscribeInfo> &value) { next.complete(value); });
    std::shared_ptr<Timer> limit(Clock::instance().createTimer().release());
    limit->setSingleShot(true);
    QObject::connect(limit.get(), &Timer::timeout, [next]() { next.complete(std::optional<SubscribeInfo>()); });
    limit->start(kSubscriptionWaitMs);
    std::optional<SubscribeInfo> value = co_await next;
    limit->stop();
    listening.cancel();
    co_return value;
}

QCoro::Task<> DashboardPopups::checkAndShowCheckin()
{
    const std::shared_ptr<bool> alive = m_alive;
    const DashboardPopupDeps deps = m_deps;
    try {
        // The value is asked for again after the load. If there is still none, nothing is decided
        // and the mark stays as it is.
        if (!deps.remoteCheckIn()) {
            auto loading = deps.ensureRemoteConfigLoaded();
            co_await std::move(loading);
        }
        const std::optional<qint64> checkIn = deps.remoteCheckIn();
        if (!checkIn || !*alive)
            co_return;
        // Tested after the load rather than first, so a decision taken by another run in the
        // meantime counts.
        if (DashboardPopupMarks::checkinPopupHandled)
            co_return;
        if (*checkIn != 1) {
            DashboardPopupMarks::checkinPopupHandled = true;
            co_return;
        }
        std::optional<SubscribeInfo> subscription = deps.subscribeInfo->value();
        if (!subscription) {
            auto waiting = waitForSubscription();
            subscription = co_await std::move(waiting);
            if (!*alive)
                co_return;
        }
        const qint64 now = Clock::instance().nowMs();
        // The order of the tests guards the dereferences. A missing or zero expiry rules the
        // dialog out, and an expiry equal to now already counts as past.
        if (!subscription || !subscription->expiredAt || *subscription->expiredAt == 0 ||
            unixEpochToMillis(*subscription->expiredAt) <= now) {
            DashboardPopupMarks::checkinPopupHandled = true;
            co_return;
        }
        auto naming = userKey(deps);
        const std::optional<QString> user = co_await std::move(naming);
        if (!user || !*alive)
            co_return;
        const QString key = checkinPopupKey(*user);
        auto reading = deps.preferenceString(key);
        const std::optional<QString> shown = co_await std::move(reading);
        // A key never stored reads as none, which differs from any date, so the dialog goes ahead.
        if (shown == dashboardToday()) {
            DashboardPopupMarks::checkinPopupHandled = true;
            co_return;
        }
        // The page may have gone during the preference read, and the timer armed below is a member
        // of it.
        if (!*alive)
            co_return;
        DashboardPopupMarks::checkinPopupHandled = true;
        m_checkinTimer = Clock::instance().createTimer();
        m_checkinTimer->setSingleShot(true);
        // Captures copies instead of this. The date is not written here; the dialog callback
        // receives the key under which it was looked up.
        QObject::connect(m_checkinTimer.get(), &Timer::timeout, [alive, show = deps.showCheckinDialog, key]() {
            if (*alive && show)
                show(key);
        });
        m_checkinTimer->start(kCheckinPopupDelayMs);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("check-in popup: ") + exceptionText(e), LogLevel::warning);
    }
}
