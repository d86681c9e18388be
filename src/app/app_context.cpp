/*
 * Builds, wires and takes down the objects of one application run. init() loads settings and
 * profiles and makes the state container; installSeams() then builds the services over it, hands
 * them to process-wide singletons and fails when a required piece is absent. The services refer to
 * each other mostly through raw pointers and callbacks, so they are built from the cells upwards
 * and the destructor releases users before what they use. Because the singletons outlive a run,
 * the destructor unhooks what it can reach there, and init() resets several of them when it runs
 * again in the same process.
 */
#include "app/app_context.h"
#include "pages/dashboard/dashboard_popups.h"
#include "widgets/overlay_host.h"
#include "common/local_proxy_secret.h"

#include "app/app_shell.h"
#include "common/panel/api_service.h"
#include "common/panel/app_update.h"
#include "common/config_encryption.h"
#include "common/panel/config_service.h"
#include "common/controller_secret.h"
#include "common/global_state.h"
#include "common/landing_proxy_store.h"
#include "common/panel/http_overrides.h"
#include "common/prefs_cipher.h"
#include "common/panel/request.h"
#include "common/secure_preferences.h"
#include "common/panel/support_api.h"
#include "core/core_controller.h"
#include "core/embedded_proxy_service.h"
#include "core/system/host_system.h"
#include "core/system/network_cleanup.h"
#include "core/system/proxy_manager.h"
#include "core/system/system_dns.h"
#include "database/profiles_dao.h"
#include "foundation/app_path.h"
#include "foundation/brand.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "l10n/l10n.h"
#include "l10n/locale_id.h"
#include "models/props.h"
#include "native_bridge/native_bridge.h"
#include "providers/actions/actions.h"
#include "providers/actions/derived_inputs.h"
#include "providers/actions/geo_resource_action.h"
#include "providers/actions/profiles_action.h"
#include "providers/actions/system_action.h"
#include "providers/actions/ui_actions.h"
#include "providers/config_cells.h"
#include "providers/core_event_container.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/network_detection.h"
#include "providers/notifier.h"
#include "providers/panel_services.h"
#include "pagekit/panelkit/app_seams.h"
#include "pagekit/panelkit/panel_api.h"
#include "pagekit/panelkit/snack_bar.h"
#include "providers/panel_state.h"
#include "providers/profile_cells.h"
#include "providers/settings_migration.h"
#include "providers/ticket_unread_state.h"
#include "common/profile/profile_download_service.h"
#include "database/icon_records_dao.h"
#include "providers/subscription_profile_sync.h"
#include "foundation/async.h"
#include "widgets/image_cache.h"
#include "pages/dashboard/campus_card.h"
#include "pages/dashboard/campus_lookup.h"
#include "pages/dashboard/campus_network.h"
#include "pages/dashboard/campus_wiring.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>

#ifndef DRAVIK_APP_VERSION
// Fallback for builds that define no version; init() puts the value into the package information,
// from where contextPackageVersion() hands it to the actions.
#define DRAVIK_APP_VERSION "0.0.0"
#endif

namespace {

// The landing proxy store as the page keeps it, in its stored form; none
// when nothing usable is stored.
std::optional<QString> contextLandingProxyDocument()
{
    LandingProxyRepository repository;
    const LandingStoreRead read = repository.load();
    // Being unreadable is only logged. What is returned still depends on the items alone, so a
    // failed read that yields none looks to the caller just like an empty store.
    if (read.unreadable)
        commonPrint().log(QStringLiteral("landing proxy store unreadable; no chain proxy is used"), LogLevel::warning);
    if (read.store.items.isEmpty())
        return std::nullopt;
    return LandingProxyCodec::encode(read.store);
}

// Turns any exception from packageInfo() into nullopt, so the actions that ask for the version
// through their inputs see "unknown" instead of a throw.
std::optional<QString> contextPackageVersion()
{
    try {
        return GlobalState::instance().packageInfo().version;
    } catch (...) {
        return std::nullopt;
    }
}

// Reads the configuration at each call, so a configuration that arrives later is picked up without
// wiring this again. Before one is loaded the answer is nullopt.
std::optional<QString> contextRemoteSubscribeUa()
{
    const auto config = ConfigService::instance().currentConfig();
    if (!config)
        return std::nullopt;
    return config->subscribeUa;
}

} // namespace

AppContext::AppContext(QObject *parent)
    : QObject(parent), m_shell(std::make_shared<app_detail::ShellSlot>()), m_updateUi(std::make_unique<app_detail::UpdateUiSlot>())
{
    // The slot belongs to this object, which is why the hook may keep a bare this. The window is
    // looked up at call time since it can be set long after construction; with none set the call
    // does nothing.
    m_updateUi->showWindow = [this]() {
        if (QQuickWindow *window = m_shell->window())
            window->show();
    };
}

