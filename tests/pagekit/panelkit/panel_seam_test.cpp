// The hand-settled panel seam and the two questions screens ask of the held
// remote configuration.
#include "support/panel/fake_panel_api.h"
#include "support/task_result.h"

#include <gtest/gtest.h>

namespace {

// Parses the text into an immutable configuration behind a shared pointer, the form
// setRemoteConfig is given below. The text must be a complete JSON document ending in a null
// character, since QByteArray takes its length from there.
std::shared_ptr<const RemoteConfig> configFrom(const char *text)
{
    return std::make_shared<const RemoteConfig>(RemoteConfig::fromJson(json::parse(QByteArray(text))));
}

} // namespace

// Three calls are started and left open, then settled out of order, to show that each settlement
// reaches exactly the call it was aimed at.
TEST(FakePanelApi, CallsStayPendingUntilTheTestSettlesThemInAnyOrder)
{
    FakePanelApi api;
    auto first = testutil::run(api.fetchPlanDetail(1));
    auto second = testutil::run(api.fetchPlanDetail(2));
    auto order = testutil::run(api.createOrder(2, QStringLiteral("month_price"), std::nullopt));
    EXPECT_EQ(api.calls(), (QStringList{"fetchPlanDetail", "fetchPlanDetail", "createOrder"}));
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchPlanDetail")), 2);
    // The index counts calls of the same name from zero, so 1 selects the request for plan 2.
    EXPECT_EQ(api.args(QStringLiteral("fetchPlanDetail"), 1), QVariantList{qint64(2)});
    EXPECT_EQ(api.args(QStringLiteral("createOrder")).at(1).toString(), QStringLiteral("month_price"));
    // The missing coupon is recorded as an invalid QVariant, which keeps its place as the third
    // argument.
    EXPECT_FALSE(api.args(QStringLiteral("createOrder")).at(2).isValid());

    // The second call first, then a failure of the first.
    ASSERT_TRUE(api.completeJson(QStringLiteral("fetchPlanDetail"), json::parse(QByteArray(R"({"id":2,"name":"Pro"})")), 1));
    ASSERT_TRUE(testutil::finish(second));
    EXPECT_FALSE(first->done);
    EXPECT_EQ(second->value->name, QStringLiteral("Pro"));
    // Plan 2 is already settled, so the request for plan 1 is the one still pending under this
    // name and no index is needed.
    ASSERT_TRUE(api.fail(QStringLiteral("fetchPlanDetail"), QStringLiteral("Failed to get plan detail")));
    ASSERT_TRUE(testutil::finish(first));
    EXPECT_EQ(first->errorText(), QStringLiteral("Failed to get plan detail"));

    ASSERT_TRUE(api.complete(QStringLiteral("createOrder"), QStringLiteral("T-1")));
    ASSERT_TRUE(testutil::finish(order));
    EXPECT_EQ(*order->value, QStringLiteral("T-1"));
    EXPECT_EQ(api.pendingCount(QStringLiteral("createOrder")), 0);
    // Nothing is pending under this name any more, so a late settlement is refused with false.
    EXPECT_FALSE(api.fail(QStringLiteral("createOrder"), QStringLiteral("late")));
}

TEST(FakePanelApi, OperationsWithoutAResultAndSessionHelpers)
{
    FakePanelApi api;
    auto refresh = testutil::runVoid(api.refreshPanelDataSilently(true, true, false, false));
    EXPECT_EQ(api.args(QStringLiteral("refreshPanelDataSilently")), (QVariantList{true, true, false, false}));
    EXPECT_FALSE(refresh->done);
    ASSERT_TRUE(api.completeVoid(QStringLiteral("refreshPanelDataSilently")));
    ASSERT_TRUE(testutil::finish(refresh));
    // An operation without a result still sets value on success, which is how a caller tells it
    // from a failure.
    EXPECT_TRUE(refresh->value.has_value());

    auto login = testutil::runVoid(api.navigateToLoginAfterSessionExpired());
    // Unlike the refresh above, this operation finishes without being settled by the test, yet it
    // is still counted as a call.
    ASSERT_TRUE(testutil::finish(login));
    EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 1);

    api.setSubscribeInfoJsonText(QStringLiteral(R"({"plan":{"id":3,"name":"A"},"expired_at":1,"u":1,"d":2,"transfer_enable":10})"));
    ASSERT_TRUE(api.subscribeInfo()->value().has_value());
    api.syncSubscriptionStatus(*api.subscribeInfo()->value());
    // The text has 3 of 10 units of traffic used, but its expired_at of 1 lies far in the past.
    EXPECT_FALSE(api.subscriptionStatus()->value().valid);
}

TEST(PanelApi, DialectAndStoreFollowTheHeldConfiguration)
{
    struct Row {
        const char *config; // nullptr: none held
        bool second;
        bool store;
    };
    // Type is matched without regard to case, outer spaces, hyphen or underscore: " P-Panel ",
    // "ppanel" and "p_panel" all select the second dialect. The store is hidden by 0 or false and
    // shown by "1", by 2, or when the field or the whole configuration is absent.
    const Row rows[] = {
        {nullptr, false, true},
        {R"({})", false, true},
        {R"({"type":"v2board","Store":0})", false, false},
        {R"({"type":" P-Panel ","Store":"1"})", true, true},
        {R"({"type":"ppanel","Store":false})", true, false},
        {R"({"type":"p_panel","Store":2})", true, true},
    };
    for (const auto &row : rows) {
        // A fresh fake for each row keeps the revision starting at 0.
        FakePanelApi api;
        // Declared ahead of watch, so it is destroyed after the listener that writes to it.
        quint64 seen = 0;
        auto watch = api.remoteConfigRevision()->listen([&seen](quint64 v) { seen = v; });
        if (row.config)
            api.setRemoteConfig(configFrom(row.config));
        EXPECT_EQ(api.isSecondDialect(), row.second) << (row.config ? row.config : "none");
        EXPECT_EQ(api.canShowStore(), row.store) << (row.config ? row.config : "none");
        // Setting one configuration raises the revision to 1. Without one the listener has nothing
        // to report and seen stays 0.
        EXPECT_EQ(seen, row.config ? 1u : 0u);
    }
}
