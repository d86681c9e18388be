// Connecting the core, restarting it, assembling and applying a profile.

#include "actions_fixture.h"

#include "common/config_encryption.h"
#include "common/landing_proxy_store.h"
#include "l10n/l10n.h"
#include "providers/actions/landing_proxy.h"

#include <QFile>
#include <QTest>

using namespace actions_test;

namespace {

// A file that cannot be opened and a file with no bytes give the same empty array. A test that
// goes on to check that some text is absent must first assert that the result is not empty, or it
// would pass on a missing file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the order of the groups, so comparing the result with a literal list checks the order as
// well as the names.
QStringList groupNames(const QList<Group> &groups)
{
    QStringList names;
    for (const Group &group : groups)
        names.append(group.name);
    return names;
}

QStringList memberNames(const Group &group)
{
    QStringList names;
    for (const Proxy &proxy : group.all)
        names.append(proxy.name);
    return names;
}

} // namespace

TEST_F(ActionsTest, ConcurrentCallersShareOneConnectAndOneInit)
{
    build();
    ASSERT_FALSE(service->isConnected());
    // Both calls are started before the test waits for either, so the second arrives while the
    // first is still connecting. Finishing the first call before starting the second would test
    // only the ready case, which the third caller below covers.
    auto first = track(actions->core.ensureConnectedAndInitialized());
    auto second = track(actions->core.ensureConnectedAndInitialized());
    ASSERT_TRUE(waitFor([&] { return first->done && second->done; }));
    EXPECT_FALSE(first->failed()) << first->errorText().toStdString();
    EXPECT_FALSE(second->failed()) << second->errorText().toStdString();
    EXPECT_TRUE(service->isConnected());
    // Two callers, but one "initClash" and one change to connecting: the second caller joined the
    // work of the first instead of repeating it.
    EXPECT_EQ(core->count(QStringLiteral("initClash")), 1);
    EXPECT_EQ(statuses.count(CoreStatus::connecting), 1);
    EXPECT_EQ(runtime().coreStatus->value(), CoreStatus::connected);

    // Ready now: a third caller connects nothing.
    auto third = finish(actions->core.ensureConnectedAndInitialized());
    EXPECT_EQ(core->count(QStringLiteral("initClash")), 1);
    EXPECT_EQ(statuses.count(CoreStatus::connecting), 1);
}

TEST_F(ActionsTest, RestartRequestsCoalesceIntoOneRestartAndOneFollowUp)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    applyNow();
    // The apply above has already sent a setup and gone through a connect. The count is kept as a
    // baseline and the statuses are cleared, so that the checks below see only what the restarts
    // cause.
    const int setupsBefore = core->count(QStringLiteral("setupConfig"));
    statuses.clear();

    auto a = track(actions->core.restartCore());
    auto b = track(actions->core.restartCore());
    auto c = track(actions->core.restartCore());
    ASSERT_TRUE(waitFor([&] { return a->done && b->done && c->done; }, 20000));
    for (const auto &outcome : {a, b, c}) {
        ASSERT_FALSE(outcome->failed()) << outcome->errorText().toStdString();
        EXPECT_TRUE(*outcome->value);
    }
    // The request counter counts calls, not restarts: three requests lead to one change to
    // connecting and one further "setupConfig".
    EXPECT_EQ(actions->core.restartRequests(), 3);
    EXPECT_EQ(statuses.count(CoreStatus::connecting), 1);
    // The proxy was stopped: one forced apply follows, not an initialising start.
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")) - setupsBefore, 1);
    EXPECT_EQ(core->count(QStringLiteral("startListener")), 0);
    EXPECT_FALSE(actions->core.isRestarting());
}

TEST_F(ActionsTest, TryStartCoreLaunchesOneRestartWithinFourSeconds)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    runtime().init->set(true);
    auto first = finish(actions->core.tryStartCore(), 20000);
    ASSERT_FALSE(first->failed()) << first->errorText().toStdString();
    EXPECT_TRUE(*first->value);
    // Connected now, and anyway within the guard period.
    auto second = finish(actions->core.tryStartCore());
    // False is a normal answer here, meaning that this call launched no restart. The request count
    // staying at 1 confirms it.
    EXPECT_FALSE(*second->value);
    EXPECT_EQ(actions->core.restartRequests(), 1);
}

