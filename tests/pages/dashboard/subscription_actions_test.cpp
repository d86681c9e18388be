// The subscription card's action section over the fake panel and a fake
// clock: which buttons show and their labels as a table, the stacking
// rule, the plan detail shortcut (opened, missing plan, 30 s time-out) and
// starting the next period early (optimistic copy, refetch, failures).
#include "l10n/l10n.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"
#include "pages/dashboard/subscription_actions.h"

#include <gtest/gtest.h>

namespace {

// A whole number of seconds, so the division below loses nothing. The clock and the view rule take
// milliseconds, while the expiry in a record is in seconds; mixing the two would be off by a
// factor of 1000.
constexpr qint64 kActionsNowMs = 1'700'000'000'000LL;
constexpr qint64 kActionsNowSec = kActionsNowMs / 1000;
constexpr qint64 kActionsDay = 86400;

// The condition is never true, so this simply waits out its short limit while queued work runs.
// The false result is expected and ignored.
void settleActions() { testutil::waitUntil([] { return false; }, 10); }

// Splits the usage so that upload and download add up to used exactly, also for odd amounts: 95
// becomes 47 and 48. With the default total of 1000, a usage of 950 leaves 5 percent. The table
// below uses plan id 0 for no plan and expiry 0 for no expiry.
SubscribeInfo actionRecord(qint64 planId, std::optional<qint64> expiredAt, qint64 used = 0, qint64 total = 1000, bool allowNewPeriod = false)
{
    SubscribeInfo info = SubscribeInfo::empty();
    info.plan.id = planId;
    info.expiredAt = expiredAt;
    info.u = used / 2;
    info.d = used - used / 2;
    info.transferEnable = total;
    info.allowNewPeriod = allowNewPeriod;
    return info;
}

// Records what the actions ask of the interface instead of opening anything. The hooks capture
// this object by pointer, so it has to outlive whatever holds them and must not be moved after
// hooks() was called.
struct ActionRecorder {
    int loadingShown = 0;
    int loadingClosed = 0;
    QList<qint64> detailsOpened;
    QList<qint64> resets;
    std::optional<bool> advanceAnswer = true;

    SubscriptionActionHooks hooks()
    {
        SubscriptionActionHooks h;
        // The closer is returned to the caller, so opened and closed waits are counted apart; a
        // wait that is never closed shows up as a difference between the two.
        h.showLoading = [this](QObject *) -> std::function<void()> {
            ++loadingShown;
            return [this]() { ++loadingClosed; };
        };
        h.openPlanDetail = [this](QObject *, PlanDetail plan) { detailsOpened.append(plan.id); };
        h.startResetPurchase = [this](QObject *, qint64 planId) { resets.append(planId); };
        // The answer is read when the question is asked, not when the hooks are made, so a test
        // can change advanceAnswer between two attempts. The capture lives in the lambda and not
        // in the coroutine's frame, so the stored hook must stay alive while the coroutine runs.
        h.confirmAdvance = [this]() -> QCoro::Task<std::optional<bool>> { co_return advanceAnswer; };
        return h;
    }
};

// Member order matters here: the card and the actions are built on the api and the actions use the
// recorder's hooks, so those come first and are destroyed last.
class SubscriptionActions : public ::testing::Test {
protected:
    FakeClock clock{kActionsNowMs};
    FakePanelApi api;
    RecordingSeams seams;
    ActionRecorder rec;
    UserSubscriptionCardState card{api};
    SubscriptionActionsState actions{api};

    void SetUp() override
    {
        actions.setHooks(rec.hooks());
        actions.setCard(&card);
    }
    // Puts the record where the actions read it, then forgets the calls made so far, so that call
    // counts in a test start from zero.
    void hold(const SubscribeInfo &info)
    {
        api.updateSubscribeInfo(info);
        api.clearCalls();
    }
};

} // namespace

