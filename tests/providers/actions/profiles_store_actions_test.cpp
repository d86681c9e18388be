// Profile maintenance and stored-data actions over a temporary home.

#include "providers/actions/profiles_action.h"
#include "providers/actions/store_action.h"
#include "providers/actions/ui_actions.h"
#include "providers/state_container.h"

#include "providers/providers_fixture.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A store that records removals and otherwise ignores writes. Nothing is echoed back, so tests
// push rows by calling deliver themselves, and a change they then read from Profiles comes from
// its own list. deliver is empty until watchAll() has run, and calling an empty std::function
// throws.
class MemoryStore final : public ProfilesStore {
public:
    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        deliver = std::move(onData);
        return std::make_unique<QObject>();
    }
    QCoro::Task<void> put(Profile) override { co_return; }
    QCoro::Task<void> setAll(QList<Profile>) override { co_return; }
    QCoro::Task<void> remove(qint64 id) override
    {
        removed.append(id);
        co_return;
    }
    std::function<void(const QList<Profile> &)> deliver;
    QList<qint64> removed;
};

// The result is due for refresh as it stands: automatic update is on with a 24 hour interval, and
// no last update is set. Tests switch off one condition at a time from there.
Profile profile(qint64 id, const QString &url)
{
    Profile p;
    p.id = id;
    p.label = QStringLiteral("p%1").arg(id);
    p.url = url;
    p.autoUpdate = true;
    p.autoUpdateDuration = std::chrono::hours(24);
    return p;
}

// Id 42 stands for a core that fails during the clear. The throw happens inside the coroutine that
// calls this, so it surfaces where that coroutine is awaited.
QString replyFor(qint64 id)
{
    if (id == 42)
        throw AppException(QStringLiteral("core gone"));
    return QString();
}

void touch(const QString &path)
{
    // The parent directories may not exist yet in the temporary home, and opening a file for
    // writing does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

struct ProfilesFixture {
    // Members are initialised in the order they are declared, so store must stay declared before
    // profiles, which is built from it.
    ProfilesFixture() : store(std::make_shared<MemoryStore>()), profiles(std::make_shared<Profiles>(store))
    {
        container.runtime.init->set(true);
        ProfilesActionDeps deps;
        deps.container = &container;
        deps.profiles = profiles;
        deps.downloadProfile = [this](Profile p) -> QCoro::Task<Profile> {
            downloaded.append(p.id);
            p.lastUpdateDate = DateTime::fromMillisecondsSinceEpoch(clock.nowMs());
            co_return p;
        };
        deps.coreClearEffect = [this](qint64 id) -> QCoro::Task<QString> {
            cleared.append(id);
            co_return QString();
        };
        deps.applyProfileDebounce = [this]() { ++applies; };
        deps.stopRunning = [this]() { ++stops; };
        // The service's own host. The start-up clean-up treats profiles on this host as copies of
        // the subscription.
        deps.serviceHosts = []() { return QStringList{"https://panel.service.example"}; };
        action = std::make_unique<ProfilesAction>(std::move(deps));
    }

    // Runs a task to its end on the fake clock, at most 50 steps of one millisecond. A task that
    // waits longer than that in fake time fails the assertion.
    void run(QCoro::Task<> task)
    {
        bool finished = false;
        // The lambda captures nothing and takes the flag as a pointer. Captures live in the
        // closure object, which dies at the end of this statement, while the coroutine may still
        // be suspended; parameters are kept in its frame.
        [](QCoro::Task<> t, bool *f) -> QCoro::Task<> {
            // An error counts as finished too. Callers judge a run by its effects, so a test that
            // cares about a failure has to check for it separately.
            try {
                co_await std::move(t);
            } catch (...) {
            }
            *f = true;
        }(std::move(task), &finished);
        for (int i = 0; i < 50 && !finished; ++i)
            clock.advance(1);
        ASSERT_TRUE(finished);
    }

    FakeClock clock;
    providers_test::TempHome home;
    StateContainer container;
    std::shared_ptr<MemoryStore> store;
    std::shared_ptr<Profiles> profiles;
    std::unique_ptr<ProfilesAction> action;
    QList<qint64> downloaded;
    QList<qint64> cleared;
    int applies = 0;
    int stops = 0;
};

} // namespace

