// System proxy, system DNS and host facts, against the host-command stand-ins
// (real processes keeping their state in a file) or a scripted runner.
#include "common/preferences.h"
#include "core/system/host_system.h"
#include "core/system/network_cleanup.h"
#include "core/system/proxy_manager.h"
#include "core/system/system_dns.h"
#include "proxy/system_proxy.h"
#include "support/fake_command_runner.h"
#include "support/log_capture.h"
#include "support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using sysproxy::MacosProxyCommands;

namespace {

// Flattens each command to one line for comparison. Argument borders are lost in the join, so a
// check that depends on them, such as the one on the bypass list, compares the arguments directly.
QStringList lines(const QList<sysproxy::ProxyCommand> &commands)
{
    QStringList out;
    for (const auto &c : commands)
        out << (QStringList{c.executable} + c.arguments).join(QLatin1Char(' '));
    return out;
}

// Runs the real stand-ins with a private state file.
class StandinHost {
public:
    StandinHost()
    {
        qputenv("DRAVIK_HOST_TOOLS_DIR", QByteArray(DRAVIK_BINARY_DIR "/host-standins"));
        qputenv("DRAVIK_HOST_STATE", statePath().toUtf8());
    }
    ~StandinHost()
    {
        // The tools folder is pointed back at the full set because withoutTools() may have left it
        // on a folder inside dir, which disappears with this object.
        qunsetenv("DRAVIK_HOST_STATE");
        qputenv("DRAVIK_HOST_TOOLS_DIR", QByteArray(DRAVIK_BINARY_DIR "/host-standins"));
    }
    // From now on the given commands cannot be started at all: the tools
    // folder holds every other stand-in only.
    void withoutTools(const QStringList &missing) const
    {
        const QDir standins(QStringLiteral(DRAVIK_BINARY_DIR "/host-standins"));
        const QString tools = dir.filePath(QStringLiteral("tools"));
        QDir(tools).removeRecursively();
        QDir().mkpath(tools);
        for (const QString &name : standins.entryList(QDir::Files | QDir::Executable))
            if (!missing.contains(name))
                QFile::link(standins.filePath(name), QDir(tools).filePath(name));
        qputenv("DRAVIK_HOST_TOOLS_DIR", QFile::encodeName(tools));
    }
    // The calls recorded so far, as "command arg ..." lines.
    QStringList calls() const
    {
        // Each recorded call is an array of strings. Joining it with spaces makes it easy to
        // search, but a service name with a space, such as Bluetooth PAN, then looks like two
        // arguments.
        QStringList out;
        const Json recorded = state()["calls"];
        for (const Json &call : recorded) {
            QStringList parts;
            for (const Json &part : call)
                parts << part.get<QString>();
            out << parts.join(QLatin1Char(' '));
        }
        return out;
    }
    QString statePath() const { return dir.filePath(QStringLiteral("host.json")); }
    Json state() const
    {
        // The file is read afresh each time, so a value taken earlier does not follow later
        // commands. Before a first command has written the file, the state is an empty object.
        QFile f(statePath());
        return f.open(QIODevice::ReadOnly) ? json::parse(f.readAll()) : Json::object();
    }
    void setState(const Json &j) const
    {
        QFile f(statePath());
        f.open(QIODevice::WriteOnly);
        f.write(json::dumpBytes(j));
    }
    void patch(const char *key, const Json &value) const
    {
        // Reads, changes one top-level key and writes all back, which keeps the services and the
        // recorded calls as they were.
        Json s = state();
        s[key] = value;
        setState(s);
    }
    QTemporaryDir dir;
};

// Covers the awkward parts of the real listing: a heading that is no service, a disabled service
// marked with an asterisk, a name padded with spaces and empty lines at the end.
CommandResult listing() { return FakeCommandRunner::success("An asterisk (*) denotes that a network service is disabled.\nWi-Fi\n*Off\n  USB LAN  \n\n"); }

} // namespace

TEST(SystemProxyCommands, StartAndStopLinesPerService)
{
    // The addresses and the bypass list are set before the three switches go on, so no proxy is
    // enabled with an old address. An empty bypass list is written as the word Empty, which clears
    // it.
    EXPECT_EQ(lines(MacosProxyCommands::buildStart(QStringLiteral("Wi-Fi"), 7890, {})),
              (QStringList{"/usr/sbin/networksetup -setwebproxy Wi-Fi 127.0.0.1 7890",
                           "/usr/sbin/networksetup -setsecurewebproxy Wi-Fi 127.0.0.1 7890",
                           "/usr/sbin/networksetup -setsocksfirewallproxy Wi-Fi 127.0.0.1 7890",
                           "/usr/sbin/networksetup -setproxybypassdomains Wi-Fi Empty",
                           "/usr/sbin/networksetup -setwebproxystate Wi-Fi on",
                           "/usr/sbin/networksetup -setsecurewebproxystate Wi-Fi on",
                           "/usr/sbin/networksetup -setsocksfirewallproxystate Wi-Fi on"}));
    // A stop takes five commands per service. It also turns automatic proxy setup off, but it
    // leaves host and port in place, so a cleared service still shows its last port.
    EXPECT_EQ(lines(MacosProxyCommands::buildStop(QStringLiteral("Wi-Fi"))),
              (QStringList{"/usr/sbin/networksetup -setautoproxystate Wi-Fi off", "/usr/sbin/networksetup -setwebproxystate Wi-Fi off",
                           "/usr/sbin/networksetup -setsecurewebproxystate Wi-Fi off",
                           "/usr/sbin/networksetup -setsocksfirewallproxystate Wi-Fi off",
                           "/usr/sbin/networksetup -setproxybypassdomains Wi-Fi Empty"}));
    const auto bypass = MacosProxyCommands::buildProxyBypass(QStringLiteral("S"), {"a.com", "b.com", "*.local"});
    EXPECT_EQ(bypass.arguments, (QStringList{"-setproxybypassdomains", "S", "a.com", "b.com", "*.local"}));
    EXPECT_EQ(MacosProxyCommands::parseNetworkServices(listing().out()), (QStringList{"Wi-Fi", "USB LAN"}));
    // With the flag set, disabled services are kept and lose their asterisk: "*Off" gives "Off"
    // and "* Spaced" gives "Spaced". A line with the asterisk alone names nothing and is dropped.
    EXPECT_EQ(MacosProxyCommands::parseNetworkServices(listing().out() + QStringLiteral("* Spaced\n*\n"), true),
              (QStringList{"Wi-Fi", "Off", "USB LAN", "Spaced"}));
}

