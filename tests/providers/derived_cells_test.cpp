/*
 * Tests the cells that compute values from settings, runtime state, profiles and remote
 * configuration. The Cells fixture wires a real StateContainer and DerivedCells to a fake profile
 * store and a fake setup reader; a test sets an input cell and then reads the derived cell or
 * counts its notifications. Most derived values can be read straight after the change, but setup
 * states are read through coroutines, so those tests wait on the event loop. Two tests at the end
 * replace the fakes with a real database file and have to dispose the cells before closing it.
 */
#include "providers/derived_cells.h"

#include "l10n/l10n.h"
#include "models/props.h"
#include "models/subscribe_info.h"
#include "providers/state_container.h"
#include "database/database.h"
#include "database/proxy_groups_dao.h"
#include "support/test_util.h"

#include <QTemporaryDir>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A profile store without storage: writes succeed at once and change nothing, so lists arrive
// solely through deliver. The callback is set when Profiles starts watching, which the fixture's
// constructor brings about.
class DerivedListStore final : public ProfilesStore {
public:
    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        deliver = std::move(onData);
        return std::make_unique<QObject>();
    }
    QCoro::Task<void> put(Profile) override { co_return; }
    QCoro::Task<void> setAll(QList<Profile>) override { co_return; }
    QCoro::Task<void> remove(qint64) override { co_return; }
    std::function<void(const QList<Profile> &)> deliver;
};

// Answers the database reads of a setup state from fields; counts them and
// can fail them.
class FakeReader final : public SetupStateReader {
public:
    QCoro::Task<std::optional<Script>> script(qint64 id) override
    {
        // Counted before the await, so a read shows in the counter as soon as it starts. An id
        // without a script gives an empty optional, not an error.
        ++reads;
        co_await sleepFor(0);
        co_return scripts.contains(id) ? std::optional<Script>(scripts.value(id)) : std::nullopt;
    }
    QCoro::Task<QList<Rule>> customRules(qint64) override
    {
        ++reads;
        co_await sleepFor(0);
        // Checked after the await, so a test has to set the flag before it triggers the recompute.
        // Scripts and groups ignore it, which is why the failure test uses a custom profile.
        if (fail)
            co_return failRules();
        co_return rules;
    }
    QCoro::Task<QList<ProxyGroup>> customGroups(qint64) override
    {
        ++reads;
        co_return groups;
    }
    // Declared with the list type so that it can stand in a co_return; it throws instead of
    // returning, and the task carries the exception to its awaiter.
    static QList<Rule> failRules() { throw AppException(QStringLiteral("disk I/O error")); }

    QMap<qint64, Script> scripts;
    QList<Rule> rules;
    QList<ProxyGroup> groups;
    bool fail = false;
    int reads = 0;
};

// The whole text goes into content and the target is DIRECT whatever the text says.
// "DOMAIN,x.com,REJECT" is therefore not taken apart here; the tests look at counts and content.
Rule rule(const QString &domain)
{
    Rule r;
    r.content = domain;
    r.ruleTarget = QStringLiteral("DIRECT");
    return r;
}

// Leaving out hidden gives a visible group, while passing std::nullopt gives one without the flag,
// which the mode filter treats differently. The members have no current proxy of their own; a test
// that needs nested groups with one appends them itself.
Group group(const QString &name, QList<QString> proxies, std::optional<bool> hidden = false,
            GroupType type = GroupType::Selector, std::optional<QString> now = std::nullopt,
            std::optional<QString> testUrl = std::nullopt)
{
    Group g;
    g.name = name;
    g.type = type;
    g.hidden = hidden;
    g.now = now;
    g.testUrl = testUrl;
    for (const QString &p : proxies)
        g.all.append(Proxy{p, QStringLiteral("Shadowsocks"), std::nullopt});
    return g;
}

// Holds the inputs and the derived cells under test. Member order matters: d receives pointers
// into container and profileCells and a callback that uses added, so it is declared last, built
// after them and destroyed before them.
struct Cells {
    Cells()
        : store(std::make_shared<DerivedListStore>()), profiles(std::make_shared<Profiles>(store)),
          profileCells(profiles, container.settings.currentProfileId, &remote), reader(std::make_shared<FakeReader>()),
          d(DerivedInputs{&container.runtime, &container.settings, &profileCells,
                          [this](qint64 id) {
                              // The first request for an id creates its list and later requests
                              // get the same one, so a test can deliver rules through added[id].
                              // Before that request added[id] would insert a null pointer, so
                              // setupState(id) has to come first.
                              auto &cell = added[id];
                              if (!cell)
                                  cell = std::make_shared<StoredListCell<Rule>>(QStringLiteral("added"));
                              return cell;
                          },
                          reader, nullptr})
    {
    }
    // Disposes the derived cells while all the inputs they listen to still exist.
    ~Cells() { d.dispose(); }

