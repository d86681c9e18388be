// The check-in dialog's model over the hand-settled fake panel: the four
// states, the date stored under exactly the key it was opened with and only
// after a success, and nothing stored for "Later" or a late answer.
#include "pages/checkin/checkin_model.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// The condition is never true, so the wait runs to its limit of 5. The tests call it between a
// request and the check of its effect, and before checking that nothing happened.
void settle() { testutil::waitUntil([] { return false; }, 5); }

const QString kKey = QStringLiteral("checkin_last_shown_date_alice@dravik.test");

class Checkin : public ::testing::Test {
protected:
    // 2023-11-14 22:13:20 UTC; the date is the local one.
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
    QList<QPair<QString, QString>> written;
    // Declared after the fake panel and the list it writes to, so both are built before the model
    // and outlive it. The writer only records the pair, which lets the tests count the writes.
    CheckinModel model{&api, [this](const QString &key, const QString &value) { written.append({key, value}); }};

    void SetUp() override { model.setPrefsKey(kKey); }
    // Worked out in local time from the fake clock, so it holds in whatever time zone the tests
    // run. At UTC+2, for example, 22:13:20 on the 14th is already 2023-11-15.
    QString today() const { return QDateTime::fromMSecsSinceEpoch(clock.nowMs()).toLocalTime().date().toString(Qt::ISODate); }
};

} // namespace

TEST_F(Checkin, SuccessStoresTodayUnderThePassedKeyAndShowsTheAnswer)
{
    EXPECT_FALSE(model.loading());
    EXPECT_FALSE(model.hasResult());
    model.checkIn();
    EXPECT_TRUE(model.loading());
    settle();
    // A pending request must not store the date yet; only its success may.
    EXPECT_TRUE(written.isEmpty());
    ASSERT_TRUE(api.complete(QStringLiteral("checkIn"), QStringLiteral("Check-in successful")));
    settle();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0).first, kKey);
    EXPECT_EQ(written.at(0).second, today());
    // Ten characters is the length of yyyy-MM-dd, so a value with a time part would fail here.
    EXPECT_EQ(written.at(0).second.size(), 10);
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(model.done());
    EXPECT_EQ(model.resultText(), QStringLiteral("Check-in successful"));
    // Done: no second request.
    model.checkIn();
    EXPECT_EQ(api.callCount(QStringLiteral("checkIn")), 1);
}

TEST_F(Checkin, FailureKeepsItsBannerDuringTheNextAttempt)
{
    model.checkIn();
    settle();
    ASSERT_TRUE(api.fail(QStringLiteral("checkIn"), QStringLiteral("Exception: Already checked in today")));
    settle();
    EXPECT_FALSE(model.done());
    EXPECT_FALSE(model.loading());
    // The "Exception: " prefix of the error does not reach the displayed text.
    EXPECT_EQ(model.resultText(), QStringLiteral("Already checked in today"));
    EXPECT_TRUE(written.isEmpty());

    // The second call arrives while the first is still loading and is dropped. With the failed
    // attempt before it, the total is 2 requests, not 3.
    model.checkIn();
    model.checkIn();
    EXPECT_TRUE(model.loading());
    EXPECT_EQ(model.resultText(), QStringLiteral("Already checked in today"));
    settle();
    EXPECT_EQ(api.callCount(QStringLiteral("checkIn")), 2);
    ASSERT_TRUE(api.complete(QStringLiteral("checkIn"), QStringLiteral("Got 120 MB")));
    settle();
    EXPECT_EQ(model.resultText(), QStringLiteral("Got 120 MB"));
    EXPECT_EQ(written.size(), 1);
}

TEST_F(Checkin, LaterAndALateAnswerStoreNothing)
{
    // "Later" before any attempt.
    model.dispose();
    model.checkIn();
    EXPECT_EQ(api.callCount(QStringLiteral("checkIn")), 0);

    // The fixture's model is disposed by now and sends nothing, so the late answer needs a fresh
    // one. It shares the same fake and the same list.
    CheckinModel late(&api, [this](const QString &key, const QString &value) { written.append({key, value}); });
    late.setPrefsKey(kKey);
    late.checkIn();
    settle();
    late.dispose();
    // The fake still has the request to settle after dispose(), so it is the model that must
    // ignore the answer.
    ASSERT_TRUE(api.complete(QStringLiteral("checkIn"), QStringLiteral("Check-in successful")));
    settle();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_FALSE(late.done());
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
}
