// A crash, a start after it and an ordinary exit, over one support folder and
// the host-command stand-ins: the executable connects (system proxy of every
// kind, the public resolver in the DNS) and is killed with SIGKILL; the
// composition root then starts in process over the same folders, repairs what
// the crash left through its marker, connects again and exits through the
// exit sequence (as the status-bar menu's "Exit" does). When the exit asks to
// end the process, no proxy kind may be set and the DNS must be as it was.
// One case makes every host command slow, one the administrator prompt; in
// one the killed run's core stays after losing its application (it must end
// with it), in one it also ignores SIGTERM (the next start must end it). No
// core of the run may be left at the end.
// One in-process start per process (ctest runs each case alone): the exit
// shuts the process-wide DNS coordinator down for good.

#include "app/bootstrap.h"
#include "app/root_view.h"
#include "common/config_encryption.h"
#include "core/desktop/core_process_record.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "foundation/app_path.h"
#include "foundation/json.h"
#include "local_secrets.h"
#include "models/profile.h"
#include "support/log_capture.h"
#include "support/test_util.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

#include <gtest/gtest.h>

namespace {

const Json kDnsBefore = Json::array({"192.0.2.53"});
const Json kDnsPatched = Json::array({"192.0.2.53", "223.5.5.5"});

struct HostPace {
    const char *name;
    int everyCommandMs; // every host command
    int promptMs;       // the administrator prompt (osascript)
    // The killed run's core: none (ends when it loses the application), one
    // that stays when it does, or one that also ignores SIGTERM.
    enum class Core { ordinary, stays, stubborn } core = Core::ordinary;
};

// The stand-in cores among the children of parent.
QList<qint64> coresOf(qint64 parent)
{
    const QString core = QFileInfo(QStringLiteral(DRAVIK_BINARY_DIR "/bin/dravikCore")).canonicalFilePath();
    QList<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const auto facts = coreprocess::factsOf(pid);
        if (facts && facts->parentPid == parent && facts->executable == core)
            found << pid;
    }
    return found;
}

bool anyAlive(const QList<qint64> &pids)
{
    for (qint64 pid : pids)
        if (coreprocess::factsOf(pid))
            return true;
    return false;
}

Json readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(f.readAll().toStdString(), nullptr, false);
}

void writeJson(const QString &path, const Json &json)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(json.dump()));
}

quint16 unusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Which proxy kinds the service has on.
QStringList proxyKindsOn(const Json &service)
{
    QStringList on;
    for (const char *kind : {"web", "secureweb", "socks"})
        if (service.is_object() && service.contains(kind) && service[kind].value("enabled", false))
            on << QString::fromLatin1(kind);
    return on;
}

bool connectedAt(Json state, quint16 port)
{
    if (!state.is_object() || !state.contains("services"))
        return false;
    const Json &wifi = state["services"][0];
    if (proxyKindsOn(wifi).size() != 3)
        return false;
    for (const char *kind : {"web", "secureweb", "socks"})
        if (wifi[kind].value("port", 0) != port)
            return false;
    return wifi["dns"] == kDnsPatched;
}

class Folders {
public:
    Folders()
    {
        for (const char *sub : {"support", "tmp", "cache"})
            QDir(m_dir.path()).mkpath(QString::fromUtf8(sub));
        qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(path("support")));
        qputenv("DRAVIK_TEMP_DIR", QFile::encodeName(path("tmp")));
        qputenv("DRAVIK_CACHE_DIR", QFile::encodeName(path("cache")));
        qputenv("DRAVIK_HOST_STATE", QFile::encodeName(path("host-state.json")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("xdg")));
        if (qEnvironmentVariableIsEmpty("DRAVIK_HOST_TOOLS_DIR"))
            qputenv("DRAVIK_HOST_TOOLS_DIR", QByteArray(DRAVIK_BINARY_DIR "/host-standins"));
        if (writeLocalSecretsFile(path("secrets.json")))
            qputenv("DRAVIK_SECRETS_FILE", QFile::encodeName(path("secrets.json")));
        AppPath::reload();
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    Json hostState() const { return readJson(path("host-state.json")); }
    QString marker() const { return path("support/system_proxy_active.marker"); }

private:
    QTemporaryDir m_dir;
};