TEST_F(ActionsTest, UnchangedConfigurationSkipsTheWriteAndTheCore)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    applyNow();
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
    const QString configPath = appPath().configFilePath();

    // Not forced and nothing changed: nothing is built at all.
    auto unforced = finish(actions->setup.applyProfile(false));
    // Skipping counts as success: the answer is true although nothing was sent, so a caller cannot
    // tell from it whether the core got a new configuration.
    EXPECT_TRUE(*unforced->value);
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);

    // A new update time asks for a build, whose MD5 is the one the core has.
    QFile::remove(configPath);
    // Only the update time differs from the stored profile. The YAML stays the same, so the build
    // must end in the same MD5.
    Profile touched = *currentProfile();
    touched.lastUpdateDate = DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000LL);
    profiles->put(touched);
    auto again = finish(actions->setup.applyProfile(false));
    EXPECT_TRUE(*again->value);
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
    // The file was deleted before this apply, so its absence proves that the matching MD5 stopped
    // the write too. The unchanged count above proves only that nothing was sent.
    EXPECT_FALSE(QFile::exists(configPath));

    // Forced: written and sent again.
    applyNow();
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 2);
    EXPECT_TRUE(QFile::exists(configPath));
}

TEST_F(ActionsTest, NotInitializedReplyInitialisesAndRetriesExactlyOnce)
{
    // The scripted reply is given to each "setupConfig" call, so the retry meets the same refusal
    // as the first attempt and the test can see where the retrying ends.
    build({{"methods", {{"setupConfig", {{"result", "not initialized"}}}}}});
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    auto applied = finish(actions->setup.applyProfile(true));
    ASSERT_FALSE(applied->failed());
    // The second answer is the same refusal: the setup fails after one retry.
    EXPECT_FALSE(*applied->value);
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 2);
    EXPECT_GE(core->count(QStringLiteral("getIsInit")), 2);
    // Comparing the whole list shows that the user is told once, although the core refused twice.
    EXPECT_EQ(ui.toasts, QStringList{QStringLiteral("not initialized")});
    // A refused configuration must not be remembered. With its MD5 stored, a later unforced apply
    // of the same profile would count as unchanged and would never reach the core.
    EXPECT_FALSE(globalState().lastConfigMd5().has_value());
}

TEST_F(ActionsTest, MissingConfigReplyIsToleratedOnlyBeforeInitialisation)
{
    // The core gives the same reply in both halves of the test. Only the init flag set in between
    // turns it from a tolerated answer into a failure.
    build({{"methods", {{"setupConfig", {{"result", "configuration file /tmp/x/config.yaml is empty"}}}}}});
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    auto early = finish(actions->setup.applyProfile(true));
    EXPECT_TRUE(*early->value);
    // The apply is reported as successful, yet no MD5 is stored, so the next apply is not mistaken
    // for one that the core already has.
    EXPECT_FALSE(globalState().lastConfigMd5().has_value());
    EXPECT_TRUE(ui.toasts.isEmpty());

    runtime().init->set(true);
    auto late = finish(actions->setup.applyProfile(true));
    EXPECT_FALSE(*late->value);
    EXPECT_EQ(ui.toasts.size(), 1);
}

TEST(SetupReplyTest, ClassifiesRepliesInOrder)
{
    // Rows that match two patterns pin the order of the checks: "yaml: unmarshal: configuration
    // file is empty" is fatal because the unmarshal test wins over the missing file. The "IS
    // EMPTY" row shows that case does not matter, and the "else.yaml" row that a missing file is
    // tolerated only when it is "config.yaml".
    const std::vector<std::pair<const char *, SetupReplyKind>> rows = {
        {"setupConfig timeout", SetupReplyKind::fatal},
        {"decrypt failed: bad tag", SetupReplyKind::fatal},
        {"yaml: control characters are not allowed", SetupReplyKind::fatal},
        {"yaml: unmarshal errors: line 3", SetupReplyKind::fatal},
        {"cannot unmarshal !!str into config.RawConfig", SetupReplyKind::fatal},
        {"UnmarshalRawConfig error: x", SetupReplyKind::fatal},
        {"Configuration file /a/config.yaml IS EMPTY", SetupReplyKind::missingConfig},
        {"CreateFile C:\\x\\config.yaml: the system cannot find the file specified", SetupReplyKind::missingConfig},
        {"stat /home/u/.config/mihomo/config.yaml: no such file or directory", SetupReplyKind::missingConfig},
        {"stat /somewhere/else.yaml: no such file or directory", SetupReplyKind::fatal},
        {"yaml: unmarshal: configuration file is empty", SetupReplyKind::fatal},
        {"proxy group Pick: missing member", SetupReplyKind::fatal},
    };
    for (const auto &[reply, kind] : rows)
        EXPECT_EQ(classifySetupReply(QString::fromUtf8(reply)), kind) << reply;
}