// Each step tests its own member because start-up can fail at any point and leave the later ones
// null. Process-wide hooks go first, so nothing outside calls into a half-destroyed run; then the
// services go, from those that hold pointers to those that are pointed at.
AppContext::~AppContext()
{
    m_life.end();
    setPanelApi(nullptr);
    // The global seams hold raw pointers into the object kept by m_panelSeams, which is destroyed
    // only after this body, so they are blanked while their targets still exist.
    appSeams() = AppSeams{};
    // The recorder holds a raw pointer to this run's database; an image loaded after the run must
    // not reach it.
    CachedImage::setIconRecorder({});
    SubscriptionProfileSync::uninstall();
    // The campus service was given pointers to the actions, the profile cells and the preferences,
    // so it goes while all of them are still alive. The default pointer of the cards is cleared
    // before its target is deleted.
    if (m_campus) {
        CampusCardController::setDefaultService(nullptr);
        m_campus.reset();
    }
    if (GlobalState::instance().isAttached())
        commonPrint().setStampedSink(nullptr);
    // Requests after this run go direct, as before start-up.
    if (m_derived) {
        TervaneHttpOverrides::install({});
        Request::instance().setStateReader({});
    }
    m_watches.clear();
    if (m_coreEvents)
        m_coreEvents->dispose();
    // The event callbacks hold raw pointers to the actions and the geo action, so the container of
    // these callbacks has to be gone before either is reset below.
    m_coreEvents.reset();
    // Disposed here but deleted only further down. The actions hold a raw pointer to the update
    // flow, which is deleted first, while the geo and profiles actions hold raw pointers to the
    // actions. Splitting the two steps serves both directions.
    if (m_actions)
        m_actions->dispose();
    if (m_networkDetection)
        m_networkDetection->dispose();
    m_updateFlow.reset();
    m_systemAction.reset();
    m_proxyManager.reset();
    // The fallback proxy service keeps a raw pointer to the environment, so it is detached before
    // the reset. The environment's callback reads the derived cells, which is why both steps
    // precede their disposal.
    if (m_embeddedEnvironment)
        embeddedProxyService().setEnvironment(nullptr);
    m_embeddedEnvironment.reset();
    m_geo.reset();
    m_updating.reset();
    m_updatingKeys.reset();
    m_profilesAction.reset();
    m_actions.reset();
    if (m_derived)
        m_derived->dispose();
    m_derived.reset();
    // The derived cells were built from the profile cells and the database cells, so these two
    // follow them, in the reverse order of construction.
    if (m_profileCells)
        m_profileCells->dispose();
    m_profileCells.reset();
    if (m_databaseCells)
        m_databaseCells->dispose();
    m_databaseCells.reset();
    // Built over the preferences and the container's config cell, so it must go before either of
    // them.
    m_persistence.reset();
    // Cleared only when the registered UI is the one this run set; a UI that somebody else has put
    // there since then stays.
    if (m_ui && GlobalState::instance().ui() == m_ui)
        GlobalState::instance().setUi(nullptr);
    if (StateContainer::current() == m_container.get())
        StateContainer::setCurrent(nullptr);
    // A start-up that failed before the container was made never set it
    // (and reading an unset one throws).
    if (m_container && GlobalState::instance().container() == m_container)
        GlobalState::instance().setContainer(nullptr);
    if (m_preferences)
        Preferences::setInstance(nullptr);
    // What the run gave the core and the once-per-sign-in marks are the run's:
    // a later run in this process starts without them.
    GlobalState::instance().setLastConfigMd5(std::nullopt);
    GlobalState::instance().setLastSetupState(nullptr);
    DashboardPopupMarks::reset();
    // A later run attaches its own window, session and tray.
    if (m_attached.isCompleted())
        GlobalState::instance().setAttached(false);
    // The core this run started (with this run's support folder, settings
    // file and configuration) goes with the run when the exit sequence has
    // not closed it; a later run's init waits for the close and launches its
    // own.
    if (m_ownsCore && !coreService().isClosed())
        fireAndForget(
            []() -> QCoro::Task<> {
                // The lambda captures nothing on purpose: the close can finish after this object
                // is gone, so the coroutine may touch only the process-wide controller. Adding a
                // capture of this or of a member would leave it dangling.
                QCoro::Task<CoreLifecycleResult> closing = coreController().close();
                co_await std::move(closing);
            }(),
            QStringLiteral("close the run's core"));
}

// ---------------------------------------------------------------- data phase