// A local profile, autoRun in TUN mode with a core the host reports as
// privileged (so the DNS is patched), the core's port free; the host's one
// service with no proxy set and its own DNS.
void prepareRun(const Folders &folders, quint16 port, const HostPace &pace)
{
    ConfigEncryption::writeEncryptedConfigFile(appPath().getProfilePathForId(1),
                                               QStringLiteral("proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 9}\n"
                                                              "proxy-groups:\n  - {name: Pick, type: select, proxies: [a, DIRECT]}\n"
                                                              "rules:\n  - MATCH,Pick\n"));
    {
        Database database(folders.path("support"));
        Profile profile;
        profile.id = 1;
        profile.label = QStringLiteral("Local");
        profile.autoUpdate = false;
        QCoro::waitFor(ProfilesDao(&database).put(profile));
    }
    const Json config = {{"currentProfileId", 1},
                         {"appSettingProps", {{"autoRun", true}, {"autoCheckUpdate", false}, {"testUrl", "http://127.0.0.1:9/generate_204"}}},
                         {"patchClashConfig", {{"mixed-port", port}, {"tun", {{"enable", true}}}}}};
    writeJson(folders.path("support/shared_preferences.json"), Json{{"version", 1}, {"config", config.dump()}});
    const Json off = {{"server", ""}, {"port", 0}, {"enabled", false}};
    Json host = {{"services", Json::array({{{"name", "Wi-Fi"}, {"device", "en0"}, {"enabled", true}, {"web", off}, {"secureweb", off},
                                            {"socks", off}, {"autoproxy", false}, {"bypass", Json::array()}, {"dns", kDnsBefore}}})},
                 {"defaultInterface", "en0"},
                 {"dnsNeedsAdmin", true},
                 {"stat", {{DRAVIK_BINARY_DIR "/bin/dravikCore", "root:admin -rwsr-xr-x"}}},
                 {"calls", Json::array()},
                 {"delayMs", pace.everyCommandMs},
                 {"delays", {{"osascript", pace.promptMs}}}};
    writeJson(folders.path("host-state.json"), host);
}

// The executable over the folders, its core steered as the pace says.
void prepareApp(QProcess &app, const Folders &folders, const HostPace &pace)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    Json switches = Json::object();
    if (pace.core != HostPace::Core::ordinary)
        switches["stayAfterDisconnect"] = true;
    if (pace.core == HostPace::Core::stubborn)
        switches["ignoreSigterm"] = true;
    writeJson(folders.path("standin.json"), switches);
    env.insert("DRAVIK_STANDIN_CONFIG", folders.path("standin.json"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.setProgram(QStringLiteral(DRAVIK_BINARY_DIR "/bin/Dravik"));
}

class KillStartExit : public ::testing::TestWithParam<HostPace> {};

} // namespace