TEST_F(ActionsTest, ProfileWithGroupsRulesAndLandingProxyIsAppliedEncrypted)
{
    build();
    const quint16 landingPort = freePort();
    // The port goes into the store as a JSON string, not a number, so this also takes the string
    // form of a port through a whole setup.
    landingStore = QStringLiteral(R"({"activeId":"x","items":[{"id":"x","label":"L","ip":"127.0.0.1","port":"%1",
        "username":"u","password":"secret-pass","protocol":"socks5"}]})")
                       .arg(landingPort);
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    applyNow();

    // The core reports the groups of the applied configuration.
    const QList<Group> &groups = *runtime().groups->value();
    EXPECT_EQ(groupNames(groups), (QStringList{"Pick", "Auto", "GLOBAL"}));
    // Members that are proxies now carry the chained name, while DIRECT, which has no chained
    // counterpart, keeps its place and name.
    EXPECT_EQ(memberNames(groups[0]), (QStringList{"a → L", "b → L", "DIRECT"}));
    EXPECT_EQ(memberNames(groups[1]), (QStringList{"a → L", "b → L"}));
    EXPECT_EQ(memberNames(groups[2]), (QStringList{"a → L", "b → L", "DIRECT"}));

    // "config.yaml" is at rest in the encrypted form and reads back as the build.
    const QByteArray stored = readFile(appPath().configFilePath());
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains("proxies")) << "plain YAML on disk";
    EXPECT_FALSE(stored.contains("secret-pass"));
    const std::optional<QByteArray> plain = ConfigEncryption::decryptConfigFileBytes(stored);
    ASSERT_TRUE(plain.has_value());
    // The "dialer-proxy" key appears only through the chaining, so finding it in the decrypted
    // file shows that the landing proxy reached the written configuration. The rule text shows
    // that the rules came through as well.
    EXPECT_TRUE(plain->contains("dialer-proxy"));
    EXPECT_TRUE(plain->contains("MATCH,Pick"));
    EXPECT_TRUE(globalState().lastConfigMd5().has_value());
    EXPECT_TRUE(QFileInfo(AppPath::profileProvidersDirPath(appPath().profilesPath(), 1)).isDir());
}

TEST_F(ActionsTest, UnusableLandingEntryIsNotChainedAndTheSetupGoesOn)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    // The active entry cannot be used (its label is a number): the page does
    // not show it, and the setup does not chain through it either.
    landingStore = QStringLiteral(R"({"activeId":"x","items":[{"id":"x","label":7,"ip":"127.0.0.1"}]})");
    auto applied = finish(actions->setup.applyProfile(true));
    EXPECT_TRUE(*applied->value);
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
    const std::optional<QByteArray> plain = ConfigEncryption::readEncryptedConfigFile(appPath().configFilePath());
    ASSERT_TRUE(plain.has_value());
    // The setup was sent, so a missing "dialer-proxy" means that the entry was passed over and not
    // that the build stopped. The empty toast list below shows that this happens silently.
    EXPECT_FALSE(plain->contains("dialer-proxy"));
    EXPECT_TRUE(ui.toasts.isEmpty());
}

TEST_F(ActionsTest, MissingCurrentProfileFallsBackToTheFirst)
{
    build();
    addProfile(4, sampleProfileYaml(freePort(), freePort()));
    // No profile has the id 99. The apply has to pick profile 4, the only one stored, and also
    // write that id back to the settings, so that later reads agree with what the core runs.
    settings().currentProfileId->set(99);
    applyNow();
    EXPECT_EQ(settings().currentProfileId->value(), 4);
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
}

