// The macOS command stand-ins keep their state in a file so tests of the
// system integration can check what was set; these tests pin their behaviour.
#include "foundation/host_command_runner.h"
#include "foundation/json.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary directory and so its own state file, which means that settings
// and recorded calls do not carry over from one test to the next.
class HostStandins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running.
        ASSERT_TRUE(dir.isValid());
        qputenv("DRAVIK_HOST_TOOLS_DIR", QByteArray(DRAVIK_BINARY_DIR "/host-standins"));
        qputenv("DRAVIK_HOST_STATE", dir.filePath(QStringLiteral("state.json")).toUtf8());
    }
    // Runs before the members are destroyed, so the variable is gone before the directory it
    // points into is removed. The tools directory stays set, being the same for each test.
    void TearDown() override { qunsetenv("DRAVIK_HOST_STATE"); }

    CommandResult run(const QString &program, const QStringList &args)
    {
        // Blocks the test body in a nested event loop until the command's coroutine has finished.
        return QCoro::waitFor(runner.run(program, args));
    }
    // Reads the file afresh on each call, so a Json taken earlier does not follow later commands.
    // The file must exist by then. The check is EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    Json state()
    {
        QFile f(dir.filePath(QStringLiteral("state.json")));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return json::parse(f.readAll());
    }
    // Replaces the whole file. A test that wants to keep what is recorded reads state() first,
    // changes that copy and writes it back. The file is closed on return, before the next command
    // starts.
    void writeState(const Json &j)
    {
        QFile f(dir.filePath(QStringLiteral("state.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::dumpBytes(j));
    }

    QTemporaryDir dir;
    ProcessCommandRunner runner;
};

} // namespace

TEST_F(HostStandins, NetworksetupListsServicesWithHeadingAndDisabledMark)
{
    auto r = run(QStringLiteral("/usr/sbin/networksetup"), {QStringLiteral("-listallnetworkservices")});
    ASSERT_TRUE(r.ok()) << r.err().toStdString();
    EXPECT_EQ(r.out(), QStringLiteral("An asterisk (*) denotes that a network service is disabled.\nWi-Fi\nThunderbolt Bridge\n*Bluetooth PAN\n"));
    auto order = run(QStringLiteral("networksetup"), {QStringLiteral("-listnetworkserviceorder")});
    EXPECT_TRUE(order.out().contains(QStringLiteral("(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n\n")));
}

TEST_F(HostStandins, NetworksetupKeepsProxySettingsAndRecordsCalls)
{
    const QString s = QStringLiteral("Wi-Fi");
    EXPECT_TRUE(run("networksetup", {"-setwebproxy", s, "127.0.0.1", "7890"}).ok());
    EXPECT_TRUE(run("networksetup", {"-setwebproxystate", s, "on"}).ok());
    EXPECT_TRUE(run("networksetup", {"-setproxybypassdomains", s, "localhost", "*.local"}).ok());
    // Wi-Fi is the first service in the list, hence index 0.
    Json wifi = state()["services"][0];
    // The port went in as the text "7890" and is kept as a number.
    EXPECT_EQ(wifi["web"]["port"], 7890);
    EXPECT_EQ(wifi["web"]["enabled"], true);
    EXPECT_EQ(wifi["bypass"], Json::array({"localhost", "*.local"}));
    // "Empty" is a keyword that clears the list, not a domain to bypass.
    EXPECT_TRUE(run("networksetup", {"-setproxybypassdomains", s, "Empty"}).ok());
    EXPECT_EQ(state()["services"][0]["bypass"], Json::array());
    // Four commands have run so far: the proxy, its state and the bypass list twice. Reading the
    // state file is not a call.
    EXPECT_EQ(state()["calls"].size(), 4u);
    EXPECT_EQ(state()["calls"][0], Json::array({"networksetup", "-setwebproxy", "Wi-Fi", "127.0.0.1", "7890"}));
    EXPECT_FALSE(run("networksetup", {"-setwebproxy", "Nope", "127.0.0.1", "1"}).ok());
}

TEST_F(HostStandins, FailSwitchesAndUnprivilegedDnsWrite)
{
    Json st = Json::object();
    // The key is the program and its first argument, the value the exit code to return. Only that
    // option fails: -setwebproxy below still succeeds.
    st["fail"] = {{"networksetup -setsecurewebproxy", 3}};
    writeState(st);
    EXPECT_EQ(run("networksetup", {"-setsecurewebproxy", "Wi-Fi", "127.0.0.1", "1"}).exitCode, 3);
    EXPECT_TRUE(run("networksetup", {"-setwebproxy", "Wi-Fi", "127.0.0.1", "1"}).ok());

    // Without administrator privileges the DNS write fails and changes nothing, so the getter
    // still reports that no servers are set.
    EXPECT_FALSE(run("networksetup", {"-setdnsservers", "Wi-Fi", "1.1.1.1"}).ok());
    EXPECT_EQ(run("networksetup", {"-getdnsservers", "Wi-Fi"}).out(), QStringLiteral("There aren't any DNS Servers set on Wi-Fi.\n"));
}

TEST_F(HostStandins, OsascriptRunsTheUnquotedCommandWithPrivilegesOrRefuses)
{
    const QString command = QStringLiteral("/usr/sbin/networksetup -setdnsservers 'Wi-Fi' '223.5.5.5' '8.8.8.8'");
    QString escaped = command;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before each quote would be doubled too and the quote would end the AppleScript string early.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    const QString script = QStringLiteral("do shell script \"%1\" with administrator privileges").arg(escaped);
    EXPECT_TRUE(run("osascript", {"-e", script}).ok());
    // The arguments arrive without their single quotes, one address per line.
    EXPECT_EQ(run("networksetup", {"-getdnsservers", "Wi-Fi"}).out(), QStringLiteral("223.5.5.5\n8.8.8.8\n"));
    EXPECT_EQ(state()["adminPrompts"], 1);

    // Start from the current state so that only the refusal is added.
    Json st = state();
    st["osascriptRefuse"] = true;
    writeState(st);
    auto refused = run("osascript", {"-e", script});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err().contains(QStringLiteral("User canceled")));
}

