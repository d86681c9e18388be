/*
 * Pins down how the runtime cells behave from seeding to disposal. One test turns an AppState into
 * overrides, builds a StateContainer from them and reads the values back through its runtime
 * cells. The others drive single cells directly, counting listener calls to separate a real write
 * from one that is dropped. Loading marks depend on time, so their test moves a FakeClock instead
 * of waiting. The last test covers cells looked up by key and the view mode derived from the
 * window width.
 */
#include "providers/state_container.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

using cells::share;

namespace {

// The default name and address let repeated calls hit the same entry, so a test varies only the
// part it is about. An empty value stands for a delay without a result.
Delay delay(std::optional<qint64> value, const QString &name = "hk", const QString &url = "http://t")
{
    Delay d;
    d.name = name;
    d.url = url;
    d.value = value;
    return d;
}

} // namespace

TEST(RuntimeCells, SeedsEveryCellFromTheSnapshot)
{
    AppState s;
    s.init = true;
    s.backBlock = true;
    s.currentPageLabel = PageLabel::logs;
    // A width of 700 lies between the bounds 600 and 840, which is why the view mode is expected
    // to be laptop although the snapshot never states a mode.
    s.viewSize = QSizeF(700, 500);
    s.systemBrightness = Brightness::dark;
    s.version = 14;
    s.delayMap["u"]["p"] = 3;
    Group g;
    g.name = "G";
    s.groups = {g};
    ExternalProvider provider;
    provider.name = "p1";
    s.providers = {provider};
    s.localIp = "192.168.1.2";
    s.runTime = 5;
    s.totalTraffic = Traffic{1, 2};
    s.authorizedTunEnable = TunAuthorizationState::authorized;
    s.coreStatus = CoreStatus::connected;
    s.sortNum = 2;
    s.sideWidth = 80;

    const auto overrides = buildAppStateOverrides(s);
    // This has to be an ASSERT: the next lines index into the list, which would be undefined on an
    // empty one. The order is checked as well as the count.
    ASSERT_EQ(overrides.size(), 21u);
    EXPECT_EQ(overrides.front().cellName, "initProvider");
    EXPECT_EQ(overrides[1].cellName, "backBlockProvider");
    EXPECT_EQ(overrides.back().cellName, "coreStatusProvider");

    StateContainer container(overrides);
    const RuntimeCells &r = container.runtime;
    EXPECT_TRUE(r.init->value());
    EXPECT_TRUE(r.backBlock->value());
    EXPECT_EQ(r.currentPageLabel->value(), PageLabel::logs);
    EXPECT_EQ(r.viewMode->value(), ViewMode::laptop); // derived from the seeded size
    EXPECT_EQ(r.systemBrightness->value(), Brightness::dark);
    EXPECT_EQ(r.version->value(), 14);
    // The collection cells hold shared handles, so value() gives a handle and a second dereference
    // reaches the map or list itself.
    EXPECT_EQ(r.delayDataSource->value()->value("u").value("p"), 3);
    EXPECT_EQ(r.groups->value()->size(), 1);
    ASSERT_EQ(r.providers->value()->size(), 1);
    EXPECT_EQ(r.providers->value()->first()["name"], "p1");
    EXPECT_EQ(r.localIp->value(), "192.168.1.2");
    EXPECT_EQ(r.runTime->value(), 5);
    EXPECT_EQ(r.totalTraffic->value(), (Traffic{1, 2}));
    EXPECT_EQ(r.authorizedTunEnable->value(), TunAuthorizationState::authorized);
    EXPECT_EQ(r.coreStatus->value(), CoreStatus::connected);
    EXPECT_EQ(r.sortNum->value(), 2);
    EXPECT_EQ(r.sideWidth->value(), 80);
    EXPECT_EQ(r.logs->value(), s.logs); // the very list of the snapshot
    // The bounded lists must carry their limits even when the snapshot brings no entries, since
    // later appends rely on them to drop old ones.
    EXPECT_EQ(r.requests->value().capacity(), 2000);
    EXPECT_EQ(r.traffics->value().capacity(), 30);
    // Cells outside the snapshot keep their first values.
    EXPECT_EQ(r.locationPermissions->value(), WifiSsidPermission::denied);
    EXPECT_EQ(r.checkIpNum->value(), 0);
}