QCoro::Task<> AppContext::init()
{
    GlobalState &global = GlobalState::instance();
    global.setAppEnv(QStringLiteral("stable"));
    QCoro::Task<> platform = hostSystem().initPlatformKind();
    co_await std::move(platform);
    QCoro::Task<int> osVersion = hostSystem().init();
    const int version = co_await std::move(osVersion);
    // The package name falls back to the application name when no organization domain is set, so
    // it is not left empty merely for that reason.
    PackageInfo package;
    package.appName = QString::fromUtf8(brand::kAppName);
    package.packageName = QCoreApplication::organizationDomain().isEmpty() ? package.appName
                                                                            : QCoreApplication::organizationDomain();
    package.version = QStringLiteral(DRAVIK_APP_VERSION);
    package.buildNumber = QStringLiteral("1");
    global.setPackageInfo(package);

    // A later run in this process (a restart of the composition root) starts
    // as a new process would: the configuration service forgets the earlier
    // run's hosts, answers and configuration and takes the sources again; the
    // web requests and the update check take the settings file in force now
    // (its IP services and update sources).
    static int runs = 0;
    // Counts calls of init() in this process, including ones that fail later. The first call sees
    // 0 and skips the block, since the singletons are still fresh; the second sees 1 and starts
    // them over.
    if (runs++ > 0) {
        ConfigService::instance().startOver(ConfigSourceSettings::fromAppSecrets());
        Request::instance().startOver(RequestEnv::fromApplication());
        AppUpdateService::instance().startOver(UpdateSourceSettings::fromAppSecrets());
    }
    // An earlier run's quit closed the core's event bus and the core service;
    // this run has its own.
    coreEventManager().reopen();
    QCoro::Task<> reopening = coreService().reopen();
    co_await std::move(reopening);
    // Set only after the reopening has completed. If that throws, the flag stays false and the
    // destructor leaves the core service alone.
    m_ownsCore = true;

    const QString home = appPath().homeDirPath();
    m_preferences = std::make_unique<Preferences>(home);
    Preferences::setInstance(m_preferences.get());
    m_database = std::make_unique<Database>(home);

    // The version check comes first: a newer store fails start-up before
    // anything is written.
    const std::optional<Json> storedConfig = m_preferences->getConfigMap();
    // The raw record read above is passed in and also kept, because the password step below needs
    // the settings as they were stored, not as the migration returns them.
    auto migrate = migrateStoredSettings(*m_preferences, *m_database, storedConfig, home);
    m_config = co_await std::move(migrate);
    // The local proxy's password: from its secure key, or moved there once
    // from settings an earlier version stored it in.
    const bool resaveSettings = localproxysecret::restore(SecurePreferences::instance(), PrefsCipher::instance(),
                                                          storedConfig.value_or(Json()), m_config.networkProps.authentication);

    AppState state;
    state.version = version;
    m_container = std::make_shared<StateContainer>(buildStartupOverrides(state, m_config));
    // The container is registered in two places, GlobalState and StateContainer::current(); the
    // destructor clears each only if it still refers to this run's container.
    global.setContainer(m_container);
    StateContainer::setCurrent(m_container.get());
    m_persistence = std::make_unique<ConfigPersistence>(*m_preferences, m_container->config);
    if (resaveSettings)
        m_persistence->saveNow();
    // The cell carries all network settings, so the passwords are compared first: switching
    // authentication on with the same password writes nothing. Listening starts after the
    // container was seeded, so the restored password is not a change.
    m_passwordWatch = m_container->settings.networkSetting->listen([](const NetworkProps &previous, const NetworkProps &next) {
        if (previous.authentication.password != next.authentication.password)
            localproxysecret::store(SecurePreferences::instance(), next.authentication.password);
    });

    m_databaseCells = std::make_unique<DatabaseCells>(*m_database);
    ProfilesDao profiles(m_database.get());
    const auto query = profiles.all();
    auto readProfiles = query.get();
    QList<Profile> list = co_await std::move(readProfiles);
    // Filled before installSeams() runs, so the services built there find the stored profiles
    // already in the cells.
    m_databaseCells->profiles->setAndReorder(std::move(list));

    // The texts of the chosen language, else the platform's; a language
    // given on the command line stays.
    if (!AppLocalizations::current()) {
        // A stored locale that gives no match falls through to the system's: with no usable choice
        // on a system named de_DE, the texts for de_DE are loaded.
        const std::optional<LocaleId> chosen = getLocaleForString(m_config.appSettingProps.locale);
        AppLocalizations::load(chosen.value_or(LocaleId::fromName(QLocale::system().name())));
    }
}

// Does nothing while no hook is set. Called after installSeams() it finds either the hook supplied
// through setCampusRestore() or the default one from buildServices().
QCoro::Task<> AppContext::restoreCampusMode()
{
    if (m_campusRestore) {
        QCoro::Task<> campus = m_campusRestore();
        co_await std::move(campus);
    }
}

