// A crash, a start after it and an ordinary exit, over one support folder and
// the host-command stand-ins: the executable connects (system proxy of every
// kind, the public resolver in the DNS) and is killed with SIGKILL; the
// composition root then starts in process over the same folders, repairs what
// the crash left through its marker, connects again and exits through the
// exit sequence (as the status-bar menu's "Exit" does). When the exit asks to
// end the process, no proxy kind may be set and the DNS must be as it was.
// One case makes every host command slow, one the administrator prompt.
// One in-process start per process (ctest runs each case alone): the exit
// shuts the process-wide DNS coordinator down for good.

#include "app/bootstrap.h"
#include "app/root_view.h"
#include "common/config_encryption.h"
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
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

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
};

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

class KillStartExit : public ::testing::TestWithParam<HostPace> {};

} // namespace

TEST_P(KillStartExit, LeavesNoProxyKindSetAndTheDnsAsItWas)
{
    const HostPace pace = GetParam();
    Folders folders;
    const quint16 port = unusedPort();
    ASSERT_NE(port, 0);

    // A local profile, autoRun in TUN mode with a core the host reports as
    // privileged (so the DNS is patched), the core's port free.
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

    // 1. The executable connects, then is killed.
    QProcess app;
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
    }
    QElapsedTimer first;
    first.start();
    app.start(QStringLiteral(DRAVIK_BINARY_DIR "/bin/Dravik"), {});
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
    ::kill(static_cast<pid_t>(app.processId()), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFile::exists(folders.marker())) << "the crash leaves the marker for the next start";
    ASSERT_TRUE(connectedAt(folders.hostState(), port)) << "the crash leaves the proxy and the DNS set";

    // 2. The composition root starts over the same folders: it repairs, connects.
    host = folders.hostState();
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
    ASSERT_TRUE(atExit.has_value());
    for (const Json &service : (*atExit)["services"])
        EXPECT_TRUE(proxyKindsOn(service).isEmpty())
            << service.value("name", std::string()) << " still has " << proxyKindsOn(service).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ((*atExit)["services"][0]["dns"], kDnsBefore);
    EXPECT_FALSE(QFile::exists(folders.marker()));
}

INSTANTIATE_TEST_SUITE_P(Hosts, KillStartExit,
                         ::testing::Values(HostPace{"quick", 0, 0}, HostPace{"slow", 500, 500}, HostPace{"slowPrompt", 0, 4000}),
                         [](const ::testing::TestParamInfo<HostPace> &info) { return std::string(info.param.name); });
