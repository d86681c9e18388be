#include "providers/state_container.h"

#include "providers_fixture.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

using cells::share;

namespace {

// A container seeded from a stored record, its joined settings and the
// debounced writer over a real preference file.
class ConfigCellsTest : public ::testing::Test {
protected:
    ConfigCellsTest()
    {
        stored.currentProfileId = 7;
        stored.excludeSSIDs = {"office"};
        stored.windowProps.width = 900;
        stored.networkProps.systemProxy = false;
        container = std::make_unique<StateContainer>(buildStartupOverrides(AppState::initial(Brightness::dark, 14), stored));
        config = container->config;
        persistence = std::make_unique<ConfigPersistence>(*preferences, config);
    }

    // What a fresh store reads from the file.
    std::optional<Json> storedConfig() const { return Preferences(home.path("support")).getConfigMap(); }
    SettingsCells &s() { return container->settings; }

    FakeClock clock;
    providers_test::TempHome home;
    std::unique_ptr<Preferences> preferences = std::make_unique<Preferences>(home.path("support"));
    Config stored;
    std::unique_ptr<StateContainer> container;
    std::shared_ptr<cells::Derived<Config>> config;
    std::unique_ptr<ConfigPersistence> persistence;
};

AppSettingProps withAutoRun(AppSettingProps props, bool on)
{
    props.autoRun = on;
    return props;
}

} // namespace

TEST_F(ConfigCellsTest, CellsAreSeededFromTheStoredSettings)
{
    const auto seeds = buildStartupOverrides(AppState(), stored);
    ASSERT_EQ(seeds.size(), 31u);
    EXPECT_EQ(seeds[20].cellName, "coreStatusProvider");
    EXPECT_EQ(seeds[21].cellName, "appSettingProvider");
    EXPECT_EQ(seeds.back().cellName, "excludeSSIDsProvider");
    EXPECT_EQ(container->runtime.systemBrightness->value(), Brightness::dark);
    EXPECT_EQ(container->runtime.version->value(), 14);
    EXPECT_EQ(s().currentProfileId->value(), 7);
    EXPECT_EQ(*s().excludeSSIDs->value(), QStringList{"office"});
    EXPECT_EQ(config->value(), stored);
}

TEST_F(ConfigCellsTest, ABurstOfChangesIsWrittenOnce600MsAfterTheLast)
{
    s().appSetting->update([](const AppSettingProps &p) { return withAutoRun(p, true); });
    clock.advance(200);
    s().overrideDns->set(true);
    clock.advance(200);
    s().currentProfileId->set(8);
    clock.advance(599);
    EXPECT_FALSE(storedConfig().has_value());
    clock.advance(1);
    const auto saved = storedConfig();
    ASSERT_TRUE(saved.has_value());
    // The stored JSON reads back as the very settings of the cells, holding
    // all three changes.
    const Config read = Config::realFromJson(*saved);
    EXPECT_EQ(read, config->value());
    EXPECT_EQ(read.currentProfileId, 8);
    EXPECT_TRUE(read.overrideDns);
    EXPECT_TRUE(read.appSettingProps.autoRun);
    EXPECT_EQ(read.excludeSSIDs, QStringList{"office"});
    EXPECT_FALSE(read.networkProps.systemProxy);

    // The next run is seeded with exactly what was saved.
    StateContainer next(buildStartupOverrides(AppState(), read));
    EXPECT_EQ(next.config->value(), config->value());

    // Nothing else is pending.
    preferences->remove("config");
    clock.advance(5000);
    EXPECT_FALSE(storedConfig().has_value());
}

TEST_F(ConfigCellsTest, EqualValuesNotifyNobodyAndSaveNothing)
{
    int cellCalls = 0;
    int configCalls = 0;
    auto a = s().networkSetting->listen([&] { ++cellCalls; });
    auto b = config->listen([&] { ++configCalls; });
    s().networkSetting->set(NetworkProps(s().networkSetting->value())); // an equal copy
    s().overrideDns->set(false);

    // A new Wi-Fi list with the same names notifies its cell, yet the joined
    // settings are equal, so nothing is saved.
    int ssidCalls = 0;
    auto c = s().excludeSSIDs->listen([&] { ++ssidCalls; });
    s().excludeSSIDs->set(share(QStringList{"office"}));
    clock.advance(1000);
    EXPECT_EQ(cellCalls, 0);
    EXPECT_EQ(ssidCalls, 1);
    EXPECT_EQ(configCalls, 0);
    EXPECT_FALSE(storedConfig().has_value());
}

TEST_F(ConfigCellsTest, SaveNowWritesAtOnce)
{
    s().windowSetting->update([](WindowProps p) {
        p.width = 1200;
        return p;
    });
    EXPECT_TRUE(persistence->saveNow());
    const auto saved = storedConfig();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(Config::realFromJson(*saved).windowProps.width, 1200);
    // Nothing is left pending.
    preferences->remove("config");
    clock.advance(5000);
    EXPECT_FALSE(storedConfig().has_value());
}
