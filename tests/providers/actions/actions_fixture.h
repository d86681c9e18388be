#pragma once
// The action objects over a real stand-in core (a child process), a fresh
// state container with its derived cells, an in-memory profile store and a
// fake clock.

#include "common/global_state.h"
#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "foundation/app_path.h"
#include "native_bridge/bridge_test_support.h"
#include "providers/actions/actions.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/profile_cells.h"
#include "providers/state_container.h"
#include "support/fake_clock.h"
#include "support/fake_command_runner.h"
#include "support/test_util.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace actions_test {

// A profile store in memory: every write is delivered back like the database's.
class MemoryProfilesStore : public ProfilesStore {
public:
    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override;
    QCoro::Task<void> put(Profile profile) override;
    QCoro::Task<void> setAll(QList<Profile> profiles) override;
    QCoro::Task<void> remove(qint64 id) override;

    QList<Profile> rows;

private:
    void deliver();
    std::function<void(const QList<Profile> &)> m_onData;
};

// The core facade, counting the calls per method and the delay tests out at once.
class CountingController : public CoreController {
public:
    using CoreController::CoreController;
    QCoro::Task<Json> invokeMethod(CoreMethod method, Json arguments, std::optional<qint64> timeoutMs) override;

    int count(const QString &method) const { return counts.value(method, 0); }
    QMap<QString, int> counts;
    QList<Json> arguments; // of every changeProxy call
    int delaysOut = 0;
    int maxDelaysOut = 0;
};

// The UI: records the toasts.
class RecordingUi : public GlobalUi {
public:
    bool hasCurrentContext() const override { return true; }
    void showNotifier(const QString &text, MessageLevel) override { toasts.append(text); }
    QCoro::Task<std::optional<QVariant>> showCommonDialog(std::shared_ptr<const DialogView>, QObject *, bool) override
    {
        co_return std::nullopt;
    }
    QStringList toasts;
};

// A profile whose proxies are two local ports: "a", "b" in a select group
// "Pick" (with DIRECT), a url-test group "Auto" with its own test address,
// and a rule to Pick.
QByteArray sampleProfileYaml(quint16 portA, quint16 portB);

class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the core service (not started), the cells and the actions.
    void build(const Json &switches = Json::object());
    // Stores the profile (file and record) and makes it current.
    void addProfile(qint64 id, const QByteArray &yaml, const QString &label = QStringLiteral("Sample"));
    // Connects the core and applies the current profile, forced.
    void applyNow();

    template <typename T>
    std::shared_ptr<Outcome<T>> finish(QCoro::Task<T> task, int timeoutMs = 10000)
    {
        auto outcome = track(std::move(task));
        EXPECT_TRUE(testutil::waitUntil([&] { return outcome->done; }, timeoutMs));
        return outcome;
    }
    // Lets the event loop run until pred holds.
    static bool waitFor(const std::function<bool()> &pred, int timeoutMs = 10000) { return testutil::waitUntil(pred, timeoutMs); }
    // A free port on 127.0.0.1 (and a closed one).
    static quint16 freePort();

    StateContainer &state() { return *m_state; }
    RuntimeCells &runtime() { return m_state->runtime; }
    SettingsCells &settings() { return m_state->settings; }
    std::optional<Profile> currentProfile() const { return m_profileCells->currentProfile->value(); }

    FakeClock clock;
    FakeCommandRunner commands;
    QTemporaryDir dir;
    QTemporaryDir home;
    QTemporaryFile switchesFile;
    CoreEventManager bus;
    RecordingUi ui;
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CountingController> core;
    std::unique_ptr<StateContainer> m_state;
    std::shared_ptr<MemoryProfilesStore> store;
    // When set before build(), the profiles live there instead of in store.
    std::shared_ptr<ProfilesStore> profilesStoreOverride;
    std::shared_ptr<Profiles> profiles;
    RemoteConfigHolder remote;
    std::unique_ptr<ProfileCells> m_profileCells;
    std::unique_ptr<DerivedCells> derived;
    std::unique_ptr<Actions> actions;

    std::optional<QString> landingStore;
    AuthorizeCode authorizeAnswer = AuthorizeCode::none;
    int authorizePrompts = 0;
    QString testUrl = QStringLiteral("http://127.0.0.1:9/generate_204");
    QList<CoreStatus> statuses;
    cells::Subscription statusWatch;
};

} // namespace actions_test