TEST(ProfilesAction, PeriodicRefreshTakesOnlyDueProfilesWithAnAddress)
{
    ProfilesFixture f;
    const qint64 now = f.clock.nowMs();
    // Has an address and was never updated, yet it is not expected among the downloads: the
    // periodic refresh passes over the subscription profile.
    Profile subscription = profile(Profile::kSubscriptionProfileId, "https://panel.service.example/sub");
    Profile noUrl = profile(2, "");
    Profile off = profile(3, "https://a.example/3");
    off.autoUpdate = false;
    Profile fresh = profile(4, "https://a.example/4");
    // Updated one hour ago, well within the 24 hour interval, so not due.
    fresh.lastUpdateDate = DateTime::fromMillisecondsSinceEpoch(now - 3600 * 1000);
    Profile never = profile(5, "https://a.example/5");
    Profile old = profile(6, "https://a.example/6");
    // 25 hours old against an interval of 24, so due. Profile 5 is due as well, having no update
    // time at all.
    old.lastUpdateDate = DateTime::fromMillisecondsSinceEpoch(now - 25 * 3600 * 1000);
    f.store->deliver({subscription, noUrl, off, fresh, never, old});
    f.container.settings.currentProfileId->set(6);

    f.run(f.action->autoUpdateProfiles());
    EXPECT_EQ(f.downloaded, (QList<qint64>{5, 6}));
    EXPECT_EQ(f.applies, 1); // only the current profile applies

    // The same due profiles are still listed, so an empty result here comes from init being off.
    f.container.runtime.init->set(false);
    f.downloaded.clear();
    f.run(f.action->autoUpdateProfiles());
    EXPECT_TRUE(f.downloaded.isEmpty());
}

TEST(ProfilesAction, StartUpRemovesOnlyCopiesOfTheServiceSubscription)
{
    ProfilesFixture f;
    // Profile 2 is the subscription's address in another spelling: other letter case, the default
    // port written out and a trailing slash. Profile 3 has another path but sits on the service
    // host, so it goes too. Profile 4 shares the path and token on a foreign host and stays, as
    // does profile 1.
    const QList<Profile> list{
        profile(1, "https://other-provider.example/api/v1/client/subscribe?token=x"),
        profile(2, "HTTPS://Panel.Service.Example:443/sub/?token=abc"),
        profile(3, "https://panel.service.example/other-path"),
        profile(4, "https://third.example/sub?token=abc"),
        profile(Profile::kSubscriptionProfileId, "https://panel.service.example/sub?token=abc"),
    };
    f.store->deliver(list);
    // Gives profile 2 a file on disk, to show that the clean-up deletes the file along with the
    // record.
    touch(AppPath::profileDiskPath(appPath().profilesPath(), 2));

    f.action->cleanupDuplicateSubscriptionProfiles();
    // The clean-up returns before its work is done, so the fake clock is moved to let the removals
    // run.
    f.clock.advance(1);
    f.clock.advance(1);
    EXPECT_EQ(f.store->removed, (QList<qint64>{2, 3}));
    EXPECT_EQ(f.cleared, (QList<qint64>{2, 3}));
    EXPECT_FALSE(QFile::exists(AppPath::profileDiskPath(appPath().profilesPath(), 2)));

    // Without a subscription address nothing goes.
    ProfilesFixture g;
    g.store->deliver({profile(1, "https://x.example/subscribe"), profile(Profile::kSubscriptionProfileId, "")});
    g.action->cleanupDuplicateSubscriptionProfiles();
    g.clock.advance(1);
    EXPECT_TRUE(g.store->removed.isEmpty());
}

TEST(ProfilesAction, DeletingTheCurrentProfileSelectsTheFirstOrStops)
{
    ProfilesFixture f;
    f.store->deliver({profile(1, "u1"), profile(2, "u2")});
    f.container.settings.currentProfileId->set(1);
    f.run(f.action->deleteProfile(2)); // not current: nothing else changes
    EXPECT_EQ(f.container.settings.currentProfileId->value(), 1);
    // Delivers a new list in which 3 follows 1, so that deleting 1 leaves 3 as the first remaining
    // profile.
    f.store->deliver({profile(1, "u1"), profile(3, "u3")});
    f.run(f.action->deleteProfile(1));
    EXPECT_EQ(f.container.settings.currentProfileId->value(), 3);
    EXPECT_EQ(f.stops, 0);
    // The last profile goes: no current id is left and running is stopped, once.
    f.run(f.action->deleteProfile(3));
    EXPECT_FALSE(f.container.settings.currentProfileId->value());
    EXPECT_EQ(f.stops, 1);

    // With nothing selected, a newly put profile becomes the current one.
    f.action->putProfile(profile(9, "u9"));
    EXPECT_EQ(f.container.settings.currentProfileId->value(), 9);
}