bool AppContext::silentLaunch() const
{
    // Can be asked at any time. Before the container exists the answer comes from m_config, which
    // holds its defaults until the migration in init() has filled it.
    if (m_container)
        return m_container->settings.appSetting->value().silentLaunch;
    return m_config.appSettingProps.silentLaunch;
}

// ---------------------------------------------------------------- seams

void AppContext::installSeams()
{
    // The bridge belongs to the process and not to the run, so a later run finds it initialised
    // and skips this.
    if (!NativeBridge::shared().isInitialised())
        NativeBridge::shared().initApp();

    setSettingsSecretCipher(SettingsSecretCipher{
        [](const QString &plain) { return PrefsCipher::instance().encrypt(plain); },
        [](const QString &stored) -> std::optional<QString> {
            // Decryption has two ways to answer nullopt: the text does not carry the encrypted
            // form, or decrypt() returned a null string. The test is isNull() and not isEmpty(),
            // so an empty but non-null text counts as a successful result.
            if (!PrefsCipher::isEncrypted(stored))
                return std::nullopt;
            const QString plain = PrefsCipher::instance().decrypt(stored);
            if (plain.isNull())
                return std::nullopt;
            return plain;
        }});

    // Without a completed init() the services are not built. That does not fail here: the check at
    // the end then finds the pieces absent and names them in the error.
    if (m_container && m_databaseCells)
        buildServices();

    // Cached images record each first download in the icon index.
    Database *database = m_database.get();
    // The write is not awaited, so a slow or failing record does not hold up the image. The null
    // test covers a call of installSeams() without a database.
    CachedImage::setIconRecorder([database](const QString &url) {
        if (database)
            fireAndForget(database->iconRecordsDao().putIfAbsent(url), QStringLiteral("icon record"));
    });

    // All absent names are collected before throwing, so one failed start shows the whole list,
    // for example "Start-up is missing: database, actions". Entries that are not required never
    // appear in it.
    QStringList missing;
    for (const SeamCheck &check : seamChecks())
        if (check.required && !check.installed)
            missing << check.name;
    if (!missing.isEmpty())
        throw StartupError(("Start-up is missing: " + missing.join(QStringLiteral(", "))).toStdString());
}

// Only reads state, so it can be called before anything is installed; the two slots it
// dereferences at the end exist from the constructor on.
QList<SeamCheck> AppContext::seamChecks() const
{
    const GlobalState &global = GlobalState::instance();
    QList<SeamCheck> checks;
    auto add = [&checks](const char *name, bool installed, bool required = true) {
        checks.append(SeamCheck{QString::fromUtf8(name), installed, required});
    };
    add("preferences", m_preferences != nullptr);
    add("database", m_database != nullptr);
    add("state container", m_container && global.container() == m_container);
    add("profile cells", m_databaseCells && m_profileCells);
    add("native bridge", NativeBridge::shared().isInitialised());
    add("settings secret cipher", settingsSecretCipher().encrypt && settingsSecretCipher().decrypt);
    add("profile download service", hasProfileDownloadService());
    add("profile config store", hasProfileConfigStore());
    add("HTTP override reader", bool(TervaneHttpOverrides::reader()));
    add("derived cells", m_derived != nullptr);
    // Having the object is not enough: two of its inputs must be connected as well, so a wiring
    // step left out of buildServices() is caught at start-up instead of at first use.
    add("actions", m_actions && m_actions->env.inputs.setupState && m_actions->env.inputs.controllerSecret);
    add("panel services", m_panel && m_support && ApiService::instance().configService() == &ConfigService::instance());
    add("fallback-proxy environment", m_embeddedEnvironment != nullptr);
    add("core event listener", m_coreEvents != nullptr);
    add("system DNS coordinator", m_dns != nullptr && m_proxyManager != nullptr);
    add("system action", m_systemAction != nullptr);
    add("update flow", m_updateFlow != nullptr);
    add("subscription sync", SubscriptionProfileSync::ref() != nullptr);
    // Supplied by the desktop shell with its root view; not there yet.
    add("GlobalState UI", global.ui() != nullptr, false);
    add("desktop shell (tray)", m_shell->hasInstalled(), false);
    add("update dialogs", m_updateUi->hasInstalled(), false);
    // The dashboard's campus-mode restore (made with the services).
    add("campus-mode restore", bool(m_campusRestore), false);
    return checks;
}

