// The service subscription road end to end: the panel simulator, the stand-in
// core as a child process and a real SQLite database. Sign in, read the
// subscription, download it, store it as profile 999999, apply it, and the
// loader's decisions around it.

#include "actions_fixture.h"

#include "common/panel/api_service.h"
#include "common/config_encryption.h"
#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/prefs_cipher.h"
#include "common/profile/profile_download_service.h"
#include "common/panel/request.h"
#include "common/secure_preferences.h"
#include "database/database.h"
#include "database/profiles_dao.h"
#include "l10n/l10n.h"
#include "panel_sim.h"
#include "providers/actions/profiles_action.h"
#include "providers/home_subscription_loader.h"
#include "providers/panel_state.h"
#include "providers/subscription_profile_sync.h"

#include <QFile>

using namespace actions_test;
using panelsim::PanelSim;
using panelsim::Reply;

namespace {

// The tests count and hold requests to this route separately from those to /sub/main, so a
// subscription read that leads to no download can be told apart from one that does.
const QString kSubscribeRoute = QStringLiteral("/api/v1/user/getSubscribe");

class SubscriptionSyncTest : public ActionsTest {
protected:
    // The order matters: the simulator has to be listening before its address goes into the
    // fixture data, the database store has to be in place before build(), and the sync environment
    // is installed last because it points to everything made before it.
    void SetUp() override
    {
        ActionsTest::SetUp();
        ASSERT_TRUE(sim.start());
        // The base address is shared state outside the fixture, so it is cleared here and again in
        // TearDown. A test then starts without an API host and gets one only through the
        // availability check.
        setCurrentApiBaseUrl(std::nullopt);
        // signInAndConnect relies on these values: the login path sends the e-mail and password,
        // while the other path saves tok-1 directly.
        sim.fixture()["users"] = Json::array({Json{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}}});
        // Read as Unix seconds, this expiry is the start of the year 2100, so the plan stays valid
        // even when a test moves the fake clock by hours or days.
        setPlan(sim.httpBase() + QStringLiteral("/sub/main?token=abc"), 1, 4'102'444'800LL);
        setSubscription("main", QStringLiteral("Service"));
        // The only host is the simulator itself, so API calls made after the settings are read
        // come back to it. The type selects the panel dialect, and SubscribeUa should turn up in
        // the User-Agent of the download.
        Json remote{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", "v2board"}, {"SubscribeUa", "DravikSub"}};
        sim.fixture()["oss"]["main"] = Json{{"form", "aes"}, {"config", remote}};

        ConfigSourceSettings sources;
        sources.sources = {sim.httpBase() + QStringLiteral("/oss/main")};
        config = std::make_unique<ConfigService>(sources, &prefs, &secure);
        api = std::make_unique<ApiService>();
        api->setPreferences(&prefs, &secure);
        api->setConfigService(config.get());
        // This hook passes the address chosen by the config service on to the API client. Without
        // it the client would keep the cleared base address and the login would have no host to go
        // to.
        config->setHooks(ConfigServiceHooks{[this](std::optional<QString> url) { api->updateBaseUrl(url); }, {}, {}});

        RequestEnv env;
        env.browserUserAgent = QStringLiteral("Browser");
        env.coreUserAgent = [] { return QStringLiteral("Core"); };
        env.appVersion = []() -> std::optional<QString> { return QStringLiteral("1.2.3"); };
        // The current settings are looked up on each call instead of being captured once, because
        // this environment is built before any remote settings have been read. Until then the
        // answer is nullopt.
        env.remoteSubscribeUa = [this]() -> std::optional<QString> {
            const auto held = config->currentConfig();
            return held ? std::optional<QString>(held->subscribeUa) : std::nullopt;
        };
        env.uaExtraTag = [] { return QString(); };
        request = std::make_unique<Request>(env);
        // The download service and the config store are registered outside the fixture, and the
        // service is built from request and config. TearDown therefore unregisters both while
        // those two members still exist.
        setProfileDownloadService(std::make_shared<RequestProfileDownloadService>(*request, *config));
        setProfileConfigStore(std::make_shared<PipelineConfigStore>());

        PanelStateDeps panelDeps;
        panelDeps.api = api.get();
        panelDeps.config = config.get();
        panelDeps.prefs = &prefs;
        panelDeps.secure = &secure;
        panel = std::make_unique<PanelState>(panelDeps);

        database = std::make_unique<Database>(home.path());
        // Set before build() so that the profiles the fixture builds are kept in this database.
        // storedSubscription() reads the same database directly and would find nothing if another
        // store were in use.
        profilesStoreOverride = makeDatabaseProfilesStore(*database);
        build();

        ProfilesActionDeps deps;
        deps.container = &state();
        deps.profiles = profiles;
        useCoreAndDatabase(deps, database.get());
        deps.coreClearEffect = [this](qint64 id) { return core->clearEffect(id); };
        // Both callbacks are empty, so a profile action that asks for a debounced apply or a stop
        // has no effect in these tests.
        deps.applyProfileDebounce = [] {};
        deps.stopRunning = [] {};
        profilesAction = std::make_unique<ProfilesAction>(deps);

        // The environment is kept as a member so that a test can replace a single pointer and
        // install it again, as the test with the locked secure store does with the panel.
        SubscriptionSyncEnv &sync = syncEnv;
        sync.state = &state();
        sync.profiles = profiles;
        sync.profileCells = m_profileCells.get();
        sync.derived = derived.get();
        sync.actions = actions.get();
        sync.profilesAction = profilesAction.get();
        sync.panel = panel.get();
        sync.api = api.get();
        sync.config = config.get();
        sync.navigateToLoginAfterSessionExpired = [this]() -> QCoro::Task<> {
            ++loginRoutes;
            co_return;
        };
        SubscriptionProfileSync::install(sync);
    }

    // Users go before what they use. The loader was made from the installed environment, so it
    // goes first, then the environment is uninstalled, and the profiles and their store are
    // released before the database beneath them. The panel, API and config objects last until the
    // fixture itself is destroyed.
    void TearDown() override
    {
        loader.reset();
        SubscriptionProfileSync::uninstall();
        ActionsTest::TearDown();
        profilesAction.reset();
        profiles.reset();
        profilesStoreOverride.reset();
        database.reset();
        setProfileDownloadService(nullptr);
        setProfileConfigStore(nullptr);
        setCurrentApiBaseUrl(std::nullopt);
    }

    // Replaces the whole subscription record of the first user, so calling it between two checks
    // changes what the next read returns. Tests use it to switch the address or to let the plan
    // expire.
    void setPlan(const QString &url, qint64 planId, qint64 expiredAt)
    {
        sim.fixture()["users"][0]["subscribe"] =
            Json{{"subscribe_url", url.toStdString()}, {"plan", Json{{"id", planId}, {"name", "Plan"}}}, {"expired_at", expiredAt}};
    }

    // The name is the last part of the download path: "main" is served at /sub/main. The headers
    // feed the stored profile, where total=300 becomes the traffic total and the file name becomes
    // the label of a new profile. The ports are picked afresh on each call.
    void setSubscription(const char *name, const QString &label)
    {
        sim.fixture()["subscriptions"][name] =
            Json{{"body", sampleProfileYaml(freePort(), freePort()).toStdString()},
                 {"headers", Json{{"subscription-userinfo", "upload=1; download=2; total=300; expire=0"},
                                  {"content-disposition", "attachment; filename=" + label.toStdString()}}}};
    }

    // Signs in through the panel and connects the core as start-up does.
    void signInAndConnect(bool throughLogin = true)
    {
        // This has to come before the login: reading the remote settings is what gives the API
        // client its host, through the hook set in SetUp.
        auto checking = finish(config->checkAvailability(true));
        ASSERT_TRUE(checking->value && *checking->value);
        if (throughLogin) {
            auto login = finish(api->login(QStringLiteral("user@dravik.test"), QStringLiteral("secret123")));
            ASSERT_FALSE(login->failed()) << login->errorText().toStdString();
        } else {
            // Stores the fixture user's token without a login request. The test of the second
            // dialect signs in this way.
            auto saving = finish(api->saveToken(QStringLiteral("tok-1")));
            ASSERT_FALSE(saving->failed()) << saving->errorText().toStdString();
        }
        ASSERT_TRUE(api->isLoggedIn());
        auto connecting = finish(actions->core.ensureConnectedAndInitialized(), 20000);
        ASSERT_FALSE(connecting->failed()) << connecting->errorText().toStdString();
        runtime().init->set(true);
    }

    // Making a new loader stands for opening the page again: what the old one remembered, such as
    // having loaded nodes, is gone, while the database and the panel state stay. The validity
    // callback reads pageValid each time it is called.
    void makeLoader()
    {
        loader = std::make_unique<HomeSubscriptionLoader>(SubscriptionProfileSync::ref(), [this] { return pageValid; },
                                                          [this](bool on) { overlay.append(on); });
    }

    // Runs a check to its end (including a queued rerun).
    void runCheck(bool force)
    {
        // Waiting for the task alone is not enough. A call made during another check returns at
        // once and may only leave a reload pending, so the loader must also be idle with nothing
        // queued.
        auto checking = finish(loader->checkAndLoad(force), 30000);
        ASSERT_FALSE(checking->failed()) << checking->errorText().toStdString();
        ASSERT_TRUE(waitFor([&] { return !loader->isLoading() && !loader->pendingForceReload(); }, 30000));
    }

    // Reads the database and not the profiles held in memory, so a hit proves the profile was
    // really written. A failed read and a missing row both give nullopt.
    std::optional<Profile> storedSubscription()
    {
        auto reading = finish(database->profilesDao().all().get());
        if (!reading->value)
            return std::nullopt;
        return ProfilesExt::getProfile(*reading->value, Profile::kSubscriptionProfileId);
    }

    QStringList groupNames() const
    {
        QStringList names;
        // The groups have no value until the core has reported them. The list is then empty, which
        // lets callers poll this inside waitFor.
        if (const auto &groups = m_state->runtime.groups->value())
            for (const Group &group : *groups)
                names.append(group.name);
        return names;
    }

    PanelSim sim;
    // The order of these members matters: Preferences needs the directory, SecurePreferences needs
    // the preferences and the cipher, and the services further down point to those above.
    // Destruction runs in reverse, so the users go first.
    QTemporaryDir prefsDir;
    Preferences prefs{prefsDir.path()};
    // A fixed 32-byte key takes the place of the system keychain. A test can supply a callback
    // that throws instead to make encryption fail.
    PrefsCipher cipher{[] { return QByteArray(32, 'k'); }};
    SecurePreferences secure{&prefs, &cipher};
    std::unique_ptr<ConfigService> config;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<Request> request;
    std::unique_ptr<PanelState> panel;
    std::unique_ptr<Database> database;
    std::unique_ptr<ProfilesAction> profilesAction;
    std::unique_ptr<HomeSubscriptionLoader> loader;
    SubscriptionSyncEnv syncEnv;
    bool pageValid = true;
    QList<bool> overlay;
    int loginRoutes = 0;
};

} // namespace

TEST_F(SubscriptionSyncTest, SignInDownloadsStoresAndAppliesTheSubscriptionProfile)
{
    // Another profile is current before the sign-in.
    Profile mine;
    mine.id = 1;
    mine.label = QStringLiteral("Mine");
    profiles->put(mine);
    // With profile 1 current beforehand, the later check for the subscription id proves that the
    // sync switched the current profile and did not merely find none selected.
    settings().currentProfileId->set(1);

    signInAndConnect();
    panel->notifyLoginSuccess();
    makeLoader();
    // No page is watching the panel here, so the test passes the signal on by hand. The login
    // notice has to come first, because the initial value of the signal would be ignored.
    loader->handlePanelRefresh(panel->refreshSignal->value());
    ASSERT_TRUE(waitFor([&] { return !loader->isLoading() && loader->hasLoadedNodes(); }, 30000)) << ui.toasts.join(' ').toStdString();

    // Stored in the database as profile 999999, and current.
    const std::optional<Profile> stored = storedSubscription();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->url, sim.httpBase() + QStringLiteral("/sub/main?token=abc"));
    EXPECT_EQ(stored->label, QStringLiteral("Service"));
    ASSERT_TRUE(stored->subscriptionInfo.has_value());
    EXPECT_EQ(stored->subscriptionInfo->total, 300);
    EXPECT_TRUE(stored->lastUpdateDate.has_value());
    EXPECT_TRUE(stored->autoUpdate);
    // The default period is one day, 86400 seconds. The test that moves the clock by two hours
    // depends on this to keep the profile fresh.
    EXPECT_EQ(stored->autoUpdateDuration, std::chrono::seconds(86400));
    EXPECT_EQ(settings().currentProfileId->value(), std::optional<qint64>(Profile::kSubscriptionProfileId));