TEST_F(ActionsTest, GrantedTunHandsOffToOneRestartWithoutASecondPrompt)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    PatchClashConfig patch = settings().patchClashConfig->value();
    patch.tun.enable = true;
    settings().patchClashConfig->set(patch);
    authorizeAnswer = AuthorizeCode::success;

    auto applied = finish(actions->setup.applyProfile(true), 30000);
    ASSERT_FALSE(applied->failed()) << applied->errorText().toStdString();
    EXPECT_TRUE(*applied->value);
    // The follow-up setup finds TUN already authorised and does not ask again. A second prompt
    // here would mean that the grant was lost across the restart.
    EXPECT_EQ(authorizePrompts, 1);
    EXPECT_EQ(actions->core.restartRequests(), 1);
    EXPECT_EQ(runtime().authorizedTunEnable->value(), TunAuthorizationState::authorized);
    // The follow-up setup ran with TUN on.
    const std::optional<QByteArray> plain = ConfigEncryption::readEncryptedConfigFile(appPath().configFilePath());
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->contains("enable: true")) << plain->toStdString();
    // One send in all: the apply that obtained the grant handed over to the restart without
    // sending its own configuration, and the follow-up sent the one with TUN on.
    EXPECT_EQ(core->count(QStringLiteral("setupConfig")), 1);
}

// ---------------------------------------------------------------- landing proxy injection

namespace {

// Two details matter to the tests: "Other" is neither a proxy nor a group here, so it must pass
// through untouched, and the last group is spelled "global" in lower case but must still be
// treated as the GLOBAL group.
Json sampleConfig()
{
    return Json::parse(R"({"proxies":[{"name":"A","type":"ss"},{"name":"B","type":"ss"}],
        "proxy-groups":[{"name":"Sel","type":"select","proxies":["A","B","DIRECT","Other"]},
                        {"name":"global","type":"select","proxies":["A","REJECT","Sel"]}]})");
}

// The active id is fixed as "k", so an item is active only if its id is "k". The argument may hold
// several objects separated by commas, because it is pasted between the array brackets.
QString store(const QString &item) { return QStringLiteral(R"({"activeId":"k","items":[%1]})").arg(item); }

} // namespace

TEST(LandingProxyTest, ChainsEveryProxyAndRewritesTheGroups)
{
    const Json config = sampleConfig();
    const Json out = injectLandingProxy(config, store(R"({"id":"k","label":"L","ip":"10.0.0.1","port":2080,"protocol":"http"})"));
    EXPECT_EQ(config, sampleConfig()) << "the input is never changed";
    const Json &proxies = out["proxies"];
    // Two originals plus two chained copies. The originals stay at indexes 0 and 1, because each
    // copy names its original in "dialer-proxy"; the copies follow in the same order, so index 2
    // belongs to A.
    ASSERT_EQ(proxies.size(), 4u);
    EXPECT_EQ(proxies[2], Json::parse(R"({"name":"A → L","type":"http","server":"10.0.0.1","port":2080,"dialer-proxy":"A"})"));
    EXPECT_EQ(out["proxy-groups"][0]["proxies"], Json::parse(R"(["A → L","B → L","DIRECT","Other"])"));
    // The global group is rebuilt rather than renamed member by member. Its old list was A, REJECT
    // and Sel; the new one has every chained proxy, then DIRECT, then REJECT because it was there
    // before. B is added and Sel is dropped.
    EXPECT_EQ(out["proxy-groups"][1]["proxies"], Json::parse(R"(["A → L","B → L","DIRECT","REJECT"])"));
}