TEST(SystemProxy, FailingCommandStopsTheStartButNotTheStop)
{
    QTemporaryDir support;
    FakeCommandRunner fake;
    int setCalls = 0;
    fake.setHandler([&](const QString &, const QStringList &args) {
        if (args.first() == QLatin1String("-listallnetworkservices"))
            return listing();
        // The two failures hit different halves of the test. -setsecurewebproxy is used by the
        // start only and cuts it short at the first service; -setwebproxystate fails for Wi-Fi
        // alone, so the stop fails there and must still go on to the others.
        if (args.first() == QLatin1String("-setsecurewebproxy") || (args.first() == QLatin1String("-setwebproxystate") && args[1] == QLatin1String("Wi-Fi")))
            return FakeCommandRunner::failure(1);
        ++setCalls;
        return FakeCommandRunner::success();
    });
    NetworkCleanup cleanup(support.path());
    EXPECT_FALSE(QCoro::waitFor(cleanup.startSystemProxy(7890, {})));
    EXPECT_EQ(fake.calls.size(), 3); // list, web proxy, the failing secure-web proxy
    EXPECT_TRUE(cleanup.hasStaleProxyMarker()) << "a cut-short start must be recoverable";

    fake.calls.clear();
    EXPECT_FALSE(QCoro::waitFor(cleanup.stopSystemProxy()));
    // One listing, then five commands for each of Wi-Fi, Off and USB LAN: 16 calls, although one
    // of them fails.
    EXPECT_EQ(fake.calls.size(), 1 + 5 + 5 + 5) << "every service is still cleared, the disabled one too";
    EXPECT_TRUE(cleanup.hasStaleProxyMarker()) << "a failed stop keeps the marker";

    fake.calls.clear();
    // 0 and 65536 lie just outside the valid ports 1 to 65535. Both are refused before the
    // services are even listed, so no call is recorded.
    EXPECT_FALSE(QCoro::waitFor(cleanup.startSystemProxy(0, {})));
    EXPECT_FALSE(QCoro::waitFor(sysproxy::proxy().startProxy(65536, {})));
    EXPECT_TRUE(fake.calls.isEmpty());
}

TEST(SystemProxy, NoServicesIsAFailure)
{
    FakeCommandRunner fake;
    // Every command fails here, the listing included. With no services to work on, both directions
    // must report false rather than count an empty loop as a success.
    fake.setHandler([](const QString &, const QStringList &) { return FakeCommandRunner::failure(1); });
    EXPECT_FALSE(QCoro::waitFor(sysproxy::proxy().startProxy(7890, {})));
    EXPECT_FALSE(QCoro::waitFor(sysproxy::proxy().stopProxy()));
}

TEST(SystemProxy, StartStopAndRecoveryAgainstTheStandins)
{
    StandinHost host;
    QTemporaryDir support;
    NetworkCleanup cleanup(support.path());
    ASSERT_TRUE(QCoro::waitFor(cleanup.startSystemProxy(7892, {"localhost", "*.local"})));
    EXPECT_TRUE(cleanup.hasStaleProxyMarker());
    QFile marker(cleanup.markerPath());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), QByteArray("1"));
    for (int i : {0, 1}) {
        const Json service = host.state()["services"][i];
        EXPECT_EQ(service["web"]["port"], 7892);
        EXPECT_EQ(service["socks"]["enabled"], true);
        EXPECT_EQ(service["bypass"], Json::array({"localhost", "*.local"}));
    }
    EXPECT_EQ(host.state()["services"][2]["web"]["enabled"], false) << "disabled services are left alone";

    // The process "crashes" here; the next run finds the marker.
    SystemDnsCoordinator dns(DnsRecordStore{});
    // The same cleanup object plays the next run: the recovery goes by the marker on disk, so
    // nothing has to be carried over in memory.
    QCoro::waitFor(cleanup.recoverFromAbnormalExit(&dns));
    EXPECT_FALSE(cleanup.hasStaleProxyMarker());
    EXPECT_FALSE(dns.isShutdown()) << "the recovery restores the DNS, it does not end its coordination";
    const Json wifi = host.state()["services"][0];
    EXPECT_EQ(wifi["web"]["enabled"], false);
    EXPECT_EQ(wifi["bypass"], Json::array());
    bool flushed = false;
    // A copy is taken first, because state() returns a temporary and the loop needs the array
    // inside it to stay alive.
    const Json after = host.state();
    for (const Json &call : after["calls"])
        flushed |= call[0] == "dscacheutil";
    EXPECT_TRUE(flushed);
}

TEST(SystemProxy, RecoveryWithoutMarkerDoesNothing)
{
    QTemporaryDir support;
    FakeCommandRunner fake;
    SystemDnsCoordinator dns(DnsRecordStore{});
    NetworkCleanup cleanup(support.path());
    // Without a marker the last run ended in order, and the proxy settings now in force may be the
    // user's own. Not one command may run, not even the listing.
    QCoro::waitFor(cleanup.recoverFromAbnormalExit(&dns));
    EXPECT_TRUE(fake.calls.isEmpty());
    EXPECT_FALSE(dns.isShutdown());
}

namespace {

// Stands for the preferences across several runs. The three functions of the store work on this
// object's value, so a record written by one coordinator is there for the next one.
struct MemoryStore {
    std::optional<QString> value;
    DnsRecordStore store()
    {
        return DnsRecordStore{[this] { return value; }, [this](const QString &v) { value = v; }, [this] { value.reset(); }};
    }
};

} // namespace