    // Downloaded once, directly, with the subscription User-Agent.
    const auto downloads = sim.requestsTo(QStringLiteral("/sub/main"));
    ASSERT_EQ(downloads.size(), 1);
    const QByteArray agent = downloads.first().request.header("User-Agent");
    // The expected value comes from the same Request object, so equality alone could hold without
    // the remote setting. The next check therefore looks for DravikSub by itself.
    EXPECT_EQ(QString::fromUtf8(agent), request->subscriptionUserAgent());
    EXPECT_TRUE(agent.contains("DravikSub")) << agent.toStdString();
    EXPECT_EQ(downloads.first().request.query.queryItemValue(QStringLiteral("token")), QStringLiteral("abc"));

    // Checked by the core, stored encrypted.
    EXPECT_EQ(core->count(QStringLiteral("validateConfigBytes")), 1);
    QFile file(appPath().getProfilePathForId(Profile::kSubscriptionProfileId));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    // "proxy-groups" is a key of the plain YAML, so its absence shows that the file was not
    // written as plain text. Decrypting it must bring back a known group name.
    EXPECT_FALSE(raw.contains("proxy-groups"));
    const std::optional<QByteArray> plain = ConfigEncryption::decryptConfigFileBytes(raw);
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->contains("name: Pick"));

    // Applied: the stand-in core reports the profile's groups.
    EXPECT_GE(core->count(QStringLiteral("setupConfig")), 1);
    ASSERT_TRUE(waitFor([&] { return groupNames().contains(QStringLiteral("Pick")); }));
    EXPECT_TRUE(groupNames().contains(QStringLiteral("Auto")));
    EXPECT_TRUE(panel->subscriptionStatus->value().valid);
    EXPECT_EQ(sim.countOf(kSubscribeRoute), 1);

    // Then one automatic delay test on the preferred group.
    for (int i = 0; i < 40 && !loader->autoDelayTestDone(); ++i) {
        // The delay test waits on the fake clock, so each turn moves that clock by 250 ms and then
        // lets the event loop run for 20 real ms. Forty turns cover at most 10 seconds of fake
        // time. A waitFor whose condition is always false serves purely as a pause that keeps
        // events running.
        clock.advance(250);
        waitFor([] { return false; }, 20);
    }
    EXPECT_TRUE(loader->autoDelayTestDone());
    EXPECT_FALSE(loader->autoDelayTestRunning());
    EXPECT_GE(core->count(QStringLiteral("asyncTestDelay")), 1);

    // An unforced check after that does nothing.
    runCheck(false);
    EXPECT_EQ(sim.countOf(kSubscribeRoute), 1);
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/main")), 1);
}

