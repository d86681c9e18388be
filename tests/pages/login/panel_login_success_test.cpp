// The post-login sequence: its order, a page gone before the navigation,
// and the prefetch bounded by 12 s.
#include "pages/login/panel_login_success.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

namespace {

// Runs completePanelLogin against dependencies that only append their names to one list, so a test
// reads the order of the steps from that list. The dependencies hold a pointer to the recorder,
// which must therefore outlive the sequence and a prefetch still running after it. Each test
// creates its FakeClock first, starts the sequence through testutil::runVoid, lets settleLogin run
// the queued work and only then looks at the calls. An optional gate keeps the user information
// pending, so that a test can move the clock up to the prefetch limit.
struct PanelLoginRecorder {
    QStringList calls;
    std::optional<Promise<>> userInfoGate;
    PanelLoginNavigation mode = PanelLoginNavigation::replace;

    PanelLoginDeps deps()
    {
        PanelLoginDeps d;
        d.clearSubscriptionProfile = [this]() { return record(QStringLiteral("clearSubscriptionProfile")); };
        d.fetchUserInfo = [this]() { return userInfo(); };
        d.refreshCurrency = [this]() { return record(QStringLiteral("refreshCurrency")); };
        d.invalidateClientNotices = [this]() { calls << QStringLiteral("invalidateClientNotices"); };
        d.resetDashboardMarks = [this]() { calls << QStringLiteral("resetDashboardMarks"); };
        d.updateTray = [this]() { calls << QStringLiteral("updateTray"); };
        d.selectDashboard = [this]() { calls << QStringLiteral("selectDashboard"); };
        d.notifyLoginSuccess = [this]() { calls << QStringLiteral("notifyLoginSuccess"); };
        d.navigateHome = [this](PanelLoginNavigation m) {
            mode = m;
            calls << QStringLiteral("navigateHome");
        };
        return d;
    }
    // The name is taken by value, so the coroutine frame owns the string whatever the caller
    // passed.
    QCoro::Task<> record(QString name)
    {
        calls << name;
        co_return;
    }
    QCoro::Task<> userInfo()
    {
        // Recorded before the gate, so a fetch that hangs still shows up in the calls.
        calls << QStringLiteral("fetchUserInfo");
        if (userInfoGate) {
            // The frame keeps its own copy through the suspension instead of referring into the
            // optional.
            const Promise<> gate = *userInfoGate;
            co_await gate;
        }
    }
};

void settleLogin()
{
    // One resumed coroutine may queue the next, so a single flush might stop halfway. The clock is
    // not moved here; the limit test relies on that.
    for (int i = 0; i < 5; ++i)
        FakeClock::flush();
}

TEST(PanelLoginSequence, RunsInOrderAndReplacesTheRoute)
{
    FakeClock clock;
    PanelLoginRecorder rec;
    auto done = testutil::runVoid(completePanelLogin(rec.deps(), []() { return true; }));
    settleLogin();
    ASSERT_TRUE(done->done);
    EXPECT_FALSE(done->error);
    // The prefetch starts after the clean-up, before the marks; the currency
    // refresh follows the user information (here at once, as it answered).
    QStringList sequence = rec.calls;
    // The refresh belongs to the prefetch, which runs beside the main sequence, so it is taken out
    // here and its place checked on its own below.
    sequence.removeAll(QStringLiteral("refreshCurrency"));
    EXPECT_EQ(sequence, (QStringList{QStringLiteral("clearSubscriptionProfile"), QStringLiteral("fetchUserInfo"),
                                     QStringLiteral("invalidateClientNotices"), QStringLiteral("resetDashboardMarks"),
                                     QStringLiteral("updateTray"), QStringLiteral("selectDashboard"),
                                     QStringLiteral("notifyLoginSuccess"), QStringLiteral("navigateHome")}));
    // With no gate the clean-up has index 0, the fetch 1 and the refresh 2. A missing refresh
    // would give -1 and fail as well.
    EXPECT_EQ(rec.calls.indexOf(QStringLiteral("refreshCurrency")), rec.calls.indexOf(QStringLiteral("fetchUserInfo")) + 1);
    EXPECT_EQ(rec.mode, PanelLoginNavigation::replace);
    EXPECT_EQ(panelLoginNavigationText(PanelLoginNavigation::resetStack), QStringLiteral("PanelLoginNavigation.resetStack"));
}

TEST(PanelLoginSequence, PageGoneStopsBeforeTheShellIsTouched)
{
    FakeClock clock;
    PanelLoginRecorder rec;
    // The second argument is asked whether the page is still there; false stops the sequence after
    // the marks are reset, so the resetStack mode is never handed to navigateHome.
    auto done = testutil::runVoid(completePanelLogin(rec.deps(), []() { return false; }, PanelLoginNavigation::resetStack));
    settleLogin();
    ASSERT_TRUE(done->done);
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("clearSubscriptionProfile")));
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("invalidateClientNotices")));
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("resetDashboardMarks")));
    for (const char *shell : {"updateTray", "selectDashboard", "notifyLoginSuccess", "navigateHome"})
        EXPECT_FALSE(rec.calls.contains(QString::fromLatin1(shell))) << shell;
}

TEST(PanelLoginSequence, HangingUserInformationIsAbandonedAfterTwelveSeconds)
{
    FakeClock clock;
    LogCapture log;
    PanelLoginRecorder rec;
    rec.userInfoGate = Promise<>();
    auto done = testutil::runVoid(completePanelLogin(rec.deps(), []() { return true; }));
    settleLogin();
    ASSERT_TRUE(done->done); // the navigation does not wait for the prefetch
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("navigateHome")));
    EXPECT_FALSE(rec.calls.contains(QStringLiteral("refreshCurrency")));
    // One millisecond short of the limit the prefetch must still be waiting; the single
    // millisecond added below reaches the limit exactly.
    clock.advance(PanelLogin::kPrefetchLimitMs - 1);
    settleLogin();
    EXPECT_FALSE(rec.calls.contains(QStringLiteral("refreshCurrency")));
    clock.advance(1);
    settleLogin();
    // Giving up on the user information does not skip the currency refresh: it runs once the wait
    // has ended.
    EXPECT_TRUE(rec.calls.contains(QStringLiteral("refreshCurrency")));
    bool logged = false;
    for (const auto &[level, line] : log.lines)
        logged = logged || line.contains(QStringLiteral("panel login prefetch failed: "));
    EXPECT_TRUE(logged);
    // Lets the suspended userInfo coroutine run to its end while the recorder it points to still
    // exists.
    rec.userInfoGate->complete();
    settleLogin();
}

} // namespace