TEST(SystemDns, AppendsFallbackAndRestoresAcrossTwoRuns)
{
    StandinHost host;
    MemoryStore prefs;
    {
        SystemDnsCoordinator first(prefs.store());
        QCoro::waitFor(first.sync(true));
        // The service had no servers of its own, so the patched list holds the fallback alone.
        EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"223.5.5.5"}));
        EXPECT_EQ(host.state()["adminPrompts"], 1) << "the unprivileged write failed, one prompt";
        ASSERT_TRUE(prefs.value.has_value());
        // The record keeps the list from before the patch, here an empty one, not the list just
        // written. It is what the next run needs in order to undo the change.
        EXPECT_EQ(*prefs.value, QStringLiteral(R"({"service":"Wi-Fi","servers":[]})"));
        // The run ends without restoring.
    }
    // This coordinator knows of the patch only through the stored record. Not wanting the DNS
    // patched is enough to make it restore and then drop that record.
    SystemDnsCoordinator second(prefs.store());
    QCoro::waitFor(second.sync(false));
    EXPECT_EQ(host.state()["services"][0]["dns"], Json::array());
    EXPECT_FALSE(prefs.value.has_value());
    bool wroteEmpty = false;
    const Json after = host.state();
    // An empty server list cannot be passed as no argument at all, so the restore writes the word
    // Empty. It goes through the administrator prompt, as the patch did.
    for (const Json &call : after["calls"])
        wroteEmpty |= call == Json::array({"osascript", "-e", "do shell script \"/usr/sbin/networksetup -setdnsservers 'Wi-Fi' Empty\" with administrator privileges"});
    EXPECT_TRUE(wroteEmpty);
}

TEST(SystemDns, ARunAfterARecoveryStillPatchesTheDns)
{
    StandinHost host;
    QTemporaryDir support;
    MemoryStore prefs;
    {
        // The earlier run patched the DNS and set the proxy, then died.
        SystemDnsCoordinator first(prefs.store());
        QCoro::waitFor(first.sync(true));
        ASSERT_EQ(host.state()["services"][0]["dns"], Json::array({"223.5.5.5"}));
        NetworkCleanup cleanup(support.path());
        // Neither object undoes its work when it goes out of scope, so the block leaves behind
        // what a crash would: patched DNS, the proxy on, a marker and a stored record.
        ASSERT_TRUE(QCoro::waitFor(cleanup.startSystemProxy(7892, {})));
    }
    // This run wants the DNS patched; its start-up finds the marker.
    SystemDnsCoordinator dns(prefs.store());
    auto cleanup = std::make_shared<NetworkCleanup>(support.path());
    {
        ProxyManager manager(cleanup, &dns);
        // Not awaited on purpose: the wish arrives while the recovery queued by the manager's
        // constructor is still pending, as at a real start-up. idle() and then resync() wait for
        // both to finish.
        dns.sync(true);
        QCoro::waitFor(manager.idle()); // the recovery, the first job
        EXPECT_FALSE(cleanup->hasStaleProxyMarker());
        QCoro::waitFor(dns.resync());
        EXPECT_FALSE(dns.isShutdown());
        EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"223.5.5.5"})) << "patched again after the restore";
        // Later changes are still followed: off restores, on patches again.
        QCoro::waitFor(dns.sync(false));
        EXPECT_EQ(host.state()["services"][0]["dns"], Json::array());
        QCoro::waitFor(dns.sync(true));
        EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"223.5.5.5"}));
        QCoro::waitFor(manager.idle());
    }
    // The shutdown follows the manager's end and a sync(true), and must still put back the
    // original empty list: neither the recovery nor the repeated patching may have replaced the
    // record of it.
    QCoro::waitFor(dns.shutdown());
    EXPECT_EQ(host.state()["services"][0]["dns"], Json::array());
}

// After a crash with the DNS patched, a run that wants it patched keeps it:
// the repair of the proxy does not put the old servers back only to patch
// them again once its slow proxy commands are done (the DNS stayed unpatched
// for seconds), while a run that does not want it gets them back.
namespace {

// One case per test: the manager's last clearing, queued at its
// destruction, still runs host commands after the case ends.
void repairAfterACrash(const bool wanted)
{
    {
        StandinHost host;
        QTemporaryDir support;
        MemoryStore prefs;
        // Through the stand-ins' lock: host commands still running from an
        // earlier test would otherwise overwrite a direct write.
        qputenv("DRAVIK_HOST_PRIVILEGED", "1");
        QCoro::waitFor(HostCommandRunner::instance().run("networksetup", {"-setdnsservers", "Wi-Fi", "192.0.2.53"}));
        qunsetenv("DRAVIK_HOST_PRIVILEGED");
        {
            SystemDnsCoordinator first(prefs.store());
            QCoro::waitFor(first.sync(true));
            NetworkCleanup cleanup(support.path());
            ASSERT_TRUE(QCoro::waitFor(cleanup.startSystemProxy(7892, {})));
        }
        // The fallback is appended behind the existing server, not put in its place.
        ASSERT_EQ(host.state()["services"][0]["dns"], Json::array({"192.0.2.53", "223.5.5.5"}));
        // Marks where the preparation ends, so that the writes made by the first run are not
        // counted against the repair.
        const qsizetype callsBefore = host.calls().size();

        SystemDnsCoordinator dns(prefs.store());
        auto cleanup = std::make_shared<NetworkCleanup>(support.path());
        {
            ProxyManager manager(cleanup, &dns);
            // The wish is given before the repair gets to run, so the repair can tell whether a
            // restore would only have to be undone. resync() after idle() then settles what the
            // repair left open.
            dns.sync(wanted);
            QCoro::waitFor(manager.idle());
            QCoro::waitFor(dns.resync());
        }
        QStringList writes;
        // Only direct networksetup calls count. The prompt's osascript call carries the same
        // option in its text but begins with another command.
        for (const QString &call : host.calls().mid(callsBefore))
            if (call.contains(QStringLiteral("-setdnsservers")) && call.startsWith(QStringLiteral("networksetup")))
                writes << call;
        if (wanted) {
            EXPECT_TRUE(writes.isEmpty()) << writes.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"192.0.2.53", "223.5.5.5"}));
            ASSERT_TRUE(prefs.value.has_value()) << "the servers to restore at the exit are kept";
            // The record still names the original server alone. Had the repair read the patched
            // list again as the original, the fallback would stay in the settings for good.
            EXPECT_EQ(*prefs.value, QStringLiteral(R"({"service":"Wi-Fi","servers":["192.0.2.53"]})"));
        } else {
            EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"192.0.2.53"}));
            EXPECT_FALSE(prefs.value.has_value());
        }
        // Both cases end alike: the shutdown restores from the kept record, or finds the restore
        // already done and leaves the server as it is.
        QCoro::waitFor(dns.shutdown());
        EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"192.0.2.53"})) << wanted;
    }
}

} // namespace

