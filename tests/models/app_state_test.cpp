/*
 * Checks the values a new application state starts with and how its bounded lists drop old
 * entries. Each test builds its state through `AppState::initial`, passing brightness and version,
 * so the tests share nothing.
 */
#include "models/app_state.h"

#include <gtest/gtest.h>

namespace {

TEST(AppStateRecord, FreshStart)
{
    const AppState state = AppState::initial(Brightness::dark, 14);
    EXPECT_FALSE(state.init);
    EXPECT_FALSE(state.backBlock);
    EXPECT_EQ(state.currentPageLabel, PageLabel::dashboard);
    EXPECT_TRUE(state.packages.isEmpty() && state.groups.isEmpty() && state.providers.isEmpty());
    EXPECT_TRUE(state.delayMap.isEmpty());
    EXPECT_EQ(state.viewSize, QSizeF(0, 0));
    EXPECT_EQ(state.systemBrightness, Brightness::dark);
    EXPECT_EQ(state.version, 14);
    EXPECT_EQ(state.runTime, std::nullopt);
    // The extra parentheses keep the macro from splitting the braces at the comma.
    EXPECT_EQ(state.totalTraffic, (Traffic{0, 0}));
    EXPECT_EQ(state.authorizedTunEnable, TunAuthorizationState::none);
    EXPECT_EQ(state.coreStatus, CoreStatus::connecting);
    EXPECT_EQ(state.requests.capacity(), 2000);
    EXPECT_EQ(state.logs.capacity(), 5000);
    EXPECT_EQ(state.traffics.capacity(), 30);
    EXPECT_EQ(state.logs.size(), 0);
    // Ties the test to the number of entries in `fields()`; adding or removing one there must be
    // matched here.
    EXPECT_EQ(std::tuple_size_v<decltype(AppState::fields())>, 21u);

    // Each start makes its own bounded lists.
    const AppState other = AppState::initial(Brightness::dark, 14);
    EXPECT_NE(other.logs, state.logs);
}

TEST(AppStateRecord, BoundedListsKeepTheNewest)
{
    AppState state = AppState::initial(Brightness::light, 14);
    FixedList<Traffic> traffics = state.traffics;
    // `append` returns the resulting list, so it has to be assigned back. Of the values 0 to 34
    // the limit of 30 keeps 5 to 34, which makes 5 the first.
    for (int i = 0; i < 35; ++i)
        traffics = traffics.append(Traffic{double(i), 0});
    EXPECT_EQ(traffics.size(), 30);
    EXPECT_EQ(traffics.list().first().up, 5);
    EXPECT_TRUE(state.toString().startsWith(QStringLiteral("AppState(init: false, backBlock: false, currentPageLabel: PageLabel.dashboard")));
}

} // namespace