TEST(LandingProxyTest, DefaultsAndUnchangedCases)
{
    const Json config = sampleConfig();
    // No GLOBAL group: one is added; the label, type and port defaults apply.
    Json noGlobal = config;
    // Index 1 is the "global" group, so only Sel is left and the injection has to add a GLOBAL
    // group of its own at the end.
    noGlobal["proxy-groups"].erase(1);
    const Json out = injectLandingProxy(noGlobal, store(R"({"id":"k","ip":"h","username":"u","password":""})"));
    EXPECT_EQ(out["proxies"][2]["name"], "A → 落地代理");
    EXPECT_EQ(out["proxies"][2]["type"], "socks5");
    EXPECT_EQ(out["proxies"][2]["port"], 1080);
    EXPECT_EQ(out["proxies"][2]["username"], "u");
    // An empty password is left out altogether instead of being written as an empty string, while
    // the username beside it is kept.
    EXPECT_FALSE(out["proxies"][2].contains("password"));
    EXPECT_EQ(out["proxy-groups"].back(), Json::parse(R"({"name":"GLOBAL","type":"select","proxies":["A → 落地代理","B → 落地代理","DIRECT"]})"));
    // A port given as a string of digits is accepted and comes out as a number.
    EXPECT_EQ(injectLandingProxy(config, store(R"({"id":"k","ip":"h","port":"2081"})"))["proxies"][2]["port"], 2081);

    // Read as the page reads the store: nothing active, or an active entry
    // the page leaves out (wrong types, a port that is no port), changes
    // nothing.
    for (const QString &unchanged : {QStringLiteral(R"({"activeId":null,"items":[]})"), store(R"({"id":"other","ip":"h"})"),
                                     store(R"({"id":"k","ip":""})"), QStringLiteral("not json"), QStringLiteral("[1]"),
                                     store(R"({"id":"k","ip":"h","label":1})"), store(R"({"id":"k","ip":"h","password":5})"),
                                     store(R"({"id":"k","ip":"h","port":"x1"})")})
        EXPECT_EQ(injectLandingProxy(config, unchanged), config) << unchanged.toStdString();
    // The store entry is usable here, so the injection really has to work on the configuration,
    // and an array in place of an object is an error rather than one of the unchanged cases above.
    EXPECT_THROW(injectLandingProxy(Json::array(), store(R"({"id":"k","ip":"h"})")), MessageException);

    // A configuration moved in has its proxies moved through, chained or not.
    for (const QString &text : {store(R"({"id":"k","ip":"h"})"), QStringLiteral("not json")}) {
        Json moved = config;
        // 64 characters are beyond the inline buffer of the common std::string implementations, so
        // the text has a heap block of its own. Its address survives a move but changes with a
        // copy, which is what the comparison below relies on. The address must be taken before the
        // move.
        moved["proxies"][0]["password"] = std::string(64, 's');
        const char *secret = moved["proxies"][0]["password"].get_ref<const std::string &>().data();
        const Json out = injectLandingProxy(std::move(moved), text);
        EXPECT_EQ(out["proxies"][0]["password"].get_ref<const std::string &>().data(), secret) << text.toStdString();
    }
}

TEST(LandingProxyTest, ChainsExactlyWhatThePageShowsAsActive)
{
    const Json config = sampleConfig();
    // The table gives no expected results. The codec that reads the store decides for each text
    // whether there is an active entry, and the injection has to agree, so a change to the reading
    // rules needs no change here.
    const QString stores[] = {
        store(R"({"id":"k","ip":"h","port":"2082"})"),
        store(R"({"ip":"h"},{"id":"k","ip":"h2","protocol":"HTTP"})"),
        store(R"({"id":"k","ip":"h","port":0})"),
        QStringLiteral(R"({"activeId":"k","items":[{"id":"j","ip":"x","port":"abc"},{"id":"k","ip":"h"}]})"),
        QStringLiteral(R"({"activeId":"k"})"),
    };
    for (const QString &text : stores) {
        const LandingProxyData *active = nullptr;
        // The result is kept in a named local because the active entry is reached through a
        // pointer from its store, and that pointer is used until the end of the loop body.
        const LandingStoreRead read = LandingProxyCodec::decode(text, 1);
        active = read.store.active();
        const Json out = injectLandingProxy(config, text);
        if (!active) {
            EXPECT_EQ(out, config) << text.toStdString();
            continue;
        }
        ASSERT_EQ(out["proxies"].size(), 4u) << text.toStdString();
        EXPECT_EQ(out["proxies"][2]["server"], active->ip.toStdString());
        EXPECT_EQ(out["proxies"][2]["port"], active->port);
        EXPECT_EQ(out["proxies"][2]["type"], active->protocol.toStdString());
    }
}

// ---------------------------------------------------------------- restarts that hand off and follow-ups that own the state