TEST(SystemDns, TheRepairAfterACrashConvergesWithoutARestoreRound) { repairAfterACrash(true); }

TEST(SystemDns, TheRepairAfterACrashRestoresWhatIsNotWanted) { repairAfterACrash(false); }

// The start holds back restores until it has settled whether it connects:
// a start after a crash that connects again never restores the DNS on the
// way (no administrator prompt, no seconds unpatched); one that does not
// connect restores it when it settles.
TEST(SystemDns, TheStartHoldsRestoresBackUntilItSettles)
{
    // Each outcome gets a fresh host and store, since the first round's final restore would leave
    // nothing patched for the second.
    for (const bool connects : {true, false}) {
        StandinHost host;
        MemoryStore prefs;
        {
            SystemDnsCoordinator first(prefs.store());
            QCoro::waitFor(first.sync(true));
        }
        ASSERT_EQ(host.state()["services"][0]["dns"], Json::array({"223.5.5.5"}));
        // The first run has already caused a prompt, so the check below compares with this count
        // instead of with zero.
        const int prompts = host.state()["adminPrompts"].get<int>();

        SystemDnsCoordinator dns(prefs.store());
        // Must come before the first sync(false), which would otherwise restore at once. All three
        // calls that follow could trigger a restore, and each is awaited to show that it is held
        // back.
        dns.deferRestoresUntilSettled();
        QCoro::waitFor(dns.sync(false)); // the start: not connected yet
        QCoro::waitFor(dns.restoreSaved()); // the crash repair
        QCoro::waitFor(dns.resync());
        EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"223.5.5.5"})) << "nothing restored while the start settles";
        // The wish to patch arrives before settle(), so by then there is nothing left to restore.
        // Without it, settle() carries out the restore that was held back.
        if (connects)
            QCoro::waitFor(dns.sync(true));
        QCoro::waitFor(dns.settle());
        if (connects) {
            EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"223.5.5.5"}));
            EXPECT_EQ(host.state()["adminPrompts"].get<int>(), prompts) << "kept patched without a prompt";
        } else {
            EXPECT_EQ(host.state()["services"][0]["dns"], Json::array());
            EXPECT_FALSE(prefs.value.has_value());
        }
        // After the start, not wanted restores at once again.
        QCoro::waitFor(dns.sync(false));
        // The holding back ends with settle(): this sync restores directly in the round that
        // connected and changes nothing in the other, where the list is already empty.
        EXPECT_EQ(host.state()["services"][0]["dns"], Json::array()) << connects;
    }
}

TEST(SystemDns, ServersAlreadyHoldingFallbackAreNeverWritten)
{
    StandinHost host;
    Json st = host.state();
    host.setState(Json::object());
    QCoro::waitFor(HostCommandRunner::instance().run("networksetup", {"-listallnetworkservices"}));
    st = host.state();
    st["services"][0]["dns"] = {"1.1.1.1", "223.5.5.5"};
    // Drops the listing call above, so that the loop below sees only what the coordinator ran.
    st["calls"] = Json::array();
    host.setState(st);
    MemoryStore prefs;
    SystemDnsCoordinator dns(prefs.store());
    QCoro::waitFor(dns.sync(true));
    // A record is held although nothing was written: it names the list as found, fallback
    // included, so a later restore would not take away a server the user had set.
    ASSERT_TRUE(dns.heldRecord().has_value());
    EXPECT_EQ(dns.heldRecord()->servers, (QStringList{"1.1.1.1", "223.5.5.5"}));
    const Json after = host.state();
    for (const Json &call : after["calls"])
        EXPECT_NE(call[1], "-setdnsservers");
    // After shutdown nothing more happens.
    QCoro::waitFor(dns.shutdown());
    // The count is taken after the shutdown because that may run commands itself. From here even a
    // sync(true) must add none.
    const auto calls = host.state()["calls"].size();
    QCoro::waitFor(dns.sync(true));
    EXPECT_EQ(host.state()["calls"].size(), calls);
}

TEST(SystemDns, CancelledPromptKeepsTheRecordAndMissingRouteSkips)
{
    StandinHost host;
    MemoryStore prefs;
    // A record left by an earlier run makes sync(false) attempt a restore, and the refused prompt
    // then makes that restore fail. The record must survive in the store and in the coordinator
    // for a later try.
    prefs.value = QStringLiteral(R"({"service":"Wi-Fi","servers":["9.9.9.9"]})");
    host.patch("osascriptRefuse", true);
    SystemDnsCoordinator dns(prefs.store());
    QCoro::waitFor(dns.sync(false));
    EXPECT_TRUE(prefs.value.has_value()) << "the servers to restore are not lost";
    EXPECT_TRUE(dns.heldRecord().has_value());

    host.patch("osascriptRefuse", false);
    host.patch("defaultInterface", nullptr);
    SystemDnsCoordinator other(MemoryStore{}.store());
    // Without a default interface there is no service to name. That is an ordinary answer, given
    // as an empty optional, unlike a command that cannot be started.
    EXPECT_EQ(QCoro::waitFor(macos::defaultServiceName()), std::nullopt);
}

