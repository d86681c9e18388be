// Campus network mode over a real preference file and real cells: switch-on,
// switch-off, a refresh racing a switch-off and the start-up migration, each
// with host entries of the user's own present.
#include "common/preferences.h"
#include "foundation/async.h"
#include "l10n/l10n.h"
#include "support/fake_clock.h"
#include "support/task_result.h"
#include "providers/subscription_profile_sync.h"
#include "pages/dashboard/campus_network.h"
#include "pages/dashboard/campus_wiring.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the campus network service over a real preference file in a temporary folder and two real
// cells, while remote config, profile, lookups and core restart are lambdas over the fixture's
// members. A test sets those members, runs an operation through finished(), then compares hosts,
// cells, stored strings and counters. The lambdas read the members when called, so a change counts
// from the next operation without a new service. A new service over the same file and cells plays
// the part of a new start. SetUp must create file and cells before makeService hands them over.
class CampusModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        prefs = std::make_unique<Preferences>(dir.path());
        // Use-hosts starts off and the DNS override on, the reverse of what a switch-on leaves, so
        // both changes can be seen.
        PatchClashConfig patch;
        patch.dns.useHosts = false;
        patch.hosts.insert(QStringLiteral("router.lan"), QStringLiteral("192.168.1.1"));
        patch.hosts.insert(QStringLiteral("mine.example"), QStringLiteral("10.0.0.9"));
        patchCell = std::make_shared<cells::Cell<PatchClashConfig>>(QStringLiteral("patch"), patch);
        overrideDns = std::make_shared<cells::Cell<bool>>(QStringLiteral("overrideDns"), true);
        profile.id = 7;
        profile.url = QStringLiteral("http://127.0.0.1/sub");
        makeService();
    }

    // Can be called again within a test: the old service is replaced, while preferences, cells and
    // counters stay as they are.
    void makeService()
    {
        CampusNetworkEnv env;
        // A plain pointer: prefs must outlive the service, which the order of the fixture's
        // members ensures.
        env.preferences = prefs.get();
        env.patchClashConfig = patchCell;
        env.overrideDns = overrideDns;
        env.heldRemoteConfig = [this]() { return held; };
        env.fetchRemoteConfig = [this]() -> QCoro::Task<RemoteConfig> {
            ++fetches;
            co_return RemoteConfig{};
        };
        env.currentProfile = [this]() { return currentProfile; };
        env.serverDomains = [this](Profile) -> QCoro::Task<QStringList> {
            QStringList copy = domains; // co_return of a member would move it out
            co_return copy;
        };
        env.resolveHosts = [this](QStringList asked, std::optional<QString> subnet) -> QCoro::Task<StringMap> {
            askedDomains = asked;
            askedSubnet = subnet;
            // Without a gate the answer comes at once. With one, the lookup stops here until the
            // test completes it, and the addresses are read only afterwards.
            if (lookupGate)
                co_await *lookupGate;
            StringMap copy = resolved;
            co_return copy;
        };
        env.restartCore = [this]() -> QCoro::Task<bool> {
            ++restarts;
            co_return restartAnswer;
        };
        env.updateProfile = [this](Profile) -> QCoro::Task<> {
            ++profileUpdates;
            co_return;
        };
        service = std::make_unique<CampusNetworkService>(std::move(env));
    }

    // Waits for the task and hands back its result, errors included; a failed operation does not
    // fail the test here, so callers check error themselves. EXPECT is used because ASSERT cannot
    // return from a function that has a value to return.
    template <typename T>
    std::shared_ptr<testutil::Result<T>> finished(QCoro::Task<T> task)
    {
        auto r = testutil::run(std::move(task));
        EXPECT_TRUE(testutil::finish(r));
        return r;
    }

    // Task<> would match the template as well, but a plain overload is preferred, so tasks without
    // a value come here and run through runVoid.
    std::shared_ptr<testutil::Result<bool>> finished(QCoro::Task<> task)
    {
        auto r = testutil::runVoid(std::move(task));
        EXPECT_TRUE(testutil::finish(r));
        return r;
    }

    StringMap hosts() const { return patchCell->value().hosts; }
    // Gives nothing when the key is not stored, which the tests keep apart from a stored "0".
    std::optional<QString> pref(const char *key) const { return prefs->getString(QString::fromLatin1(key)); }

    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    std::shared_ptr<cells::Cell<PatchClashConfig>> patchCell;
    std::shared_ptr<cells::Cell<bool>> overrideDns;
    std::shared_ptr<const RemoteConfig> held = std::make_shared<RemoteConfig>();
    Profile profile;
    // Copied when the fixture is built, before SetUp gives profile its id and URL. A test that
    // needs those in the current profile assigns it again.
    std::optional<Profile> currentProfile = profile;
    // mine.example is also one of the user's own hosts, with another address, so a plain switch-on
    // meets a clash.
    QStringList domains{QStringLiteral("a.example"), QStringLiteral("mine.example")};
    StringMap resolved{{QStringLiteral("a.example"), QStringLiteral("1.1.1.1")}, {QStringLiteral("mine.example"), QStringLiteral("2.2.2.2")}};
    std::optional<Promise<>> lookupGate;
    QStringList askedDomains;
    std::optional<QString> askedSubnet;
    int fetches = 0;
    int restarts = 0;
    int profileUpdates = 0;
    bool restartAnswer = true;
    std::unique_ptr<CampusNetworkService> service;
};

