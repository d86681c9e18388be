// Delay tests of 1,000 proxies through the stand-in core, which answers each
// test after a fixed delay: the wall time of one run beside the ideal for a
// pool of 16, ceil(1000 / 16) x that delay.

#include "bench_support.h"
#include "common/config_encryption.h"
#include "common/global_state.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "foundation/app_path.h"
#include "foundation/json.h"
#include "foundation/utils.h"
#include "native_bridge/native_bridge.h"
#include "providers/actions/actions.h"
#include "providers/database_cells.h"
#include "providers/profile_cells.h"
#include "providers/state_container.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace {

// Runs the app's own delay-test action over a generated proxy list against a core process and
// times each run by hand. The benchmark first points the environment at temporary files, then
// wires the core service, state container and an in-memory profile store into Actions. The profile
// must be written, selected and applied before the timed loop. Results arrive in delayDataSource,
// which is emptied before each run and counted after it.
constexpr int kProxies = 1000;

using benchutil::await;

// Keeps the profiles in a list and hands the whole list to its one watcher after put and setAll.
// watchAll must come first, since both call the stored callback without testing it.
class MemoryProfilesStore : public ProfilesStore {
public:
    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        m_onData = std::move(onData);
        // The watcher gets the present rows during the call itself, before any change.
        m_onData(rows);
        return std::make_unique<QObject>();
    }
    QCoro::Task<void> put(Profile profile) override
    {
        // A profile with a known id is replaced and moves to the end of the list.
        rows.removeIf([&](const Profile &p) { return p.id == profile.id; });
        rows.append(profile);
        m_onData(rows);
        co_return;
    }
    QCoro::Task<void> setAll(QList<Profile> profiles) override
    {
        rows = std::move(profiles);
        m_onData(rows);
        co_return;
    }
    QCoro::Task<void> remove(qint64) override { co_return; }
    QList<Profile> rows;

private:
    std::function<void(const QList<Profile> &)> m_onData;
};

void BM_DelayTest1000(benchmark::State &state)
{
    const qint64 perTestMs = state.range(0);
    QTemporaryDir home;
    QTemporaryDir sockets;
    QTemporaryFile switches;
    switches.open();
    switches.write(QByteArray::fromStdString(Json{{"methods", {{"asyncTestDelay", {{"delayMs", perTestMs}}}}}}.dump()));
    // The core process opens the file by name, so the text must have left this process's buffer.
    switches.flush();
    qputenv("DRAVIK_STANDIN_CONFIG", QFile::encodeName(switches.fileName()));
    qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(home.path()));
    // Must follow the change of the variable and precede the use of appPath() below, so that the
    // profile is written under the temporary directory.
    AppPath::reload();

    CoreEventManager bus;
    CoreService::Options options;
    options.corePath = QCoreApplication::applicationDirPath() + QStringLiteral("/dravikCore");
    options.socketPath = sockets.filePath(QStringLiteral("dravikSocket_b.sock"));
    options.eventBus = &bus;
    CoreService service(options);
    CoreController core(service);
    StateContainer container;
    auto store = std::make_shared<MemoryProfilesStore>();
    auto profiles = std::make_shared<Profiles>(store);
    RemoteConfigHolder remote;
    ProfileCells profileCells(profiles, container.settings.currentProfileId, &remote);

    // The configuration and the proxy list are built side by side, so both hold the same names, p0
    // to p999.
    QByteArray yaml = "proxies:\n";
    QList<Proxy> proxies;
    for (int i = 0; i < kProxies; ++i) {
        yaml += "  - {name: p" + QByteArray::number(i) + ", type: ss, server: 10.0.0.1, port: 1}\n";
        proxies.append(Proxy{QStringLiteral("p%1").arg(i), QStringLiteral("ss"), std::nullopt});
    }
    yaml += "proxy-groups:\n  - {name: Pick, type: select, proxies: [p0]}\n";
    ConfigEncryption::writeEncryptedConfigFile(appPath().getProfilePathForId(1), QString::fromUtf8(yaml));
    Profile profile;
    profile.id = 1;
    store->rows.append(profile);
    // The row is already in the list; passing it through setAll is what tells the watcher about
    // it.
    await(store->setAll(store->rows));
    container.settings.currentProfileId->set(1);

    const QString testUrl = QStringLiteral("http://127.0.0.1:9/generate_204");
    // env holds plain pointers to the objects above, which are declared before actions and so
    // outlive it.
    ActionEnv env;
    env.state = &container;
    env.profiles = profiles;
    env.profileCells = &profileCells;
    env.core = &core;
    env.inputs.setupState = [](std::optional<qint64> id) -> QCoro::Task<SetupState> {
        SetupState setup;
        setup.profileId = id;
        co_return setup;
    };
    env.inputs.effectiveTestUrl = [testUrl]() { return testUrl; };
    env.inputs.realTestUrl = [testUrl](const std::optional<QString> &url) { return StringNullExt::takeFirstValid(url, {testUrl}); };
    env.inputs.selectedMap = []() { return SelectedMap{}; };
    env.inputs.proxyName = [](const QString &) { return std::optional<QString>(); };
    env.inputs.isStart = []() { return false; };
    env.inputs.suspend = []() { return false; };
    env.inputs.authorizeCore = []() -> QCoro::Task<AuthorizeCode> { co_return AuthorizeCode::none; };
    Actions actions(std::move(env));

    if (!await(actions.setup.applyProfile(true))) {
        state.SkipWithError("setup failed");
        return;
    }
    for (auto _ : state) {
        // An empty map makes the count below cover this iteration alone.
        container.runtime.delayDataSource->set(cells::share(DelayMap{}));
        QElapsedTimer timer;
        timer.start();
        const bool completed = await(actions.proxies.delayTest(proxies, QString()));
        // Given in seconds, as the library expects; clearing the map is left out of it.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Checks the entries stored under testUrl as well, since a run that skipped proxies would
        // look too fast.
        if (!completed || container.runtime.delayDataSource->value()->value(testUrl).size() != kProxies) {
            state.SkipWithError("not every proxy was measured");
            break;
        }
    }
    // 1000 / 16 is 62.5, so 63 rounds: 1260 ms at 20 ms per test, 3150 ms at 50 ms.
    const double ideal = std::ceil(double(kProxies) / 16.0) * double(perTestMs);
    state.counters["ideal_ms"] = ideal;
    state.counters["per_test_ms"] = double(perTestMs);
    // The actions are disposed while the core and the container they point to still exist.
    actions.dispose();
    await(service.close());
    container.dispose();
    // The temporary paths vanish on return, so the variables must not go on naming them.
    qunsetenv("DRAVIK_STANDIN_CONFIG");
    qunsetenv("DRAVIK_SUPPORT_DIR");
}

} // namespace

// Manual time makes the library use the value from SetIterationTime instead of its own clock.
BENCHMARK(BM_DelayTest1000)->Arg(20)->Arg(50)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NativeBridge::shared().initApp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
