// The start-up popups: decisions per user and date, the 800 ms check-in
// timer, the 5 s wait for the subscription and the process-wide marks, on
// FakeClock with recording fakes.

#include "native_bridge/bridge_test_support.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "support/fake_clock.h"
#include "support/test_util.h"
#include "pages/dashboard/dashboard_popups.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Runs the start-up popups, notice and check-in, against fakes that share the fixture's members. A
// test sets email, prefs, notices, checkIn or the subscription cell, lets a page built from deps()
// decide, then reads shownNotices, checkins and the marks. prefs stands for the stored preferences
// and outlives the pages of a test, while the static marks outlive even the fixture and so are
// reset around each test. A new page after a reset of the marks, with prefs kept, plays the next
// start of the application. The fakes capture the fixture, so a page must not outlive it.
class DashboardPopupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DashboardPopupMarks::reset();
        // An empty cell means the subscription has not come yet, so a check-in started now waits
        // for it; tests that want a decision at once fill the cell first.
        subscription = std::make_shared<cells::Cell<std::optional<SubscribeInfo>>>(QStringLiteral("subscribeInfoProvider"),
                                                                                    std::nullopt);
    }
    void TearDown() override { DashboardPopupMarks::reset(); }

    // The fakes read the members when called, not when deps() runs, so a later change to email,
    // checkIn or prefs reaches a page already built. awaitUserEmail stays unset here; the sign-in
    // test adds it to its own copy.
    DashboardPopupDeps deps()
    {
        DashboardPopupDeps d;
        d.userEmail = [this]() { return email; };
        // Compares the stored day with today instead of asking whether the key exists, so an entry
        // from yesterday counts as unread. A missing key gives an empty string.
        d.hasReadNoticePopupToday = [this](QString key) -> QCoro::Task<bool> {
            const QString stored = prefs.value(noticeKey(key));
            co_return stored == dashboardToday();
        };
        d.markNoticePopupReadToday = [this](QString key) -> QCoro::Task<> {
            prefs[noticeKey(key)] = dashboardToday();
            co_return;
        };
        d.clientNotices = [this]() -> QCoro::Task<QList<Json>> {
            ++noticeReads;
            QList<Json> copy = notices; // co_return of a member would move it out
            co_return copy;
        };
        // Returns at once, like a dialog closed immediately. Title and content are joined with a
        // bar so that one string checks both.
        d.showNoticeDialog = [this](QString title, QString content) -> QCoro::Task<> {
            shownNotices << title + QLatin1Char('|') + content;
            co_return;
        };
        d.remoteCheckIn = [this]() { return checkIn; };
        d.ensureRemoteConfigLoaded = [this]() -> QCoro::Task<> {
            ++configLoads;
            co_return;
        };
        d.subscribeInfo = subscription;
        // Keeps a missing key apart from a stored empty string: nullopt comes back for the first
        // alone.
        d.preferenceString = [this](QString key) -> QCoro::Task<std::optional<QString>> {
            if (!prefs.contains(key))
                co_return std::nullopt;
            co_return prefs.value(key);
        };
        // Records the key but writes nothing to prefs, so a "seen today" entry has to be put there
        // by the test itself.
        d.showCheckinDialog = [this](QString key) { checkins << key; };
        d.noticeCenterTitle = QStringLiteral("Notice center");
        return d;
    }
    static QString noticeKey(const QString &user)
    {
        const QString trimmed = user.trimmed();
        return trimmed.isEmpty() ? QStringLiteral("notice_popup_last_read_date")
                                 : QStringLiteral("notice_popup_last_read_date_") + trimmed;
    }
    // For tasks that finish without the clock being moved; a task that waits on the clock is
    // tracked by the test instead. A failed ASSERT returns from this helper, not from the calling
    // test.
    void run(QCoro::Task<> task)
    {
        auto outcome = track(std::move(task));
        ASSERT_TRUE(testutil::waitUntil([&] { return outcome->done; }, 5000));
        ASSERT_FALSE(outcome->failed()) << outcome->errorText().toStdString();
    }
    // expiredAt counts whole seconds and the division drops the rest: at 10'500 ms,
    // expiringIn(3600'000) gives 3610, and expiringIn(0) gives 10, the current second.
    SubscribeInfo expiringIn(qint64 ms)
    {
        SubscribeInfo info;
        info.expiredAt = (clock.nowMs() + ms) / 1000;
        return info;
    }

    FakeClock clock;
    // The leading space tells the two key rules apart: the notice key trims it, the check-in key
    // keeps it.
    QString email = QStringLiteral(" ann@example.com");
    QMap<QString, QString> prefs;
    QList<Json> notices;
    QStringList shownNotices;
    int noticeReads = 0;
    // nullopt plays a remote configuration that is missing, which is decided differently from a
    // value of 0.
    std::optional<qint64> checkIn = 1;
    int configLoads = 0;
    std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> subscription;
    QStringList checkins;
};

} // namespace