TEST_F(SubscriptionSyncTest, ForcedCheckAskedTwiceDuringACheckRunsOnceAfterwards)
{
    signInAndConnect();
    makeLoader();
    // Holding exactly one reply keeps the first check in flight for as long as the test needs. The
    // read made by the rerun is answered normally.
    sim.setOverride(kSubscribeRoute, Reply::of(Reply::Mode::hold), 1);
    auto first = track(loader->checkAndLoad(true));
    ASSERT_TRUE(waitFor([&] { return sim.heldCount(kSubscribeRoute) == 1; }));
    EXPECT_TRUE(loader->isLoading());

    // These calls finish at once because a check is already running. The two forced ones share a
    // single pending mark, and the unforced one must not clear it.
    auto second = finish(loader->checkAndLoad(true));
    auto third = finish(loader->checkAndLoad(true));
    auto unforced = finish(loader->checkAndLoad(false));
    EXPECT_TRUE(second->done && third->done && unforced->done);
    EXPECT_TRUE(loader->pendingForceReload());

    EXPECT_EQ(sim.release(kSubscribeRoute), 1);
    ASSERT_TRUE(waitFor([&] { return first->done; }, 30000));
    ASSERT_TRUE(waitFor([&] { return !loader->isLoading() && !loader->pendingForceReload(); }, 30000));
    // The loader can look idle for a moment between the first check and the rerun, so the second
    // download is waited for explicitly.
    ASSERT_TRUE(waitFor([&] { return sim.countOf(QStringLiteral("/sub/main")) == 2 && !loader->isLoading(); }, 30000));
    // Gives a surplus run time to show itself. Two reads and two downloads are right, one pair for
    // the first check and one for the rerun; a rerun per request would give three.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(sim.countOf(kSubscribeRoute), 2);
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/main")), 2);
    EXPECT_FALSE(loader->pendingForceReload());
}