    void setGroups(QList<Group> groups) { container.runtime.groups->set(cells::share(std::move(groups))); }
    void setProfiles(QList<Profile> list) { store->deliver(list); }
    // Changes a copy and sets it as a whole, because listeners learn of a change through set().
    // Fields that fn leaves alone keep their earlier values, so successive calls build on each
    // other; patch() and app() work the same way.
    void network(const std::function<void(NetworkProps &)> &fn)
    {
        NetworkProps n = container.settings.networkSetting->value();
        fn(n);
        container.settings.networkSetting->set(n);
    }
    void patch(const std::function<void(PatchClashConfig &)> &fn)
    {
        PatchClashConfig p = container.settings.patchClashConfig->value();
        fn(p);
        container.settings.patchClashConfig->set(p);
    }
    void app(const std::function<void(AppSettingProps &)> &fn)
    {
        AppSettingProps a = container.settings.appSetting->value();
        fn(a);
        container.settings.appSetting->set(a);
    }
    // Being started is expressed by a run time being present; the number itself plays no part in
    // these tests.
    void start(bool on) { container.runtime.runTime->set(on ? std::optional<qint64>(1) : std::nullopt); }
    void setWidth(double width) { container.runtime.viewSize->set(QSizeF(width, 800)); }

    StateContainer container;
    RemoteConfigHolder remote;
    std::shared_ptr<DerivedListStore> store;
    std::shared_ptr<Profiles> profiles;
    ProfileCells profileCells;
    std::map<qint64, std::shared_ptr<StoredListCell<Rule>>> added;
    std::shared_ptr<FakeReader> reader;
    DerivedCells d;
};

// Waits up to two seconds for the cell's next finished state, running the event loop meanwhile.
// When the computation throws, the message goes to error and the result is a default SetupState,
// so a caller expecting failure must look at error and not at the returned fields.
SetupState awaitSetup(const std::shared_ptr<SetupStateCell> &cell, QString *error = nullptr)
{
    std::optional<SetupState> out;
    bool done = false;
    // Everything is passed as a parameter and so lives in the coroutine frame; captures would die
    // with the temporary closure. Nobody awaits this outer task, so exceptions have to be caught
    // inside and handed out through the pointer.
    [](std::shared_ptr<SetupStateCell> c, std::optional<SetupState> *o, bool *finished, QString *e) -> QCoro::Task<> {
        try {
            QCoro::Task<SetupState> waiting = c->future();
            *o = co_await std::move(waiting);
        } catch (const std::exception &ex) {
            if (e)
                *e = QString::fromUtf8(ex.what());
        }
        *finished = true;
    }(cell, &out, &done, error);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 2000));
    return out.value_or(SetupState{});
}

// Sets a match target for every overwrite type, so that the tests can show which setup states pass
// it on and which leave it out.
Profile profile(qint64 id, OverwriteType type)
{
    Profile p;
    p.id = id;
    p.label = QStringLiteral("p%1").arg(id);
    p.overwriteType = type;
    p.matchTarget = QStringLiteral("Proxy");
    return p;
}

} // namespace

// Each overwrite type must fill its own part of the state and leave the others empty: added rules
// and match target for standard, the script for script, stored rules and groups for custom. The
// fake reader holds data for all of them throughout, so a wrong mix would show.
TEST(SetupStateCells, FollowsEachOverwriteTypeAndTheAddedRules)
{
    Cells c;
    Profile standard = profile(1, OverwriteType::standard);
    Profile script = profile(2, OverwriteType::script);
    script.scriptId = 7;
    Profile scriptless = profile(3, OverwriteType::script);
    Profile custom = profile(4, OverwriteType::custom);
    c.reader->scripts.insert(7, Script{7, QStringLiteral("s"), {}});
    c.reader->rules = {rule("DOMAIN,a.com,DIRECT")};
    c.reader->groups = {ProxyGroup{}};
    c.setProfiles({standard, script, scriptless, custom});

    // Standard: waits for the added rules, then carries them and the match target.
    auto first = c.d.setupState(1);
    EXPECT_TRUE(first->value().isLoading);
    c.added[1]->deliver({rule("DOMAIN,x.com,REJECT")});
    SetupState s = awaitSetup(first);
    EXPECT_EQ(s.profileId, 1);
    ASSERT_EQ(s.addedRules.size(), 1);
    EXPECT_EQ(s.matchTarget, QStringLiteral("Proxy"));
    EXPECT_TRUE(s.rules.isEmpty());
    EXPECT_FALSE(first->value().isLoading);

    // A change of the added rules recomputes.
    int notified = 0;
    // Results that are still loading add 0, so the counter holds finished results. One delivery of
    // two rules must give exactly one.
    auto sub = first->listen([&](const SetupStateResult &r) { notified += r.isLoading ? 0 : 1; });
    c.added[1]->deliver({rule("DOMAIN,x.com,REJECT"), rule("DOMAIN,y.com,REJECT")});
    EXPECT_EQ(awaitSetup(first).addedRules.size(), 2);
    EXPECT_EQ(notified, 1);

    s = awaitSetup(c.d.setupState(2));
    ASSERT_TRUE(s.script);
    EXPECT_EQ(s.script->id, 7);
    EXPECT_FALSE(s.matchTarget);
    EXPECT_TRUE(s.addedRules.isEmpty());

    // Overwrite type script but no script id: the state still completes, just without a script.
    EXPECT_FALSE(awaitSetup(c.d.setupState(3)).script);

    s = awaitSetup(c.d.setupState(4));
    EXPECT_EQ(s.overwriteType, OverwriteType::custom);
    EXPECT_EQ(s.rules.size(), 1);
    EXPECT_EQ(s.proxyGroups.size(), 1);
    EXPECT_TRUE(s.addedRules.isEmpty());
    EXPECT_FALSE(s.matchTarget);
    // Uses count() because added[4] would itself create the entry. The custom profile must never
    // have asked for added rules.
    EXPECT_EQ(c.added.count(4), 0u);
}