TEST(SystemDns, RecordReaderIsTolerant)
{
    // A record is refused as a whole when it is no object, names no service or has servers that
    // are not a list. A restore from any of these would have no clear target or content.
    EXPECT_FALSE(SystemDnsRecord::fromJson(Json::array()).has_value());
    EXPECT_FALSE(SystemDnsRecord::fromJson(json::parse(QByteArray(R"({"service":"","servers":[]})"))).has_value());
    EXPECT_FALSE(SystemDnsRecord::fromJson(json::parse(QByteArray(R"({"service":"A","servers":"x"})"))).has_value());
    // Single bad entries do not spoil the record: the number and the null are skipped and the one
    // string is kept.
    const auto record = SystemDnsRecord::fromJson(json::parse(QByteArray(R"({"service":"A","servers":["1.1.1.1",2,null]})")));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->servers, QStringList{"1.1.1.1"});
    EXPECT_EQ(record->toString(), QStringLiteral("SystemDnsRecord(A, [1.1.1.1])"));
}

TEST(HostSystem, StatAnswersDecidePrivilege)
{
    struct Case { const char *out; bool admin; };
    // What counts is root as the owner together with the s in the owner's part of the mode. Both
    // groups, admin and wheel, pass, and blanks around the answer are ignored. An empty answer
    // means not privileged.
    const Case cases[] = {{"root:admin -rwsr-xr-x", true}, {"  root:wheel -rwsr-x---  \n", true}, {"root:admin -rwxr-xr-x", false},
                          {"staff:admin -rwsr-xr-x", false}, {"", false}};
    FakeCommandRunner fake;
    System system;
    for (const auto &c : cases) {
        fake.setHandler([&](const QString &, const QStringList &) { return FakeCommandRunner::success(c.out); });
        EXPECT_EQ(QCoro::waitFor(system.checkIsAdmin()), c.admin) << c.out;
    }
    // The arguments ask stat for owner, group and mode in the form the cases above imitate.
    EXPECT_EQ(fake.calls.last().second, (QStringList{"-f", "%Su:%Sg %Sp", system.corePath()}));
}

TEST(HostSystem, QuotingForShellAndAppleScript)
{
    // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
    // quote added and the text opened again: A's becomes A'\''s.
    EXPECT_EQ(shellSingleQuote(QStringLiteral("/A's/core")), QStringLiteral("'/A'\\''s/core'"));
    // Backslashes have to be doubled as well as the quotes escaped; otherwise a backslash already
    // in the text would join with the character after it.
    EXPECT_EQ(appleScriptEscape(QStringLiteral("a\\b \"c\"")), QStringLiteral("a\\\\b \\\"c\\\""));
}

TEST(HostSystem, ConcurrentAuthorizationsShareOnePromptAndNeedTheRightDigest)
{
    StandinHost host;
    // The apostrophe and the space make the path break any command that is put together without
    // quoting.
    const QString core = host.dir.filePath(QStringLiteral("it's dravikCore"));
    {
        // The inner scope closes the file, which flushes it, before the digest of its content is
        // taken.
        QFile f(core);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("core binary");
    }
    const QString manifest = host.dir.filePath(QStringLiteral("manifest.json"));
    auto writeManifest = [&](const QByteArray &digest) {
        QFile f(manifest);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"coreSha256\":\"" + digest + "\"}");
    };
    System system;
    system.setCorePath(core);
    system.setManifestPath(manifest);

    // The digest has the right length but belongs to other content, so the comparison itself must
    // refuse it. The refusal comes before the prompt, as the count of 0 shows.
    writeManifest(QByteArray(64, 'a'));
    EXPECT_EQ(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::error);
    EXPECT_EQ(host.state().value("adminPrompts", 0), 0) << "a core that is not ours is never made privileged";

    writeManifest(QCryptographicHash::hash("core binary", QCryptographicHash::Sha256).toHex());
    AuthorizeCode a = AuthorizeCode::none, b = AuthorizeCode::none;
    int done = 0;
    // The captures live in this lambda, not in the coroutine, so call has to outlive both tasks.
    // Waiting for done == 2 ensures it.
    auto call = [&](AuthorizeCode *out) -> QCoro::Task<> {
        *out = co_await system.authorizeCore();
        ++done;
    };
    // A QCoro task runs at once up to its first suspension, so both calls are under way before the
    // event loop turns and the second meets the first one's attempt.
    auto t1 = call(&a);
    auto t2 = call(&b);
    ASSERT_TRUE(testutil::waitUntil([&] { return done == 2; }, 20000));
    EXPECT_EQ(a, AuthorizeCode::success);
    EXPECT_EQ(b, AuthorizeCode::success);
    EXPECT_EQ(host.state()["adminPrompts"], 1);
    // The owner is changed before the s bit is set, as a change of owner can clear that bit. The
    // path is quoted separately in each of the two commands.
    EXPECT_EQ(host.state()["lastAdminCommand"], "chown root:admin '" + core.toStdString().replace(core.indexOf('\''), 1, "'\\''") + "' && chmod +sx '" +
                                                    core.toStdString().replace(core.indexOf('\''), 1, "'\\''") + "'");
    EXPECT_TRUE(QCoro::waitFor(system.checkIsAdmin()));
    // With the core already privileged there is nothing to do, which is told apart from success by
    // none.
    EXPECT_EQ(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::none);
}

