/*
 * Checks the small records that views are built from: how they compare, which defaults and derived
 * values they compute, and how they print. Equality matters most here, so several tests copy a
 * record, change one part and expect the two to differ. The records are built in place, with no
 * window or event loop.
 */
#include "models/view_state.h"

#include <gtest/gtest.h>

namespace {

// Items made here differ in their label only and are meant for the desktop view mode alone.
NavigationItem item(PageLabel label) { return {QStringLiteral("icon"), label, {}, true, std::nullopt, {NavigationItemMode::desktop}}; }

TEST(ViewStates, NavigationIndexAndEquality)
{
    const QList<NavigationItem> items{item(PageLabel::dashboard), item(PageLabel::proxies), item(PageLabel::proxies)};
    // The label stands at positions 1 and 2, and the last match wins. A label that is not in the
    // list, like logs below, falls back to index 0.
    EXPECT_EQ(NavigationState::make(PageLabel::proxies, items, ViewMode::desktop, std::nullopt).currentIndex, 2);
    EXPECT_EQ(NavigationState::make(PageLabel::logs, items, ViewMode::desktop, std::nullopt).currentIndex, 0);
    NavigationState a = NavigationState::make(PageLabel::dashboard, items, ViewMode::desktop, std::nullopt);
    NavigationState b = a;
    b.currentIndex = 1;
    EXPECT_NE(a, b);

    // Callbacks compare by identity.
    NavigationItem withBuilder = item(PageLabel::logs);
    withBuilder.builder = rec::SharedCallback<QObject *(QObject *)>([](QObject *) -> QObject * { return nullptr; });
    NavigationItem copy = withBuilder;
    EXPECT_EQ(copy, withBuilder);
    NavigationItem other = withBuilder;
    // The body is the same as above, but it is a separate callback object, so the items differ.
    // The copy shares its callback and stays equal.
    other.builder = rec::SharedCallback<QObject *(QObject *)>([](QObject *) -> QObject * { return nullptr; });
    EXPECT_NE(other, withBuilder);
}

TEST(ViewStates, MessagesAndDashboard)
{
    using namespace std::chrono_literals;
    const CommonMessage a{QStringLiteral("id-1"), QStringLiteral("Saved"), MessageLevel::info, 3s, std::nullopt};
    CommonMessage b = a;
    // The id takes part in equality, so the same text shown twice still makes two distinct
    // messages.
    b.id = QStringLiteral("id-2");
    EXPECT_NE(a, b);
    EXPECT_EQ(CommonMessage::durationFor(MessageLevel::info, false), 3s);
    EXPECT_EQ(CommonMessage::durationFor(MessageLevel::success, false), 3s);
    EXPECT_EQ(CommonMessage::durationFor(MessageLevel::warning, false), 5s);
    EXPECT_EQ(CommonMessage::durationFor(MessageLevel::error, false), 6s);
    // The flag raises the info duration from 3 to 6 seconds.
    EXPECT_EQ(CommonMessage::durationFor(MessageLevel::info, true), 6s);

    const DashboardState d1{{DashboardWidget::tunButton, DashboardWidget::trafficUsage}, 400};
    const DashboardState d2{{DashboardWidget::trafficUsage, DashboardWidget::tunButton}, 400};
    EXPECT_NE(d1, d2);

    AppBarSearchState search;
    // An opened search starts with an empty string and a closed one holds nullopt, so the two
    // states stay distinguishable before anything is typed.
    EXPECT_EQ(search.opened().query, QString());
    EXPECT_EQ(search.opened().closed().query, std::nullopt);
}

TEST(ViewStates, WatchedTuples)
{
    const VM2<bool, int> v{true, 7};
    EXPECT_EQ(v.toString(), QStringLiteral("VM2<bool, int>(a: true, b: 7)"));
    const VM2<bool, QStringList> l1{true, {QStringLiteral("a"), QStringLiteral("b")}};
    // Joined from two lists so that it shares no storage with l1; equality has to come from the
    // contents.
    const VM2<bool, QStringList> l2{true, QStringList{QStringLiteral("a")} + QStringList{QStringLiteral("b")}};
    EXPECT_EQ(l1, l2);
    // The text form prints both int and qint64 as int, so only the compiler can tell these two
    // types apart.
    static_assert(!std::is_same_v<VM2<bool, int>, VM2<bool, qint64>>);
    const VM3<Mode, int, bool> tray{Mode::rule, 7890, false};
    EXPECT_EQ(tray.toString(), QStringLiteral("VM3<Mode, int, bool>(a: Mode.rule, b: 7890, c: false)"));
    const VM4<std::optional<qint64>, QList<qint64>, DynamicSchemeVariant, bool> colours{std::nullopt, {1}, DynamicSchemeVariant::content, false};
    EXPECT_TRUE(colours.toString().startsWith(QStringLiteral("VM4<int?, List<int>, DynamicSchemeVariant, bool>(a: null")));
}

} // namespace