TEST(SetupStateCells, NoProfileUpdateTimeAndDnsInputs)
{
    Cells c;
    c.container.settings.overrideDns->set(true);
    c.setProfiles({});
    // No current profile: a plain standard state with the DNS settings.
    ASSERT_TRUE(c.d.currentSetupState->value());
    SetupState none = *c.d.currentSetupState->value();
    EXPECT_FALSE(none.profileId);
    EXPECT_EQ(none.overwriteType, OverwriteType::standard);
    EXPECT_FALSE(none.profileLastUpdateDate);
    EXPECT_TRUE(none.overrideDns);
    EXPECT_EQ(none.dns, c.container.settings.patchClashConfig->value().dns);

    // Half a millisecond before the epoch is -1, not 0.
    Profile p = profile(5, OverwriteType::custom);
    // -500 microseconds are -0.5 milliseconds. Plain integer division by 1000 would cut that to 0,
    // so the expected -1 needs rounding down.
    p.lastUpdateDate = DateTime::fromMicrosecondsSinceEpoch(-500, true);
    c.setProfiles({p});
    EXPECT_EQ(awaitSetup(c.d.setupState(5)).profileLastUpdateDate, -1);

    // The current setup state follows the current id and the DNS block.
    c.container.settings.currentProfileId->set(5);
    // The new state arrives later, and until then the old one without a profile id stays readable.
    // That is why the value can be dereferenced on each poll.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.d.currentSetupState->value()->profileId == 5; }, 2000));
    // Taken after the state has settled, so reads counted from here on belong to the changes
    // below.
    const int readsBefore = c.reader->reads;
    c.patch([](PatchClashConfig &x) { x.mixedPort = 1234; }); // not a setup input
    EXPECT_EQ(c.reader->reads, readsBefore);
    // Flips the flag instead of setting it, so this is a change whatever the default is. The DNS
    // block is part of the setup state, so the custom profile is read again.
    c.patch([](PatchClashConfig &x) { x.dns.enable = !x.dns.enable; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return c.d.currentSetupState->value()->dns == c.container.settings.patchClashConfig->value().dns; }, 2000));
    EXPECT_GT(c.reader->reads, readsBefore);
}

// A failed recompute has two audiences: whoever awaits the profile's cell gets the error, while
// currentSetupState keeps its last good value.
TEST(SetupStateCells, FailedReadReachesTheReaderAndKeepsTheCurrentValue)
{
    Cells c;
    c.setProfiles({profile(4, OverwriteType::custom)});
    c.container.settings.currentProfileId->set(4);
    auto cell = c.d.setupState(4);
    // Lets the first read succeed, so that there is a value to keep when the next one fails.
    awaitSetup(cell);
    ASSERT_TRUE(c.d.currentSetupState->value());
    const SetupState before = *c.d.currentSetupState->value();

    // The flag goes first, because changing overrideDns starts the recompute that has to fail.
    c.reader->fail = true;
    c.container.settings.overrideDns->set(true);
    QString error;
    awaitSetup(cell, &error);
    EXPECT_TRUE(error.contains("disk I/O error"));
    EXPECT_EQ(cell->value().error.value_or(QString()).contains("disk I/O error"), true);
    // Equal in all fields, so the changed overrideDns has not slipped into the kept state either.
    EXPECT_EQ(*c.d.currentSetupState->value(), before);
}

// The guard's parameters exist while the proxy is started and both the system proxy and the guard
// are enabled. The period is the configured duration held within 5 to 600.
TEST(CoreDerivedCells, GuardParamsClampAndPresence)
{
    Cells c;
    c.start(true);
    c.network([](NetworkProps &n) {
        n.systemProxy = true;
        n.enableProxyGuard = true;
    });
    // Pairs of configured duration and expected period. 4 is raised to 5, 30 passes unchanged and
    // 601 is lowered to 600; 5 and 600 test the limits themselves.
    const QList<std::pair<int, int>> table{{0, 5}, {1, 5}, {4, 5}, {5, 5}, {30, 30}, {600, 600}, {601, 600}, {3600, 600}};
    for (const auto &[duration, interval] : table) {
        c.network([d = duration](NetworkProps &n) { n.proxyGuardDuration = d; });
        ASSERT_TRUE(c.d.proxyGuardParams->value()) << duration;
        EXPECT_EQ(c.d.proxyGuardParams->value()->period, interval) << duration;
        EXPECT_EQ(c.d.proxyGuardParams->value()->port, 7892);
    }
    // From here on one condition at a time is taken away, and put back before the next: first the
    // guard, then the system proxy, then the run state. Each alone must remove the parameters.
    c.network([](NetworkProps &n) { n.enableProxyGuard = false; });
    EXPECT_FALSE(c.d.proxyGuardParams->value());
    c.network([](NetworkProps &n) {
        n.enableProxyGuard = true;
        n.systemProxy = false;
    });
    EXPECT_FALSE(c.d.proxyGuardParams->value());
    c.network([](NetworkProps &n) { n.systemProxy = true; });
    c.start(false);
    EXPECT_FALSE(c.d.proxyGuardParams->value());
}