TEST(SubscriptionActionRules, ButtonsAndLabels)
{
    FakeClock clock{kActionsNowMs};
    const auto &l = appLocalizations();
    const qint64 far = kActionsNowSec + 30 * kActionsDay;
    // The extra 60 seconds keep the remaining time just above a whole number of days, which are
    // counted without the fraction. An expiry 23 hours ago is less than a full day off and still
    // reads as today; 36 hours ago is more than one and reads as expired. Reset needs low traffic
    // on a plan that has an expiry still ahead, and advance needs the store and the allowance as
    // well. Without the store only reset is left.
    struct Case {
        const char *name;
        std::optional<SubscribeInfo> info;
        bool store;
        bool renew, reset, advance;
        QString label;
    } cases[] = {
        {"no record", std::nullopt, true, true, false, false, l.buyPlan()},
        {"no plan", actionRecord(0, far), true, true, false, false, l.buyPlan()},
        {"no plan, store off", actionRecord(0, far), false, false, false, false, {}},
        {"far, traffic fine", actionRecord(3, far, 100), true, false, false, false, {}},
        {"3 days left", actionRecord(3, kActionsNowSec + 3 * kActionsDay + 60, 100), true, true, false, false, l.remainingDaysPrefix(QStringLiteral("3"))},
        {"expires later today", actionRecord(3, kActionsNowSec + 3600, 100), true, true, false, false, l.todayExpired()},
        {"23 h past the expiry", actionRecord(3, kActionsNowSec - 23 * 3600, 100), true, true, false, false, l.todayExpired()},
        {"36 h past the expiry", actionRecord(3, kActionsNowSec - 36 * 3600, 100), true, true, false, false, l.alreadyExpired()},
        {"traffic low", actionRecord(3, far, 950), true, false, true, false, {}},
        {"traffic low, next period allowed", actionRecord(3, far, 950, 1000, true), true, false, true, true, {}},
        {"store off: reset only", actionRecord(3, far, 950, 1000, true), false, false, true, false, {}},
        {"all three", actionRecord(3, kActionsNowSec + 2 * kActionsDay + 60, 1000, 1000, true), true, true, true, true,
         l.remainingDaysPrefix(QStringLiteral("2"))},
        {"expired, traffic gone: renew only", actionRecord(3, kActionsNowSec - 3 * kActionsDay, 1000, 1000, true), true, true, false, false, l.alreadyExpired()},
        {"no expiry, traffic gone: nothing", actionRecord(3, 0, 1000, 1000, true), true, false, false, false, {}},
    };
    for (const auto &c : cases) {
        const auto v = subscriptionActionsView(c.info, c.store, kActionsNowMs);
        EXPECT_EQ(v.renewOrBuy, c.renew) << c.name;
        EXPECT_EQ(v.reset, c.reset) << c.name;
        EXPECT_EQ(v.advance, c.advance) << c.name;
        EXPECT_EQ(v.renewLabel, c.label) << c.name;
    }
}

TEST(SubscriptionActionRules, StackingAndErrorTexts)
{
    // The count matters before the width: a single button stays unstacked even at 200, two are
    // stacked below 360, and three are stacked even at 2000.
    EXPECT_FALSE(subscriptionActionsStacked(1, 200));
    EXPECT_TRUE(subscriptionActionsStacked(2, 359));
    EXPECT_FALSE(subscriptionActionsStacked(2, 360));
    EXPECT_TRUE(subscriptionActionsStacked(3, 2000));

    const auto &l = appLocalizations();
    EXPECT_EQ(advanceNextPeriodErrorText(l.advanceNextPeriodFailed() + QStringLiteral(": quota used up")), QStringLiteral("quota used up"));
    // The steps run in order: first the "Exception: " prefix goes, then the localised failure text
    // with its colon, then the outer spaces, which leaves "x". Trying the localised prefix first
    // would find no match at the start.
    EXPECT_EQ(advanceNextPeriodErrorText(QStringLiteral("Exception: ") + l.advanceNextPeriodFailed() + QStringLiteral(":  x ")),
              QStringLiteral("x"));
    EXPECT_EQ(advanceNextPeriodErrorText(QStringLiteral("plain refusal")), QStringLiteral("plain refusal"));
    // A connection error is replaced as a whole, so its technical detail does not reach the user.
    EXPECT_EQ(advanceNextPeriodErrorText(QStringLiteral("SocketException: refused")), l.networkConnectionFailed());
    EXPECT_EQ(planDetailFailureText(QStringLiteral("TimeoutException: read"), false), l.networkConnectionTimeout());
    // The time-out flag decides before the text is looked at.
    EXPECT_EQ(planDetailFailureText(QStringLiteral("anything"), true), l.requestTimeout());
    // The panel's Chinese reply for "not logged in" is recognised by its wording and swapped for a
    // localised text. An unknown reply, as in the next line, only loses its prefix.
    EXPECT_EQ(planDetailFailureText(QString::fromUtf8("Exception: 未登录"), false), l.loginStatusExpired());
    EXPECT_EQ(planDetailFailureText(QStringLiteral("Exception: boom"), false), QStringLiteral("boom"));
}