TEST(HostSystem, VersionFallsBackAndHomeAccessNeedsAUser)
{
    FakeCommandRunner fake;
    System system;
    // A reader that throws must not fail init(); it falls back to a number that is not negative.
    system.setVersionReader([]() -> int { throw MessageException(QStringLiteral("no device info")); });
    EXPECT_GE(QCoro::waitFor(system.init()), 0);
    system.setVersionReader([] { return 14; });
    EXPECT_NE(QCoro::waitFor(system.init()), 14) << "the version is read once per process";

    // The real value is kept and put back at the end, because the environment is shared with the
    // tests that follow.
    const QByteArray user = qgetenv("USER");
    qunsetenv("USER");
    QCoro::waitFor(system.grantHomeDirAccess(QStringLiteral("/tmp/x")));
    // Without a user name there is nobody to grant access to, so the call returns without running
    // anything.
    EXPECT_TRUE(fake.calls.isEmpty());
    qputenv("USER", "alice");
    QCoro::waitFor(system.grantHomeDirAccess(QStringLiteral("/tmp/x")));
    ASSERT_EQ(fake.calls.size(), 1);
    // The two inherit rights pass the entry on to files and folders created below the path later.
    EXPECT_EQ(fake.calls[0].second[2], QStringLiteral("user:alice allow list,search,add_file,add_subdirectory,delete,delete_child,file_inherit,directory_inherit"));
    if (user.isEmpty())
        qunsetenv("USER");
    else
        qputenv("USER", user);
}

TEST(HostSystem, TheBuiltCoreMatchesTheManifestBesideIt)
{
    System system;
    // Compares the built core with the manifest that was generated for it. If one is rebuilt
    // without the other, the digests differ and an authorisation would be refused.
    system.setCorePath(testutil::binPath(QStringLiteral("dravikCore")));
    system.setManifestPath(testutil::binPath(QStringLiteral("manifest.json")));
    QFile core(system.corePath());
    ASSERT_TRUE(core.open(QIODevice::ReadOnly));
    EXPECT_EQ(system.expectedCoreDigest(), QString::fromLatin1(QCryptographicHash::hash(core.readAll(), QCryptographicHash::Sha256).toHex()));
}

// A start whose marker cannot be written sets nothing: a crash would
// otherwise leave the proxy on with nothing to repair it.
TEST(SystemProxy, AMarkerThatCannotBeWrittenFailsTheStart)
{
    QTemporaryDir support;
    FakeCommandRunner fake;
    LogCapture logs;
    NetworkCleanup cleanup(support.path());
    // Opening a folder for writing fails for any user, so the test does not depend on file
    // permissions.
    ASSERT_TRUE(QDir().mkpath(cleanup.markerPath())); // a folder where the marker file belongs
    EXPECT_FALSE(QCoro::waitFor(cleanup.startSystemProxy(7890, {})));
    // Not even the listing ran, so the marker is written before the first host command.
    EXPECT_TRUE(fake.calls.isEmpty());
    bool logged = false;
    // Only the beginning of the line is compared, since the text after it varies with the
    // temporary folder.
    for (const auto &[level, line] : logs.lines)
        logged |= level == LogLevel::error && line.startsWith(QStringLiteral("[APP] system proxy not set: unable to write "));
    EXPECT_TRUE(logged);
}

// A service disabled while the proxy was on keeps the proxy unless the stop
// clears disabled services too.
TEST(SystemProxy, StopClearsServicesDisabledMeanwhile)
{
    StandinHost host;
    QTemporaryDir support;
    NetworkCleanup cleanup(support.path());
    ASSERT_TRUE(QCoro::waitFor(cleanup.startSystemProxy(7892, {})));
    Json state = host.state();
    ASSERT_EQ(state["services"][1]["web"]["enabled"], true);
    // Changes the state between start and stop: the service was set while enabled, and a stop that
    // lists only enabled services would now pass over it.
    state["services"][1]["enabled"] = false;
    host.setState(state);

    EXPECT_TRUE(QCoro::waitFor(cleanup.stopSystemProxy()));
    // Index 2 was disabled all along and never set. It is checked as well, since the stop covers
    // all services.
    for (int i : {0, 1, 2}) {
        const Json service = host.state()["services"][i];
        EXPECT_EQ(service["web"]["enabled"], false) << i;
        EXPECT_EQ(service["secureweb"]["enabled"], false) << i;
        EXPECT_EQ(service["socks"]["enabled"], false) << i;
    }
    EXPECT_FALSE(cleanup.hasStaleProxyMarker());
}

// An ordinary stop that fails keeps the marker, so the next start retries
// once; that recovery removes the marker whatever its stop gives, naming the
// failing service, so the run after it starts clean.
TEST(SystemProxy, AFailedStopIsRetriedByOneRecoveryOnly)
{
    StandinHost host;
    QTemporaryDir support;
    NetworkCleanup cleanup(support.path());
    ASSERT_TRUE(QCoro::waitFor(cleanup.startSystemProxy(7892, {})));
    // Patched in only after the start has succeeded. The key stops before the on or off, and makes
    // that command end with code 1 for Wi-Fi alone.
    host.patch("fail", {{"networksetup -setwebproxystate Wi-Fi", 1}});
    EXPECT_FALSE(QCoro::waitFor(cleanup.stopSystemProxy()));
    EXPECT_TRUE(cleanup.hasStaleProxyMarker());

    // Created after the failed stop, so the errors compared below come from the recovery only.
    LogCapture logs;
    {
        SystemDnsCoordinator dns(DnsRecordStore{});
        QCoro::waitFor(cleanup.recoverFromAbnormalExit(&dns));
        EXPECT_FALSE(dns.isShutdown()) << "the recovery restores the DNS and keeps following it";
    }
    EXPECT_FALSE(cleanup.hasStaleProxyMarker());
    // The failure on Wi-Fi does not end the loop over the services: the next one is cleared all
    // the same.
    EXPECT_EQ(host.state()["services"][1]["web"]["enabled"], false) << "the other services are cleared";
    EXPECT_TRUE(host.calls().contains(QStringLiteral("dscacheutil -flushcache")));
    QStringList errors;
    for (const auto &[level, line] : logs.lines)
        if (level == LogLevel::error)
            errors << line;
    EXPECT_EQ(errors, QStringList{QStringLiteral("[APP] recovering the system proxy failed on Wi-Fi; the marker was removed")});

    // The run after that finds no marker: no recovery, no flush.
    host.patch("calls", Json::array());
    SystemDnsCoordinator dns(DnsRecordStore{});
    QCoro::waitFor(cleanup.recoverFromAbnormalExit(&dns));
    EXPECT_FALSE(dns.isShutdown());
    EXPECT_TRUE(host.calls().isEmpty());
}