// The order follows the dependencies: profile cells, panel, derived cells, update flow, actions,
// then whatever calls the actions. Most pieces receive raw pointers to earlier ones, so moving a
// block up can hand out a null pointer.
void AppContext::buildServices()
{
    // m_actions marks that the services exist. A second installSeams() renews the cipher and the
    // icon recorder but does not rebuild the services.
    if (m_actions)
        return;
    StateContainer &state = *m_container;
    ConfigService &remote = ConfigService::instance();
    GlobalState &global = GlobalState::instance();

    // GlobalState's wiring: loading marks and the two User-Agent sources.
    std::weak_ptr<StateContainer> weakState = m_container;
    // GlobalState outlives the run, so its callbacks hold the container weakly: once it is gone a
    // loading mark is dropped and the user's own User-Agent reads as nullopt.
    global.setLoadingMarks([weakState](LoadingTag tag, bool on) {
        if (auto s = weakState.lock()) {
            auto mark = s->runtime.loading(tag);
            on ? mark->start() : mark->stop();
        }
    });
    global.setUserAgentSources(
        [weakState]() -> std::optional<QString> {
            auto s = weakState.lock();
            return s ? s->settings.patchClashConfig->value().globalUa : std::nullopt;
        },
        contextRemoteSubscribeUa);

    m_profileCells = std::make_unique<ProfileCells>(m_databaseCells->profiles, state.settings.currentProfileId,
                                                    &remote.remoteConfigNotifier());

    installProfileSeams();
    installHttpOverride();

    // The panel cells come before the derived ones: they own the
    // subscription status.
    PanelStateDeps panelDeps;
    panelDeps.api = &ApiService::instance();
    panelDeps.config = &remote;
    panelDeps.prefs = m_preferences.get();
    panelDeps.secure = &SecurePreferences::instance();
    m_support = std::make_unique<SupportApi>(ApiService::instance());
    // Made before the panel state because that calls it through fetchWithdrawConfig.
    SupportApi *support = m_support.get();
    panelDeps.fetchWithdrawConfig = [support]() { return support->fetchWithdrawConfig(); };
    panelDeps.updateTicketCounters = [](const QList<qint64> &stat) { TicketUnreadState::instance().updateFromStat(stat); };
    m_panel = std::make_unique<PanelState>(panelDeps);
    installStoreSeams();

    DerivedInputs derivedInputs;
    derivedInputs.runtime = &state.runtime;
    derivedInputs.settings = &state.settings;
    derivedInputs.profiles = m_profileCells.get();
    DatabaseCells *databaseCells = m_databaseCells.get();
    derivedInputs.addedRules = [databaseCells](qint64 id) { return databaseCells->addedRulesStream(id); };
    derivedInputs.setupReader = makeDatabaseSetupStateReader(*m_database);
    derivedInputs.subscriptionStatus = m_panel->subscriptionStatus;
    m_derived = std::make_unique<DerivedCells>(derivedInputs);

    // The update flow before the actions: they hand it the check results.
    AppUpdateService &updates = AppUpdateService::instance();
    UpdateFlow::Hooks updateHooks;
    updateHooks.autoCheckUpdate = [weakState]() {
        auto s = weakState.lock();
        return s && s->settings.appSetting->value().autoCheckUpdate;
    };
    updateHooks.silentLaunch = [this]() { return silentLaunch(); };
    updateHooks.ensureOssConfigLoaded = [&remote]() { return remote.ensureOssConfigLoaded(); };
    updateHooks.checkForUpdate = [&updates]() { return updates.checkForUpdate(); };
    m_updateFlow = std::make_unique<UpdateFlow>(m_updateUi.get(), std::move(updateHooks));

    ActionEnv env;
    env.state = &state;
    env.profiles = m_databaseCells->profiles;
    env.profileCells = m_profileCells.get();
    env.core = &coreController();
    ActionInputs &in = env.inputs;
    // The network card's public address: the IP services of the request
    // client, raced; a newer check cancels the requests of the older one.
    IpLookup ipLookup = [](std::shared_ptr<CheckCancellation> cancellation) -> QCoro::Task<Result<IpInfo>> {
        CancelToken token;
        cancellation->onCancel([token]() { token.cancel(QStringLiteral("superseded")); });
        Result<IpInfo> found = co_await Request::instance().checkIp(token);
        co_return found;
    };
    m_networkDetection = std::make_shared<NetworkDetection>(std::move(ipLookup), state.runtime.init, state.runtime.runTime);
    connectDerivedInputs(in, *m_derived, m_networkDetection);
    in.landingProxyStore = []() { return contextLandingProxyDocument(); };
    in.authorizeCore = []() { return hostSystem().authorizeCore(); };
    in.controllerSecret = []() { return ensureControllerSecret(secureControllerSecretStore()); };
    in.appVersion = contextPackageVersion;
    in.remoteSubscribeUa = contextRemoteSubscribeUa;
    UpdateFlow *flow = m_updateFlow.get();
    // A JSON null becomes an empty optional, which tells the update flow that there is no result
    // map. An empty object is not null and is passed on as a value.
    in.checkUpdateResult = [flow](Json result, bool isUser) {
        std::optional<Json> map;
        if (!result.is_null())
            map = std::move(result);
        return flow->checkUpdateResultHandle(std::move(map), isUser);
    };
    // The variable in refers into env, so neither may be used after this move; inputs are reached
    // through m_actions->env from here on.
    m_actions = std::make_unique<Actions>(std::move(env));
    Actions *actions = m_actions.get();

    ProfilesActionDeps profileDeps;
    profileDeps.container = &state;
    profileDeps.profiles = m_databaseCells->profiles;
    useCoreAndDatabase(profileDeps, m_database.get());
    profileDeps.applyProfileDebounce = [actions]() { actions->setup.applyProfileDebounce(); };
    // Started without waiting: the profiles action goes on at once, and the drop finishes on its
    // own.
    profileDeps.stopRunning = [actions]() { fireAndForget(actions->setup.dropProfile(), QStringLiteral("drop profile")); };
    profileDeps.serviceHosts = [&remote]() {
        const auto config = remote.currentConfig();
        return config ? config->hosts : QStringList();
    };
    m_profilesAction = std::make_unique<ProfilesAction>(std::move(profileDeps));

    // The same keys object goes to the updating action and to the geo action, so both see one set
    // of marks.
    m_updatingKeys = std::make_shared<UpdatingKeys>(state.runtime.coreStatus);
    m_updating = std::make_shared<UpdatingAction>(m_updatingKeys);
    GeoResourceDeps geoDeps;
    geoDeps.keys = m_updatingKeys;
    geoDeps.updating = m_updating;
    geoDeps.coreStatus = state.runtime.coreStatus;
    geoDeps.patchClashConfig = state.settings.patchClashConfig;
    // Awaits the apply to its end but drops its bool, since the dependency expects a task without
    // a result. A caller therefore cannot tell a refused apply from a completed one.
    geoDeps.applyProfileForced = [actions]() -> QCoro::Task<> {
        QCoro::Task<bool> applying = actions->setup.applyProfile(true, {}, true);
        co_await std::move(applying);
    };
    geoDeps.applyProfileDebounceForced = [actions]() { actions->setup.applyProfileDebounce(true); };
    geoDeps.updateGeoData = [](QString name) { return coreController().updateGeoData(std::move(name)); };
    geoDeps.showNotice = [](MessageLevel level, QString text) { showToast(level, text); };
    m_geo = std::make_unique<GeoResourceAction>(std::move(geoDeps));

    // These three need the support service, the actions, the geo action and the derived cells made
    // above. The core events in particular copy raw pointers to the actions and the geo action
    // when they are installed.
    installPanelSeams();
    installCoreEvents();
    installSystemPieces();

    // The service subscription road: profile 999999 from the panel.
    SubscriptionSyncEnv sync;
    sync.state = m_container.get();
    sync.profiles = m_databaseCells->profiles;
    sync.profileCells = m_profileCells.get();
    sync.derived = m_derived.get();
    sync.actions = m_actions.get();
    sync.profilesAction = m_profilesAction.get();
    sync.panel = m_panel.get();
    sync.api = &ApiService::instance();
    sync.config = &remote;

    // Campus network mode: its service, its host refresh after a profile
    // update, the cards' default service and the start-up migration.
    m_campusLookup = std::make_unique<CampusDohLookup>(CampusResolvers::fromAppSecrets());
    CampusWiring campus;
    campus.state = m_container.get();
    campus.profileCells = m_profileCells.get();
    campus.actions = m_actions.get();
    campus.profilesAction = m_profilesAction.get();
    campus.config = &remote;
    campus.preferences = m_preferences.get();
    campus.lookup = m_campusLookup.get();
    m_campus = std::make_unique<CampusNetworkService>(campusEnvFrom(campus));
    // Takes sync while it is still being put together, so this has to stay ahead of the install()
    // call at the end, which moves it away.
    installCampusRefresh(sync, *m_campus);
    CampusCardController::setDefaultService(m_campus.get());
    if (!m_campusRestore) {
        CampusNetworkService *service = m_campus.get();
        // The migration itself is synchronous; the coroutine only gives it the shape that
        // restoreCampusMode() awaits. Nothing is migrated here, only when the hook is called.
        m_campusRestore = [service]() -> QCoro::Task<> {
            service->migrateLegacyOverrideDns();
            co_return;
        };
    }
    SubscriptionProfileSync::install(std::move(sync));
}