TEST(RuntimeCells, SetDelayStoresTheScaledValue)
{
    struct Case {
        std::optional<qint64> measured;
        std::optional<int> stored;
    };
    // The stored figure matches 0.3 times the measured one, rounded: 200 gives 60, 3 gives 0.9 and
    // so 1, 5 gives 1.5 and so 2. The value -1 must pass unscaled, because -0.3 would round to 0
    // and look like a real result. No measurement stays no value.
    const Case cases[] = {{200, 60}, {150, 45}, {1, 0}, {3, 1}, {5, 2}, {0, 0}, {-1, -1}, {std::nullopt, std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(DelayDataSource::storedDelay(c.measured), c.stored) << (c.measured ? *c.measured : -999);

    DelayDataSource source;
    int calls = 0;
    auto sub = source.listen([&] { ++calls; });
    source.setDelay(delay(std::nullopt)); // none for a proxy without an entry: nothing
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(source.value()->isEmpty());
    source.setDelay(delay(200));
    source.setDelay(delay(200)); // the same result twice notifies once
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(source.value()->value("http://t").value("hk"), 60);
    source.setDelay(delay(-1));
    EXPECT_EQ(source.value()->value("http://t").value("hk"), -1);
    source.setDelay(delay(100, "jp"));
    // Three writes by now: 60 and then -1 for hk, and 30 for jp. The repeated 200 and the empty
    // result added none.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(source.value()->value("http://t").size(), 2);
}

TEST(RuntimeCells, ABatchOfDelaysIsOneWriteAndLeavesTheOtherAddressesShared)
{
    DelayDataSource source;
    // Leaves hk at 30 under the first address and jp at 60 under the second. The handle taken next
    // keeps that state for comparison after the batch.
    source.setDelays({delay(100, "hk", "http://a"), delay(200, "jp", "http://b")});
    const auto before = source.value();
    int calls = 0;
    auto sub = source.listen([&] { ++calls; });

    // Many results, one for an entry that already holds its value, two for
    // the same proxy (the later wins): one notification.
    source.setDelays({delay(100, "hk", "http://a"), delay(300, "us", "http://a"), delay(400, "sg", "http://a"),
                      delay(500, "sg", "http://a"), delay(std::nullopt, "de", "http://a")});
    EXPECT_EQ(calls, 1);
    const DelayMap &now = *source.value();
    // For sg the batch carries 400 and then 500, so 150 must remain and not 120. The empty result
    // for de leaves no key behind.
    EXPECT_EQ(now.value("http://a"), (DelayTable{{"hk", 30}, {"us", 90}, {"sg", 150}}));
    // The address nothing was written for is the same map, not a copy.
    EXPECT_TRUE(now.constFind("http://b")->isSharedWith(*before->constFind("http://b")));
    // The earlier handle still sees only hk, which shows that the write built a new table instead
    // of changing the one readers hold.
    EXPECT_EQ(before->value("http://a").size(), 1);

    // Nothing new, or an empty batch: no write.
    source.setDelays({delay(300, "us", "http://a"), delay(std::nullopt, "fr", "http://c")});
    source.setDelays({});
    EXPECT_EQ(calls, 1);
    // Still two addresses: the result without a value must not create an empty table for the third
    // one.
    EXPECT_EQ(source.value()->size(), 2);
}

TEST(RuntimeCells, TrafficSamplesAreDeduplicatedAndBounded)
{
    Traffics traffics;
    int calls = 0;
    auto sub = traffics.listen([&] { ++calls; });
    traffics.addTraffic({1, 1});
    traffics.addTraffic({1, 1}); // identical consecutive rates stored once
    traffics.addTraffic({2, 1});
    traffics.addTraffic({1, 1}); // equal to an older one, not the newest
    EXPECT_EQ(traffics.value().size(), 3);
    EXPECT_EQ(calls, 3);
    for (int i = 0; i < 40; ++i)
        traffics.addTraffic({double(i), 0});
    // The 40 samples push out the three earlier ones and the first ten of the loop. Those numbered
    // 10 to 39 remain, so the oldest has an up rate of 10.
    EXPECT_EQ(traffics.value().size(), 30);
    EXPECT_EQ(traffics.value().at(0).up, 10);

    traffics.clear();
    traffics.clear(); // an empty list replaced by a new empty list still notifies
    EXPECT_TRUE(traffics.value().isEmpty());
    EXPECT_EQ(traffics.value().capacity(), 30);
    // Three stored samples, 40 from the loop, each different from the one before it, and two
    // clears.
    EXPECT_EQ(calls, 3 + 40 + 2);
    traffics.dispose();
    traffics.addTraffic({9, 9});
    EXPECT_TRUE(traffics.value().isEmpty());
}

TEST(RuntimeCells, SetProviderReplacesOnlyKnownNames)
{
    Providers providers(share(ExternalProviderList{Json{{"name", "a"}, {"count", 1}}, Json{{"name", "b"}}}));
    int calls = 0;
    auto sub = providers.listen([&] { ++calls; });
    // A name that is not in the list is dropped, not appended, and the missing provider on the
    // next line is ignored too. Neither may notify.
    providers.setProvider(Json{{"name", "zzz"}});
    providers.setProvider(std::nullopt);
    EXPECT_EQ(calls, 0);
    providers.setProvider(Json{{"name", "a"}, {"count", 2}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(providers.value()->at(0)["count"], 2);
    EXPECT_EQ(providers.value()->size(), 2);
}

TEST(RuntimeCells, LoadingStaysOnForAtLeastOneSecond)
{
    FakeClock clock;
    RuntimeCells r;
    auto loading = r.loading(LoadingTag::proxies);
    EXPECT_EQ(loading->name(), "loadingProvider(LoadingTag.proxies)");

    loading->stop(); // never started: off at once
    EXPECT_FALSE(loading->value());

    // The mark goes on at 0 and stop comes at 300 ms, so 700 ms of the minimum second remain. At
    // 999 ms it is still on, at 1,000 ms it is off.
    loading->start();
    clock.advance(300);
    loading->stop();
    EXPECT_TRUE(loading->value());
    clock.advance(699);
    EXPECT_TRUE(loading->value());
    clock.advance(1);
    EXPECT_FALSE(loading->value());

    // A start within the remaining time keeps it on until the next stop.
    loading->start();
    clock.advance(200);
    loading->stop();
    clock.advance(500);
    // The stop at 200 ms would have switched the mark off at 1,000 ms. This start at 700 ms must
    // cancel it, or the mark would be off during the following 2 s.
    loading->start();
    clock.advance(2000);
    EXPECT_TRUE(loading->value());
    loading->stop(); // on for 2 s already: off at once
    EXPECT_FALSE(loading->value());

    // Disposing cancels a pending stop.
    loading->start();
    loading->stop();
    r.dispose();
    clock.advance(1000);
    // The local handle keeps the cell readable after the container is disposed. The value stays
    // true because the pending switch-off was dropped, not run early.
    EXPECT_TRUE(loading->value());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(RuntimeCells, FamiliesAndLayout)
{
    RuntimeCells r;
    // A loading mark lives on without holders; a selection does not.
    r.loading(LoadingTag::batteryOptimization)->start();
    EXPECT_TRUE(r.loading(LoadingTag::batteryOptimization)->value());
    // The handle is a temporary that dies at the end of the statement, taking the cell with it.
    // The next lookup therefore makes a new cell with the empty first value.
    r.items("rules")->set(share(QSet<QString>{"a"}));
    EXPECT_TRUE(r.items("rules")->value()->isEmpty());
    r.selectedItem("scripts")->set(QVariant(3));
    EXPECT_FALSE(r.selectedItem("scripts")->value().has_value());
    EXPECT_EQ(r.query(QueryTag::proxies)->value(), "");

    // Both upper bounds are inclusive: 600 is still mobile and 840 still laptop. NaN compares
    // false with any bound, so it is expected to end in the widest mode.
    const std::pair<double, ViewMode> widths[] = {
        {600, ViewMode::mobile}, {601, ViewMode::laptop}, {840, ViewMode::laptop}, {841, ViewMode::desktop},
        {std::nan(""), ViewMode::desktop}};
    for (const auto &[width, mode] : widths) {
        r.viewSize->set(QSizeF(width, 400));
        EXPECT_EQ(r.viewMode->value(), mode) << width;
    }
    r.viewSize->set(QSizeF(100, 100));
    EXPECT_TRUE(r.isMobileView->value());
}
