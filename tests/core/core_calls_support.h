#pragma once
// A running stand-in core behind a core service with its own event bus, and
// a listener that writes every event it receives as one line.

#include "core/core_controller.h"
#include "core/core_event_manager.h"
#include "core/core_service.h"
#include "foundation/app_path.h"
#include "core_test_support.h"
#include "support/fake_clock.h"
#include "support/fake_command_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class RecordingListener : public CoreEventListener {
public:
    void onLog(const Log &log) override { lines.append(QStringLiteral("log ") + log.payload); }
    void onDelay(const Delay &delay) override
    {
        // A missing value becomes a dash, which keeps it apart from a measured -1, written as
        // "delay closed -1".
        lines.append(QStringLiteral("delay %1 %2").arg(delay.name).arg(delay.value ? QString::number(*delay.value) : QStringLiteral("-")));
    }
    void onRequest(const TrackerInfo &info) override { lines.append(QStringLiteral("request ") + info.id); }
    void onLoaded(const QString &name) override { lines.append(QStringLiteral("loaded ") + name); }
    void onCrash(const QString &message) override { lines.append(QStringLiteral("crash ") + message); }
    void onGeoUpdate(const QString &type, bool updating, bool skipped, const std::optional<QString> &error) override
    {
        lines.append(QStringLiteral("geo %1 %2 %3 %4")
                         .arg(type, updating ? QStringLiteral("updating") : QStringLiteral("done"),
                              skipped ? QStringLiteral("skipped") : QStringLiteral("-"), error.value_or(QStringLiteral("-"))));
    }
    QStringList lines;
};

class RunningCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureNativeBridge();
        // Set before the reload, so that the paths worked out there lie in this test's own
        // directory.
        qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(home.path()));
        AppPath::reload();
        bus.addListener(&listener);
    }
    void TearDown() override
    {
        if (service) {
            // The close is awaited here because it needs the event loop, and the bus and the
            // directories are still alive.
            auto closing = track(service->close());
            testutil::waitUntil([&] { return closing->done; });
        }
        qunsetenv("DRAVIK_SUPPORT_DIR");
        AppPath::reload();
    }

    // Starts a stand-in core with these switches.
    void startCore(const Json &switches = Json::object())
    {
        standin.set(switches);
        CoreService::Options options;
        options.corePath = testutil::binPath(QStringLiteral("dravikCore"));
        options.socketPath = dir.filePath(QStringLiteral("dravikSocket_7.sock"));
        options.eventBus = &bus;
        service = std::make_unique<CoreService>(options);
        controller = std::make_unique<CoreController>(*service);
        auto started = track(service->start());
        // A failed ASSERT leaves only startCore; the calling test goes on.
        ASSERT_TRUE(testutil::waitUntil([&] { return started->done; }));
        ASSERT_FALSE(started->failed()) << started->errorText().toStdString();
        ASSERT_TRUE(service->isConnected());
    }

    // Lets the task finish with the real event loop (no fake time passes).
    template <typename T>
    std::shared_ptr<Outcome<T>> finish(QCoro::Task<T> task)
    {
        // On a timeout the outcome still comes back with done unset, so callers look at that
        // before the value.
        auto outcome = track(std::move(task));
        EXPECT_TRUE(testutil::waitUntil([&] { return outcome->done; }));
        return outcome;
    }

    FakeClock clock;
    FakeCommandRunner commands;
    QTemporaryDir dir;
    QTemporaryDir home;
    StandinSwitches standin;
    CoreEventManager bus;
    RecordingListener listener;
    // Members die in reverse order: first the controller, which refers to the service, then the
    // service, then the listener and the bus.
    std::unique_ptr<CoreService> service;
    std::unique_ptr<CoreController> controller;
};