TEST_F(SubscriptionSyncTest, BothStartupSignalsOfOneStartReadAndDownloadOnce)
{
    signInAndConnect();
    makeLoader();
    // The first warm-up's signal starts the load; its subscription read waits.
    sim.setOverride(kSubscribeRoute, Reply::of(Reply::Mode::hold), 1);
    panel->notifyStartupSessionReady();
    loader->handlePanelRefresh(panel->refreshSignal->value());
    ASSERT_TRUE(waitFor([&] { return sim.heldCount(kSubscribeRoute) == 1; }));

    // The second warm-up's signal of the same start comes meanwhile.
    panel->notifyStartupSessionReady();
    loader->handlePanelRefresh(panel->refreshSignal->value());
    // The load in flight was started by a start-up signal itself, so a second one adds nothing. A
    // pending mark here would mean a second download for the same start.
    EXPECT_FALSE(loader->pendingForceReload());

    EXPECT_EQ(sim.release(kSubscribeRoute), 1);
    ASSERT_TRUE(waitFor([&] { return !loader->isLoading() && loader->hasLoadedNodes(); }, 30000));
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(loader->isLoading());
    EXPECT_EQ(sim.countOf(kSubscribeRoute), 1);
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/main")), 1);
    EXPECT_TRUE(storedSubscription().has_value());

    // A load started otherwise (here before the session was ready) is still
    // followed by a forced one when the start-up signal comes meanwhile.
    makeLoader();
    sim.setOverride(kSubscribeRoute, Reply::of(Reply::Mode::hold), 1);
    fireAndForget(loader->checkAndLoad(true));
    ASSERT_TRUE(waitFor([&] { return sim.heldCount(kSubscribeRoute) == 1; }));
    panel->notifyStartupSessionReady();
    loader->handlePanelRefresh(panel->refreshSignal->value());
    EXPECT_TRUE(loader->pendingForceReload());
    EXPECT_EQ(sim.release(kSubscribeRoute), 1);
    // Three reads in all: one from the first loader, the held one of the new loader, and the
    // forced one that followed it.
    ASSERT_TRUE(waitFor([&] { return sim.countOf(kSubscribeRoute) == 3 && !loader->isLoading() && !loader->pendingForceReload(); }, 30000));
}