TEST_P(KillStartExit, LeavesNoProxyKindSetAndTheDnsAsItWas)
{
    const HostPace pace = GetParam();
    Folders folders;
    const quint16 port = unusedPort();
    ASSERT_NE(port, 0);

    prepareRun(folders, port, pace);

    // 1. The executable connects, then is killed.
    QProcess app;
    prepareApp(app, folders, pace);
    QElapsedTimer first;
    first.start();
    app.start();
    ASSERT_TRUE(app.waitForStarted(10000));
    qint64 firstDnsMs = -1;
    const bool connected = QTest::qWaitFor(
        [&]() {
            Json state = folders.hostState();
            if (firstDnsMs < 0 && state.is_object() && state["services"][0]["dns"] == kDnsPatched)
                firstDnsMs = first.elapsed();
            return connectedAt(state, port);
        },
        90000);
    if (!connected) {
        app.kill();
        app.waitForFinished(5000);
    }
    ASSERT_TRUE(connected) << app.readAll().toStdString() << folders.hostState().dump();
    const qint64 firstConnectedMs = first.elapsed();
    const QList<qint64> firstCores = coresOf(app.processId());
    ASSERT_EQ(firstCores.size(), 1);
    ::kill(static_cast<pid_t>(app.processId()), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFile::exists(folders.marker())) << "the crash leaves the marker for the next start";
    ASSERT_TRUE(connectedAt(folders.hostState(), port)) << "the crash leaves the proxy and the DNS set";
    if (pace.core == HostPace::Core::stubborn) {
        // Nothing but the next start can end it.
        QTest::qWait(500);
        ASSERT_TRUE(anyAlive(firstCores)) << "the stand-in core outlives its application";
    } else {
        // The core ends with its application, even one that would stay.
        EXPECT_TRUE(QTest::qWaitFor([&]() { return !anyAlive(firstCores); }, 5000));
    }

    // 2. The composition root starts over the same folders: it repairs, connects.
    Json host = folders.hostState();
    host["calls"] = Json::array();
    writeJson(folders.path("host-state.json"), host);
    LogCapture logs;
    QElapsedTimer second;
    second.start();
    std::optional<Json> atExit;
    qint64 exitAskedMs = -1;
    qint64 exitEndedMs = -1;
    int exits = 0;
    qint64 secondDnsMs = -1;
    bool unpatchedSeen = false;
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        Bootstrap bootstrap;
        ASSERT_TRUE(bootstrap.init(engine)) << bootstrap.initError().toStdString();
        AppContext &context = bootstrap.context();
        context.setProcessExit([&]() {
            atExit = folders.hostState();
            exitEndedMs = second.elapsed();
            ++exits;
        });
        ViewOptions options;
        RootView root = loadRootView(engine, bootstrap, Theme::instance(), options);
        ASSERT_TRUE(root.loaded());

        // Repaired (the SOCKS proxy cleared among the rest), then set again.
        auto sawCall = [&](const Json &state, const Json &call) {
            if (!state.is_object())
                return false;
            for (const Json &c : state["calls"])
                if (c == call)
                    return true;
            return false;
        };
        const Json socksOff = Json::array({"networksetup", "-setsocksfirewallproxystate", "Wi-Fi", "off"});
        const Json socksOn = Json::array({"networksetup", "-setsocksfirewallproxystate", "Wi-Fi", "on"});
        const bool reconnected = QTest::qWaitFor(
            [&]() {
                Json state = folders.hostState();
                if (!state.is_object())
                    return false;
                // When the DNS was last patched (0: it never was not).
                if (state["services"][0]["dns"] != kDnsPatched) {
                    unpatchedSeen = true;
                    secondDnsMs = -1;
                } else if (secondDnsMs < 0) {
                    secondDnsMs = unpatchedSeen ? second.elapsed() : 0;
                }
                return sawCall(state, socksOff) && sawCall(state, socksOn) && connectedAt(state, port);
            },
            90000);
        ASSERT_TRUE(reconnected) << folders.hostState().dump();
        const qint64 secondConnectedMs = second.elapsed();
        EXPECT_FALSE(anyAlive(firstCores)) << "the start after the crash ends the core the killed run left";
        bool recovered = false;
        for (const auto &line : logs.lines)
            recovered |= line.second.contains(QStringLiteral("detected stale system proxy from abnormal exit"));
        EXPECT_TRUE(recovered);

        // 3. The exit, as the menu's "Exit" asks for it.
        exitAskedMs = second.elapsed();
        context.handleExit();
        ASSERT_TRUE(testutil::waitUntil([&]() { return exits > 0; }, 60000)) << folders.hostState().dump();
        QFile loadavg(QStringLiteral("/proc/loadavg"));
        const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed() : QByteArray("?");
        std::printf("[kill-start-exit %s] load %s; first start: DNS patched %lld ms, connected %lld ms; "
                    "start after the kill: DNS patched %lld ms, connected %lld ms; exit took %lld ms\n",
                    pace.name, load.constData(),
                    static_cast<long long>(firstDnsMs), static_cast<long long>(firstConnectedMs), static_cast<long long>(secondDnsMs),
                    static_cast<long long>(secondConnectedMs), static_cast<long long>(exitEndedMs - exitAskedMs));
        std::fflush(stdout);
        for (QObject *window : engine.rootObjects())
            delete window;
    }
    EXPECT_EQ(exits, 1);
    // No core of the run is left: neither the killed run's nor this one's.
    EXPECT_FALSE(anyAlive(firstCores));
    EXPECT_TRUE(QTest::qWaitFor([]() { return coresOf(QCoreApplication::applicationPid()).isEmpty(); }, 5000))
        << "the exit leaves its core running";
    ASSERT_TRUE(atExit.has_value());
    for (const Json &service : (*atExit)["services"])
        EXPECT_TRUE(proxyKindsOn(service).isEmpty())
            << service.value("name", std::string()) << " still has " << proxyKindsOn(service).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ((*atExit)["services"][0]["dns"], kDnsBefore);
    EXPECT_FALSE(QFile::exists(folders.marker()));
}

