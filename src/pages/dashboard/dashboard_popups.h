#pragma once
// The dashboard's start-up popups: the newest notice (once a day per user)
// and the daily check-in dialog (800 ms after its decision, once a day per
// user, only with a running subscription and when the remote configuration
// asks for it). Each is decided at most once per sign-in through two
// process-wide marks; a popup whose page went away on the way, or whose
// reading failed, leaves its mark unset so a later page tries again.

#include "foundation/clock.h"
#include "foundation/json.h"
#include "models/subscribe_info.h"
#include "models/user_info.h"
#include "providers/cell.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Set by the dashboard, cleared by a completed sign-in and by the clearing of
// the local sign-in data.
struct DashboardPopupMarks {
    static bool noticePopupHandled;
    static bool checkinPopupHandled;
    static void reset();
};

inline constexpr qint64 kCheckinPopupDelayMs = 800;
inline constexpr qint64 kSubscriptionWaitMs = 5000;
// How long the popups wait for the user's e-mail after a fresh sign-in.
inline constexpr qint64 kUserEmailWaitMs = 8000;
inline constexpr const char *kCheckinShownKey = "checkin_last_shown_date";

// "checkin_last_shown_date" + "_" + the e-mail as stored, or alone without one.
QString checkinPopupKey(const QString &email);
// The local date of the clock as "yyyy-MM-dd".
QString dashboardToday();
// The e-mail of the user in the cell; while the cell holds none (a fresh
// sign-in whose user info is still on the way), the first one it gets within
// limitMs, else "".
QCoro::Task<QString> waitForUserEmail(std::shared_ptr<cells::Cell<std::optional<UserInfo>>> userInfo, qint64 limitMs = kUserEmailWaitMs);

struct DashboardPopupDeps {
    // The signed-in user's e-mail, "" without a user.
    std::function<QString()> userEmail;
    // When set, asked instead of userEmail: the e-mail once the user info has
    // come, "" when it did not come in time. Both marks are kept per user, so
    // without an e-mail neither popup is decided (a later showing decides).
    std::function<QCoro::Task<QString>()> awaitUserEmail;
    std::function<QCoro::Task<bool>(QString userKey)> hasReadNoticePopupToday;
    std::function<QCoro::Task<>(QString userKey)> markNoticePopupReadToday;
    // The notices of this client, newest first (maps with "title", "content").
    std::function<QCoro::Task<QList<Json>>()> clientNotices;
    // Shows the notice dialog; completes when it closes, however.
    std::function<QCoro::Task<>(QString title, QString content)> showNoticeDialog;
    // The remote configuration's "checkIn", or none while there is no
    // remote configuration.
    std::function<std::optional<qint64>()> remoteCheckIn;
    std::function<QCoro::Task<>()> ensureRemoteConfigLoaded;
    std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> subscribeInfo;
    std::function<QCoro::Task<std::optional<QString>>(QString key)> preferenceString;
    std::function<void(QString key)> showCheckinDialog;
    // The notice centre's title, the fallback of a notice without one.
    QString noticeCenterTitle;
};

class DashboardPopups {
public:
    explicit DashboardPopups(DashboardPopupDeps deps);
    // The page goes: nothing more is shown, the armed timer is cancelled.
    ~DashboardPopups();

    // After the page's first frame: both popups, neither awaited.
    void start();

    QCoro::Task<> checkAndShowNotice();
    QCoro::Task<> checkAndShowCheckin();
    bool checkinTimerArmed() const { return m_checkinTimer && m_checkinTimer->isActive(); }

private:
    QCoro::Task<std::optional<SubscribeInfo>> waitForSubscription();
    // The user's e-mail as the deps give it; none when awaitUserEmail found none.
    static QCoro::Task<std::optional<QString>> userKey(DashboardPopupDeps deps);

    DashboardPopupDeps m_deps;
    std::unique_ptr<Timer> m_checkinTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
