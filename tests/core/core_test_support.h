#pragma once
// Shared pieces of the core bridge tests: the stand-in core's switches, a
// launcher that remembers what it started, and a fake native server.

#include "core/desktop/core_launcher.h"
#include "core/desktop/desktop_transport.h"
#include "foundation/json.h"
#include "native_bridge/bridge_test_support.h"
#include "native_bridge/native_bridge.h"
#include "support/test_util.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

#include <csignal>
#include <memory>
#include <vector>

// Makes sure the process-wide native bridge is initialised.
inline void ensureNativeBridge()
{
    static const bool initialised = [] {
        NativeBridge::shared().initApp();
        return true;
    }();
    (void)initialised;
}

// Names a switches file for the stand-in core in the environment the
// launched core inherits, for the life of this object. The file must outlive
// the start of every core that reads it.
class StandinSwitches {
public:
    explicit StandinSwitches(const Json &switches = Json::object())
    {
        m_file.open();
        set(switches);
        qputenv("DRAVIK_STANDIN_CONFIG", QFile::encodeName(m_file.fileName()));
    }
    ~StandinSwitches() { qunsetenv("DRAVIK_STANDIN_CONFIG"); }

    void set(const Json &switches)
    {
        m_file.resize(0);
        m_file.seek(0);
        m_file.write(QByteArray::fromStdString(switches.dump()));
        m_file.flush();
    }

private:
    QTemporaryFile m_file;
};

// Launches the real stand-in core and remembers every lease, so tests count
// launches and never leave a core behind.
class RecordingLauncher : public CoreProcessLauncher {
public:
    explicit RecordingLauncher(QString sessionOverride = {}, QString corePath = testutil::binPath(QStringLiteral("dravikCore")))
        : m_direct(std::move(corePath)), m_sessionOverride(std::move(sessionOverride))
    {
    }
    ~RecordingLauncher() override { killAll(); }

    QCoro::Task<std::shared_ptr<CoreProcessLease>> start(QString socketPath, QString sessionId) override
    {
        ++launches;
        auto lease = co_await m_direct.start(socketPath, m_sessionOverride.isEmpty() ? sessionId : m_sessionOverride);
        leases.push_back(std::static_pointer_cast<DirectCoreLease>(lease));
        co_return lease;
    }

    std::shared_ptr<DirectCoreLease> last() const { return leases.empty() ? nullptr : leases.back(); }
    void killAll()
    {
        for (const auto &lease : leases)
            if (!lease->hasExited())
                ::kill(pid_t(lease->pid()), SIGKILL);
        testutil::waitUntil([this] {
            for (const auto &lease : leases)
                if (!lease->hasExited())
                    return false;
            return true;
        });
    }

    int launches = 0;
    std::vector<std::shared_ptr<DirectCoreLease>> leases;

private:
    DirectCoreLauncher m_direct;
    QString m_sessionOverride;
};

// A misbehaving core: an executable shell script with this body, removed
// with the object.
class CoreScript {
public:
    explicit CoreScript(const QByteArray &body)
    {
        m_path = m_dir.filePath(QStringLiteral("core.sh"));
        QFile file(m_path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Plays the native server: the test pushes frames and sees what was sent.
struct FakeIpcServer {
    std::shared_ptr<EventStream<QByteArray>> stream = std::make_shared<EventStream<QByteArray>>();
    int restarts = 0;
    int stops = 0;
    QList<QByteArray> sent;
    QStringList calls;
    bool failStop = false;
    // While set, sends wait for it.
    std::optional<Promise<>> sendGate;

    IpcServerOperations operations()
    {
        IpcServerOperations ops;
        ops.restartIpcServer = [this](const QString &) {
            ++restarts;
            calls.append(QStringLiteral("restart"));
            stream = std::make_shared<EventStream<QByteArray>>();
            return stream;
        };
        ops.sendIpcMessage = [this](QByteArray message) -> QCoro::Task<> {
            if (sendGate) {
                const Promise<> gate = *sendGate;
                co_await gate;
            }
            sent.append(message);
        };
        ops.stopIpcServer = [this]() -> QCoro::Task<> {
            ++stops;
            calls.append(QStringLiteral("stop"));
            if (failStop)
                throw NativeBridgeError(QStringLiteral("server refused to stop"));
            co_return;
        };
        return ops;
    }

    void frame(char kind, const QByteArray &payload = {}) { stream->add(QByteArray(1, kind) + payload); }
};
