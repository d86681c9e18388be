/*
 * Drives the Wi-Fi name permission logic without a real platform. A scripted channel plays the
 * native side, WifiSsidManager turns its raw answers into permission states, and Permissions reads
 * and writes the app's state through callbacks wired to a plain struct. The tests run each
 * coroutine to its end with QCoro::waitFor, then look at the struct and at the list of methods
 * called. The last test replaces the scripted channel with the nmcli one and feeds it prepared
 * command output.
 */
#include "wifi_ssid/permissions.h"

#include "foundation/logging.h"
#include "support/fake_command_runner.h"

#include <QList>

#include <gtest/gtest.h>

#include <deque>

namespace {

// Answers each method from its own queue of scripted answers; an entry that
// holds an exception is thrown instead.
class ScriptedChannel final : public WifiSsidChannel {
public:
    // A null error means that value is the answer; otherwise the error is thrown and value is
    // ignored.
    struct Answer {
        QVariant value;
        std::exception_ptr error;
    };
    // Notes the call before looking for an answer, so calls also holds the methods that fail or
    // have no script. With an empty queue the result is a null QVariant, which the manager decodes
    // as denied when it stands for a permission.
    QCoro::Task<QVariant> call(QString method) override
    {
        calls.append(method);
        auto &queue = answers[method];
        if (queue.empty())
            co_return QVariant();
        // Copied out before the pop, which destroys the queue's own entry.
        Answer answer = queue.front();
        queue.pop_front();
        if (answer.error)
            std::rethrow_exception(answer.error);
        co_return answer.value;
    }
    void script(const QString &method, QVariant value) { answers[method].push_back({std::move(value), nullptr}); }
    void fail(const QString &method, std::exception_ptr error) { answers[method].push_back({{}, std::move(error)}); }

    std::map<QString, std::deque<Answer>> answers;
    QStringList calls;
};

// The error a task ends with, or none (QCoro::waitFor does not pass errors on).
std::exception_ptr errorOf(QCoro::Task<> task)
{
    std::exception_ptr error;
    // The task and the result pointer go in as parameters, so the coroutine frame holds them. The
    // pointer to the local stays valid because waitFor returns only after the coroutine has ended.
    QCoro::waitFor([](QCoro::Task<> inner, std::exception_ptr *out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            *out = std::current_exception();
        }
    }(std::move(task), &error));
    return error;
}

// True for std::runtime_error and types derived from it; a task that ends normally or with another
// error gives false.
bool throwsRuntimeError(QCoro::Task<> task)
{
    try {
        if (auto error = errorOf(std::move(task)))
            std::rethrow_exception(error);
    } catch (const std::runtime_error &) {
        return true;
    } catch (...) {
    }
    return false;
}

// Stands in for the app's state. The callbacks from wire() capture this object's address, so it
// must outlive each PermissionCells made from it.
struct Cells {
    std::optional<WifiSsidPermission> permission;
    bool excluded = false;
    std::optional<QString> ssid;
    bool ssidSet = false;
    std::optional<bool> battery;
    int batteryLoadingStops = 0;

    PermissionCells wire()
    {
        // The callbacks are matched by position, so their order has to follow the members of
        // PermissionCells.
        return PermissionCells{
            [this] { return permission; },
            [this](WifiSsidPermission p) { permission = p; },
            [this] { return excluded; },
            [this](std::optional<QString> s) { ssid = std::move(s); ssidSet = true; },
            [this](bool b) { battery = b; },
            [this] { ++batteryLoadingStops; },
        };
    }
};

TEST(WifiSsidManagerTest, DecodesPermissionStates)
{
    EXPECT_EQ(WifiSsidManager::decodePermission(QVariant(0)), WifiSsidPermission::granted);
    EXPECT_EQ(WifiSsidManager::decodePermission(QVariant(1)), WifiSsidPermission::denied);
    EXPECT_EQ(WifiSsidManager::decodePermission(QVariant()), WifiSsidPermission::denied);
    EXPECT_EQ(WifiSsidManager::decodePermission(QVariant(2)), WifiSsidPermission::permanentlyDenied);
    // The string "0" could be converted to 0, which means granted, yet it must be refused: the
    // type counts as well as the range.
    for (const QVariant &bad : {QVariant(3), QVariant(-1), QVariant(QStringLiteral("0"))}) {
        try {
            WifiSsidManager::decodePermission(bad);
            // Reached only if decoding did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "no error for " << bad.toString().toStdString();
        } catch (const PlatformException &e) {
            EXPECT_EQ(e.code(), QStringLiteral("INVALID_PERMISSION_STATE"));
            EXPECT_EQ(e.message(), QStringLiteral("Native wifi_ssid returned an invalid permission state."));
            EXPECT_EQ(e.details(), bad);
        }
    }
    EXPECT_EQ(toString(WifiSsidPermission::permanentlyDenied), QStringLiteral("WifiSsidPermission.permanentlyDenied"));
}