// Suspension needs granted permission and a current network name that is in the excluded list. It
// makes proxyState read as stopped although the run time is still set.
TEST(CoreDerivedCells, WifiSuspension)
{
    struct Case {
        WifiSsidPermission permission;
        std::optional<QString> ssid;
        QStringList excluded;
        bool suspended;
    };
    // "Office" against "office" shows that case matters. An empty name does not match even when
    // the list holds an empty entry, and with permission denied a matching name has no effect.
    const QList<Case> table{
        {WifiSsidPermission::granted, "office", {"office"}, true},
        {WifiSsidPermission::granted, "Office", {"office"}, false},
        {WifiSsidPermission::granted, "home", {"office"}, false},
        {WifiSsidPermission::granted, "", {""}, false},
        {WifiSsidPermission::granted, std::nullopt, {"office"}, false},
        {WifiSsidPermission::denied, "office", {"office"}, false},
        {WifiSsidPermission::permanentlyDenied, "office", {"office"}, false},
    };
    for (const Case &k : table) {
        // Fresh cells for each row, so no permission or network name carries over from the row
        // before.
        Cells c;
        c.start(true);
        c.network([](NetworkProps &n) {
            n.systemProxy = true;
            n.enableProxyGuard = true;
        });
        c.container.runtime.locationPermissions->set(k.permission);
        c.container.runtime.currentSSID->set(k.ssid);
        c.container.settings.excludeSSIDs->set(cells::share(k.excluded));
        EXPECT_EQ(c.d.suspend->value(), k.suspended) << k.ssid.value_or("none").toStdString();
        // The run state itself and the guard do not see the suspension.
        EXPECT_EQ(c.d.proxyState->value().isStart, !k.suspended);
        EXPECT_TRUE(c.d.isStart->value());
        EXPECT_TRUE(c.d.proxyGuardParams->value());
    }
}

TEST(CoreDerivedCells, SystemDnsPatch)
{
    Cells c;
    // Sets all four inputs on every call, so the rows do not depend on their order. The first row
    // has everything in place; each later one breaks a single condition.
    auto set = [&](bool autoDns, bool started, bool tun, TunAuthorizationState auth) {
        c.network([autoDns](NetworkProps &n) { n.autoSetSystemDns = autoDns; });
        c.start(started);
        c.patch([tun](PatchClashConfig &p) { p.tun.enable = tun; });
        c.container.runtime.authorizedTunEnable->set(auth);
        return c.d.shouldPatchSystemDns->value();
    };
    const auto yes = TunAuthorizationState::authorized;
    EXPECT_TRUE(set(true, true, true, yes));
    EXPECT_FALSE(set(false, true, true, yes));
    EXPECT_FALSE(set(true, false, true, yes));
    EXPECT_FALSE(set(true, true, false, yes));
    // Only the authorized state counts; not having asked and having been refused are both a no.
    for (TunAuthorizationState other : {TunAuthorizationState::none, TunAuthorizationState::unauthorized})
        EXPECT_FALSE(set(true, true, true, other));
}

// The test address is chosen in steps: the one from the settings if usable, else the remote one if
// usable, else the built-in one. An address asked for directly goes before all of them.
TEST(CoreDerivedCells, TestUrlChain)
{
    Cells c;
    struct Case {
        std::optional<QString> remote;
        QString user;
        QString effective;
    };
    const QString builtIn = QString::fromLatin1(kDefaultTestUrl);
    const QList<Case> table{
        {"https://remote.example/t", " https://user.example/t ", "https://user.example/t"},
        {"https://remote.example/t", "not a url", "https://remote.example/t"},
        {"mailto:x", "not a url", builtIn},
        {std::nullopt, "", builtIn},
        {std::nullopt, "https://user.example/t", "https://user.example/t"},
    };
    for (const Case &k : table) {
        // An empty remote entry clears the whole remote configuration, not just its address, so
        // the chain must cope with having no configuration at all.
        c.remote.setCurrent(k.remote ? std::optional<RemoteConfig>([&] { RemoteConfig r; r.testUrl = *k.remote; return r; }()) : std::nullopt);
        c.app([&](AppSettingProps &a) { a.testUrl = k.user; });
        EXPECT_EQ(c.d.effectiveTestUrl->value(), k.effective) << k.user.toStdString();
    }
    EXPECT_EQ(c.d.realTestUrl(QStringLiteral("   "))->value(), "https://user.example/t");
    EXPECT_EQ(c.d.realTestUrl(QStringLiteral("  http://given/x  "))->value(), "http://given/x");
    EXPECT_EQ(c.d.realTestUrl(std::nullopt)->value(), "https://user.example/t");
}

