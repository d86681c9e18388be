// The client notices over the hand-settled fake panel: signed out, build and
// refresh (lost sessions treated differently), clear, invalidation after a
// sign-in, and the pop-up's wait for the current value.
#include "pages/notice/client_notices.h"
#include "support/panel/fake_panel_api.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Checks the state a ClientNotices object reports while the test answers its panel requests by
// hand. A test starts a build, refresh or read, calls this helper to let queued work run until the
// fetch is pending, completes or fails that fetch, and then looks at the value without triggering
// a new read. The helper waits on a condition that cannot come true, so it spends its whole limit.
// Completing a fetch before it has been issued would fail the assertion.
void settleClient() { testutil::waitUntil([] { return false; }, 10); }

// Only notices 3 and 1 should pass, in that order: 2 has a tag for another client, 4 has show 0,
// and created_at 9 sorts before 5. The mix of 1 and true covers both accepted forms of show.
const char *kNotices = R"([
    {"id": 1, "show": 1, "tags": ["Pelnox"], "created_at": 5, "content": "older"},
    {"id": 2, "show": true, "tags": ["Android"], "created_at": 7},
    {"id": 3, "show": 1, "tags": ["OpenClash"], "created_at": 9, "content": "newest"},
    {"id": 4, "show": 0, "tags": ["Pelnox"], "created_at": 11}])";

// A notice without an id is listed as -1, so it breaks the comparison instead of dropping out of
// it.
QList<qint64> ids(const QList<Json> &list)
{
    QList<qint64> out;
    for (const Json &n : list)
        out.append(n.value("id", qint64(-1)));
    return out;
}

class ClientNoticesTest : public ::testing::Test {
protected:
    // Declared before notices, which holds its address, so the fake is built first and destroyed
    // last.
    FakePanelApi api;
    ClientNotices notices{&api};
};

} // namespace

TEST_F(ClientNoticesTest, SignedOutGivesAnEmptyListWithoutARequest)
{
    api.setSessionToken(false);
    auto built = testutil::runVoid(notices.build());
    ASSERT_TRUE(testutil::finish(built));
    EXPECT_EQ(notices.peek().state, ClientNoticesValue::Data);
    EXPECT_TRUE(notices.peek().data.isEmpty());
    auto refreshed = testutil::runVoid(notices.refresh());
    ASSERT_TRUE(testutil::finish(refreshed));
    EXPECT_EQ(notices.peek().state, ClientNoticesValue::Data);
    EXPECT_EQ(api.callCount(QStringLiteral("fetchNotices")), 0);
}

TEST_F(ClientNoticesTest, FirstReadBuildsFromTheCachedFetchThroughTheClientFilter)
{
    // The first read returns Loading at once and starts the build; the request itself is only
    // looked for after the event loop has run.
    EXPECT_EQ(notices.value().state, ClientNoticesValue::Loading);
    settleClient();
    ASSERT_EQ(api.pendingCount(QStringLiteral("fetchNotices")), 1);
    // The single argument is the force flag: false for a build, true for a refresh.
    EXPECT_EQ(api.args(QStringLiteral("fetchNotices")), QVariantList{false});
    ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), QString::fromLatin1(kNotices)));
    ASSERT_TRUE(testutil::waitUntil([&] { return !notices.loading(); }));
    EXPECT_EQ(ids(notices.peek().data), (QList<qint64>{3, 1}));
    // Reading again starts nothing.
    notices.value();
    settleClient();
    EXPECT_EQ(api.callCount(QStringLiteral("fetchNotices")), 1);
}

TEST_F(ClientNoticesTest, LostSessionEmptiesTheBuildButIsTheRefreshError)
{
    const QString expired = QStringLiteral("Login status has expired, please log in again");
    auto built = testutil::runVoid(notices.build());
    settleClient();
    ASSERT_TRUE(api.fail(QStringLiteral("fetchNotices"), expired));
    ASSERT_TRUE(testutil::finish(built));
    EXPECT_EQ(notices.peek().state, ClientNoticesValue::Data);
    EXPECT_TRUE(notices.peek().data.isEmpty());

    auto refreshed = testutil::runVoid(notices.refresh());
    // The refresh reports loading before its request has been answered, which is why this is
    // checked ahead of settling.
    EXPECT_TRUE(notices.loading());
    settleClient();
    // Index 1 picks the second call, since the build above already made call 0.
    EXPECT_EQ(api.args(QStringLiteral("fetchNotices"), 1), QVariantList{true});
    ASSERT_TRUE(api.fail(QStringLiteral("fetchNotices"), expired));
    ASSERT_TRUE(testutil::finish(refreshed));
    EXPECT_TRUE(refreshed->value) << "refresh never throws";
    EXPECT_EQ(notices.peek().state, ClientNoticesValue::Error);
    EXPECT_TRUE(notices.peek().errorText.contains(expired));

    // Any other failure is the build's error too, a bad "show" included.
    auto again = testutil::runVoid(notices.build());
    settleClient();
    // Here show is the string "1", not a number or a boolean, so the fetch succeeds but the build
    // still ends in Error.
    ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), QStringLiteral(R"([{"show": "1", "tags": ["Pelnox"]}])")));
    ASSERT_TRUE(testutil::finish(again));
    EXPECT_EQ(notices.peek().state, ClientNoticesValue::Error);
}

TEST_F(ClientNoticesTest, ClearInvalidateAndWaitingForTheCurrentValue)
{
    notices.value();
    settleClient();
    ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), QString::fromLatin1(kNotices)));
    ASSERT_TRUE(testutil::waitUntil([&] { return !notices.loading(); }));

    notices.clear();
    EXPECT_EQ(notices.peek().state, ClientNoticesValue::Data);
    EXPECT_EQ(notices.count(), 0);

    // After a sign-in: loading, then built again; the pop-up waits for it.
    notices.invalidate();
    EXPECT_TRUE(notices.loading());
    auto waiting = testutil::run(notices.current());
    settleClient();
    // The wait must still be open here, because the rebuild's fetch has not been answered yet.
    EXPECT_FALSE(waiting->done);
    ASSERT_EQ(api.pendingCount(QStringLiteral("fetchNotices")), 1);
    ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), QString::fromLatin1(kNotices)));
    ASSERT_TRUE(testutil::finish(waiting));
    ASSERT_TRUE(waiting->value);
    EXPECT_EQ(ids(*waiting->value), (QList<qint64>{3, 1}));

    // An error value fails the wait with the failure.
    auto failing = testutil::runVoid(notices.refresh());
    settleClient();
    ASSERT_TRUE(api.fail(QStringLiteral("fetchNotices"), QStringLiteral("Failed to get notice info")));
    ASSERT_TRUE(testutil::finish(failing));
    auto errored = testutil::run(notices.current());
    ASSERT_TRUE(testutil::finish(errored));
    // No value together with an error text tells a failed wait from one that returned an empty
    // list.
    EXPECT_FALSE(errored->value);
    EXPECT_TRUE(errored->errorText().contains(QStringLiteral("Failed to get notice info")));
}