TEST(LocationPermission, DeniedWithAnEmptyListIsNotRequested)
{
    // excluded stays false here, so a denied answer is recorded and no requestPermission call may
    // follow.
    ScriptedChannel channel;
    WifiSsidManager manager(&channel);
    Permissions permissions(manager);
    Cells cells;
    channel.script(QStringLiteral("checkPermission"), 1);
    QCoro::waitFor(permissions.checkLocationPermissions(cells.wire()));
    EXPECT_EQ(cells.permission, WifiSsidPermission::denied);
    EXPECT_EQ(channel.calls, QStringList{QStringLiteral("checkPermission")});
}

TEST(LocationPermission, DeniedWithExclusionsAsksOnceAndAGrantFillsTheName)
{
    ScriptedChannel channel;
    WifiSsidManager manager(&channel);
    Permissions permissions(manager);
    Cells cells;
    cells.excluded = true;
    channel.script(QStringLiteral("checkPermission"), 1);
    channel.script(QStringLiteral("requestPermission"), 0);
    // The name is fetched as part of the same check, once the request has been granted.
    channel.script(QStringLiteral("getSsid"), QStringLiteral("Home"));
    QCoro::waitFor(permissions.checkLocationPermissions(cells.wire()));
    EXPECT_EQ(cells.permission, WifiSsidPermission::granted);
    EXPECT_EQ(cells.ssid, QStringLiteral("Home"));
    EXPECT_TRUE(permissions.hasAsked());
    EXPECT_FALSE(permissions.isRequesting());

    // Still denied later with the list unchanged: the user is not asked again.
    channel.calls.clear();
    // excluded is still true and the user was asked before, so this check may only read the state.
    channel.script(QStringLiteral("checkPermission"), 1);
    QCoro::waitFor(permissions.checkLocationPermissions(cells.wire()));
    EXPECT_EQ(channel.calls, QStringList{QStringLiteral("checkPermission")});

    // The list empties and fills again: asking is allowed once more.
    cells.excluded = false;
    // A check has to run while excluded is false; that pass is what allows asking again.
    channel.script(QStringLiteral("checkPermission"), 1);
    QCoro::waitFor(permissions.checkLocationPermissions(cells.wire()));
    cells.excluded = true;
    channel.calls.clear();
    channel.script(QStringLiteral("checkPermission"), 1);
    channel.script(QStringLiteral("requestPermission"), 1);
    QCoro::waitFor(permissions.checkLocationPermissions(cells.wire()));
    EXPECT_EQ(channel.calls, (QStringList{QStringLiteral("checkPermission"), QStringLiteral("requestPermission")}));
    EXPECT_EQ(cells.permission, WifiSsidPermission::denied);
}

TEST(LocationPermission, PermanentRefusalIsOnlyLiftedByAGrant)
{
    ScriptedChannel channel;
    WifiSsidManager manager(&channel);
    Permissions permissions(manager);
    Cells cells;
    // A plain denied (1) must not weaken the stored permanent refusal, while granted (0) replaces
    // it.
    cells.permission = WifiSsidPermission::permanentlyDenied;
    channel.script(QStringLiteral("checkPermission"), 1);
    QCoro::waitFor(permissions.checkLocationPermissions(cells.wire()));
    EXPECT_EQ(cells.permission, WifiSsidPermission::permanentlyDenied);
    channel.script(QStringLiteral("checkPermission"), 0);
    QCoro::waitFor(permissions.checkLocationPermissions(cells.wire()));
    EXPECT_EQ(cells.permission, WifiSsidPermission::granted);
}