// Must stay equal to the hosts SetUp puts in the patch; the tests compare with it to show that
// nothing of the user's was lost or added.
StringMap userHosts()
{
    return StringMap{{QStringLiteral("router.lan"), QStringLiteral("192.168.1.1")}, {QStringLiteral("mine.example"), QStringLiteral("10.0.0.9")}};
}

} // namespace

TEST_F(CampusModeTest, SwitchOnAndOffKeepsEveryUserEntry)
{
    currentProfile = profile;
    service->operatorCell()->set(CampusOperator::unicom);
    auto on = finished(service->enable());
    ASSERT_FALSE(on->error) << on->errorText().toStdString();

    // The user's own entry for mine.example wins over the looked-up one.
    EXPECT_EQ(hosts(), (StringMap{{QStringLiteral("router.lan"), QStringLiteral("192.168.1.1")},
                                  {QStringLiteral("mine.example"), QStringLiteral("10.0.0.9")},
                                  {QStringLiteral("a.example"), QStringLiteral("1.1.1.1")}}));
    EXPECT_TRUE(patchCell->value().dns.useHosts);
    EXPECT_FALSE(overrideDns->value());
    // Only a.example is recorded. mine.example was there before, so it does not belong to the mode
    // and the switch-off leaves it in place.
    EXPECT_EQ(service->managedHostKeys(), QStringList{QStringLiteral("a.example")});
    EXPECT_EQ(pref(CampusNetworkService::kEnabledKey), QStringLiteral("1"));
    // The old use-hosts value, false, is kept as "0" for the switch-off.
    EXPECT_EQ(pref(CampusNetworkService::kPreUseHostsKey), QStringLiteral("0"));
    EXPECT_TRUE(service->enabledCell()->value());
    EXPECT_EQ(askedSubnet, QStringLiteral("123.123.123.0/24"));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(profileUpdates, 1);

    auto off = finished(service->disable());
    ASSERT_FALSE(off->error) << off->errorText().toStdString();
    EXPECT_EQ(hosts(), userHosts());
    // User entries remain, so use-hosts stays on although it was off before.
    EXPECT_TRUE(patchCell->value().dns.useHosts);
    EXPECT_EQ(pref(CampusNetworkService::kEnabledKey), QStringLiteral("0"));
    // The flag stays as "0", but the other two keys are removed altogether, so the next switch-on
    // starts without old records.
    EXPECT_FALSE(pref(CampusNetworkService::kManagedHostsKey));
    EXPECT_FALSE(pref(CampusNetworkService::kPreUseHostsKey));
    EXPECT_FALSE(service->enabledCell()->value());
    EXPECT_EQ(restarts, 2);
}