void AppContext::installProfileSeams()
{
    setProfileDownloadService(std::make_shared<RequestProfileDownloadService>(Request::instance(), ConfigService::instance()));
    setProfileConfigStore(std::make_shared<PipelineConfigStore>());
}

void AppContext::installHttpOverride()
{
    std::weak_ptr<StateContainer> weakState = m_container;
    QPointer<AppContext> self(this);
    // Evaluated at each read, so a changed port or password applies without installing anything
    // again. With the container gone or disposed the default routing state is returned.
    const HttpStateReader reader = [weakState, self]() {
        HttpRoutingState routing;
        auto s = weakState.lock();
        if (!s || s->isDisposed())
            return routing;
        const NetworkProps network = s->settings.networkSetting->value();
        routing.mixedPort = s->settings.patchClashConfig->value().mixedPort;
        routing.authenticationEnabled = network.authentication.enable;
        routing.username = network.authentication.username;
        routing.password = network.authentication.password;
        routing.allowInsecureCertificate = s->settings.appSetting->value().allowInsecureCertificate;
        // The reader is installed before the derived cells are made, so it must cope with their
        // absence: until they exist isStart and suspend keep the defaults of HttpRoutingState,
        // while the port and the login are already real.
        if (self && self->m_derived) {
            routing.isStart = self->m_derived->isStart->value();
            routing.suspend = self->m_derived->suspend->value();
        }
        return routing;
    };
    TervaneHttpOverrides::install(reader);
    TervaneHttpOverrides::setUserAgent(GlobalState::instance().browserUserAgent());
    // The request client gets the same reader as the HTTP override, so both decide on the same
    // state. The destructor has to clear both.
    Request::instance().setStateReader(reader);
}