TEST(CoreDerivedCells, UpdateParamsAndNeedUpdateGroups)
{
    Cells c;
    c.network([](NetworkProps &n) {
        n.authentication.enable = true;
        n.authentication.username = "u";
        n.authentication.password = "p";
    });
    // User name and password are joined with a colon into one entry.
    EXPECT_EQ(c.d.updateParams->value().authentication, QStringList{"u:p"});
    int notified = 0;
    auto sub = c.d.updateParams->listen([&] { ++notified; });
    c.patch([](PatchClashConfig &p) { p.hosts.insert("a", "1.1.1.1"); }); // not a live parameter
    EXPECT_EQ(notified, 0);
    // The mode is one of the live parameters, so this edit notifies once, unlike the hosts edit
    // before it.
    c.patch([](PatchClashConfig &p) { p.mode = Mode::global; });
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(c.d.updateParams->value().mode, Mode::global);

    int changes = 0;
    auto watch = c.d.needUpdateGroups->listen([&] { ++changes; });
    c.container.runtime.currentPageLabel->set(PageLabel::logs); // dashboard -> logs: not the proxies page
    EXPECT_EQ(changes, 0);
    c.container.runtime.currentPageLabel->set(PageLabel::proxies);
    c.container.runtime.currentPageLabel->set(PageLabel::dashboard);
    c.container.runtime.sortNum->set(c.container.runtime.sortNum->value() + 1);
    ProxiesStyleProps style;
    style.sortType = ProxiesSortType::delay;
    c.container.settings.proxiesStyleSetting->set(style);
    // One change each for entering the proxies page, leaving it, raising the sort number and
    // choosing another sort type. The move from dashboard to logs added none.
    EXPECT_EQ(changes, 4);
}

// The groups shown leave out current members, so that a new selection in the core does not count
// as a change of the groups. The test also checks that this costs no needless copies of proxy
// lists and leaves the runtime's groups untouched.
TEST(GroupCells, ShownGroupsClearCurrentMembersAndShareProxyLists)
{
    Cells c;
    Group nested = group("Outer", {"a", "b"});
    nested.all.append(Proxy{QStringLiteral("Inner"), QStringLiteral("URLTest"), QStringLiteral("a")});
    nested.all.append(Proxy{QStringLiteral("Empty"), QStringLiteral("Selector"), QString()});
    c.setGroups({group("Proxy", {"a", "b"}, false, GroupType::Selector, "a"), nested});
    const QList<Group> &runtime = *c.container.runtime.groups->value();
    // Const on purpose: a non-const index into a QList may detach it, and isSharedWith() below
    // would then fail for a reason of the test's own making.
    const QList<Group> shown = c.d.currentGroupsState->value().value;
    ASSERT_EQ(shown.size(), 2);
    // The group's own current member is cleared; a list of proxies only is
    // the runtime's list itself.
    EXPECT_EQ(shown[0].now, QString());
    EXPECT_TRUE(shown[0].all.isSharedWith(runtime[0].all));
    // A nested group's current member reads as empty, as an unset one does.
    QStringList nows;
    // A missing value becomes "-", which is not empty and so reads as "unset"; a present but empty
    // string reads as "empty". The members are a, b, Inner and Empty. Inner had "a" as its current
    // member and must now look just like Empty.
    for (const Proxy &p : shown[1].all)
        nows.append(p.now.value_or(QStringLiteral("-")).isEmpty() ? QStringLiteral("empty") : QStringLiteral("unset"));
    EXPECT_EQ(nows, (QStringList{"unset", "unset", "empty", "empty"}));
    // Clearing must have worked on a copy: the runtime still knows Inner's current member.
    EXPECT_EQ(runtime[1].all[2].now, QStringLiteral("a"));
}

TEST(GroupCells, ModeFilterAndSearch)
{
    Cells c;
    // GLOBAL, Hidden and NoFlag are there to be filtered out in rule mode. NoFlag shows that a
    // missing hidden flag does not make a group visible.
    c.setGroups({group("GLOBAL", {"a"}), group("Hidden", {"b"}, true), group("NoFlag", {"c"}, std::nullopt),
                 group("Proxy", {"HK-01", "us-02", "hk-03"}, false, GroupType::Selector, "HK-01"),
                 group("Auto", {"JP"}, false, GroupType::URLTest, "JP")});
    auto names = [](const GroupsState &s) {
        QStringList out;
        for (const Group &g : s.value)
            out.append(g.name);
        return out;
    };
    EXPECT_EQ(names(c.d.currentGroupsState->value()), (QStringList{"Proxy", "Auto"}));
    c.patch([](PatchClashConfig &p) { p.mode = Mode::global; });
    // Global mode applies no filter, so all five groups appear; direct mode below shows none.
    EXPECT_EQ(names(c.d.currentGroupsState->value()).size(), 5);
    c.patch([](PatchClashConfig &p) { p.mode = Mode::direct; });
    EXPECT_TRUE(c.d.currentGroupsState->value().value.isEmpty());
    c.patch([](PatchClashConfig &p) { p.mode = Mode::rule; });

    // A change of the core's current proxy alone notifies nobody here...
    int notified = 0;
    auto sub = c.d.currentGroupsState->listen([&] { ++notified; });
    auto autoSelected = c.d.selectedProxyName(QStringLiteral("Auto"));
    EXPECT_EQ(autoSelected->value(), "JP");
    // The same groups again except for two current members: Proxy moves from HK-01 to us-02 and
    // Auto from JP to an empty string.
    c.setGroups({group("GLOBAL", {"a"}), group("Hidden", {"b"}, true), group("NoFlag", {"c"}, std::nullopt),
                 group("Proxy", {"HK-01", "us-02", "hk-03"}, false, GroupType::Selector, "us-02"),
                 group("Auto", {"JP"}, false, GroupType::URLTest, "")});
    EXPECT_EQ(notified, 0);
    // ...but the automatic group's shown selection follows it.
    EXPECT_EQ(autoSelected->value(), "");

    // The search ignores case, so "HK" finds HK-01 and hk-03 but not us-02. Auto holds just JP and
    // drops out entirely, since a group without a match is not kept.
    auto search = c.d.filterGroupsState(QStringLiteral("HK"));
    ASSERT_EQ(search->value().value.size(), 1);
    QStringList proxies;
    for (const Proxy &p : search->value().value.first().all)
        proxies.append(p.name);
    EXPECT_EQ(proxies, (QStringList{"HK-01", "hk-03"}));
    EXPECT_EQ(c.d.filterGroupsState(QString())->value(), c.d.currentGroupsState->value());

    // The proxies tab filters by the proxies query and names its tabs.
    c.container.runtime.query(QueryTag::proxies)->set(QStringLiteral("jp"));
    EXPECT_EQ(c.d.proxiesTabControllerState->value().a, QStringList{"Auto"});
}