// The repair of a marker left behind is the first job of the manager's
// chain: the first apply waits for it, so the proxy ends on with its marker.
TEST(SystemProxy, TheRepairAtCreationRunsBeforeTheFirstApply)
{
    StandinHost host;
    QTemporaryDir support;
    auto cleanup = std::make_shared<NetworkCleanup>(support.path());
    // A marker without any proxy set is enough to make the manager's constructor queue a repair.
    ASSERT_TRUE(cleanup->markProxyActive());
    SystemDnsCoordinator dns(DnsRecordStore{});
    ProxyState running;
    running.isStart = true;
    running.systemProxy = true;
    running.port = 7892;
    {
        ProxyManager manager(cleanup, &dns);
        // Called right after the construction, while the repair is still pending. If the apply
        // overtook it, the repair would switch the new proxy off and remove its marker.
        manager.setProxyState(running);
        bool idle = false;
        // The pointers are passed as parameters because a coroutine copies those into its frame.
        // Captures would vanish with this temporary lambda at the end of the statement, while the
        // task still runs.
        auto waiting = [](ProxyManager *m, bool *flag) -> QCoro::Task<> {
            co_await m->idle();
            *flag = true;
        }(&manager, &idle);
        ASSERT_TRUE(testutil::waitUntil([&] { return idle; }, 20000));
        EXPECT_FALSE(dns.isShutdown()) << "the recovery restores the DNS and keeps following it";
        EXPECT_TRUE(cleanup->hasStaleProxyMarker());
        for (int i : {0, 1}) {
            const Json service = host.state()["services"][i];
            EXPECT_EQ(service["web"]["enabled"], true) << i;
            EXPECT_EQ(service["socks"]["enabled"], true) << i;
        }
        const QStringList calls = host.calls();
        const auto flush = calls.indexOf(QStringLiteral("dscacheutil -flushcache"));
        const auto firstSet = calls.indexOf(QStringLiteral("networksetup -setwebproxy Wi-Fi 127.0.0.1 7892"));
        // Only the recovery flushes the cache, so its place in the list marks the repair.
        // indexOf() gives -1 for a missing call, which would let the comparison below pass without
        // any flush.
        ASSERT_GE(flush, 0);
        EXPECT_LT(flush, firstSet);
    }
    // The manager's end clears the proxy after everything queued.
    ASSERT_TRUE(testutil::waitUntil([&] { return !cleanup->hasStaleProxyMarker(); }, 20000));
    EXPECT_EQ(host.state()["services"][0]["web"]["enabled"], false);
}

namespace {

// Keeps the lines in the order they were logged, so a test can check both their number and their
// text.
QStringList linesAt(const LogCapture &logs, LogLevel wanted)
{
    QStringList out;
    for (const auto &[level, line] : logs.lines)
        if (level == wanted)
            out << line;
    return out;
}

} // namespace

// A command that cannot be started is a failure of the job, not "no default
// service": logged at error level; the queue carries on.
TEST(SystemDns, ACommandThatCannotStartFailsTheJob)
{
    StandinHost host;
    host.withoutTools({QStringLiteral("networksetup")});
    MemoryStore prefs;
    SystemDnsCoordinator dns(prefs.store());
    LogCapture logs;
    QCoro::waitFor(dns.sync(true));
    const QStringList errors = linesAt(logs, LogLevel::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("[APP] System DNS update failed: /usr/sbin/networksetup could not be started"))) << errors[0].toStdString();
    for (const QString &warning : logs.warnings())
        EXPECT_FALSE(warning.contains(QStringLiteral("no default network service"))) << warning.toStdString();
    // The old servers could not be read, so no record may be stored: a later restore from it would
    // write a list that was never there.
    EXPECT_FALSE(prefs.value.has_value());

    host.withoutTools({});
    // The same coordinator is used again on purpose: the failed job must not block the ones queued
    // after it.
    QCoro::waitFor(dns.sync(true));
    EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"223.5.5.5"}));
}

// The exit's shutdown after the start-up recovery's (or a signal's) retries a
// restore that failed the first time.
TEST(SystemDns, ASecondShutdownRetriesAFailedRestore)
{
    StandinHost host;
    MemoryStore prefs;
    prefs.value = QStringLiteral(R"({"service":"Wi-Fi","servers":["9.9.9.9"]})");
    host.patch("osascriptRefuse", true);
    SystemDnsCoordinator dns(prefs.store());
    // The refused prompt makes this restore fail, and the record stays as the only trace of the
    // old servers.
    QCoro::waitFor(dns.shutdown());
    EXPECT_TRUE(prefs.value.has_value());

    host.patch("osascriptRefuse", false);
    // Being shut down already stops a sync() but not another shutdown(): as long as a record is
    // held, the restore is tried again.
    QCoro::waitFor(dns.shutdown());
    EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"9.9.9.9"}));
    EXPECT_FALSE(prefs.value.has_value());
    EXPECT_FALSE(dns.heldRecord().has_value());
    EXPECT_TRUE(dns.isShutdown());
}

