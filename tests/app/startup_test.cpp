// The executable from launch to its first frame and through its signal exit,
// in a temporary support folder with the host-command stand-ins.

#include "common/config_encryption.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "foundation/app_path.h"
#include "foundation/json.h"
#include "local_secrets.h"
#include "models/profile.h"

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

namespace {



// Launches the built program as a child process in a temporary folder and judges it from outside,
// by its output, exit status and the host state file. A test first writes preferences, a profile
// or host state through AppRun, then calls start(), which hands those paths to the child through
// its environment. waitFor() pumps the child's output into one growing text that output() returns.
// The signal tests then send SIGTERM or SIGINT, wait for the exit and read the host state file
// back to see what was undone.
class AppRun {
public:
    AppRun()
    {
        // The folders must exist before the write helpers run, since QFile::open creates no parent
        // folders.
        QDir(m_dir.path()).mkpath("support");
        QDir(m_dir.path()).mkpath("tmp");
        QDir(m_dir.path()).mkpath("cache");
    }
    ~AppRun()
    {
        // Reached with a live child when a test returns early on a failed ASSERT, and in tests
        // that send no signal.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void writePreferences(const Json &prefs)
    {
        QFile f(path("support/shared_preferences.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(prefs.dump()));
    }
    // A stored profile with its configuration, written the way the app
    // stores them (database row, encrypted file in the support folder).
    void writeProfile(qint64 id, const QByteArray &yaml)
    {
        // AppPath and ConfigEncryption run here in the test process, so the folder is switched for
        // them before the profile's path is asked for; the child gets its own value in start().
        qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(path("support")));
        AppPath::reload();
        ConfigEncryption::writeEncryptedConfigFile(appPath().getProfilePathForId(id), QString::fromUtf8(yaml));
        {
            // The block destroys the Database before the folder override is dropped. put() is a
            // coroutine, and QCoro::waitFor runs it to its end while the database still lives.
            Database database(path("support"));
            Profile profile;
            profile.id = id;
            profile.label = QStringLiteral("Local");
            profile.autoUpdate = false;
            QCoro::waitFor(ProfilesDao(&database).put(profile));
        }
        qunsetenv("DRAVIK_SUPPORT_DIR");
        AppPath::reload();
    }
    void writeHostState(const Json &state)
    {
        QFile f(path("host-state.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(state.dump()));
    }
    // Gives null when the file does not open and a discarded value when its text is not whole
    // JSON, as parsing is told not to throw. Neither is an object, so callers test is_object()
    // before indexing.
    Json hostState() const
    {
        QFile f(path("host-state.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return Json::parse(f.readAll().toStdString(), nullptr, false);
    }
    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("DRAVIK_SUPPORT_DIR", path("support"));
        env.insert("DRAVIK_TEMP_DIR", path("tmp"));
        env.insert("DRAVIK_CACHE_DIR", path("cache"));
        env.insert("DRAVIK_HOST_STATE", path("host-state.json"));
        env.insert("XDG_CONFIG_HOME", path("xdg"));
        // Every outside address points at a closed local port.
        ASSERT_TRUE(writeLocalSecretsFile(path("secrets.json")));
        env.insert("DRAVIK_SECRETS_FILE", path("secrets.json"));
        env.insert("DRAVIK_HOST_TOOLS_DIR", QStringLiteral(DRAVIK_BINARY_DIR "/host-standins"));
        m_process.setProcessEnvironment(env);
        // Standard error joins standard output, so waitFor() finds a text whichever stream it was
        // written to.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(DRAVIK_BINARY_DIR "/bin/Dravik"), {});
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }
    // Waits until the output holds text.
    bool waitFor(const QString &text, int ms = 30000)
    {
        // The search covers everything read so far, so a text that arrived during an earlier wait
        // matches at once. Each round blocks up to 50 ms for new output; once the child has ended,
        // a call still collects what was left in the pipe.
        return QTest::qWaitFor(
            [&]() {
                m_process.waitForReadyRead(50);
                m_output += QString::fromUtf8(m_process.readAll());
                return m_output.contains(text);
            },
            ms);
    }
    // Holds only what waitFor() has read; it does not read from the process itself.
    QString output() const { return m_output; }
    QProcess &process() { return m_process; }

private:
    // Declared before m_process and so destroyed after it: the folder is removed only once the
    // process object is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
};

Json proxiedHostState()
{
    Json on = {{"server", "127.0.0.1"}, {"port", 7890}, {"enabled", true}};
    Json service = {{"name", "Wi-Fi"}, {"device", "en0"}, {"enabled", true}, {"web", on}, {"secureweb", on},
                    {"socks", on}, {"autoproxy", false}, {"bypass", Json::array()}, {"dns", Json::array()}};
    return Json{{"services", Json::array({service})}, {"defaultInterface", "en0"}, {"dnsNeedsAdmin", true},
                {"osascriptRefuse", false}, {"fail", Json::object()}, {"stat", Json::object()},
                {"adminPrompts", 0}, {"calls", Json::array()}};
}

// The store keeps "config" as the settings record's JSON text (a string
// value), as the settings save writes it.
Json startupStoredSettings(const Json &config)
{
    return Json{{"version", 1}, {"config", config.dump()}};
}

} // namespace

TEST(Startup, NewerDataVersionShowsTheErrorScreen)
{
    AppRun run;
    run.writePreferences({{"version", 2}});
    run.start();
    EXPECT_TRUE(run.waitFor("Local data version 2 is newer than 1.")) << run.output().toStdString();
    EXPECT_TRUE(run.waitFor("first frame")) << run.output().toStdString();
    // The stored data is left as it was.
    QFile f(run.path("support/shared_preferences.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(Json::parse(f.readAll().toStdString())["version"], 2);
}

TEST(Startup, SilentLaunchKeepsTheWindowHidden)
{
    AppRun run;
    run.writePreferences(startupStoredSettings({{"appSettingProps", {{"silentLaunch", true}}}}));
    run.start();
    EXPECT_TRUE(run.waitFor("silent launch: window stays hidden")) << run.output().toStdString();
    // Waiting for this later text first gives the next check its meaning: output() would lack
    // "first frame" anyway if nothing had been read yet.
    EXPECT_TRUE(run.waitFor("attached")) << run.output().toStdString();
    EXPECT_FALSE(run.output().contains("first frame"));
}

TEST(Startup, SigtermClearsTheSystemProxyAndExitsZero)
{
    // Each signal gets its own AppRun, thus a fresh folder and a proxy that is on again.
    for (int signal : {SIGTERM, SIGINT}) {
        AppRun run;
        run.writeHostState(proxiedHostState());
        run.start();
        ASSERT_TRUE(run.waitFor("first frame")) << run.output().toStdString();
        ::kill(static_cast<pid_t>(run.process().processId()), signal);
        ASSERT_TRUE(run.process().waitForFinished(20000));
        // The process has ended, so this only drains its remaining output. The result is ignored
        // because the full message is checked below.
        run.waitFor("cleaning up", 1000);
        // A process killed by the signal's default action would report CrashExit; NormalExit with
        // code 0 shows that the signal was handled.
        EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.process().exitCode(), 0);
        EXPECT_TRUE(run.output().contains(signal == SIGTERM ? "received SIGTERM, cleaning up..." : "received SIGINT, cleaning up..."))
            << run.output().toStdString();
        const Json state = run.hostState();
        ASSERT_TRUE(state.is_object());
        const Json &wifi = state["services"][0];
        EXPECT_FALSE(wifi["web"]["enabled"].get<bool>());
        EXPECT_FALSE(wifi["secureweb"]["enabled"].get<bool>());
        EXPECT_FALSE(wifi["socks"]["enabled"].get<bool>());
    }
}

// autoRun starts the proxy at start-up with the stand-in core beside the app,
// in TUN mode with a core the host reports as privileged: the system proxy
// is set on the stand-in services and the public resolver is added to the
// default service's DNS. SIGTERM clears the proxy, restores the DNS and the
// process ends with 0.
TEST(Startup, SigtermWhileConnectedClearsTheProxyAndDnsAndExitsZero)
{
    AppRun run;
    // Id 1 is the one currentProfileId selects below. The only proxy server is on the local
    // machine.
    run.writeProfile(1, "proxies:\n  - {name: a, type: socks5, server: 127.0.0.1, port: 9}\n"
                        "proxy-groups:\n  - {name: Pick, type: select, proxies: [a, DIRECT]}\n"
                        "rules:\n  - MATCH,Pick\n");
    // The proxies start switched off, so finding one enabled later proves that the app set it.
    Json state = proxiedHostState();
    for (const char *kind : {"web", "secureweb", "socks"})
        state["services"][0][kind]["enabled"] = false;
    state["services"][0]["dns"] = Json::array({"192.0.2.53"});
    // The key is the core's full path; the "s" in the mode is the set-user-ID bit, which with
    // owner root marks the core as privileged.
    state["stat"][DRAVIK_BINARY_DIR "/bin/dravikCore"] = "root:admin -rwsr-xr-x";
    run.writeHostState(state);
    run.writePreferences(startupStoredSettings(
        {{"currentProfileId", 1},
         {"appSettingProps", {{"autoRun", true}, {"autoCheckUpdate", false}, {"testUrl", "http://127.0.0.1:9/generate_204"}}},
         {"patchClashConfig", {{"tun", {{"enable", true}}}}}}));
    run.start();
    ASSERT_TRUE(run.waitFor("attached")) << run.output().toStdString();
    const bool applied = QTest::qWaitFor(
        [&]() {
            // Both conditions are tested on one snapshot of the file, so the wait ends only when
            // proxy and DNS are applied together: the DNS list grows from one entry to two.
            const Json s = run.hostState();
            return s.is_object() && s["services"][0]["web"]["enabled"] == true &&
                   s["services"][0]["dns"] == Json::array({"192.0.2.53", "223.5.5.5"});
        },
        30000);
    ASSERT_TRUE(applied) << run.output().toStdString() << run.hostState().dump();
    EXPECT_EQ(run.hostState()["services"][0]["web"]["server"], "127.0.0.1");

    ::kill(static_cast<pid_t>(run.process().processId()), SIGTERM);
    ASSERT_TRUE(run.process().waitForFinished(20000));
    run.waitFor("exit", 1000);
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process().exitCode(), 0);
    EXPECT_TRUE(run.output().contains("received SIGTERM, cleaning up...")) << run.output().toStdString();
    // A copy, not a reference: hostState() returns a temporary that is gone after this statement.
    const Json wifi = run.hostState()["services"][0];
    EXPECT_FALSE(wifi["web"]["enabled"].get<bool>());
    EXPECT_FALSE(wifi["secureweb"]["enabled"].get<bool>());
    EXPECT_FALSE(wifi["socks"]["enabled"].get<bool>());
    EXPECT_EQ(wifi["dns"], Json::array({"192.0.2.53"}));
}