INSTANTIATE_TEST_SUITE_P(Hosts, KillStartExit,
                         ::testing::Values(HostPace{"quick", 0, 0, HostPace::Core::stays}, HostPace{"slow", 500, 500},
                                           HostPace{"slowPrompt", 0, 4000}, HostPace{"stubbornCore", 0, 0, HostPace::Core::stubborn}),
                         [](const ::testing::TestParamInfo<HostPace> &info) { return std::string(info.param.name); });

// A series of kills at random moments of the start-up and the connect, each
// followed by a start of the executable that connects and an exit through
// SIGTERM. Run by hand (it takes minutes):
//   app_tests --gtest_also_run_disabled_tests --gtest_filter='KillSeries.*'
// DRAVIK_KILL_SERIES_ROUNDS rounds (20 by default), killed between 0 and
// DRAVIK_KILL_SERIES_WINDOW_MS (4000 by default) after the launch.
TEST(KillSeries, DISABLED_EveryKillThenStartThenExitLeavesNothingSetNorLost)
{
    const int rounds = qEnvironmentVariableIsSet("DRAVIK_KILL_SERIES_ROUNDS") ? qEnvironmentVariableIntValue("DRAVIK_KILL_SERIES_ROUNDS") : 20;
    const int window = qEnvironmentVariableIsSet("DRAVIK_KILL_SERIES_WINDOW_MS") ? qEnvironmentVariableIntValue("DRAVIK_KILL_SERIES_WINDOW_MS") : 4000;
    const HostPace pace{"series", 0, 0, HostPace::Core::stays};
    int killedConnected = 0, killedWithMarker = 0, reconnected = 0, exitedClean = 0, proxyLeft = 0, dnsLeft = 0, markerLeft = 0,
        lost = 0, coresLeft = 0;
    qint64 slowestExitMs = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        Folders folders;
        const quint16 port = unusedPort();
        ASSERT_NE(port, 0);
        prepareRun(folders, port, pace);

        QProcess first;
        prepareApp(first, folders, pace);
        const int killAtMs = int(QRandomGenerator::global()->bounded(window + 1));
        first.start();
        ASSERT_TRUE(first.waitForStarted(10000));
        QList<qint64> cores;
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < killAtMs) {
            QTest::qWait(10);
            for (qint64 pid : coresOf(first.processId()))
                if (!cores.contains(pid))
                    cores << pid;
        }
        killedConnected += connectedAt(folders.hostState(), port) ? 1 : 0;
        ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
        ASSERT_TRUE(first.waitForFinished(10000));
        killedWithMarker += QFile::exists(folders.marker()) ? 1 : 0;

        // The next start sets the proxy itself (after clearing what the
        // killed run left): its own calls are watched, not the state the kill left.
        Json host = folders.hostState();
        host["calls"] = Json::array();
        writeJson(folders.path("host-state.json"), host);
        QProcess second;
        prepareApp(second, folders, pace);
        second.start();
        ASSERT_TRUE(second.waitForStarted(10000));
        const Json socksOn = Json::array({"networksetup", "-setsocksfirewallproxystate", "Wi-Fi", "on"});
        const bool connected = QTest::qWaitFor(
            [&]() {
                const Json state = folders.hostState();
                if (!state.is_object() || !connectedAt(state, port))
                    return false;
                for (const Json &call : state["calls"])
                    if (call == socksOn)
                        return true;
                return false;
            },
            90000);
        reconnected += connected ? 1 : 0;
        if (!connected) {
            const QByteArray out = second.readAll();
            std::printf("[kill-series] round %d did not connect again; host: %s\napp (last lines):\n%s\n", round,
                        folders.hostState().dump().c_str(), out.right(6000).constData());
        }
        for (qint64 pid : coresOf(second.processId()))
            cores << pid;
        QElapsedTimer exiting;
        exiting.start();
        ::kill(static_cast<pid_t>(second.processId()), SIGTERM);
        if (!second.waitForFinished(30000)) {
            second.kill();
            second.waitForFinished(5000);
        }
        slowestExitMs = std::max(slowestExitMs, exiting.elapsed());
        exitedClean += second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0 ? 1 : 0;
        const Json state = folders.hostState();
        for (const Json &service : state["services"])
            proxyLeft += proxyKindsOn(service).isEmpty() ? 0 : 1;
        dnsLeft += state["services"][0]["dns"] == kDnsBefore ? 0 : 1;
        markerLeft += QFile::exists(folders.marker()) ? 1 : 0;
        coresLeft += QTest::qWaitFor([&]() { return !anyAlive(cores); }, 5000) ? 0 : 1;
        {
            // Nothing lost: the settings read back with the chosen profile,
            // the profile row and its file are still there.
            const Json prefs = readJson(folders.path("support/shared_preferences.json"));
            const Json config = prefs.is_object() && prefs.contains("config") && prefs["config"].is_string()
                ? Json::parse(prefs["config"].get<std::string>(), nullptr, false)
                : Json();
            Database database(folders.path("support"));
            const QList<Profile> profiles = QCoro::waitFor(ProfilesDao(&database).all().get());
            const bool whole = config.is_object() && config.value("currentProfileId", 0) == 1 && profiles.size() == 1 &&
                               QFile::exists(appPath().getProfilePathForId(1));
            lost += whole ? 0 : 1;
        }
        std::printf("[kill-series] round %d: killed at %d ms, reconnected %d, exit %d/%d in %lld ms\n", round, killAtMs, int(connected),
                    int(second.exitStatus()), second.exitCode(), static_cast<long long>(exiting.elapsed()));
        std::fflush(stdout);
    }
    std::printf("[kill-series] %d rounds: killed while connected %d, marker left by the kill %d; next start connected %d, "
                "exited 0 %d (slowest exit %lld ms); proxy kinds left %d, DNS left patched %d, marker left %d, cores left %d, "
                "runs with something lost %d\n",
                rounds, killedConnected, killedWithMarker, reconnected, exitedClean, static_cast<long long>(slowestExitMs), proxyLeft,
                dnsLeft, markerLeft, coresLeft, lost);
    std::fflush(stdout);
    EXPECT_EQ(reconnected, rounds);
    EXPECT_EQ(exitedClean, rounds);
    EXPECT_EQ(proxyLeft + dnsLeft + markerLeft + coresLeft + lost, 0);
}