void AppContext::installPanelSeams()
{
    ApiService &api = ApiService::instance();
    ConfigService &remote = ConfigService::instance();
    api.setPreferences(m_preferences.get(), &SecurePreferences::instance());
    installPanelServices(api, remote, embeddedProxyService());

    // The fallback reads the user's proxy from the derived cells.
    AppContext *self = this;
    // A bare pointer is enough here because the destructor detaches and deletes this environment
    // before it disposes the derived cells. A call before those cells exist gets a default
    // MainProxy.
    m_embeddedEnvironment = std::make_unique<PanelEmbeddedProxyEnvironment>(remote, [self]() {
        EmbeddedProxyEnvironment::MainProxy proxy;
        if (!self->m_derived || !self->m_container || self->m_container->isDisposed())
            return proxy;
        proxy.running = self->m_derived->isStart->value();
        proxy.suspended = self->m_derived->suspend->value();
        proxy.mixedPort = self->m_container->settings.patchClashConfig->value().mixedPort;
        return proxy;
    });
    embeddedProxyService().setEnvironment(m_embeddedEnvironment.get());

    // The second dialect's announcements and subscription read.
    ApiService *client = &api;
    m_support->setPpanelNoticeReader([client]() -> QCoro::Task<QList<Json>> {
        QCoro::Task<Json> reading = client->ppanelHttp().fetchNotices();
        const Json rows = co_await std::move(reading);
        QList<Json> notices;
        // An answer that is not an array gives an empty list, not an error; a failed request still
        // throws out of the co_await.
        if (rows.is_array())
            for (const Json &row : rows)
                notices.append(row);
        co_return notices;
    });
    m_support->setPpanelSubscribeReader([client]() -> QCoro::Task<> {
        // The response is discarded: the caller learns only that the read has ended, or gets its
        // exception.
        QCoro::Task<SubscribeResponse> reading = client->fetchSubscribeInfo(false);
        co_await std::move(reading);
    });
}

