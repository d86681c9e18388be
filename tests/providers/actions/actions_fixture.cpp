/*
 * Gives action tests a whole running environment around a core in a child process. A test calls
 * build() first, which writes the core's switches and then wires service, controller, cells and
 * actions together. addProfile() next stores a profile and makes it current, and applyNow() pushes
 * it to the core. Store writes come back through the watcher callback, so the profile cells see
 * them as they would a database change. Calls to the core pass through the counting controller,
 * whose totals the tests read.
 */
#include "actions_fixture.h"

#include "common/config_encryption.h"
#include "core/core_method.h"
#include "foundation/timing.h"
#include "foundation/utils.h"
#include "native_bridge/native_bridge.h"
#include "providers/actions/derived_inputs.h"

#include <QTcpServer>

namespace actions_test {

// ---------------------------------------------------------------- profile store

std::unique_ptr<QObject> MemoryProfilesStore::watchAll(std::function<void(const QList<Profile> &)> onData)
{
    // One watcher is served at a time: a later watchAll() replaces the callback. The current rows
    // go out at once, so the watcher need not wait for a first write.
    m_onData = std::move(onData);
    deliver();
    return std::make_unique<QObject>();
}

void MemoryProfilesStore::deliver()
{
    if (m_onData)
        m_onData(rows);
}

QCoro::Task<void> MemoryProfilesStore::put(Profile profile)
{
    bool replaced = false;
    // The loop does not stop at a match, so rows sharing an id would all be replaced. An id not
    // found is appended at the end.
    for (Profile &row : rows)
        if (row.id == profile.id) {
            row = profile;
            replaced = true;
        }
    if (!replaced)
        rows.append(profile);
    deliver();
    co_return;
}

QCoro::Task<void> MemoryProfilesStore::setAll(QList<Profile> profiles)
{
    rows = std::move(profiles);
    deliver();
    co_return;
}

QCoro::Task<void> MemoryProfilesStore::remove(qint64 id)
{
    rows.removeIf([id](const Profile &p) { return p.id == id; });
    deliver();
    co_return;
}

// ---------------------------------------------------------------- counting core

QCoro::Task<Json> CountingController::invokeMethod(CoreMethod method, Json arguments, std::optional<qint64> timeoutMs)
{
    const QString name = coreMethodName(method);
    counts[name] += 1;
    // Copied before the call below moves the parameter away; this-> is needed because the
    // parameter hides the member of the same name.
    if (method == CoreMethod::changeProxy)
        this->arguments.append(arguments);
    const bool delay = method == CoreMethod::asyncTestDelay;
    if (delay) {
        ++delaysOut;
        maxDelaysOut = std::max(maxDelaysOut, delaysOut);
    }
    // The error is held and rethrown after the bookkeeping, so delaysOut falls on failure too.
    // With 16 tests out and one throwing, the count is 15 by the time the caller sees the error.
    std::exception_ptr error;
    Json answer;
    try {
        auto calling = CoreController::invokeMethod(method, std::move(arguments), timeoutMs);
        answer = co_await std::move(calling);
    } catch (...) {
        error = std::current_exception();
    }
    if (delay)
        --delaysOut;
    if (error)
        std::rethrow_exception(error);
    co_return answer;
}

// ---------------------------------------------------------------- fixture

QByteArray sampleProfileYaml(quint16 portA, quint16 portB)
{
    QByteArray yaml = R"(proxies:
  - name: a
    type: socks5
    server: 127.0.0.1
    port: PORTA
  - name: b
    type: socks5
    server: 127.0.0.1
    port: PORTB
proxy-groups:
  - name: Pick
    type: select
    proxies: [a, b, DIRECT]
  - name: Auto
    type: url-test
    url: http://127.0.0.1:9/auto
    proxies: [a, b]
rules:
  - MATCH,Pick
)";
    return yaml.replace("PORTA", QByteArray::number(portA)).replace("PORTB", QByteArray::number(portB));
}

quint16 ActionsTest::freePort()
{
    // Port 0 lets the system choose. The server closes on return, so the number serves both as a
    // mixed port and as a proxy address where nothing answers.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

void ActionsTest::SetUp()
{
    // A function-local static runs its lambda once per process, so later tests reuse the
    // initialised bridge.
    static const bool bridge = [] {
        NativeBridge::shared().initApp();
        return true;
    }();
    (void)bridge;
    // The variable must be set before reload(), which works out the paths again.
    qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(home.path()));
    AppPath::reload();
    globalState().setUi(&ui);
    globalState().setLastSetupState(nullptr);
    globalState().setLastConfigMd5(std::nullopt);
    // A QTemporaryFile has no name until it is opened, so open() comes before fileName().
    switchesFile.open();
    qputenv("DRAVIK_STANDIN_CONFIG", QFile::encodeName(switchesFile.fileName()));
}