// A selected proxy may itself be a group, so selections are followed from group to group until a
// name that is not a group. Delay and pending lookups use the end of that chain, together with the
// test address that belongs to it.
TEST(GroupCells, NestedSelectionResolvesToTheLeafAndItsDelay)
{
    Cells c;
    // No group reports a current member, so the selections can come from the profile's selectedMap
    // alone. A and B select each other and form the cycle tested below.
    c.setGroups({group("Outer", {"Inner", "x"}, false, GroupType::Selector, std::nullopt, "http://outer/t"),
                 group("Inner", {"leaf", "other"}, false, GroupType::Selector, std::nullopt, "http://inner/t"),
                 group("Plain", {"p1"}, false), group("A", {"B"}), group("B", {"A"})});
    Profile p = profile(1, OverwriteType::standard);
    p.selectedMap.insert("Outer", "Inner");
    p.selectedMap.insert("Inner", "leaf");
    p.selectedMap.insert("Plain", "p1");
    p.selectedMap.insert("A", "B");
    p.selectedMap.insert("B", "A");
    c.setProfiles({p});
    c.container.settings.currentProfileId->set(1);

    // Outer selects Inner and Inner selects leaf. The address comes from Inner, the last group on
    // the way, and not from Outer where the walk began.
    const SelectedProxyState resolved = c.d.realSelectedProxyState(QStringLiteral("Outer"))->value();
    EXPECT_EQ(resolved.proxyName, "leaf");
    EXPECT_EQ(resolved.testUrl, "http://inner/t");

    DelayMap table;
    // The same leaf has a delay at both addresses, so 42 rather than 99 shows that the lookup used
    // Inner's address.
    table["http://inner/t"]["leaf"] = 42;
    table["http://outer/t"]["leaf"] = 99;
    c.container.runtime.delayDataSource->set(cells::share(table));
    auto outerDelay = c.d.delay({QStringLiteral("Outer"), std::nullopt});
    EXPECT_EQ(outerDelay->value(), 42);
    // A group without a test address measures at the given, else the effective, address.
    auto plain = c.d.delay({QStringLiteral("Plain"), QStringLiteral("http://given/t")});
    EXPECT_FALSE(plain->value()); // no entry: none, not 0
    // Changing the local table does not reach the cell; it has to be shared and set again.
    table["http://given/t"]["p1"] = 7;
    c.container.runtime.delayDataSource->set(cells::share(table));
    EXPECT_EQ(plain->value(), 7);

    DelayTestKeys pending;
    // Pending tests are keyed by address and proxy. Outer resolves to exactly this pair, while
    // Plain resolves to p1 at the effective address and is not pending.
    pending.acquire(QStringLiteral("http://inner/t"), QStringLiteral("leaf"));
    c.container.runtime.pendingDelayTests->set(PendingDelayKeys(std::make_shared<DelayTestKeys>(pending), 1));
    EXPECT_TRUE(c.d.delayTestPending({QStringLiteral("Outer"), std::nullopt})->value());
    EXPECT_FALSE(c.d.delayTestPending({QStringLiteral("Plain"), std::nullopt})->value());

    // A cycle stops instead of looping.
    const QString end = c.d.realSelectedProxyState(QStringLiteral("A"))->value().proxyName;
    // Either name is accepted: what matters is that the walk ends, not at which of the two groups.
    EXPECT_TRUE(end == "A" || end == "B");

    EXPECT_EQ(c.d.proxyName(QStringLiteral("Inner"))->value(), "leaf");
    // Without a current profile there are no selections, so the group has no proxy name, as
    // opposed to an empty one.
    c.container.settings.currentProfileId->set(std::nullopt);
    EXPECT_TRUE(c.d.selectedMap->value().isEmpty());
    EXPECT_FALSE(c.d.proxyName(QStringLiteral("Inner"))->value());
}