void AppContext::installCoreEvents()
{
    if (m_coreEvents)
        return;
    CoreEventContainerDeps deps;
    std::shared_ptr<StateContainer> container = m_container;
    Actions *actions = m_actions.get();
    GeoResourceAction *geo = m_geo.get();
    deps.setDelay = [actions](const Delay &delay) { actions->proxies.setDelay(delay); };
    deps.updateGroups = [actions]() { actions->proxies.updateGroupsDebounce(); };
    deps.fetchProvider = [](QString name) -> QCoro::Task<std::optional<Json>> {
        std::optional<Json> out;
        // A provider that is not found and a failed lookup both end as nullopt, but only the
        // failure is logged. The exception stops here, so the event handling that asked does not
        // see it.
        try {
            QCoro::Task<std::optional<ExternalProvider>> reading = coreController().getExternalProvider(std::move(name));
            const std::optional<ExternalProvider> provider = co_await std::move(reading);
            if (provider)
                out = provider->toJson();
        } catch (...) {
            commonPrint().log(QStringLiteral("getExternalProvider failed: ") + compactError(std::current_exception()),
                              LogLevel::warning);
        }
        co_return out;
    };
    deps.markStopped = [actions]() { actions->setup.markStopped(); };
    deps.stopListener = []() -> QCoro::Task<> {
        QCoro::Task<bool> stopping = coreController().stopListener();
        co_await std::move(stopping);
    };
    deps.stopCore = []() -> QCoro::Task<> {
        QCoro::Task<CoreLifecycleResult> stopping = coreController().stop();
        co_await std::move(stopping);
    };
    deps.inForeground = []() { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    deps.showErrorToast = [](const QString &text) { showToast(MessageLevel::error, text); };
    deps.showInfoToast = [](const QString &text) { GlobalState::instance().showNotifier(text); };
    deps.geoUpdatingText = [](const QString &name) { return appLocalizations().geoUpdating(name); };
    deps.handleGeoUpdate = [geo](const QString &name, bool updating, bool skipped, const QString &error) {
        geo->handleCoreUpdate(name, updating, skipped, error);
    };
    deps.fullSetup = [actions]() { fireAndForget(actions->setup.fullSetup(), QStringLiteral("full setup")); };
    deps.updateConfigDebounce = [actions]() { actions->setup.updateConfigDebounce(); };
    deps.startLog = []() { coreController().startLog(); };
    deps.stopLog = []() { coreController().stopLog(); };
    deps.afterNextFrame = [](std::function<void()> fn) { ThemeAction::afterNextFrameRun(std::move(fn)); };
    m_coreEvents = std::make_unique<CoreEventContainer>(m_container->runtime, std::move(deps), &coreEventManager());
    DerivedCells &derived = *m_derived;
    // Reduces the last setup to its profile id. No setup yet is nullopt, which differs from every
    // id, 0 included.
    auto setupProfileId = cells::Derived<std::optional<qint64>>::create(
        QStringLiteral("currentSetupProfileId"),
        [](const std::optional<SetupState> &setup) { return setup ? std::optional<qint64>(setup->profileId) : std::nullopt; },
        derived.currentSetupState);
    auto openLogs = cells::Derived<bool>::create(
        QStringLiteral("openLogs"), [](const AppSettingProps &app) { return app.openLogs; }, m_container->settings.appSetting);
    m_coreEvents->watch(setupProfileId, m_container->settings.currentProfileId, derived.updateParams, openLogs);
}

// ---- store and account screens ----

namespace {
// Keeps the objects behind the global seams together. The header holds them as shared_ptr<void>,
// which keeps these types out of it while the shared pointer still runs the right destructor.
struct StoreSeams {
    SnackBarModel snackBar;
    QtClipboard clipboard;
    DesktopUrlOpener urlOpener;
    std::unique_ptr<CallbackNavigator> navigator;
    std::unique_ptr<CallbackAppCore> appCore;
};
} // namespace

void AppContext::installStoreSeams()
{
    // Takes raw pointers to the panel state and the support service, so both must exist before
    // this method is called.
    m_panelApi = std::make_unique<RealPanelApi>(
        RealPanelApiParts{&ApiService::instance(), m_support.get(), m_panel.get(), &ConfigService::instance()});
    setPanelApi(m_panelApi.get());

    auto seams = std::make_shared<StoreSeams>();
    auto pageLabel = m_container->runtime.currentPageLabel;
    CallbackNavigator::Hooks hooks;
    hooks.toPage = [pageLabel](PageLabel label) { pageLabel->set(label); };
    // False until a UI is registered, which happens after the services are built.
    hooks.hasCurrentContext = []() {
        GlobalUi *ui = GlobalState::instance().ui();
        return ui && ui->hasCurrentContext();
    };
    // Back to the page under every open page and dialog of the root
    // navigator (after a payment the plan detail and payment pages close).
    // Pages pushed from a page stay on that page's navigator: every navigator goes back.
    hooks.popToFirst = []() { OverlayHost::closeAll(); };
    seams->navigator = std::make_unique<CallbackNavigator>(std::move(hooks));
    // The system action is made later in buildServices(), so it is looked up at call time; a tray
    // update asked for before that, or after the destructor has reset it, is simply skipped.
    seams->appCore = std::make_unique<CallbackAppCore>([this]() {
        if (m_systemAction)
            fireAndForget(m_systemAction->updateTray(), QStringLiteral("updateTray"));
    });
    AppSeams &current = appSeams();
    current.messenger = &seams->snackBar;
    current.clipboard = &seams->clipboard;
    current.urlOpener = &seams->urlOpener;
    current.navigator = seams->navigator.get();
    current.appCore = seams->appCore.get();
    // Without this assignment the objects would die with the local pointer and the seams set just
    // above would dangle.
    m_panelSeams = seams;
}

// The cast back from shared_ptr<void> is unchecked, so m_panelSeams may hold nothing but a
// StoreSeams. Null is returned before the services are built. The context keeps ownership of the
// returned object.
QObject *AppContext::snackBar() const
{
    auto seams = std::static_pointer_cast<StoreSeams>(m_panelSeams);
    return seams ? &seams->snackBar : nullptr;
}