TEST_F(SubscriptionActions, RenewOpensThePlanDetailBehindTheWait)
{
    hold(actionRecord(3, kActionsNowSec + 2 * kActionsDay));
    ASSERT_TRUE(actions.showRenewOrBuy());
    actions.renewOrBuy(nullptr);
    settleActions();
    EXPECT_EQ(rec.loadingShown, 1);
    // The request is still unanswered here, so the wait is open and no detail has been shown yet.
    // Completing it below closes the wait and opens the detail for the same plan.
    ASSERT_EQ(api.args(QStringLiteral("fetchPlanDetail")), (QVariantList{qint64(3)}));
    PlanDetail plan;
    plan.id = 3;
    ASSERT_TRUE(api.complete(QStringLiteral("fetchPlanDetail"), plan));
    settleActions();
    EXPECT_EQ(rec.loadingClosed, 1);
    EXPECT_EQ(rec.detailsOpened, QList<qint64>{3});
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
}

TEST_F(SubscriptionActions, BuyWithoutAPlanSwitchesToThePlans)
{
    hold(actionRecord(0, kActionsNowSec + 30 * kActionsDay));
    actions.renewOrBuy(nullptr);
    settleActions();
    // Plan id 0 has no detail to fetch, so the action goes straight to the plans page without
    // asking the panel.
    EXPECT_EQ(seams.navigator.pages, QList<PageLabel>{PageLabel::plans});
    EXPECT_EQ(api.callCount(QStringLiteral("fetchPlanDetail")), 0);
}

TEST_F(SubscriptionActions, AMissingPlanRedirectsToThePlans)
{
    hold(actionRecord(3, kActionsNowSec + 2 * kActionsDay));
    actions.renewOrBuy(nullptr);
    settleActions();
    // This reply, "subscription plan does not exist", is told apart from other failures by its
    // text. It leads to the plans page with a message of its own, and the wait has to be closed on
    // this path too.
    ASSERT_TRUE(api.fail(QStringLiteral("fetchPlanDetail"), QString::fromUtf8("订阅计划不存在")));
    settleActions();
    EXPECT_EQ(rec.loadingClosed, 1);
    EXPECT_EQ(seams.navigator.pages, QList<PageLabel>{PageLabel::plans});
    EXPECT_EQ(seams.messenger.texts(), QStringList{appLocalizations().planNotExistRedirectToPlans()});
}