TEST_F(DashboardPopupsTest, TheNoticeShowsOncePerUserAndDay)
{
    // Two notices, but the whole list of shown ones is compared below, so this also checks that
    // the second stays hidden.
    notices = {Json{{"title", "Maintenance"}, {"content", "<b>Sunday</b>"}}, Json{{"title", "Older"}}};
    {
        DashboardPopups page(deps());
        run(page.checkAndShowNotice());
    }
    EXPECT_EQ(shownNotices, QStringList{QStringLiteral("Maintenance|<b>Sunday</b>")});
    // The notice key trims the e-mail.
    EXPECT_EQ(prefs.value(QStringLiteral("notice_popup_last_read_date_ann@example.com")), dashboardToday());
    EXPECT_TRUE(DashboardPopupMarks::noticePopupHandled);

    // Another sign-in of the same user on the same day: read today, nothing shown.
    DashboardPopupMarks::reset();
    {
        DashboardPopups page(deps());
        run(page.checkAndShowNotice());
    }
    EXPECT_EQ(shownNotices.size(), 1);
    // The mark is set although no dialog came: it says that the decision was made, not that
    // something was shown.
    EXPECT_TRUE(DashboardPopupMarks::noticePopupHandled);

    // Another user, or the next day: shown again; a notice without title
    // takes the notice centre's.
    notices = {Json{{"content", "x"}}};
    email.clear();
    DashboardPopupMarks::reset();
    {
        DashboardPopups page(deps());
        run(page.checkAndShowNotice());
    }
    EXPECT_EQ(shownNotices.last(), QStringLiteral("Notice center|x"));
    EXPECT_TRUE(prefs.contains(QStringLiteral("notice_popup_last_read_date")));
    // One day is 86'400'000 ms. The stored date no longer equals today's, although the key is
    // still in prefs. The product is computed as int, which holds up to 24 days.
    clock.setWallOffset(24 * 3600 * 1000);
    DashboardPopupMarks::reset();
    {
        DashboardPopups page(deps());
        run(page.checkAndShowNotice());
    }
    // Ann's notice, the one without an e-mail, and that one again on the next day.
    EXPECT_EQ(shownNotices.size(), 3);
}

TEST_F(DashboardPopupsTest, AFailedNoticeReadLeavesTheMarkUnset)
{
    DashboardPopupDeps failing = deps();
    failing.clientNotices = []() -> QCoro::Task<QList<Json>> {
        // The co_return after it makes the lambda a coroutine, so the error travels in the task
        // and is met where the task is awaited, not at the call.
        throwError(MessageException(QStringLiteral("panel down")));
        co_return {};
    };
    DashboardPopups page(failing);
    // run() also asserts that the task did not fail, so the error has to be absorbed inside
    // checkAndShowNotice().
    run(page.checkAndShowNotice());
    EXPECT_FALSE(DashboardPopupMarks::noticePopupHandled);
    EXPECT_TRUE(shownNotices.isEmpty());
}