TEST_F(SubscriptionSyncTest, StartupSignalKeepsAFreshProfileAndAChangedAddressDownloadsAtOnce)
{
    // Has to be set before signing in, because that is when the remote settings are read. The
    // assertion further down confirms that the value arrived.
    sim.fixture()["oss"]["main"]["config"]["UpdateSubscribeOnLaunch"] = 0;
    signInAndConnect();
    panel->notifyLoginSuccess();
    makeLoader();
    loader->handlePanelRefresh(panel->refreshSignal->value());
    ASSERT_TRUE(waitFor([&] { return !loader->isLoading() && loader->hasLoadedNodes(); }, 30000));
    ASSERT_EQ(sim.countOf(QStringLiteral("/sub/main")), 1);
    ASSERT_EQ(config->currentConfig()->updateSubscribeOnLaunch, 0);

    // Two hours later the page is made again and the start-up signal comes.
    clock.advance(2 * 3600 * 1000);
    // A fresh loader is needed, since one that has already loaded its groups ignores start-up
    // signals and would not read the subscription at all.
    makeLoader();
    panel->notifyStartupSessionReady();
    loader->handlePanelRefresh(panel->refreshSignal->value());
    ASSERT_TRUE(waitFor([&] { return sim.countOf(kSubscribeRoute) == 2; }, 30000));
    ASSERT_TRUE(waitFor([&] { return !loader->isLoading(); }, 30000));
    // The subscription was read a second time but not downloaded again, which is the difference
    // between checking the plan and fetching the nodes.
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/main")), 1);

    // A new subscription address downloads at once, whatever the period says.
    setSubscription("next", QStringLiteral("Next"));
    setPlan(sim.httpBase() + QStringLiteral("/sub/next"), 1, 4'102'444'800LL);
    runCheck(true);
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/next")), 1);
    const std::optional<Profile> stored = storedSubscription();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->url, sim.httpBase() + QStringLiteral("/sub/next"));
    // The label stays the one the profile already had.
    EXPECT_EQ(stored->label, QStringLiteral("Service"));
}