TEST_F(CampusModeTest, RemoteEntriesWinAndFailuresWriteNothing)
{
    // Remote entries: neither the profile nor a resolver is asked; malformed
    // entries (two blanks, a leading blank) are ignored.
    auto config = std::make_shared<RemoteConfig>();
    config->campusHosts = {QStringLiteral("5.5.5.5 r.example"), QStringLiteral("6.6.6.6  bad.example"),
                           QStringLiteral(" 7.7.7.7 lead.example"), QStringLiteral("8.8.8.8 r.example")};
    held = config;
    auto on = finished(service->enable());
    ASSERT_FALSE(on->error);
    // Still empty, which shows that the lookup lambda was never entered.
    EXPECT_TRUE(askedDomains.isEmpty());
    EXPECT_EQ(hosts().value(QStringLiteral("r.example")), QStringLiteral("8.8.8.8"));
    EXPECT_FALSE(hosts().contains(QStringLiteral("bad.example")));
    EXPECT_FALSE(hosts().contains(QStringLiteral("lead.example")));
    ASSERT_FALSE(finished(service->disable())->error);
    EXPECT_EQ(hosts(), userHosts());

    // Each failure of the checks leaves patch, flag and preferences alone.
    held = std::make_shared<RemoteConfig>();
    // One row per check that can stop a switch-on, with the message the user should see.
    struct Case {
        const char *name;
        QStringList domains;
        StringMap resolved;
        bool hasProfile;
        QString text;
    };
    const QList<Case> cases = {
        {"no domains", {}, {}, true, appLocalizations().failedToExtractDomain()},
        {"nothing resolved", {QStringLiteral("a.example")}, {}, true, appLocalizations().domainIpResolutionFailed()},
        {"no profile", {}, {}, false, appLocalizations().noFoundSubscription()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The lambdas read these members, so the next enable() already works with the row's
        // values.
        domains = c.domains;
        resolved = c.resolved;
        currentProfile = c.hasProfile ? std::optional<Profile>(profile) : std::nullopt;
        const int restartsBefore = restarts;
        auto r = finished(service->enable());
        EXPECT_EQ(r->errorText(), c.text);
        EXPECT_EQ(hosts(), userHosts());
        // The "0" comes from the switch-off above; a failed switch-on must not turn it into "1".
        EXPECT_EQ(pref(CampusNetworkService::kEnabledKey), QStringLiteral("0"));
        EXPECT_FALSE(service->enabledCell()->value());
        // Compared with the count before this row, as the successful switch-on and switch-off have
        // already restarted the core.
        EXPECT_EQ(restarts, restartsBefore);
    }
}

TEST_F(CampusModeTest, FailedCoreRestartIsReported)
{
    restartAnswer = false;
    auto on = finished(service->enable());
    EXPECT_EQ(on->errorText(), appLocalizations().coreRestartFailed());
    // Written (the next start of the core takes it), but not reported as done.
    EXPECT_TRUE(service->enabledCell()->value());
    // The profile update comes after a successful restart, so it is not reached here.
    EXPECT_EQ(profileUpdates, 0);

    // A new name gives the refresh something to write. With the same answers it would stop before
    // the restart and have no failure to report.
    resolved.insert(QStringLiteral("b.example"), QStringLiteral("3.3.3.3"));
    domains.append(QStringLiteral("b.example"));
    auto refresh = finished(service->refreshHostsIfEnabled());
    EXPECT_EQ(refresh->errorText(), appLocalizations().coreRestartFailed());

    auto off = finished(service->disable());
    EXPECT_EQ(off->errorText(), appLocalizations().coreRestartFailed());
    // The hosts are taken out even though the restart failed; the error concerns the core, not the
    // settings.
    EXPECT_EQ(hosts(), userHosts());
}

TEST_F(CampusModeTest, RefreshWritesOnlyChangesAndNeverUndoesASwitchOff)
{
    ASSERT_FALSE(finished(service->enable())->error);
    ASSERT_EQ(restarts, 1);

    // Same answers: nothing written, no restart.
    auto same = finished(service->refreshHostsIfEnabled());
    // False means that nothing was written.
    EXPECT_EQ(same->value, false);
    EXPECT_EQ(restarts, 1);

    // New answer: rewritten and restarted.
    resolved.insert(QStringLiteral("a.example"), QStringLiteral("4.4.4.4"));
    auto changed = finished(service->refreshHostsIfEnabled());
    // True means that the hosts were rewritten and the core restarted.
    EXPECT_EQ(changed->value, true);
    EXPECT_EQ(hosts().value(QStringLiteral("a.example")), QStringLiteral("4.4.4.4"));
    EXPECT_EQ(restarts, 2);

    // A refresh (through the subscription road's hook) still looking names
    // up when the user switches off.
    resolved.insert(QStringLiteral("a.example"), QStringLiteral("9.9.9.9"));
    // Set only now, so the earlier operations ran through and this refresh stops in its lookup.
    lookupGate = Promise<>();
    SubscriptionSyncEnv road;
    installCampusRefresh(road, *service);
    ASSERT_TRUE(road.refreshCampusHosts);
    // The order matters: the refresh must be under way before the switch-off is asked for, or
    // there is no race to test.
    auto racing = testutil::run(road.refreshCampusHosts());
    auto off = testutil::runVoid(service->disable());
    FakeClock::flush();
    EXPECT_FALSE(off->done); // queued behind the refresh
    lookupGate->complete();
    ASSERT_TRUE(testutil::finish(racing));
    ASSERT_TRUE(testutil::finish(off));
    EXPECT_EQ(racing->value, false);
    EXPECT_FALSE(off->error);
    EXPECT_EQ(hosts(), userHosts());
    EXPECT_FALSE(service->enabledCell()->value());
    EXPECT_EQ(pref(CampusNetworkService::kEnabledKey), QStringLiteral("0"));
    // One each for the switch-on, the changed refresh and the switch-off. A fourth would mean that
    // the overtaken refresh still wrote its result.
    EXPECT_EQ(restarts, 3); // the switch-off's only

    // Off: a refresh does nothing.
    lookupGate.reset();
    auto idle = finished(service->refreshHostsIfEnabled());
    EXPECT_EQ(idle->value, false);
    EXPECT_EQ(restarts, 3);
}

TEST_F(CampusModeTest, SwitchOffWithoutRecordedKeysRemovesNothing)
{
    // A mode switched on by an older version that recorded no keys.
    prefs->setString(QString::fromLatin1(CampusNetworkService::kEnabledKey), QStringLiteral("1"));
    // Unreadable text counts as no recorded keys, so the switch-off cannot tell which hosts belong
    // to the mode and must leave them all.
    prefs->setString(QString::fromLatin1(CampusNetworkService::kManagedHostsKey), QStringLiteral("not json"));
    service->migrateLegacyOverrideDns();
    ASSERT_TRUE(service->enabledCell()->value());
    ASSERT_FALSE(finished(service->disable())->error);
    EXPECT_EQ(hosts(), userHosts());
    // Nothing remembered: use-hosts on.
    EXPECT_TRUE(patchCell->value().dns.useHosts);
}

TEST_F(CampusModeTest, MigrationRunsOnceAndNeverTakesOverUserHosts)
{
    // The legacy look of campus mode (use-hosts and the DNS override on, no
    // key stored) is also what a user's own settings look like.
    PatchClashConfig patch = patchCell->value();
    patch.dns.useHosts = true;
    patchCell->set(patch);
    overrideDns->set(true);

    // The stored value is what the step expects to find, not something it writes.
    struct Step {
        const char *name;
        std::optional<QString> stored;
        bool expectOn;
    };
    // The order matters: the first migration stores the "0" that the second one must find and
    // keep.
    const QList<Step> steps = {
        {"first start: nothing stored", std::nullopt, false},
        {"second start: \"0\" kept", QStringLiteral("0"), false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(pref(CampusNetworkService::kEnabledKey), s.stored);
        service->migrateLegacyOverrideDns();
        EXPECT_EQ(service->enabledCell()->value(), s.expectOn);
        EXPECT_EQ(pref(CampusNetworkService::kEnabledKey), QStringLiteral("0"));
        EXPECT_FALSE(pref(CampusNetworkService::kManagedHostsKey));
        EXPECT_TRUE(overrideDns->value()); // the user's setting stays
        EXPECT_EQ(hosts(), userHosts());
    }
    // The switch shows off and a switch-off would remove nothing either.
    EXPECT_FALSE(service->isEnabledSync());

    // With the mode on (recorded keys, no stored flag: an interrupted older
    // run), the migration keeps it on and switches the DNS override off, twice.
    prefs->remove(QString::fromLatin1(CampusNetworkService::kEnabledKey));
    // The blanks around x.example are trimmed and the empty entry is dropped, so one key remains.
    prefs->setString(QString::fromLatin1(CampusNetworkService::kManagedHostsKey), QStringLiteral("[\" x.example \", \"\"]"));
    // The first pass finds only the recorded keys and stores the flag; the second finds that flag.
    // The override is set on before each pass, so each has to switch it off again.
    for (int run = 0; run < 2; ++run) {
        overrideDns->set(true);
        makeService();
        service->migrateLegacyOverrideDns();
        EXPECT_TRUE(service->enabledCell()->value());
        EXPECT_EQ(pref(CampusNetworkService::kEnabledKey), QStringLiteral("1"));
        EXPECT_FALSE(overrideDns->value());
        EXPECT_EQ(service->managedHostKeys(), QStringList{QStringLiteral("x.example")});
        // x.example is recorded but not among the hosts; the migration must not add it.
        EXPECT_EQ(hosts(), userHosts());
    }
}

TEST_F(CampusModeTest, ManagedKeysDecodeTolerantly)
{
    using S = CampusNetworkService;
    EXPECT_TRUE(S::decodeManagedKeys(std::nullopt).isEmpty());
    EXPECT_TRUE(S::decodeManagedKeys(QStringLiteral("  ")).isEmpty());
    // Valid JSON that is not a list counts as no keys, just like the broken text below.
    EXPECT_TRUE(S::decodeManagedKeys(QStringLiteral("{\"a\":1}")).isEmpty());
    EXPECT_TRUE(S::decodeManagedKeys(QStringLiteral("[1,")).isEmpty());
    // The number is skipped and not turned into "3"; the remaining names are trimmed and keep
    // their order.
    EXPECT_EQ(S::decodeManagedKeys(QStringLiteral("[\" a \", 3, \"\", \"b\"]")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}