TEST_F(DashboardPopupsTest, CheckinDecisionTable)
{
    struct Case {
        const char *name;
        std::optional<qint64> checkIn;
        std::optional<qint64> expiresInMs; // none: no subscription at all
        bool zeroExpiry;
        bool seenToday;
        bool shown;
        // Differs from shown: a refusal is a decision and sets the mark, while a missing remote
        // configuration leaves it unset.
        bool marked;
    };
    const std::vector<Case> cases{
        {"eligible", 1, 3600'000, false, false, true, true},
        {"no remote configuration", std::nullopt, 3600'000, false, false, false, false},
        {"checkIn 0", 0, 3600'000, false, false, false, true},
        {"checkIn 2", 2, 3600'000, false, false, false, true},
        {"expired", 1, -1000, false, false, false, true},
        {"expires now", 1, 0, false, false, false, true},
        {"expiry 0", 1, 3600'000, true, false, false, true},
        {"seen today", 1, 3600'000, false, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DashboardPopupMarks::reset();
        checkins.clear();
        prefs.clear();
        checkIn = c.checkIn;
        SubscribeInfo info = expiringIn(c.expiresInMs.value_or(0));
        if (c.zeroExpiry)
            info.expiredAt = 0;
        subscription->set(info);
        // The check-in key keeps the e-mail as stored.
        if (c.seenToday)
            prefs[QStringLiteral("checkin_last_shown_date_ ann@example.com")] = dashboardToday();
        // Built inside the loop so that its timer ends with the case and cannot fire into the next
        // one.
        DashboardPopups page(deps());
        run(page.checkAndShowCheckin());
        // Checked before the clock moves: the mark comes with the decision, not with the dialog.
        EXPECT_EQ(DashboardPopupMarks::checkinPopupHandled, c.marked);
        EXPECT_EQ(page.checkinTimerArmed(), c.shown);
        // Tests both sides of the delay: nothing at 799 ms, the dialog at 800 ms.
        clock.advance(kCheckinPopupDelayMs - 1);
        EXPECT_TRUE(checkins.isEmpty());
        clock.advance(1);
        EXPECT_EQ(checkins.size(), c.shown ? 1 : 0);
        if (c.shown)
            EXPECT_EQ(checkins.first(), QStringLiteral("checkin_last_shown_date_ ann@example.com"));
    }
    EXPECT_EQ(checkinPopupKey(QString()), QStringLiteral("checkin_last_shown_date"));
}

TEST_F(DashboardPopupsTest, CheckinWaitsFiveSecondsForTheSubscription)
{
    {
        DashboardPopups page(deps());
        auto outcome = track(page.checkAndShowCheckin());
        // Lets the task reach its wait before the clock moves; otherwise the 4999 ms could pass
        // before the wait has begun.
        FakeClock::flush();
        clock.advance(4999);
        subscription->set(expiringIn(3600'000));
        ASSERT_TRUE(testutil::waitUntil([&] { return outcome->done; }));
        EXPECT_TRUE(page.checkinTimerArmed());
        // The page goes before the timer fires: nothing is shown.
    }
    // The timer was armed when the page was destroyed, so this advance would show the dialog if
    // the page had not taken its timer along.
    clock.advance(kCheckinPopupDelayMs);
    EXPECT_TRUE(checkins.isEmpty());
    EXPECT_TRUE(DashboardPopupMarks::checkinPopupHandled);

    // The subscription comes 6 s late: the wait gave up, the mark is set.
    DashboardPopupMarks::reset();
    subscription->set(std::nullopt);
    DashboardPopups page(deps());
    auto outcome = track(page.checkAndShowCheckin());
    FakeClock::flush();
    clock.advance(kSubscriptionWaitMs);
    ASSERT_TRUE(testutil::waitUntil([&] { return outcome->done; }));
    // Nobody waits for the value any more, so it must not arm the timer afterwards.
    subscription->set(expiringIn(3600'000));
    EXPECT_FALSE(page.checkinTimerArmed());
    EXPECT_TRUE(DashboardPopupMarks::checkinPopupHandled);
    clock.advance(kCheckinPopupDelayMs);
    EXPECT_TRUE(checkins.isEmpty());
}

// A fresh sign-in shows the dashboard before the user info comes: both marks
// wait for the e-mail, so the next start of the same day finds them under
// that user's keys (and never under the keys without an e-mail).
TEST_F(DashboardPopupsTest, TheMarksWaitForTheUsersEmailAfterAFreshSignIn)
{
    auto user = std::make_shared<cells::Cell<std::optional<UserInfo>>>(QStringLiteral("userInfoProvider"), std::nullopt);
    // Adds the wait to the usual fakes. userEmail still returns the fixture's address with the
    // leading space, so the keys checked below, which have no space, show that the awaited address
    // is the one used.
    const auto freshDeps = [&]() {
        DashboardPopupDeps d = deps();
        d.awaitUserEmail = [user]() { return waitForUserEmail(user); };
        return d;
    };
    notices = {Json{{"title", "Maintenance"}}};
    subscription->set(expiringIn(3600'000));
    {
        DashboardPopups page(freshDeps());
        auto notice = track(page.checkAndShowNotice());
        auto checkin = track(page.checkAndShowCheckin());
        FakeClock::flush();
        clock.advance(1500);
        EXPECT_FALSE(notice->done);
        EXPECT_TRUE(shownNotices.isEmpty());
        UserInfo info;
        info.email = QStringLiteral("ann@example.com");
        user->set(info);
        ASSERT_TRUE(testutil::waitUntil([&] { return notice->done && checkin->done; }));
        // Must happen while the page still exists, since the check-in timer goes with it.
        clock.advance(kCheckinPopupDelayMs);
    }
    EXPECT_EQ(shownNotices.size(), 1);
    EXPECT_EQ(checkins, QStringList{QStringLiteral("checkin_last_shown_date_ann@example.com")});
    EXPECT_EQ(prefs.value(QStringLiteral("notice_popup_last_read_date_ann@example.com")), dashboardToday());
    EXPECT_FALSE(prefs.contains(QStringLiteral("notice_popup_last_read_date")));

    // The next start of the day, the user info restored at once: nothing shows.
    DashboardPopupMarks::reset();
    {
        // The user cell is still filled, so the wait ends without any advance of the clock.
        DashboardPopups page(freshDeps());
        run(page.checkAndShowNotice());
    }
    EXPECT_EQ(shownNotices.size(), 1);

    // No user info within the wait: neither popup is decided or marked.
    DashboardPopupMarks::reset();
    user->set(std::nullopt);
    notices = {Json{{"title", "Other"}}};
    DashboardPopups page(freshDeps());
    auto notice = track(page.checkAndShowNotice());
    FakeClock::flush();
    clock.advance(kUserEmailWaitMs);
    ASSERT_TRUE(testutil::waitUntil([&] { return notice->done; }));
    EXPECT_EQ(shownNotices.size(), 1);
    // Unlike the wait for the subscription, which sets its mark when it gives up, running out of
    // time here leaves the popup open for a later try.
    EXPECT_FALSE(DashboardPopupMarks::noticePopupHandled);
    EXPECT_FALSE(prefs.contains(QStringLiteral("notice_popup_last_read_date")));
}