TEST_F(HostStandins, RouteAndStatAnswerAsTheHostWould)
{
    EXPECT_TRUE(run("route", {"-n", "get", "default"}).out().contains(QStringLiteral("  interface: en0\n")));
    const QString core = dir.filePath(QStringLiteral("dravikCore"));
    // The file has to exist for stat, and its content does not matter.
    QFile f(core);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto before = run("stat", {"-f", "%Su:%Sg %Sp", core});
    ASSERT_TRUE(before.ok());
    EXPECT_FALSE(before.out().contains(QStringLiteral("rws")));
    // chown/chmod work only through the administrator shell, as on the host.
    EXPECT_FALSE(run("chmod", {"+sx", core}).ok());
    // Both %1 markers are filled by the single arg() call, and && runs chmod only if chown
    // succeeded.
    const QString script = QStringLiteral("do shell script \"chown root:admin '%1' && chmod +sx '%1'\" with administrator privileges").arg(core);
    EXPECT_TRUE(run("osascript", {"-e", script}).ok());
    // The s in the owner's triple is the setuid bit, which was absent before.
    EXPECT_EQ(run("stat", {"-f", "%Su:%Sg %Sp", core}).out().trimmed(), QStringLiteral("root:admin -rwsr-xr-x"));
}

// A slow host: every call waits before it acts, a command named under
// "delays" its own time (the administrator prompt answered slowly).
TEST_F(HostStandins, ASlowHostWaitsBeforeEachCallActs)
{
    // Run one command before any delay is set, so that there is a state file to read and extend.
    ASSERT_TRUE(run("networksetup", {"-listallnetworkservices"}).ok());
    Json s = state();
    s["delayMs"] = 300;
    // The entry for osascript replaces the general 300 ms for that command; others keep the
    // general delay.
    s["delays"] = {{"osascript", 900}};
    writeState(s);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(run("networksetup", {"-setwebproxystate", "Wi-Fi", "on"}).ok());
    // Only a lower bound is checked, since starting the process adds time that varies.
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(state()["services"][0]["web"]["enabled"], true);
    timer.restart();
    ASSERT_TRUE(run("osascript", {"-e", "do shell script \"/usr/sbin/networksetup -setdnsservers 'Wi-Fi' 9.9.9.9\" with administrator privileges"}).ok());
    // The prompt, then the privileged command as a call of its own.
    EXPECT_GE(timer.elapsed(), 900 + 300);
    EXPECT_EQ(state()["services"][0]["dns"], Json::array({"9.9.9.9"}));
}