namespace {

void wantTun(SettingsCells &settings)
{
    // This is a local copy, so the change to it reaches the settings only through set().
    PatchClashConfig patch = settings.patchClashConfig->value();
    patch.tun.enable = true;
    settings.patchClashConfig->set(patch);
}

// Looks at the file that was written, not at the settings, so it tells whether a setup really ran
// with TUN on. A file that is missing or cannot be decrypted counts as not applied.
bool appliedWithTun()
{
    const std::optional<QByteArray> plain = ConfigEncryption::readEncryptedConfigFile(appPath().configFilePath());
    return plain && plain->contains("enable: true");
}

} // namespace

TEST_F(ActionsTest, GrantedTunDuringARestartFollowUpRestartsAgainInsteadOfWaitingForItself)
{
    // A confirmed restart while the core is down, TUN wanted and not yet
    // authorised: the follow-up asks, the grant needs one more restart.
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    wantTun(settings());
    authorizeAnswer = AuthorizeCode::success;
    ASSERT_FALSE(service->isConnected());

    auto restarted = finish(actions->core.restartCore(), 30000);
    // The follow-up is part of the restart that it would be waiting for, so awaiting the second
    // restart from inside it would never end. The wait then runs out with done still false, which
    // is why done is checked before the value is read.
    ASSERT_TRUE(restarted->done) << "the restart waits for itself";
    ASSERT_FALSE(restarted->failed()) << restarted->errorText().toStdString();
    EXPECT_TRUE(*restarted->value);
    EXPECT_FALSE(actions->core.isRestarting());
    EXPECT_EQ(authorizePrompts, 1);
    EXPECT_EQ(runtime().authorizedTunEnable->value(), TunAuthorizationState::authorized);
    EXPECT_TRUE(appliedWithTun());
    EXPECT_EQ(runtime().coreStatus->value(), CoreStatus::connected);

    // Later restarts work as usual.
    auto again = finish(actions->core.restartCore(), 30000);
    ASSERT_TRUE(again->done);
    ASSERT_FALSE(again->failed()) << again->errorText().toStdString();
    EXPECT_TRUE(*again->value);
    EXPECT_EQ(authorizePrompts, 1);
}

TEST_F(ActionsTest, ConnectWithTheCoreDownAndTunGrantedEndsRunning)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    runtime().init->set(true);
    wantTun(settings());
    authorizeAnswer = AuthorizeCode::success;

    auto started = finish(actions->setup.updateStatus(true), 30000);
    ASSERT_TRUE(started->done) << "the connect waits for itself";
    ASSERT_FALSE(started->failed()) << started->errorText().toStdString();
    // The connect may be answered while a restart is still under way. The state is checked only
    // after the restart has ended, since the follow-up may still be writing the configuration and
    // opening the listener.
    ASSERT_TRUE(waitFor([&] { return !actions->core.isRestarting(); }, 30000));
    EXPECT_EQ(authorizePrompts, 1);
    EXPECT_TRUE(appliedWithTun());
    EXPECT_TRUE(runtime().runTime->value().has_value());
    EXPECT_GE(core->count(QStringLiteral("startListener")), 1);
}

TEST_F(ActionsTest, InitialisingStartGrantedTunTheFirstTimeRunsAfterTheRestart)
{
    // The start-up's start with "autoRun": answered true, so it must run.
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    wantTun(settings());
    authorizeAnswer = AuthorizeCode::success;

    auto started = finish(actions->setup.setRunning(true, true), 30000);
    ASSERT_TRUE(started->done);
    ASSERT_FALSE(started->failed()) << started->errorText().toStdString();
    EXPECT_EQ(authorizePrompts, 1);
    EXPECT_EQ(actions->core.restartRequests(), 1);
    // Each answer is checked against the matching state, so a mismatch between answer and state is
    // reported on its own. The last line then demands that the answer is true.
    if (*started->value) {
        EXPECT_TRUE(runtime().runTime->value().has_value()) << "reported started but shown as stopped";
        EXPECT_EQ(core->count(QStringLiteral("startListener")), 1);
        EXPECT_TRUE(appliedWithTun());
    } else {
        EXPECT_FALSE(runtime().runTime->value().has_value());
    }
    EXPECT_TRUE(*started->value);
}