TEST_F(SubscriptionActions, AnUnansweredPlanDetailFailsAfterThirtySeconds)
{
    hold(actionRecord(3, kActionsNowSec + 2 * kActionsDay));
    actions.renewOrBuy(nullptr);
    settleActions();
    // One millisecond short of the limit, then exactly on it. The fake clock does the waiting, so
    // the test takes no real time.
    clock.advance(29'999);
    EXPECT_EQ(rec.loadingClosed, 0);
    clock.advance(1);
    settleActions();
    EXPECT_EQ(rec.loadingClosed, 1);
    const auto &l = appLocalizations();
    // An assert, because the next line reads the first message and the list must not be empty.
    ASSERT_EQ(seams.messenger.texts(), QStringList{l.gettingPlanInfoFailed() + QStringLiteral(": ") + l.requestTimeout()});
    EXPECT_EQ(seams.messenger.shown.first().tone, MessageTone::error);
    EXPECT_TRUE(rec.detailsOpened.isEmpty());
}

TEST_F(SubscriptionActions, ResetHandsThePlanToThePurchase)
{
    hold(actionRecord(3, kActionsNowSec + 30 * kActionsDay, 990));
    ASSERT_TRUE(actions.showReset());
    // Checked without settling in between, so the hook has to be called before resetTraffic
    // returns.
    actions.resetTraffic(nullptr);
    EXPECT_EQ(rec.resets, QList<qint64>{3});
}

TEST_F(SubscriptionActions, NextPeriodClearsTheTrafficAtOnceThenRefetches)
{
    hold(actionRecord(3, kActionsNowSec + 30 * kActionsDay, 990, 1000, true));
    ASSERT_TRUE(actions.showAdvance());
    actions.advanceNextPeriod();
    settleActions();
    EXPECT_TRUE(actions.advancing());
    actions.advanceNextPeriod(); // disabled while it runs
    settleActions();
    // The second call above found the first one still running and sent nothing, so one period is
    // started and not two.
    EXPECT_EQ(api.callCount(QStringLiteral("startNextSubscriptionPeriod")), 1);
    ASSERT_TRUE(api.completeVoid(QStringLiteral("startNextSubscriptionPeriod")));
    settleActions();
    // The local copy changes as soon as the panel agrees, before the refetch is answered: 990 used
    // becomes 0 and the allowance is withdrawn, while the total of 1000 stays. That alone is
    // enough to hide both buttons.
    const auto now = api.subscribeInfo()->value();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->u + now->d, 0);
    EXPECT_FALSE(now->allowNewPeriod);
    EXPECT_EQ(now->transferEnable, 1000);
    EXPECT_FALSE(actions.showAdvance());
    EXPECT_FALSE(actions.showReset());
    EXPECT_EQ(api.args(QStringLiteral("fetchSubscribeInfo")), (QVariantList{true}));
    EXPECT_TRUE(actions.advancing()); // until the refetch ends
    // A refetch that fails still ends the running state, and it adds no error: the success message
    // remains the only one.
    ASSERT_TRUE(api.fail(QStringLiteral("fetchSubscribeInfo"), QStringLiteral("down")));
    settleActions();
    EXPECT_FALSE(actions.advancing());
    EXPECT_EQ(seams.messenger.texts(), QStringList{appLocalizations().advanceNextPeriodSuccess()});
}

TEST_F(SubscriptionActions, ANextPeriodFailureShowsTheDetailOnly)
{
    const SubscribeInfo before = actionRecord(3, kActionsNowSec + 30 * kActionsDay, 990, 1000, true);
    hold(before);
    // Declining the question ends the action before the panel is asked, and leaves it ready for
    // another attempt.
    rec.advanceAnswer = false;
    actions.advanceNextPeriod();
    settleActions();
    EXPECT_EQ(api.callCount(QStringLiteral("startNextSubscriptionPeriod")), 0);
    EXPECT_FALSE(actions.advancing());
    rec.advanceAnswer = true;
    actions.advanceNextPeriod();
    settleActions();
    const auto &l = appLocalizations();
    ASSERT_TRUE(api.fail(QStringLiteral("startNextSubscriptionPeriod"), l.advanceNextPeriodFailed() + QStringLiteral(": no time left")));
    settleActions();
    // The localised prefix is cut off, so the message holds just the panel's reason.
    EXPECT_EQ(seams.messenger.texts(), QStringList{QStringLiteral("no time left")});
    EXPECT_EQ(seams.messenger.shown.first().tone, MessageTone::error);
    // The traffic is cleared only after a successful answer, so a failure has nothing to undo and
    // the whole record still equals the one held at the start.
    EXPECT_EQ(api.subscribeInfo()->value(), std::optional<SubscribeInfo>(before));
    EXPECT_FALSE(actions.advancing());
}