TEST(StoreAction, SavesOnceAfterQuietAndClearRemovesEverything)
{
    FakeClock clock;
    providers_test::TempHome home;
    StateContainer container;
    auto store = std::make_shared<MemoryStore>();
    auto profiles = std::make_shared<Profiles>(store);
    store->deliver({profile(7, "u")});
    QList<Json> saved;
    QList<qint64> cleared;
    int exits = 0;
    int preferenceClears = 0;
    StoreActionDeps deps;
    deps.container = &container;
    deps.profiles = profiles;
    deps.saveConfig = [&](const Json &config) {
        saved.append(config);
        return true;
    };
    deps.clearPreferences = [&]() { ++preferenceClears; };
    deps.coreClearEffect = [&](qint64 id) -> QCoro::Task<QString> {
        cleared.append(id);
        co_return replyFor(id);
    };
    deps.startExit = [&]() { ++exits; };
    StoreAction action(deps);

    // Ten changes 50 ms apart, each asking for a save. The calls keep postponing it, so one save
    // follows after the quiet time. The last round has i = 9, which sets overrideDns to false, and
    // that is the value expected in the saved config.
    for (int i = 0; i < 10; ++i) {
        container.settings.overrideDns->set(i % 2 == 0);
        action.savePreferencesDebounce();
        clock.advance(50);
    }
    clock.advance(600);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first()["overrideDns"], false);

    const QString providers = appPath().getProvidersRootPath();
    // Of these directory names only 42 is a positive whole number. The clear is expected to reach
    // the core for 42, found on disk, and for 7, found in the profile list, while 0, -3 and 4a are
    // passed over.
    for (const char *name : {"42", "0", "-3", "4a"})
        QDir().mkpath(providers + "/" + name);
    touch(appPath().databasePath());
    touch(appPath().configFilePath());
    touch(appPath().scriptsDirPath() + "/1.js");
    touch(AppPath::profileDiskPath(appPath().profilesPath(), 7));

    action.savePreferencesDebounce(); // dropped by the wipe
    bool finished = false;
    // Action and flag are passed as parameters, since the closure object is gone while the
    // coroutine may still be waiting.
    [](StoreAction &a, bool *f) -> QCoro::Task<> {
        QCoro::Task<> clearing = a.handleClear();
        co_await std::move(clearing);
        *f = true;
    }(action, &finished);
    for (int i = 0; i < 20 && !finished; ++i)
        clock.advance(1);
    ASSERT_TRUE(finished);
    // Long enough for the save requested before the clear to have fired, had it still been
    // pending. The count stays at 1, so the wiped settings are not written back.
    clock.advance(1000);
    EXPECT_EQ(saved.size(), 1);
    // The order of the clears is left open, so both sides are compared sorted. Id 42 is in the
    // list although its clear threw, and the checks below show that the wipe went on regardless.
    std::sort(cleared.begin(), cleared.end());
    EXPECT_EQ(cleared, (QList<qint64>{7, 42}));
    EXPECT_EQ(preferenceClears, 1);
    EXPECT_FALSE(QFile::exists(appPath().databasePath()));
    EXPECT_FALSE(QFile::exists(appPath().profilesPath()));
    EXPECT_FALSE(QFile::exists(appPath().configFilePath()));
    EXPECT_FALSE(QFile::exists(appPath().scriptsDirPath()));
    EXPECT_EQ(exits, 1);
}

TEST(UiActions, PageAndPostFrameWrites)
{
    StateContainer container;
    NavigationAction navigation(&container.runtime);
    int notified = 0;
    auto sub = container.runtime.currentPageLabel->listen([&] { ++notified; });
    // Going to the page already shown must not wake the watchers.
    navigation.toPage(container.runtime.currentPageLabel->value());
    EXPECT_EQ(notified, 0);
    navigation.toPage(PageLabel::logs);
    EXPECT_EQ(notified, 1);

    Brightness platform = Brightness::dark;
    ThemeAction theme(&container.runtime, [&]() { return platform; });
    int brightnessChanges = 0;
    auto watch = container.runtime.systemBrightness->listen([&] { ++brightnessChanges; });
    // The write is put off to the event loop, so two calls in a row change nothing until
    // processEvents() runs.
    theme.updateBrightness();
    theme.updateBrightness();
    EXPECT_EQ(brightnessChanges, 0); // not before the frame
    QCoreApplication::processEvents();
    EXPECT_EQ(container.runtime.systemBrightness->value(), Brightness::dark);
    // At most one change for two calls; none at all if the cell already held dark.
    EXPECT_LE(brightnessChanges, 1);
    theme.updateViewSize(QSizeF(800, 600));
    QCoreApplication::processEvents();
    EXPECT_EQ(container.runtime.viewSize->value(), QSizeF(800, 600));
}