TEST_F(ActionsTest, AStopDuringAConnectsCoreRestartIsNotUndone)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    runtime().init->set(true);
    ASSERT_FALSE(service->isConnected());

    auto started = track(actions->setup.updateStatus(true));
    // The start gets as far as the restart before track() returns, because the core is down. This
    // assertion makes sure that the stop below really falls within the restart; otherwise the test
    // would cover a plain start followed by a stop.
    ASSERT_TRUE(actions->core.isRestarting());
    auto stopped = track(actions->setup.updateStatus(false));
    ASSERT_TRUE(waitFor([&] { return started->done && stopped->done && !actions->core.isRestarting(); }, 30000));
    // Let any late work settle.
    QTest::qWait(200);
    EXPECT_FALSE(runtime().runTime->value().has_value()) << "the older start took the running state back";
    EXPECT_FALSE(actions->setup.startTime().has_value());
    EXPECT_EQ(core->count(QStringLiteral("startListener")), 0);
    // The restart's follow-up still applied the profile.
    EXPECT_GE(core->count(QStringLiteral("setupConfig")), 1);
}

TEST_F(ActionsTest, RestartAfterTheCoreWasClosedFailsCleanly)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    applyNow();
    auto closing = finish(service->close());
    ASSERT_TRUE(closing->done);
    // The second round shows that the first failed restart left nothing behind, such as a
    // restarting flag that never clears, that would block or hang the next one.
    for (int round = 0; round < 2; ++round) {
        auto restarted = finish(actions->core.restartCore());
        ASSERT_TRUE(restarted->done);
        // Both an error and a plain false are accepted as a clean failure. The value is read only
        // when there was no error.
        if (!restarted->failed())
            EXPECT_FALSE(*restarted->value);
        EXPECT_FALSE(actions->core.isRestarting());
    }
    EXPECT_EQ(actions->core.restartRequests(), 2);
}

TEST_F(ActionsTest, AFailedStopLeavesTheProxyStopped)
{
    Json failing = Json::object();
    // The nested objects are created on the way by the index operators. Only "stopListener" is
    // scripted to fail, so the profile can be applied and the proxy started as usual first.
    failing["methods"]["stopListener"]["error"] = Json{{"code", "gone"}, {"message", "core gone"}, {"details", nullptr}};
    build(failing);
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    applyNow();
    runtime().init->set(true);
    auto started = finish(actions->setup.updateStatus(true));
    ASSERT_FALSE(started->failed()) << started->errorText().toStdString();
    ASSERT_TRUE(runtime().runTime->value().has_value());

    auto stopped = finish(actions->setup.updateStatus(false));
    ASSERT_TRUE(stopped->done);
    // The caller still learns of the error, but the run time, the start time and the derived start
    // flag must all say stopped. Checking all three catches one that is rolled back on its own.
    EXPECT_TRUE(stopped->failed());
    EXPECT_FALSE(runtime().runTime->value().has_value()) << "a failed stop marked the proxy running again";
    EXPECT_FALSE(actions->setup.startTime().has_value());
    EXPECT_FALSE(derived->isStart->value());
}