TEST(LocationPermission, PlatformErrorsAreLoggedOtherErrorsPassOn)
{
    ScriptedChannel channel;
    WifiSsidManager manager(&channel);
    Permissions permissions(manager);
    Cells cells;
    cells.excluded = true;
    QStringList logged;
    // The sink is process-wide and captures a local list by reference, so it is removed at the end
    // of the test, before the list goes away.
    commonPrint().setSink([&](LogLevel level, const QString &line) {
        if (level == LogLevel::warning)
            logged.append(line);
    });
    channel.script(QStringLiteral("checkPermission"), 1);
    channel.fail(QStringLiteral("requestPermission"), std::make_exception_ptr(PlatformException(QStringLiteral("E"), QStringLiteral("no"))));
    QCoro::waitFor(permissions.checkLocationPermissions(cells.wire()));
    // The failed request leaves the state that checkPermission reported.
    EXPECT_EQ(cells.permission, WifiSsidPermission::denied);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(QStringLiteral("requestPermission error PlatformException(E, no")));
    EXPECT_FALSE(permissions.isRequesting());

    // The list of exclusions has not changed, yet the second scripted error is reached: a request
    // that ended in a platform error does not use up the one time the user may be asked. This
    // error is no PlatformException, so it reaches the caller, and the requesting mark must still
    // be cleared.
    channel.script(QStringLiteral("checkPermission"), 1);
    channel.fail(QStringLiteral("requestPermission"), std::make_exception_ptr(std::runtime_error("other")));
    EXPECT_TRUE(throwsRuntimeError(permissions.checkLocationPermissions(cells.wire())));
    EXPECT_FALSE(permissions.isRequesting());
    commonPrint().setSink({});
}

TEST(BatteryMark, SetsFalseAndAlwaysStopsTheLoadingMark)
{
    ScriptedChannel channel;
    WifiSsidManager manager(&channel);
    Permissions permissions(manager);
    Cells cells;
    QCoro::waitFor(permissions.checkBatteryOptimizationDisable(cells.wire()));
    EXPECT_EQ(cells.battery, false);
    EXPECT_EQ(cells.batteryLoadingStops, 1);

    PermissionCells failing = cells.wire();
    // Makes the setter throw to show that the loading mark is stopped on the error path too: the
    // count goes from 1 to 2 while the error passes on.
    failing.setBatteryOptimizationDisable = [](bool) { throw std::runtime_error("cell disposed"); };
    EXPECT_TRUE(throwsRuntimeError(permissions.checkBatteryOptimizationDisable(failing)));
    EXPECT_EQ(cells.batteryLoadingStops, 2);
}

TEST(NmcliChannel, ReadsTheActiveNetworkAndGrantsPermission)
{
    // Once the C++ escapes are resolved the active row reads yes:Caf\: Wi\\Fi. The backslash
    // protects the colon and the second backslash, which gives Caf: Wi\Fi. The inactive row before
    // it is skipped.
    EXPECT_EQ(NmcliWifiSsidChannel::parseActiveSsid(QStringLiteral("no:Neighbour\nyes:Caf\\: Wi\\\\Fi\n")), QStringLiteral("Caf: Wi\\Fi"));
    // An active row with an empty name gives no name at all, not an empty string.
    EXPECT_EQ(NmcliWifiSsidChannel::parseActiveSsid(QStringLiteral("no:A\nyes:\n")), std::nullopt);

    FakeCommandRunner runner;
    runner.setHandler([](const QString &, const QStringList &) { return FakeCommandRunner::success("yes:Office\n"); });
    NmcliWifiSsidChannel channel;
    WifiSsidManager manager(&channel);
    EXPECT_EQ(QCoro::waitFor(manager.getSsid()), QStringLiteral("Office"));
    EXPECT_EQ(runner.commandLines(), QStringList{QStringLiteral("nmcli -t -f ACTIVE,SSID dev wifi")});
    EXPECT_EQ(QCoro::waitFor(manager.checkPermission()), WifiSsidPermission::granted);

    // A default result, with no output to parse, must give no name and raise no error.
    runner.setHandler([](const QString &, const QStringList &) { return CommandResult{}; }); // nmcli not installed
    EXPECT_EQ(QCoro::waitFor(manager.getSsid()), std::nullopt);
}

} // namespace