// Connecting is possible while running, or when some group has at least one proxy. The message
// gives the reason shown when stopped: missing nodes come first, then the plan's status.
TEST(ShellCells, ConnectGatingAndMessages)
{
    struct Case {
        bool started;
        QList<Group> groups;
        std::optional<QString> statusMessage;
        bool canConnect;
        std::optional<QString> message;
    };
    const QString update = QStringLiteral("Click to update nodes");
    // The first row has both problems and shows the hint about nodes, not "Plan expired". A group
    // without members counts as no nodes. With nodes present the plan's message is shown but does
    // not block connecting, and a running proxy shows no message.
    const QList<Case> table{
        {false, {}, "Plan expired", false, update},
        {false, {group("Empty", {})}, std::nullopt, false, update},
        {false, {group("G", {"a"})}, "Plan expired", true, "Plan expired"},
        {false, {group("G", {"a"})}, std::nullopt, true, std::nullopt},
        {true, {}, "Plan expired", true, std::nullopt},
    };
    for (const Case &k : table) {
        Cells c;
        c.setGroups(k.groups);
        c.start(k.started);
        c.d.subscriptionStatus->set(SubscriptionStatus{false, k.statusMessage});
        EXPECT_EQ(c.d.dashboardCanConnect->value(), k.canConnect);
        EXPECT_EQ(c.d.dashboardConnectBlockedMessage->value(), k.message);
    }

    // The plan's message is read in the language loaded after it was set.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    Cells c;
    c.setGroups({group("G", {"a"})});
    SubscribeInfo expired = SubscribeInfo::empty();
    // An expiry of 1 lies far in the past, so the status counts as expired.
    expired.expiredAt = 1;
    c.d.subscriptionStatus->set(subscriptionStatusFromInfo(expired));
    const QString english = appLocalizations().planExpired();
    EXPECT_EQ(c.d.dashboardConnectBlockedMessage->value(), english);
    const LocaleId ja = LocaleId::fromName(QStringLiteral("ja"));
    AppLocalizations::load(ja);
    // Loading a language changes the texts, but the cells learn of it through loadedLocale. The
    // load must come first, because the message is read again when this cell changes.
    c.container.runtime.loadedLocale->set(ja);
    EXPECT_NE(appLocalizations().planExpired(), english);
    EXPECT_EQ(c.d.dashboardConnectBlockedMessage->value(), appLocalizations().planExpired());
    // The loaded language is shared by the whole process, so English is put back for the tests
    // that follow.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}

// A width of exactly 600 still counts as narrow; the wide layout starts just above it. The logs
// page moves with that limit: wide windows list it in the navigation, narrow ones among the extra
// tools.
TEST(ShellCells, NavigationItemsAtWidthBoundaries)
{
    Cells c;
    auto labels = [](const QList<NavigationItem> &items) {
        QList<PageLabel> out;
        for (const NavigationItem &i : items)
            out.append(i.label);
        return out;
    };
    using P = PageLabel;
    c.app([](AppSettingProps &a) { a.openLogs = true; });
    c.remote.setCurrent([] { RemoteConfig r; r.more = "more text"; r.store = 1; return r; }());
    c.setWidth(600);
    EXPECT_EQ(labels(c.d.currentNavigationItemsState->value().value), (QList<P>{P::dashboard, P::plans, P::more, P::profile}));
    // Half a unit past the limit is enough, so the width must not be rounded to a whole number
    // before it is compared.
    c.setWidth(600.5);
    EXPECT_EQ(labels(c.d.currentNavigationItemsState->value().value),
              (QList<P>{P::dashboard, P::logs, P::plans, P::more, P::profile}));
    EXPECT_EQ(labels(c.d.moreToolsSelectorState->value().navigationItems), (QList<P>{P::connections, P::resources}));
    c.setWidth(400);
    EXPECT_EQ(labels(c.d.moreToolsSelectorState->value().navigationItems),
              (QList<P>{P::connections, P::resources, P::logs}));

    // Store 0 and no "More" content remove both items; the current page has no item: index 0.
    c.remote.setCurrent([] { RemoteConfig r; r.carousel = {Carousel{}, Carousel{}}; r.store = 0; return r; }());
    c.container.runtime.currentPageLabel->set(P::proxies);
    EXPECT_EQ(labels(c.d.navigationState->value().navigationItems), (QList<P>{P::dashboard, P::profile}));
    EXPECT_EQ(c.d.navigationState->value().currentIndex, 0);
    // Dashboard and profile remain, so profile has index 1.
    c.container.runtime.currentPageLabel->set(P::profile);
    EXPECT_EQ(c.d.navigationState->value().currentIndex, 1);

    // Columns: above 600 always two; at 600 by layout.
    c.container.runtime.sideWidth->set(0);
    const QList<std::pair<ProxiesLayout, int>> layouts{
        {ProxiesLayout::loose, 1}, {ProxiesLayout::standard, 2}, {ProxiesLayout::tight, 3}};
    for (const auto &[layout, columns] : layouts) {
        ProxiesStyleProps style;
        style.layout = layout;
        c.container.settings.proxiesStyleSetting->set(style);
        c.setWidth(601);
        // Even the loose and tight layouts, which give 1 and 3 columns at width 600, give 2 here.
        EXPECT_EQ(c.d.proxiesColumns->value(), 2);
        c.setWidth(600);
        EXPECT_EQ(c.d.proxiesColumns->value(), columns);
    }
}

// The window starts out focused, so setting it focused again is no change. The dashboard counts as
// active when the window is focused and the dashboard is the current page; the test takes away one
// and then the other.
TEST(ShellCells, FocusTrayAndOverlay)
{
    Cells c;
    int notified = 0;
    auto sub = c.d.desktopWindowFocused->listen([&] { ++notified; });
    c.d.desktopWindowFocused->setFocused(true);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(c.d.dashboardUiActive->value());
    c.d.desktopWindowFocused->setFocused(false);
    EXPECT_FALSE(c.d.dashboardUiActive->value());
    c.container.runtime.currentPageLabel->set(PageLabel::proxies);
    c.d.desktopWindowFocused->setFocused(true);
    EXPECT_FALSE(c.d.dashboardUiActive->value());

    EXPECT_EQ(c.d.trayTitleState->value().traffic, Traffic{});
    c.container.runtime.traffics->addTraffic(Traffic{3, 4});
    // The title follows the traffic added last; before any was added it shows an empty Traffic.
    EXPECT_EQ(c.d.trayTitleState->value().traffic, (Traffic{3, 4}));

    c.start(true);
    c.setGroups({group("G", {"a"}, false, GroupType::Selector, "a")});
    EXPECT_TRUE(c.d.trayState->value().isStart);
    ASSERT_EQ(c.d.trayState->value().groups.size(), 1);
    // The tray uses groups with the current member cleared too, although the core reports "a".
    EXPECT_EQ(c.d.trayState->value().groups.first().now, QString());

    c.container.runtime.version->set(11);
    c.setWidth(500);
    // The version stays the same for both checks, so the drop from 84 to 56 comes from the width
    // alone.
    EXPECT_EQ(c.d.overlayTopOffset->value(), 84);
    c.setWidth(900);
    EXPECT_EQ(c.d.overlayTopOffset->value(), 56);
}

// Over a real database file: the added rules of a standard profile follow
// the global rules, and a custom profile reads its stored groups.
TEST(SetupStateCells, ReadsTheDatabase)
{
    // Declared first and so destroyed last: the directory must outlive the database file opened in
    // it.
    QTemporaryDir dir;
    Database database(dir.path());
    DatabaseCells db(database);
    StateContainer container;
    RemoteConfigHolder remote;
    ProfileCells profileCells(db.profiles, container.settings.currentProfileId, &remote);
    DerivedCells d(DerivedInputs{&container.runtime, &container.settings, &profileCells,
                                 [&db](qint64 id) { return db.addedRulesStream(id); },
                                 makeDatabaseSetupStateReader(database), nullptr});
    db.profiles->setAndReorder({profile(1, OverwriteType::standard), profile(2, OverwriteType::custom)});
    ASSERT_TRUE(testutil::waitUntil([&] { return db.profiles->list().size() == 2; }));

    auto standard = d.setupState(1);
    ASSERT_TRUE(testutil::waitUntil([&] { return standard->value().value.has_value(); }));
    EXPECT_TRUE(standard->value().value->addedRules.isEmpty());
    auto global = db.globalRules();
    global->put(rule("block.example"));
    // The state is recomputed after the rule is stored, and its value may be missing meanwhile, so
    // each poll checks for it before looking inside.
    ASSERT_TRUE(testutil::waitUntil(
        [&] { return standard->value().value && standard->value().value->addedRules.size() == 1; }));
    EXPECT_EQ(standard->value().value->addedRules.first().content, "block.example");

    ProxyGroup group;
    group.name = QStringLiteral("Mine");
    group.proxies = QStringList{"DIRECT"};
    // The groups are written before setupState(2) is first asked for, so that its first read
    // already finds them.
    QCoro::waitFor(database.proxyGroupsDao().setAll(2, {group}));
    SetupState custom = awaitSetup(d.setupState(2));
    ASSERT_EQ(custom.proxyGroups.size(), 1);
    EXPECT_EQ(custom.proxyGroups.first().name, "Mine");
    EXPECT_TRUE(custom.addedRules.isEmpty());

    // The derived cells listen to the database cells, and those use the database, so they are
    // taken down in that order.
    d.dispose();
    db.dispose();
    QCoro::waitFor(database.close());
}

// A standard profile whose added rules cannot be read: the setup state fails
// with the error (as a custom profile's does) instead of staying pending.
TEST(SetupStateCells, AFailedReadOfTheAddedRulesFailsTheState)
{
    QTemporaryDir dir;
    Database database(dir.path());
    DatabaseCells db(database);
    StateContainer container;
    RemoteConfigHolder remote;
    ProfileCells profileCells(db.profiles, container.settings.currentProfileId, &remote);
    DerivedCells d(DerivedInputs{&container.runtime, &container.settings, &profileCells,
                                 [&db](qint64 id) { return db.addedRulesStream(id); },
                                 makeDatabaseSetupStateReader(database), nullptr});
    db.profiles->setAndReorder({profile(1, OverwriteType::standard)});
    ASSERT_TRUE(testutil::waitUntil([&] { return db.profiles->list().size() == 1; }));
    // Dropped after the profile list has arrived and before the setup state is first requested, so
    // that the profile is known and the read of its added rules is the step that fails.
    QCoro::waitFor(database.run([](SqlSession &session) {
        return session.execute(QStringLiteral("DROP TABLE profile_rule_mapping"), {});
    }));

    auto standard = d.setupState(1);
    QString error;
    awaitSetup(standard, &error);
    // The database names the missing table in its message; finding that name here shows that the
    // original error reached the awaiter unchanged in substance.
    EXPECT_TRUE(error.contains(QStringLiteral("profile_rule_mapping"))) << error.toStdString();
    ASSERT_TRUE(testutil::waitUntil([&] { return !standard->value().isLoading; }));
    EXPECT_TRUE(standard->value().error.has_value());

    d.dispose();
    db.dispose();
    QCoro::waitFor(database.close());
}