// The profile in use goes and none is left (a sign-out, another account):
// the proxy stops, and neither the core, the written configuration nor the
// groups keep anything of it; a connect then says why and opens nothing.
// A setup of the profile under way when it goes (a sign-out while the
// profile is applied) ends before the clearing: it cannot write the file or
// hand the core that configuration after everything was cleared.
TEST_F(ActionsTest, ASetupUnderWayWhenTheProfileGoesEndsBeforeTheClearing)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    runtime().init->set(true);
    // The setup is held while it assembles the profile (past its profile
    // check) until the drop has run as far as it can.
    Promise<> gate;
    bool held = false;
    // The lambda is a coroutine, so its captures live in the stored function object and not in the
    // coroutine's frame. That object, and the flag captured by reference, must outlive the
    // suspended call. The gate is captured by value, and completing the outer one releases the
    // waiting copy.
    actions->env.inputs.controllerSecret = [gate, &held]() -> QCoro::Task<QString> {
        held = true;
        co_await gate;
        co_return QStringLiteral("secret");
    };
    auto applying = track(actions->setup.applyProfile(true));
    ASSERT_TRUE(waitFor([&] { return held; }, 30000));
    // The selection is cleared only once the setup is known to be held. Earlier, the setup could
    // have seen the missing profile itself and ended without reaching the critical stretch.
    settings().currentProfileId->set(std::nullopt);
    auto dropping = track(actions->setup.dropProfile());
    // The result is ignored on purpose: a drop that waits for the held setup cannot finish before
    // the gate opens, so running out of time here is allowed.
    waitFor([&] { return dropping->done; }, 1000);
    gate.complete();
    ASSERT_TRUE(waitFor([&] { return applying->done && dropping->done; }, 30000));
    ASSERT_TRUE(waitFor([&] { return !actions->core.isRestarting(); }, 30000));
    ASSERT_FALSE(dropping->failed()) << dropping->errorText().toStdString();

    EXPECT_FALSE(QFile::exists(appPath().configFilePath()));
    EXPECT_TRUE(!runtime().groups->value() || runtime().groups->value()->isEmpty());
    // Asks the core directly, because the cached groups checked above could be empty while the
    // core still holds the old configuration. A query that fails returns no groups, so there is
    // nothing to check then.
    auto inCore = finish(core->getProxiesGroups(testUrl, DelayMap{}, SelectedMap{}, ProxiesSortType::none));
    ASSERT_TRUE(inCore->done);
    if (!inCore->failed())
        for (const Group &group : *inCore->value)
            for (const Proxy &proxy : group.all)
                EXPECT_NE(proxy.name, QStringLiteral("a")) << "group " << group.name.toStdString();
}

TEST_F(ActionsTest, ADroppedLastProfileLeavesNothingOfItInUse)
{
    build();
    addProfile(1, sampleProfileYaml(freePort(), freePort()));
    applyNow();
    runtime().init->set(true);
    auto started = finish(actions->setup.updateStatus(true));
    ASSERT_FALSE(started->failed()) << started->errorText().toStdString();
    ASSERT_TRUE(runtime().runTime->value().has_value());
    // These preconditions give the later checks their meaning: without a running proxy, groups and
    // a written file to begin with, finding none of them after the drop would prove nothing.
    ASSERT_TRUE(runtime().groups->value() && !runtime().groups->value()->isEmpty());
    const QString configPath = appPath().configFilePath();
    ASSERT_TRUE(QFile::exists(configPath));

    // Here the stored profiles go as well as the selection, unlike in the test above, so no other
    // profile is left to fall back to.
    store->rows.clear();
    auto removing = finish(store->setAll(store->rows));
    ASSERT_TRUE(removing->done);
    settings().currentProfileId->set(std::nullopt);
    auto dropping = finish(actions->setup.dropProfile(), 30000);
    ASSERT_TRUE(dropping->done);
    ASSERT_FALSE(dropping->failed()) << dropping->errorText().toStdString();
    ASSERT_TRUE(waitFor([&] { return !actions->core.isRestarting(); }, 30000));

    EXPECT_FALSE(runtime().runTime->value().has_value());
    EXPECT_FALSE(QFile::exists(configPath));
    EXPECT_TRUE(!runtime().groups->value() || runtime().groups->value()->isEmpty());
    // The core itself holds none of the profile's proxies any more.
    auto held = finish(core->getProxiesGroups(testUrl, DelayMap{}, SelectedMap{}, ProxiesSortType::none));
    ASSERT_TRUE(held->done);
    if (!held->failed())
        for (const Group &group : *held->value)
            for (const Proxy &proxy : group.all)
                EXPECT_NE(proxy.name, QStringLiteral("a")) << "group " << group.name.toStdString();

    // A connect without a profile says why and opens no listener.
    const int listeners = core->count(QStringLiteral("startListener"));
    // The earlier start has already opened a listener, so the count above serves as a baseline,
    // and the toasts are cleared so that the message found below can only come from this connect.
    ui.toasts.clear();
    auto again = finish(actions->setup.updateStatus(true), 30000);
    ASSERT_TRUE(again->done);
    EXPECT_FALSE(runtime().runTime->value().has_value());
    EXPECT_EQ(core->count(QStringLiteral("startListener")), listeners);
    EXPECT_TRUE(ui.toasts.contains(appLocalizations().noNodesAvailable())) << ui.toasts.join(QStringLiteral(" | ")).toStdString();
}