TEST_F(SubscriptionSyncTest, ExpiredPlanRemovesTheSubscriptionProfileAndDownloadsNothing)
{
    signInAndConnect();
    makeLoader();
    runCheck(true);
    ASSERT_TRUE(storedSubscription().has_value());
    const QString file = appPath().getProfilePathForId(Profile::kSubscriptionProfileId);
    ASSERT_TRUE(QFile::exists(file));

    // The address stays the same and only the expiry changes. One billion Unix seconds falls in
    // 2001, so the plan is long over.
    setPlan(sim.httpBase() + QStringLiteral("/sub/main?token=abc"), 1, 1'000'000'000LL);
    runCheck(true);
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/main")), 1);
    // The row is waited for because the removal may finish after the check. The encrypted file has
    // to go as well, not only the database entry.
    ASSERT_TRUE(waitFor([&] { return !storedSubscription().has_value(); }));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(panel->subscriptionStatus->value(), (SubscriptionStatus{false, appLocalizations().planExpired()}));

    // Without a sign-in the check only asks the user to sign in.
    auto out = finish(api->clearSavedToken());
    ASSERT_FALSE(api->isLoggedIn());
    runCheck(true);
    EXPECT_EQ(panel->subscriptionStatus->value(), (SubscriptionStatus{false, appLocalizations().pleaseLogin()}));
}

TEST_F(SubscriptionSyncTest, FailedDownloadIsRetriedOnTheApiHostKeepingPathAndQuery)
{
    signInAndConnect();
    const QString foreign = QStringLiteral("http://localhost:%1/sub/main?token=abc#frag").arg(sim.httpPort());
    setPlan(foreign, 1, 4'102'444'800LL);
    // Only the first download fails; the retry on the API host gets the normal reply.
    sim.setOverride(QStringLiteral("/sub/main"), Reply::text("down", 503), 1);

    auto result = finish(SubscriptionProfileSync::importOrUpdateNodesWithFallback(SubscriptionProfileSync::ref()), 30000);
    ASSERT_FALSE(result->failed()) << result->errorText().toStdString();
    ASSERT_TRUE(result->value->profile.has_value()) << result->value->errorMessage.value_or(QString()).toStdString();
    // Swapping in the API host is not the local fallback, which means downloading from the address
    // already saved in the profile.
    EXPECT_FALSE(result->value->usedLocalFallback);
    const QString onApiHost = QStringLiteral("http://127.0.0.1:%1/sub/main?token=abc#frag").arg(sim.httpPort());
    EXPECT_EQ(result->value->profile->url, onApiHost);

    const auto downloads = sim.requestsTo(QStringLiteral("/sub/main"));
    ASSERT_EQ(downloads.size(), 2);
    for (const auto &logged : downloads)
        EXPECT_EQ(logged.request.query.queryItemValue(QStringLiteral("token")), QStringLiteral("abc"));
    EXPECT_TRUE(downloads[0].request.header("Host").startsWith("localhost"));
    EXPECT_TRUE(downloads[1].request.header("Host").startsWith("127.0.0.1"));
    EXPECT_EQ(settings().currentProfileId->value(), std::optional<qint64>(Profile::kSubscriptionProfileId));

    // The same failure on the API host itself is not retried.
    setPlan(onApiHost, 1, 4'102'444'800LL);
    // Two failures are prepared, one for the panel's address and one for the saved address. A
    // third request would get the normal reply and yield a profile, so an unwanted retry would
    // show up in the checks below.
    sim.setOverride(QStringLiteral("/sub/main"), Reply::text("down", 503), 2);
    sim.clearLog();
    auto again = finish(SubscriptionProfileSync::importOrUpdateNodesWithFallback(SubscriptionProfileSync::ref()), 30000);
    // The task itself succeeds even though nothing could be downloaded. The failure is reported in
    // errorMessage, with the profile left empty.
    ASSERT_TRUE(again->value.has_value());
    // The saved address (the same one) is the local fallback: it fails too.
    EXPECT_FALSE(again->value->profile.has_value());
    ASSERT_TRUE(again->value->errorMessage.has_value());
    EXPECT_TRUE(again->value->errorMessage->startsWith(QStringLiteral("Failed to get subscription info: ")))
        << again->value->errorMessage->toStdString();
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/main")), 2);
}

TEST_F(SubscriptionSyncTest, CandidateAddressesAreOrderedUniqueAndTrimmed)
{
    const QString a = QStringLiteral("https://a.example/sub?t=1");
    const QString b = QStringLiteral("https://b.example/sub?t=1");
    // The address in the second argument comes first, then the list, then the third argument. Here
    // a leads, b follows from the list, the repeated a is dropped wherever it occurs, and the
    // blank entry disappears.
    EXPECT_EQ(SubscriptionProfileSync::candidateSubscribeUrls({b, a, QStringLiteral(" ")}, a, a), (QStringList{a, b}));
    // Spaces around the addresses are removed before comparing, and the third argument goes last
    // when it is new: a, b, then c.
    EXPECT_EQ(SubscriptionProfileSync::candidateSubscribeUrls({QStringLiteral(" ") + b}, QStringLiteral(" ") + a + QStringLiteral(" "),
                                                              QStringLiteral("https://c.example")),
              (QStringList{a, b, QStringLiteral("https://c.example")}));

    // No candidate at all: no result and no error, nothing downloaded.
    auto none = finish(SubscriptionProfileSync::tryFetchProfileYaml(SubscriptionProfileSync::ref(), {}, std::nullopt, QStringLiteral("  "),
                                                                    SubscriptionProfileSync::defaultSubscriptionProfile()));
    ASSERT_FALSE(none->failed()) << none->errorText().toStdString();
    EXPECT_FALSE(none->value->has_value());
    EXPECT_TRUE(sim.requestsTo(QStringLiteral("/sub/main")).isEmpty());
}

// The download decision, row by row, on the fake clock.
TEST_F(SubscriptionSyncTest, DownloadDecisionTable)
{
    // One day in microseconds, the unit of the period field, whereas the clock and nowMs use
    // milliseconds.
    const qint64 day = 86400LL * 1000 * 1000;
    const DateTime twoHoursAgo = DateTime::fromMillisecondsSinceEpoch(clock.nowMs() - 2 * 3600 * 1000);
    const DateTime twoDaysAgo = DateTime::fromMillisecondsSinceEpoch(clock.nowMs() - 2 * 86400 * 1000);
    // The baseline meets no condition for a download: start-up signal, address present, groups
    // loaded, updated two hours ago with a one-day period. Each row starts from a new copy, so its
    // result comes from its own change alone.
    auto fresh = [&] {
        SubscriptionDownloadInputs in;
        in.signal = {PanelRefreshKind::startup, 3};
        in.profileUrl = QStringLiteral("https://s.example/sub");
        in.groupsLoaded = true;
        in.lastUpdate = twoHoursAgo;
        in.autoUpdate = true;
        in.period = std::chrono::microseconds(day);
        in.nowMs = clock.nowMs();
        return in;
    };
    struct Row {
        const char *name;
        std::function<void(SubscriptionDownloadInputs &)> change;
        bool download;
    };
    // The two login rows differ only in the tick: 0 is the value before anything has happened, 1 a
    // real sign-in. The last rows show that turning automatic update off wins over an elapsed or
    // zero period.
    const QList<Row> rows = {
        {"fresh profile after start-up", [](auto &) {}, false},
        {"initial login value", [](auto &in) { in.signal = {PanelRefreshKind::login, 0}; }, false},
        {"forced", [](auto &in) { in.force = true; }, true},
        {"remote settings changed", [](auto &in) { in.dirty = true; }, true},
        {"login tick 1", [](auto &in) { in.signal = {PanelRefreshKind::login, 1}; }, true},
        {"payment", [](auto &in) { in.signal = {PanelRefreshKind::payment, 1}; }, true},
        {"network restored", [](auto &in) { in.signal = {PanelRefreshKind::networkRestored, 1}; }, true},
        {"blank address", [](auto &in) { in.profileUrl = QStringLiteral("  "); }, true},
        {"no groups", [](auto &in) { in.groupsLoaded = false; }, true},
        {"never updated", [](auto &in) { in.lastUpdate.reset(); }, true},
        {"period passed", [&](auto &in) { in.lastUpdate = twoDaysAgo; }, true},
        {"period passed, automatic update off", [&](auto &in) {
             in.lastUpdate = twoDaysAgo;
             in.autoUpdate = false;
         }, false},
        {"zero period", [](auto &in) { in.period = std::chrono::microseconds(0); }, true},
        {"negative period", [](auto &in) { in.period = std::chrono::microseconds(-1); }, true},
        {"zero period, automatic update off", [](auto &in) {
             in.period = std::chrono::microseconds(0);
             in.autoUpdate = false;
         }, false},
    };
    for (const Row &row : rows) {
        SubscriptionDownloadInputs in = fresh();
        row.change(in);
        EXPECT_EQ(shouldDownloadSubscriptionNodes(in), row.download) << row.name;
    }

    // The same profile becomes due as the clock passes its period.
    SubscriptionDownloadInputs due = fresh();
    // 86,400,000 - 7,200,000 - 1 gives 79,199,999 ms. Added to the two hours already passed, the
    // profile is 86,399,999 ms old, one short of its period.
    clock.advance(day / 1000 - 2 * 3600 * 1000 - 1);
    due.nowMs = clock.nowMs();
    EXPECT_FALSE(shouldDownloadSubscriptionNodes(due));
    // The age now equals the period exactly, and that already counts as due.
    clock.advance(1);
    due.nowMs = clock.nowMs();
    EXPECT_TRUE(shouldDownloadSubscriptionNodes(due));
}

TEST_F(SubscriptionSyncTest, PanelRefreshSignalsAndTheDelayTestHelpers)
{
    signInAndConnect();
    makeLoader();
    // The initial value does nothing.
    loader->handlePanelRefresh(PanelRefreshSignalValue{PanelRefreshKind::login, 0});
    waitFor([] { return false; }, 100);
    EXPECT_FALSE(loader->isLoading());
    EXPECT_EQ(sim.countOf(kSubscribeRoute), 0);

    // A later login loads, forced.
    loader->handlePanelRefresh(PanelRefreshSignalValue{PanelRefreshKind::login, 1});
    ASSERT_TRUE(waitFor([&] { return loader->hasLoadedNodes() && !loader->isLoading(); }, 30000));
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/main")), 1);

    // Payment clears the done-once mark and downloads again.
    loader->handlePanelRefresh(PanelRefreshSignalValue{PanelRefreshKind::payment, 2});
    // The nodes were already loaded, so this second download shows that a payment overrides that
    // state.
    ASSERT_TRUE(waitFor([&] { return sim.countOf(QStringLiteral("/sub/main")) == 2 && !loader->isLoading(); }, 30000));

    // Once loaded with groups, a start-up signal does nothing.
    ASSERT_TRUE(waitFor([&] { return loader->hasLoadedNodes(); }));
    const int reads = sim.countOf(kSubscribeRoute);
    loader->handlePanelRefresh(PanelRefreshSignalValue{PanelRefreshKind::startup, 3});
    waitFor([] { return false; }, 100);
    EXPECT_EQ(sim.countOf(kSubscribeRoute), reads);

    Group pick;
    pick.name = QStringLiteral("Pick");
    // Only "a" is an ordinary proxy. The others are a nested group, a direct connection and a
    // reject rule, which the automatic delay test leaves out.
    pick.all = {Proxy{QStringLiteral("a"), QStringLiteral("Socks5"), std::nullopt}, Proxy{QStringLiteral("Auto"), QStringLiteral("URLTest"), std::nullopt},
                Proxy{QStringLiteral("direct"), QStringLiteral("Direct"), std::nullopt},
                Proxy{QStringLiteral("REJECT-DROP"), QStringLiteral("Reject"), std::nullopt}};
    Group other;
    other.name = QStringLiteral("Other");
    // Without groups there is nothing to prefer. Otherwise a matching name wins wherever it stands
    // in the list, and an unknown or empty name falls back to the first group, here "Other".
    EXPECT_FALSE(preferredDelayTestGroup(QStringLiteral("Pick"), {}).has_value());
    EXPECT_EQ(preferredDelayTestGroup(QStringLiteral("Pick"), {other, pick})->name, QStringLiteral("Pick"));
    EXPECT_EQ(preferredDelayTestGroup(QStringLiteral("Gone"), {other, pick})->name, QStringLiteral("Other"));
    EXPECT_EQ(preferredDelayTestGroup(QString(), {other, pick})->name, QStringLiteral("Other"));
    const QList<Proxy> selectable = selectableDelayTestProxies(pick.all);
    ASSERT_EQ(selectable.size(), 1);
    EXPECT_EQ(selectable.first().name, QStringLiteral("a"));

    // Members left out first, in between and last; a list of proxies only is
    // the list itself.
    const Proxy a{QStringLiteral("a"), QStringLiteral("Http"), std::nullopt};
    const Proxy b{QStringLiteral("b"), QStringLiteral("Vmess"), std::nullopt};
    const Proxy group{QStringLiteral("G"), QStringLiteral("Selector"), QStringLiteral("a")};
    const Proxy direct{QStringLiteral("DIRECT"), QStringLiteral("Direct"), std::nullopt};
    const struct {
        QList<Proxy> members;
        QStringList kept;
    } cases[] = {
        {{}, {}},
        {{group}, {}},
        {{group, a, b}, {"a", "b"}},
        {{a, direct, b}, {"a", "b"}},
        {{a, b, group}, {"a", "b"}},
        {{a, b}, {"a", "b"}},
    };
    for (const auto &c : cases) {
        QStringList kept;
        for (const Proxy &p : selectableDelayTestProxies(c.members))
            kept.append(p.name);
        EXPECT_EQ(kept, c.kept) << c.members.size();
    }
    const QList<Proxy> proxiesOnly{a, b};
    // QList shares its data until it is changed, so isSharedWith proves that the helper returned
    // the original list without building a copy when nothing had to be left out.
    EXPECT_TRUE(selectableDelayTestProxies(proxiesOnly).isSharedWith(proxiesOnly));
}

TEST_F(SubscriptionSyncTest, FailureToCacheTheSubscriptionInfoKeepsTheProfile)
{
    // The secure store cannot encrypt: every cached copy fails to be stored.
    PrefsCipher lockedCipher([]() -> QByteArray { throw std::runtime_error("keychain locked"); });
    // Only the panel gets this store. The API client keeps the working one, so signing in and
    // saving the token still succeed and the failure is limited to the cached subscription info.
    SecurePreferences lockedSecure(&prefs, &lockedCipher);
    PanelStateDeps deps;
    deps.api = api.get();
    deps.config = config.get();
    deps.prefs = &prefs;
    deps.secure = &lockedSecure;
    auto lockedPanel = std::make_unique<PanelState>(deps);
    syncEnv.panel = lockedPanel.get();
    SubscriptionProfileSync::install(syncEnv);

    signInAndConnect();
    makeLoader();
    runCheck(true);
    ASSERT_TRUE(storedSubscription().has_value());
    // The second check meets a profile that already exists. A failed cache write must not be taken
    // for an invalid plan, which would remove that profile.
    runCheck(true);
    EXPECT_TRUE(storedSubscription().has_value());
    EXPECT_TRUE(lockedPanel->subscriptionStatus->value().valid);
    ASSERT_TRUE(lockedPanel->subscribeInfo->value().has_value());
    EXPECT_EQ(lockedPanel->subscribeInfo->value()->plan.id, 1);
    EXPECT_EQ(sim.countOf(QStringLiteral("/sub/main")), 2);
    // lockedPanel is local and ends with this test body, before TearDown runs. The loader works
    // through the environment that points to it, so it has to go first.
    loader.reset();
}

TEST_F(SubscriptionSyncTest, SecondDialectTriesItsOwnCandidatesAndNeverTheApiHostSwap)
{
    sim.fixture()["oss"]["main"]["config"]["type"] = "ppanel";
    // The first subscription domain refuses connections; the second is the simulator over TLS.
    const std::string domains = "127.0.0.1:" + std::to_string(freePort()) + ",127.0.0.1:" + std::to_string(sim.httpsPort());
    sim.fixture()["siteConfig"] = Json{{"subscribe", Json{{"subscribe_domain", domains}, {"subscribe_path", "sub/main"}}}};
    sim.fixture()["users"][0]["subscribeRows"] =
        Json{{"list", Json::array({Json{{"id", 2}, {"token", "t1"}, {"traffic", 100}, {"expire_time", 0},
                                        {"subscribe", Json{{"id", 8}, {"name", "Basic"}, {"unit_price", 990}}}}})}};
    signInAndConnect(false);
    ASSERT_TRUE(config->apiUsesPpanelRoutes());
    // The host differs from the API host, which would allow the swap in the other dialect. The
    // answer is false here because of the panel type.
    EXPECT_FALSE(SubscriptionProfileSync::shouldTryApiDomainSubscribeFallback(SubscriptionProfileSync::ref(),
                                                                               QStringLiteral("https://elsewhere.test/sub")));

    auto result = finish(SubscriptionProfileSync::importOrUpdateNodesWithFallback(SubscriptionProfileSync::ref()), 30000);
    ASSERT_FALSE(result->failed()) << result->errorText().toStdString();
    ASSERT_TRUE(result->value->profile.has_value()) << result->value->errorMessage.value_or(QString()).toStdString();
    // The address is put together from the second domain, the configured path sub/main and the
    // token t1 of the subscription row, with the type parameter appended.
    const QString expected = QStringLiteral("https://127.0.0.1:%1/sub/main?token=t1&type=clash").arg(sim.httpsPort());
    EXPECT_EQ(result->value->profile->url, expected);
    const auto downloads = sim.requestsTo(QStringLiteral("/sub/main"));
    // The refused connection never reached the simulator, so its log holds only the successful
    // attempt. A swap to the API host would have arrived over plain HTTP, which the TLS check
    // rules out.
    ASSERT_EQ(downloads.size(), 1);
    EXPECT_TRUE(downloads.first().request.tls);
    ASSERT_TRUE(storedSubscription().has_value());
    EXPECT_EQ(storedSubscription()->url, expected);
}