// The running app's one coordinator keeps its record under the preference
// "system_dns_record" of the store installed at start-up.
TEST(SystemDns, TheSharedCoordinatorKeepsItsRecordInThePreferences)
{
    StandinHost host;
    QTemporaryDir support;
    Preferences preferences(support.path());
    // The shared coordinator reaches the preferences through this instance, so it has to be
    // installed before the first sync.
    Preferences::setInstance(&preferences);
    SystemDnsCoordinator &dns = systemDnsCoordinator();
    EXPECT_EQ(&dns, &systemDnsCoordinator());

    QCoro::waitFor(dns.sync(true));
    EXPECT_EQ(host.state()["services"][0]["dns"], Json::array({"223.5.5.5"}));
    // A new Preferences object on the same folder reads the record from disk, which shows that it
    // was saved and would outlast a crash.
    EXPECT_EQ(Preferences(support.path()).getString(QStringLiteral("system_dns_record")),
              QStringLiteral(R"({"service":"Wi-Fi","servers":[]})"));

    QCoro::waitFor(dns.shutdown());
    EXPECT_EQ(host.state()["services"][0]["dns"], Json::array());
    EXPECT_FALSE(Preferences(support.path()).contains(QStringLiteral("system_dns_record")));
    // The instance is a local object while the shared coordinator lives on, so the pointer is
    // taken back before the test ends.
    Preferences::setInstance(nullptr);

    // An unreadable record reads as none.
    Preferences damaged(support.path());
    // Text that is not valid JSON must read as no record rather than throw, and must not keep a
    // new record from being written over it.
    damaged.setString(QStringLiteral("system_dns_record"), QStringLiteral("{oops"));
    const DnsRecordStore store = preferencesDnsRecordStore([&]() -> Preferences & { return damaged; });
    EXPECT_EQ(store.read(), std::nullopt);
    store.write(QStringLiteral(R"({"service":"A","servers":["1.1.1.1"]})"));
    EXPECT_EQ(store.read(), QStringLiteral(R"({"service":"A","servers":["1.1.1.1"]})"));
    store.clear();
    EXPECT_FALSE(damaged.contains(QStringLiteral("system_dns_record")));
}

// A command of the authorisation that cannot be started fails the attempt
// for every waiting caller, logged at error level; an attempt that ends at
// once (an already privileged core) gives its result.
TEST(HostSystem, AnAuthorisationWhoseCommandCannotStartFailsForEveryCaller)
{
    StandinHost host;
    host.withoutTools({QStringLiteral("osascript")});
    const QString core = host.dir.filePath(QStringLiteral("dravikCore"));
    {
        QFile f(core);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("core binary");
        QFile m(host.dir.filePath(QStringLiteral("manifest.json")));
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write("{\"coreSha256\":\"" + QCryptographicHash::hash("core binary", QCryptographicHash::Sha256).toHex() + "\"}");
    }
    System system;
    system.setCorePath(core);
    system.setManifestPath(host.dir.filePath(QStringLiteral("manifest.json")));
    LogCapture logs;
    QStringList failures;
    int done = 0;
    auto call = [&]() -> QCoro::Task<> {
        // The exception is caught inside the coroutine so that done is raised either way;
        // otherwise the wait below would run into its time limit.
        try {
            co_await system.authorizeCore();
        } catch (const std::exception &e) {
            failures << exceptionText(e);
        }
        ++done;
    };
    auto t1 = call();
    auto t2 = call();
    ASSERT_TRUE(testutil::waitUntil([&] { return done == 2; }, 20000));
    // Both callers get the exception of the one shared attempt, yet it is logged once: two
    // failures, one error line.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("osascript could not be started"))) << failures[0].toStdString();
    const QStringList errors = linesAt(logs, LogLevel::error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("[APP] Core authorisation failed: osascript could not be started"))) << errors[0].toStdString();

    FakeCommandRunner fake;
    fake.setHandler([](const QString &, const QStringList &) { return FakeCommandRunner::success("root:admin -rwsr-xr-x"); });
    EXPECT_EQ(QCoro::waitFor(system.authorizeCore()), AuthorizeCode::none);
    // A default result stands for a command that never ran. checkIsAdmin() throws on it, whereas
    // an empty answer from a command that did run means not privileged.
    fake.setHandler([](const QString &, const QStringList &) { return CommandResult{}; }); // never started
    bool threw = false;
    auto check = [&]() -> QCoro::Task<> {
        try {
            co_await system.checkIsAdmin();
        } catch (const std::exception &) {
            threw = true;
        }
    };
    QCoro::waitFor(check());
    EXPECT_TRUE(threw);
}

// Jobs still queued when the manager goes run without it (they hold no
// pointer to it), and the clearing its end queues comes after them: the
// proxy ends off, not set again by a late apply.
TEST(SystemProxy, JobsQueuedBeforeTheManagerEndsRunAfterItAndTheClearComesLast)
{
    StandinHost host;
    QTemporaryDir support;
    auto cleanup = std::make_shared<NetworkCleanup>(support.path());
    ProxyState running;
    running.isStart = true;
    running.systemProxy = true;
    running.port = 7892;
    {
        // Without a coordinator the manager handles the proxy alone, so no DNS commands mix with
        // the calls searched below.
        ProxyManager manager(cleanup, nullptr);
        manager.setProxyState(running);
        running.port = 7893; // queued behind the first, started only after the manager is gone
        manager.setProxyState(running);
        manager.setGuardParams(ProxyGuardParams{7893, {}, 5});
    }
    const QString lastSet = QStringLiteral("networksetup -setwebproxy Wi-Fi 127.0.0.1 7893");
    // The search for the clearing starts from a command on the last service listed, a disabled
    // one, so it is met only once the clearing has gone through the others.
    const QString lastClear = QStringLiteral("networksetup -setsocksfirewallproxystate Bluetooth PAN off");
    ASSERT_TRUE(testutil::waitUntil(
        [&] {
            // One copy of the calls serves all the comparisons of a round, as the list may grow
            // between two reads.
            const QStringList calls = host.calls();
            // The stand-in records a call before it ends: the marker goes
            // once the clearing has seen its last command succeed.
            return calls.contains(lastSet) && calls.lastIndexOf(lastClear) > calls.indexOf(lastSet) &&
                   calls.last() == QStringLiteral("networksetup -setproxybypassdomains Bluetooth PAN Empty") &&
                   !cleanup->hasStaleProxyMarker();
        },
        30000));
    // The port left behind shows the order: the second apply did run and set 7893, and the
    // clearing after it switched the proxies off without erasing the port.
    for (int i : {0, 1}) {
        const Json service = host.state()["services"][i];
        EXPECT_EQ(service["web"]["enabled"], false) << i;
        EXPECT_EQ(service["web"]["port"], 7893) << i;
    }
}