TEST(ProfilesAction, UpdatingACustomProfileRepairsItsGroups)
{
    ProfilesFixture f;
    // Created before the action runs, so that it catches the warning about the repair.
    LogCapture log;
    ProxyGroup stored;
    stored.name = QStringLiteral("Mine");
    // The downloaded config knows JP but not gone, so the repair drops one member and keeps the
    // other. That is the dropped=1 in the expected warning.
    stored.proxies = QStringList{"JP", "gone"};
    QList<QList<ProxyGroup>> written;
    ProfilesActionDeps deps;
    deps.container = &f.container;
    deps.profiles = f.profiles;
    deps.downloadProfile = [](Profile p) -> QCoro::Task<Profile> { co_return p; };
    deps.readCustomGroups = [&](qint64) -> QCoro::Task<QList<ProxyGroup>> { co_return QList<ProxyGroup>{stored}; };
    deps.coreGetConfig = [](qint64) -> QCoro::Task<Json> {
        co_return Json::parse(R"({"proxies": [{"name": "JP"}], "proxy-groups": []})");
    };
    deps.writeCustomGroups = [&](qint64, QList<ProxyGroup> groups) -> QCoro::Task<> {
        written.append(groups);
        co_return;
    };
    ProfilesAction action(deps);
    Profile custom = profile(3, "https://a.example/3");
    custom.overwriteType = OverwriteType::custom;
    f.store->deliver({custom});
    f.run(action.updateProfile(custom));
    ASSERT_EQ(written.size(), 1);
    ASSERT_EQ(written.first().size(), 1);
    EXPECT_EQ(written.first().first().proxies, QStringList{"JP"});
    EXPECT_EQ(log.warnings().filter("repaired custom proxy-groups for profile 3 (dropped=1, retainedSubGroups=0)").size(), 1);
}

// A download takes time; what the user picked meanwhile stays, and only the
// download's own fields land on the stored profile.
TEST(ProfilesAction, AnUpdateKeepsPicksMadeDuringItsDownload)
{
    ProfilesFixture f;
    ProfilesActionDeps deps;
    deps.container = &f.container;
    deps.profiles = f.profiles;
    deps.downloadProfile = [](Profile p) -> QCoro::Task<Profile> {
        // Sleeps on the fake clock, so the download ends when the two advances below, 10000 and
        // 20000, add up to 30000.
        co_await sleepFor(30000);
        p.label = QStringLiteral("Fresh name");
        p.url = QStringLiteral("https://b.example/moved");
        p.subscriptionInfo = SubscriptionInfo::formHString(QStringLiteral("upload=1; download=2; total=30; expire=40"));
        p.lastUpdateDate = DateTime::fromMillisecondsSinceEpoch(1'700'000'030'000LL);
        co_return p;
    };
    int applies = 0;
    deps.applyProfileDebounce = [&]() { ++applies; };
    ProfilesAction action(deps);
    Profile before = profile(3, "https://a.example/3");
    // The copy handed to the download still says a. Writing the returned profile back whole would
    // undo the pick of b made in the meantime.
    before.selectedMap.insert(QStringLiteral("Pick"), QStringLiteral("a"));
    f.store->deliver({before});
    f.container.settings.currentProfileId->set(3);

    bool finished = false;
    [](QCoro::Task<> t, bool *done) -> QCoro::Task<> {
        co_await std::move(t);
        *done = true;
    }(action.updateProfile(before), &finished);
    f.clock.advance(10000);
    // Meanwhile the user picks another proxy and folds a group.
    Profile picked = *ProfilesExt::getProfile(f.profiles->list(), 3);
    picked.selectedMap.insert(QStringLiteral("Pick"), QStringLiteral("b"));
    picked.unfoldSet.insert(QStringLiteral("Pick"));
    // The in-memory store ignores this write, so the pick lives in the list held by Profiles,
    // where the update must find it when the download ends.
    f.profiles->put(picked);
    f.clock.advance(20000);
    ASSERT_TRUE(finished);

    const Profile stored = *ProfilesExt::getProfile(f.profiles->list(), 3);
    EXPECT_EQ(stored.selectedMap.value(QStringLiteral("Pick")), QStringLiteral("b")) << "the pick was reverted";
    EXPECT_TRUE(stored.unfoldSet.contains(QStringLiteral("Pick")));
    EXPECT_EQ(stored.label, QStringLiteral("Fresh name"));
    EXPECT_EQ(stored.url, QStringLiteral("https://b.example/moved"));
    ASSERT_TRUE(stored.subscriptionInfo.has_value());
    EXPECT_EQ(stored.subscriptionInfo->total, 30);
    EXPECT_EQ(stored.lastUpdateDate, DateTime::fromMillisecondsSinceEpoch(1'700'000'030'000LL));
    // Applied once, because the updated profile is the current one.
    EXPECT_EQ(applies, 1);
}
