// The traffic detail page over the fake panel: records in the panel's order
// with their texts, the empty and error views, and the title bar's refresh
// with its 500 ms tail on a fake clock.
#include "pages/invite/traffic_detail_vm.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// The condition is never true, so the wait can end only by its limit of 10. The tests call this
// after each request and each settled answer, before they look at the view model.
void trafficSettle() { testutil::waitUntil([] { return false; }, 10); }

// Each test makes its view model as a local in its body, so it is gone before the api it points to
// is destroyed.
class TrafficDetail : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
};

} // namespace

TEST_F(TrafficDetail, RecordsShowInThePanelsOrderWithTheirTexts)
{
    TrafficDetailVM vm(&api);
    vm.start();
    trafficSettle();
    EXPECT_TRUE(vm.isLoading());
    // Newest first, one record's time in milliseconds.
    api.completeJson(QStringLiteral("fetchTrafficLogs"),
                     Json::array({Json{{"u", 1024}, {"d", 1048576}, {"record_at", 1700172800LL}, {"server_rate", "1.5"}},
                                  Json{{"u", 1023}, {"d", 0}, {"record_at", 1700000000000LL}}}));
    trafficSettle();
    // isLoading() was true before the answer and falls with it; the rows are read only after this
    // point.
    EXPECT_FALSE(vm.isLoading());
    EXPECT_FALSE(vm.empty());
    EXPECT_EQ(vm.view(), TrafficDetailVM::Content);
    ASSERT_EQ(vm.records()->rowCount(), 2);
    const QVariantMap first = vm.records()->rows().at(0);
    EXPECT_EQ(first.value(QStringLiteral("dateText")).toString(), QDateTime::fromSecsSinceEpoch(1700172800).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(first.value(QStringLiteral("rateText")).toString(), QStringLiteral("Magnification:1.5x"));
    // Units step at 1024: 1024 bytes read as 1.00 KB and 1048576 bytes as 1.00 MB, both with two
    // decimals.
    EXPECT_EQ(first.value(QStringLiteral("uploadText")).toString(), QStringLiteral("1.00 KB"));
    EXPECT_EQ(first.value(QStringLiteral("downloadText")).toString(), QStringLiteral("1.00 MB"));
    // 1024 + 1048576 = 1049600 bytes, about 1.001 MB, which two decimals show as 1.00 MB.
    EXPECT_EQ(first.value(QStringLiteral("totalText")).toString(), QStringLiteral("1.00 MB"));
    const QVariantMap second = vm.records()->rows().at(1);
    // This record's time is 1700000000000, read as milliseconds and so the same moment as
    // 1700000000 seconds. The expected date is made in local time, so the test does not depend on
    // the machine's time zone.
    EXPECT_EQ(second.value(QStringLiteral("dateText")).toString(), QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd")));
    // The second record has no server_rate and reads as a rate of 1.0; the first one's rate came
    // as a string.
    EXPECT_EQ(second.value(QStringLiteral("rateText")).toString(), QStringLiteral("Magnification:1.0x"));
    // 1023 + 0 is one short of 1024, so it stays in bytes, without decimals.
    EXPECT_EQ(second.value(QStringLiteral("totalText")).toString(), QStringLiteral("1023 B"));
}

TEST_F(TrafficDetail, EmptyAnswerAndFailuresPickTheirViews)
{
    TrafficDetailVM vm(&api);
    vm.start();
    trafficSettle();
    api.completeJson(QStringLiteral("fetchTrafficLogs"), Json::array());
    trafficSettle();
    EXPECT_TRUE(vm.empty());
    EXPECT_FALSE(vm.errorText());
    EXPECT_EQ(vm.view(), TrafficDetailVM::Empty);

    vm.reload();
    trafficSettle();
    EXPECT_TRUE(vm.isLoading());
    // A reload over an empty list shows the loading view again, not the empty one.
    EXPECT_EQ(vm.view(), TrafficDetailVM::Loading);
    api.fail(QStringLiteral("fetchTrafficLogs"), QStringLiteral("Exception: "));
    trafficSettle();
    // Nothing is left of "Exception: " once the prefix is cut, so the page's own wording stands
    // in.
    EXPECT_EQ(vm.errorTextValue(), QStringLiteral("Failed to get traffic log"));
    // The failure over an empty list: the failure shows.
    EXPECT_EQ(vm.view(), TrafficDetailVM::Error);

    vm.reload();
    trafficSettle();
    // The reload clears the earlier error when it starts, before any answer is in.
    EXPECT_FALSE(vm.errorText());
    api.fail(QStringLiteral("fetchTrafficLogs"), QStringLiteral("Exception: Not logged in, unable to get data"));
    trafficSettle();
    EXPECT_EQ(vm.errorTextValue(), QStringLiteral("Not logged in, unable to get data"));

    // A lost session goes to sign-in; its text is not shown.
    vm.reload();
    trafficSettle();
    api.fail(QStringLiteral("fetchTrafficLogs"), QStringLiteral("Login status has expired, please log in again"));
    trafficSettle();
    // Each earlier failure in this test left an error text; this one leaves none and asks for the
    // sign-in page, exactly once.
    EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 1);
    EXPECT_FALSE(vm.errorText());
}

TEST_F(TrafficDetail, TitleBarRefreshRunsOnceAndEndsHalfASecondAfterTheLoad)
{
    TrafficDetailVM vm(&api);
    vm.start();
    trafficSettle();
    // The first load has to end here, so that the next fetch counted can only come from refresh().
    api.completeJson(QStringLiteral("fetchTrafficLogs"), Json::array());
    trafficSettle();

    vm.refresh();
    trafficSettle();
    EXPECT_TRUE(vm.isRefreshing());
    EXPECT_TRUE(vm.isLoading());
    vm.refresh();
    trafficSettle();
    // One fetch from start() and one from the first refresh(); the second refresh() came while the
    // first was running and sent nothing.
    EXPECT_EQ(api.callCount(QStringLiteral("fetchTrafficLogs")), 2);
    api.completeJson(QStringLiteral("fetchTrafficLogs"), Json::array({Json{{"u", 1}, {"d", 2}, {"record_at", 1700000000}}}));
    trafficSettle();
    EXPECT_FALSE(vm.isLoading());
    // The two flags part here: loading ends with the answer, refreshing stays up for the tail.
    EXPECT_TRUE(vm.isRefreshing());
    // 499 ms is the last moment inside the tail; the single millisecond after it makes 500 and
    // ends it.
    clock.advance(499);
    trafficSettle();
    EXPECT_TRUE(vm.isRefreshing());
    clock.advance(1);
    trafficSettle();
    EXPECT_FALSE(vm.isRefreshing());
}