void ActionsTest::TearDown()
{
    // The debouncer is shared between tests; work left pending would fire later on objects that
    // are gone.
    for (FunctionTag tag : {FunctionTag::applyProfile, FunctionTag::updateConfig, FunctionTag::updateGroups, FunctionTag::updateDelay,
                            FunctionTag::updateStatus})
        debouncer().cancel(tag);
    for (const QString &group : {QStringLiteral("Pick"), QStringLiteral("GLOBAL"), QStringLiteral("Auto")})
        debouncer().cancel(TaskKey(FunctionTag::changeProxy, group));
    if (actions)
        actions->dispose();
    if (service) {
        // close() is a coroutine, so the event loop has to run until it is done.
        auto closing = track(service->close());
        testutil::waitUntil([&] { return closing->done; });
    }
    statusWatch.cancel();
    // Users go before what they use: actions, derived cells, profile cells, then the state.
    actions.reset();
    if (derived)
        derived->dispose();
    derived.reset();
    m_profileCells.reset();
    if (m_state)
        m_state->dispose();
    globalState().setUi(nullptr);
    qunsetenv("DRAVIK_STANDIN_CONFIG");
    qunsetenv("DRAVIK_SUPPORT_DIR");
    AppPath::reload();
}

void ActionsTest::build(const Json &switches)
{
    // resize() does not move the write position, hence the seek. The flush matters because another
    // process reads the file.
    switchesFile.resize(0);
    switchesFile.seek(0);
    switchesFile.write(QByteArray::fromStdString(switches.dump()));
    switchesFile.flush();

    CoreService::Options options;
    options.corePath = testutil::binPath(QStringLiteral("dravikCore"));
    options.socketPath = dir.filePath(QStringLiteral("dravikSocket_9.sock"));
    options.eventBus = &bus;
    service = std::make_unique<CoreService>(options);
    core = std::make_unique<CountingController>(*service);
    core->setGeoAssetRootForTesting(QStringLiteral(":/assets/data/"));

    m_state = std::make_unique<StateContainer>();
    // The core has not been started yet.
    m_state->runtime.coreStatus->set(CoreStatus::disconnected);
    // Listening starts after the first set, so statuses holds the changes that follow and not the
    // starting value.
    statusWatch = m_state->runtime.coreStatus->listen([this](CoreStatus status) { statuses.append(status); });
    store = std::make_shared<MemoryProfilesStore>();
    profiles = std::make_shared<Profiles>(profilesStoreOverride ? profilesStoreOverride : std::shared_ptr<ProfilesStore>(store));
    m_profileCells = std::make_unique<ProfileCells>(profiles, m_state->settings.currentProfileId, &remote);

    // The delay tests' address stays on this machine.
    AppSettingProps app = m_state->settings.appSetting->value();
    app.testUrl = testUrl;
    m_state->settings.appSetting->set(app);
    DerivedInputs derivedInputs;
    derivedInputs.runtime = &m_state->runtime;
    derivedInputs.settings = &m_state->settings;
    derivedInputs.profiles = m_profileCells.get();
    derivedInputs.addedRules = [](qint64 id) {
        return std::make_shared<StoredListCell<Rule>>(QStringLiteral("addedRulesStreamProvider(%1)").arg(id), cells::share(QList<Rule>{}));
    };
    derived = std::make_unique<DerivedCells>(derivedInputs);

    ActionEnv env;
    env.state = m_state.get();
    env.profiles = profiles;
    env.profileCells = m_profileCells.get();
    env.core = core.get();
    ActionInputs &in = env.inputs;
    connectDerivedInputs(in, *derived);
    in.landingProxyStore = [this]() { return landingStore; };
    // The answer is read when the prompt happens, so a test may change authorizeAnswer after
    // build().
    in.authorizeCore = [this]() -> QCoro::Task<AuthorizeCode> {
        ++authorizePrompts;
        co_return authorizeAnswer;
    };
    actions = std::make_unique<Actions>(std::move(env));
}

void ActionsTest::addProfile(qint64 id, const QByteArray &yaml, const QString &label)
{
    ConfigEncryption::writeEncryptedConfigFile(appPath().getProfilePathForId(id), QString::fromUtf8(yaml));
    Profile profile;
    profile.id = id;
    profile.label = label;
    store->rows.append(profile);
    // Appending to rows tells nobody; setAll() with a copy of them is what delivers the new list
    // to the watcher.
    auto storing = track(store->setAll(store->rows));
    ASSERT_TRUE(waitFor([&] { return storing->done; }));
    settings().currentProfileId->set(id);
    ASSERT_TRUE(currentProfile().has_value());
}

void ActionsTest::applyNow()
{
    const auto applied = finish(actions->setup.applyProfile(true));
    ASSERT_TRUE(applied->done);
    ASSERT_FALSE(applied->failed()) << applied->errorText().toStdString();
    ASSERT_TRUE(*applied->value) << ui.toasts.join(QStringLiteral(" | ")).toStdString();
}

} // namespace actions_test
