/*
 * Builds the application's shell around an AppContext and takes it down again. The constructor
 * creates the cells, actions, window and tray objects, then a chain of named managers, and last
 * the shell view and home pager, joining them through callbacks so that they need not know one
 * another. No window exists at that point: load() reads the QML root and hands its window to the
 * pieces that need it, and start() then queues the first run on the event loop. The destructor
 * undoes the global hooks and releases users before the things they use.
 */
#include "app/shell_root.h"

#include "app/app_context.h"
#include "app/shell_wiring.h"
#include "manager/snack_bar.h"
#include "manager/toast_manager.h"
#include "manager/tray_manager.h"
#include "manager/window_manager.h"
#include "manager/window_shell.h"
#include "providers/actions/actions.h"
#include "providers/actions/system_action.h"
#include "providers/notifier.h"
#include "tray/system_tray_channel.h"
#include "tray/tray.h"
#include "tray/window_control.h"
#include "widgets/dialogs.h"
#include "widgets/overlay_host.h"
#include "common/global_state.h"
#include "foundation/host_command_runner.h"
#include "enums/enums.h"
#include "foundation/async.h"
#include "foundation/logging.h"
#include "manager/app_state_manager.h"
#include "manager/connectivity_manager.h"
#include "manager/locale_manager.h"
#include "manager/render.h"
#include "manager/root_state.h"
#include "manager/shell_view.h"
#include "manager/theme_manager.h"
#include "pages/home_pager.h"
#include "providers/actions/ui_actions.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/profile_cells.h"
#include "widgets/theme.h"
#include "widgets/view_options.h"
#include "wifi_ssid/wifi_ssid_manager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

// Members are destroyed in reverse order, so a holder of a raw pointer is declared after its
// target: appWindow after windowControl, appTray after tray, updateUi after updateDialogs after
// snackBar.
struct ShellRoot::Parts {
    ShellSources sources;
    // The own... members are fallbacks, filled or used only when the sources bring no such object;
    // the raw pointers below name the one in use, whoever owns it.
    RemoteConfigHolder ownRemoteConfigs;
    std::unique_ptr<ProfileCells> ownProfileCells;
    std::unique_ptr<DerivedCells> ownDerived;
    RemoteConfigHolder *remoteConfigs = nullptr;
    ProfileCells *profileCells = nullptr;
    DerivedCells *derived = nullptr;
    std::unique_ptr<ThemeAction> themeAction;
    std::unique_ptr<NavigationAction> navigationAction;
    std::unique_ptr<Render> render;
    std::unique_ptr<QuickWindowFrames> frames;
    std::unique_ptr<SystemConnectivitySource> connectivitySource;
    std::unique_ptr<RootState> rootState;
    std::unique_ptr<ShellView> shellView;
    std::unique_ptr<HomePager> homePager;
    // Owned by the QML engine; the guarded pointer turns null when the window is destroyed.
    QPointer<QQuickWindow> window;
    std::optional<LocaleId> forcedLocale;
    // The desktop shell: window facade, status-bar item, toasts, updates.
    std::unique_ptr<QtWindowControl> windowControl;
    std::unique_ptr<AppWindow> appWindow;
    std::unique_ptr<Tray> tray;
    std::unique_ptr<AppTray> appTray;
    std::unique_ptr<SnackBar> snackBar;
    std::unique_ptr<NavigatorUpdateDialogs> updateDialogs;
    std::unique_ptr<AppUpdateUi> updateUi;
    // Both managers belong to the chain and are only borrowed here, so they must not be used after
    // its teardown.
    ToastModel *toasts = nullptr;
    WindowManager *windowManager = nullptr;
};

namespace {
// Managers that only pass their child through.
class PassThroughManager : public QObject {
public:
    using QObject::QObject;
};

std::function<std::optional<RemoteConfig>()> shellRemoteConfigReader(RemoteConfigHolder *holder)
{
    // Reads the holder at each call, so the caller sees the current configuration and not the one
    // held at construction.
    return [holder]() { return holder->current(); };
}

Brightness shellPaletteBrightness()
{
    // Lightness runs from 0 to 255 and 128 is the first light value: a window colour of 30 gives
    // dark, one of 240 gives light.
    return QGuiApplication::palette().window().color().lightness() < 128 ? Brightness::dark : Brightness::light;
}
} // namespace

// The order of the sections matters: cells come first, then the actions, window and tray built on
// them, then the chain that captures those, and last the views that look up managers in the built
// chain.
ShellRoot::ShellRoot(AppContext &context, Theme *theme, const ViewOptions &options, ShellSources sources, QObject *parent)
    : QObject(parent), m_parts(std::make_unique<Parts>()), m_context(context)
{
    m_parts->sources = std::move(sources);
    // Refers to the stored copy, not the moved-from parameter. Closures below capture it by
    // reference, which holds because it lives in m_parts.
    const ShellSources &src = m_parts->sources;
    {
        // Unset hooks are only logged, on one line, and do not stop the construction.
        QStringList unset;
        const std::pair<const char *, bool> hooks[] = {
            {"savePreferencesDebounce", bool(src.savePreferencesDebounce)}, {"updateGroupsDebounce", bool(src.updateGroupsDebounce)},
            {"stopListener", bool(src.stopListener)},                       {"startListener", bool(src.startListener)},
            {"ensureOssConfigLoaded", bool(src.ensureOssConfigLoaded)},     {"autoUpdateProfiles", bool(src.autoUpdateProfiles)},
            {"handleClose", bool(src.handleClose)},                         {"onNetworkRestored", bool(src.onNetworkRestored)},
            {"attachLoader", bool(src.attachLoader)},
        };
        for (const auto &[name, set] : hooks)
            if (!set)
                unset << QString::fromLatin1(name);
        if (!unset.isEmpty())
            commonPrint().log(QStringLiteral("shell: not wired yet: ") + unset.join(QStringLiteral(", ")), LogLevel::info);
    }
    StateContainer &state = context.container();
    RuntimeCells &runtime = state.runtime;
    SettingsCells &settings = state.settings;
    Parts &p = *m_parts;
    if (!options.language.isEmpty())
        p.forcedLocale = LocaleId::fromName(options.language);

    // A holder from the sources is borrowed; otherwise the own one is used. Everything below goes
    // through p.remoteConfigs, so both cases behave alike.
    p.remoteConfigs = src.remoteConfigs ? src.remoteConfigs : &p.ownRemoteConfigs;
    p.profileCells = src.profileCells;
    if (!p.profileCells) {
        p.ownProfileCells = std::make_unique<ProfileCells>(context.databaseCells().profiles, settings.currentProfileId,
                                                           p.remoteConfigs);
        p.profileCells = p.ownProfileCells.get();
    }
    p.derived = src.derived;
    // Needs p.profileCells, which is why the profile cells are settled first. Only a self-made
    // DerivedCells is disposed in the destructor.
    if (!p.derived) {
        DerivedInputs inputs;
        inputs.runtime = &runtime;
        inputs.settings = &settings;
        inputs.profiles = p.profileCells;
        DatabaseCells *databaseCells = &context.databaseCells();
        inputs.addedRules = [databaseCells](qint64 id) { return databaseCells->addedRulesStream(id); };
        inputs.setupReader = makeDatabaseSetupStateReader(context.database());
        p.ownDerived = std::make_unique<DerivedCells>(inputs);
        p.derived = p.ownDerived.get();
    }

    // Captures this and is copied into several managers and into a static of ThemeAction, so the
    // destructor has to clear that static.
    auto frameHook = [this](std::function<void()> fn) { afterNextFrame(std::move(fn)); };
    ThemeAction::setAfterNextFrame(frameHook);
    p.themeAction = std::make_unique<ThemeAction>(&runtime, shellPaletteBrightness);
    // The platform's brightness from the first frame on, not only after its
    // first change.
    runtime.systemBrightness->set(shellPaletteBrightness());
    p.navigationAction = std::make_unique<NavigationAction>(&runtime);
    p.render = std::make_unique<Render>();
    Render::setInstance(p.render.get());

    // An empty or unknown page name leaves the current page label as it is.
    if (enumFromWire<PageLabel>(options.page))
        runtime.currentPageLabel->set(*enumFromWire<PageLabel>(options.page));

    // The desktop shell's pieces. The window control gets its window when
    // the root view is loaded; the status-bar item is drawn by Qt where a
    // system tray exists, else its calls are only recorded.
    AppContext *ctxp = &context;
    SystemAction *system = &context.systemAction();
    p.windowControl = std::make_unique<QtWindowControl>(nullptr);
    AppWindowHooks windowHooks;
    // The same focus cell is written here and by the window manager's setForeground below, and the
    // app state manager receives it as desktopWindowFocused.
    auto focused = p.derived->desktopWindowFocused;
    windowHooks.setFocused = [focused](bool value) { focused->set(value); };
    Actions *actionsPtr = &context.actions();
    windowHooks.setLowPowerUpdateMode = [actionsPtr](bool lowPower) { actionsPtr->setup.setLowPowerUpdateMode(lowPower); };
    // The instance is looked up at each call because the destructor sets it to null while this
    // hook may still exist.
    windowHooks.renderPause = []() {
        if (Render *r = Render::instance())
            r->pause();
    };
    windowHooks.renderForceResume = []() {
        if (Render *r = Render::instance())
            r->forceResume();
    };
    p.appWindow = std::make_unique<AppWindow>(p.windowControl.get(), std::move(windowHooks));
    std::shared_ptr<TrayChannel> trayChannel;
    if (SystemTrayChannel::available())
        trayChannel = std::make_shared<SystemTrayChannel>();
    else
        trayChannel = std::make_shared<RecordingTrayChannel>();
    // The tray takes over the channel, real or recording, so the code after this point needs no
    // check for a system tray.
    p.tray = std::make_unique<Tray>(std::move(trayChannel));
    AppTrayActions trayActions;
    AppWindow *appWindowPtr = p.appWindow.get();
    trayActions.showWindow = [appWindowPtr]() { appWindowPtr->show(); };
    auto appSettingCell = settings.appSetting;
    trayActions.toggleSpeedStatistics = [appSettingCell]() {
        // The value is copied, changed and set as a whole, so the change goes through the cell: a
        // shown title becomes hidden, and the next call shows it again.
        AppSettingProps next = appSettingCell->value();
        next.showTrayTitle = !next.showTrayTitle;
        appSettingCell->set(next);
    };
    trayActions.toggleAutoLaunch = [system]() { system->updateAutoLaunch(); };
    trayActions.toggleSystemProxy = [system]() { system->updateSystemProxy(); };
    trayActions.toggleTun = [system]() { system->updateTun(); };
    trayActions.exit = [ctxp]() { ctxp->handleExit(); };
    trayActions.copyToClipboard = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    p.appTray = std::make_unique<AppTray>(p.tray.get(), std::move(trayActions));
    // The shell object is given plain pointers to the window and tray, so the destructor withdraws
    // it from the context before they are destroyed.
    context.setDesktopShell(std::make_shared<WindowTrayShell>(p.appWindow.get(), p.appTray.get()));

    // The chain, outermost first. The toast, window, tray, proxy and core
    // managers, the TV input scope and the window header take their slots
    // where they are built.
    DerivedCells *derived = p.derived;
    ThemeAction *themeAction = p.themeAction.get();
    // The names are also keys: several managers are fetched by them after build(), so a renamed
    // entry must be renamed at its lookup too.
    m_chain.install(QStringLiteral("AppEnvManager"), []() { return std::make_unique<PassThroughManager>(); });
    m_chain.install(QStringLiteral("LocaleManager"), [&settings, &runtime, frameHook, forced = p.forcedLocale]() {
        LocaleManagerDeps deps;
        deps.appSetting = settings.appSetting;
        deps.loadedLocale = runtime.loadedLocale;
        deps.afterNextFrame = frameHook;
        // Without a language option systemLocale is left as LocaleManagerDeps sets it. The forced
        // locale is captured by value, so the manager does not depend on the parts for it.
        if (forced)
            deps.systemLocale = [forced]() { return *forced; };
        return std::make_unique<LocaleManager>(std::move(deps));
    });
    m_chain.install(QStringLiteral("ThemeManager"), [&settings, themeAction, theme]() {
        ThemeManagerDeps deps;
        deps.themeSetting = settings.themeSetting;
        deps.platformTextScale = []() { return 1.0; }; // this platform reports no text scale
        deps.updateViewSize = [themeAction](QSizeF size) { themeAction->updateViewSize(size); };
        deps.theme = theme;
        return std::make_unique<ThemeManager>(std::move(deps));
    });
    Render *render = p.render.get();
    m_chain.install(QStringLiteral("AppStateManager"), [derived, &runtime, &state, frameHook, render, themeAction, &src]() {
        AppStateManagerDeps deps;
        deps.checkIp = derived->checkIp;
        deps.config = state.config;
        deps.needUpdateGroups = derived->needUpdateGroups;
        deps.suspend = derived->suspend;
        deps.isStart = derived->isStart;
        deps.desktopWindowFocused = derived->desktopWindowFocused;
        auto checkIpNum = runtime.checkIpNum;
        // Adding to the counter is the whole request; whoever watches checkIpNum reacts to the
        // change. The connectivity part of the root state asks in the same way.
        deps.requestIpCheck = [checkIpNum]() { checkIpNum->add(); };
        deps.updateBrightness = [themeAction]() { themeAction->updateBrightness(); };
        deps.afterNextFrame = frameHook;
        deps.render = render;
        deps.startNetworkCheck = src.startNetworkCheck;
        deps.savePreferencesDebounce = src.savePreferencesDebounce;
        deps.updateGroupsDebounce = src.updateGroupsDebounce;
        deps.stopListener = src.stopListener;
        deps.startListener = src.startListener;
        deps.resumeRunningUpdates = src.resumeRunningUpdates;
        deps.tryCheckIp = src.tryCheckIp;
        deps.updateTray = src.updateTray;
        // The condition and the action are passed as a pair: without a sync hook neither is set.
        if (src.syncSystemDns) {
            deps.shouldPatchSystemDns = derived->shouldPatchSystemDns;
            deps.syncSystemDns = src.syncSystemDns;
        }
        auto manager = std::make_unique<AppStateManager>(std::move(deps));
        // Called on the finished manager, before the chain takes ownership of it.
        manager->followApplication();
        return manager;
    });

    RootStateDeps rootDeps;
    // Evaluated on each call, so it is false until load() has stored a window and that window
    // contains an object named rootNavigator.
    rootDeps.navigatorMounted = [this]() {
        return m_parts->window && m_parts->window->findChild<QObject *>(QStringLiteral("rootNavigator")) != nullptr;
    };
    rootDeps.exitProcess = [](int code) { QCoreApplication::exit(code); };
    auto init = runtime.init;
    rootDeps.isInit = [init]() { return init->value(); };
    rootDeps.effectiveTestUrl = derived->effectiveTestUrl;
    rootDeps.invalidateRemoteConfig = [profiles = p.profileCells]() { profiles->remoteConfig->invalidate(); };
    RemoteConfigHolder *remoteConfigs = p.remoteConfigs;
    rootDeps.heldRemoteConfig = [remoteConfigs]() { return remoteConfigs->current(); };
    AppContext *ctx = &context;
    // A handler from the sources wins; otherwise exit requests go to the context.
    rootDeps.handleExit = src.handleExit ? src.handleExit : std::function<void()>([ctx]() { ctx->handleExit(); });
    rootDeps.onEffectiveTestUrlChanged = src.onEffectiveTestUrlChanged;
    rootDeps.pruneStaleDelayCache = src.pruneStaleDelayCache;
    rootDeps.ensureOssConfigLoaded = src.ensureOssConfigLoaded;
    rootDeps.autoUpdateProfiles = src.autoUpdateProfiles;
    rootDeps.applyProfileDebounce = src.applyProfileDebounce;
    auto checkIpNum = runtime.checkIpNum;
    rootDeps.connectivity.requestIpCheck = [checkIpNum]() { checkIpNum->add(); };
    // Copies the check set above, so it has to stay after that assignment and before rootDeps is
    // moved into RootState.
    rootDeps.connectivity.isInit = rootDeps.isInit;
    rootDeps.connectivity.resyncDns = src.resyncDns;
    rootDeps.connectivity.updateLocalIpDebounced = src.updateLocalIpDebounced;
    rootDeps.connectivity.onNetworkRestored = src.onNetworkRestored;
    p.rootState = std::make_unique<RootState>(std::move(rootDeps));
    // RootState is the receiver, so the connection ends when it is destroyed and the handler
    // cannot reach a released object.
    connect(p.remoteConfigs, &RemoteConfigHolder::changed, p.rootState.get(), [this]() {
        m_parts->rootState->onRemoteConfigChanged();
    });

    p.connectivitySource = std::make_unique<SystemConnectivitySource>();
    RootState *rootState = p.rootState.get();
    SystemConnectivitySource *source = p.connectivitySource.get();
    // The context keeps this callback and may call it after the shell is gone; the guarded pointer
    // then makes it do nothing.
    context.addNetworkWatch([guarded = QPointer<SystemConnectivitySource>(source)]() {
        if (guarded)
            guarded->start();
    });
    m_chain.install(QStringLiteral("ConnectivityManager"), [source, &settings, &runtime, rootState]() {
        ConnectivityManagerDeps deps;
        deps.source = source;
        deps.excludeSSIDs = settings.excludeSSIDs;
        deps.currentSSID = runtime.currentSSID;
        deps.getSsid = []() { return WifiSsidManager::instance().getSsid(); };
        // Network changes are passed on to RootState through a raw pointer, so the chain must be
        // torn down before rootState is reset.
        deps.onConnectivityChanged = [rootState](const QList<ConnectivityResult> &results) {
            rootState->onConnectivityChanged(results);
        };
        return std::make_unique<ConnectivityManager>(std::move(deps));
    });
    m_chain.install(QStringLiteral("StatusManager"), []() {
        auto toasts = std::make_unique<ToastModel>();
        toasts->setToastSink(true);
        return toasts;
    });
    m_chain.install(QStringLiteral("WindowManager"), [ctxp, system, appWindowPtr, &settings, focused]() {
        WindowManagerDeps deps;
        deps.window = appWindowPtr;
        auto appSetting = settings.appSetting;
        auto windowSetting = settings.windowSetting;
        deps.minimizeOnExit = [appSetting]() { return appSetting->value().minimizeOnExit; };
        deps.handleClose = [system]() { return system->handleClose(); };
        // The exit is awaited until its promise settles, so the window manager can wait for the
        // shutdown work instead of merely starting it.
        deps.handleExit = [ctxp]() -> QCoro::Task<> {
            Promise<> exiting = ctxp->handleExit();
            co_await exiting.settled();
        };
        deps.isExiting = [ctxp]() { return ctxp->isExiting(); };
        deps.updateTray = [system]() { return system->updateTray(); };
        deps.savePreferencesDebounce = []() {}; // the persistence watch writes every change
        deps.windowSetting = [windowSetting]() { return windowSetting->value(); };
        deps.setWindowSetting = [windowSetting](const WindowProps &props) { windowSetting->set(props); };
        // Focus and rendering change together: coming to the foreground resumes drawing, leaving
        // it pauses drawing. The null check covers the time after the instance was cleared.
        deps.setForeground = [focused](bool foreground) {
            focused->set(foreground);
            if (Render *r = Render::instance()) {
                if (foreground)
                    r->resume();
                else
                    r->pause();
            }
        };
        return std::make_unique<WindowManager>(std::move(deps));
    });
    Tray *trayPtr = p.tray.get();
    AppTray *appTrayPtr = p.appTray.get();
    m_chain.install(QStringLiteral("TrayManager"), [trayPtr, appTrayPtr, appWindowPtr, system]() {
        TrayManagerDeps deps;
        deps.renderResume = []() {
            if (Render *r = Render::instance())
                r->resume();
        };
        deps.renderActive = []() {
            if (Render *r = Render::instance())
                r->active();
        };
        deps.showWindow = [appWindowPtr]() { appWindowPtr->show(); };
        deps.updateTray = [system]() { return system->updateTray(); };
        return std::make_unique<TrayManager>(trayPtr, appTrayPtr, std::move(deps));
    });
    // Everything the factories capture has to exist by now. The lookups below need the built
    // chain.
    m_chain.build();
    p.toasts = qobject_cast<ToastModel *>(m_chain.manager(QStringLiteral("StatusManager")));
    p.windowManager = qobject_cast<WindowManager *>(m_chain.manager(QStringLiteral("WindowManager")));
    // The control still has no window here; load() gives it one later, and the manager keeps
    // working with the same control object.
    p.windowManager->attach(p.windowControl.get());
    ToastModel *toastModel = p.toasts;
    // From here on overlay messages become toasts. The sink holds a raw pointer to a chain
    // manager, so the destructor removes it before the teardown.
    OverlayHost::setNotifierSink([toastModel](const QString &text, MessageLevel level) { toastModel->message(text, int(level)); });
    // The watches are bound to the tray manager's lifetime, since their callbacks use it through a
    // raw pointer.
    if (auto *trayManager = qobject_cast<TrayManager *>(m_chain.manager(QStringLiteral("TrayManager")))) {
        cells::watchWhileAlive(trayManager, derived->trayState, [trayManager](const TrayState &state) {
            trayManager->onTrayStateChanged(state);
        });
        cells::watchWhileAlive(trayManager, derived->trayTitleState, [trayManager](const TrayTitleState &state) {
            trayManager->onTitleStateChanged(state);
        });
        cells::watchWhileAlive(trayManager, runtime.loadedLocale, [trayManager](const std::optional<LocaleId> &locale) {
            // An unset locale is passed on as no value, not as an empty string.
            trayManager->onLocaleChanged(locale ? std::optional<QString>(locale->toString()) : std::nullopt);
        });
        // Gives the tray its present title right away, before a change of the state arrives.
        trayManager->onTitleStateChanged(derived->trayTitleState->value());
    }

    // The update dialogs on the root navigator.
    p.snackBar = std::make_unique<SnackBar>();
    p.updateDialogs = std::make_unique<NavigatorUpdateDialogs>(p.snackBar.get());
    AppUpdateUiDeps updateDeps;
    updateDeps.dialogs = p.updateDialogs.get();
    updateDeps.runner = &HostCommandRunner::instance();
    updateDeps.showMainWindow = [appWindowPtr]() { appWindowPtr->show(); };
    updateDeps.showMessage = [](const QString &title, const QString &text) {
        MessageOptions options;
        options.title = title;
        options.cancelable = false;
        // The coroutine owns its text and options as by-value parameters, because showMessage
        // returns while the dialog may still be open. It captures nothing, so the lambda itself
        // may go out of scope.
        auto showing = [](QString message, MessageOptions opts) -> QCoro::Task<> {
            co_await Dialogs::showMessage(std::move(message), opts);
        };
        fireAndForget(showing(text, options), QStringLiteral("update message"));
    };
    updateDeps.handleExit = [ctxp]() -> QCoro::Task<> {
        Promise<> exiting = ctxp->handleExit();
        co_await exiting.settled();
    };
    updateDeps.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    p.updateUi = std::make_unique<AppUpdateUi>(std::move(updateDeps));
    // The context only borrows the object and is given null again in the destructor.
    context.setUpdateUi(p.updateUi.get());

    ShellViewDeps viewDeps;
    viewDeps.viewSize = runtime.viewSize;
    viewDeps.viewMode = runtime.viewMode;
    viewDeps.sideWidth = runtime.sideWidth;
    viewDeps.navigationState = derived->navigationState;
    NavigationAction *navigation = p.navigationAction.get();
    viewDeps.toPage = [navigation](PageLabel label) { navigation->toPage(label); };
    viewDeps.afterNextFrame = frameHook;
    viewDeps.openSettings = src.openSettings;
    viewDeps.overlayTopOffset = derived->overlayTopOffset;
    viewDeps.version = runtime.version;
    // Both pointers are borrowed from the chain, so the shell view has to be built after it and
    // released before its teardown.
    viewDeps.themeManager = qobject_cast<ThemeManager *>(m_chain.manager(QStringLiteral("ThemeManager")));
    viewDeps.appStateManager = qobject_cast<AppStateManager *>(m_chain.manager(QStringLiteral("AppStateManager")));
    p.shellView = std::make_unique<ShellView>(std::move(viewDeps));
    ShellView::setInstance(p.shellView.get());
    ShellView *shellView = p.shellView.get();
    // Sets the toast layout once by hand, then again on each layoutChanged, so it is right even if
    // the layout never changes.
    toastModel->setMobile(shellView->mobile());
    connect(shellView, &ShellView::layoutChanged, toastModel, [shellView, toastModel]() { toastModel->setMobile(shellView->mobile()); });

    HomePagerDeps homeDeps;
    homeDeps.currentPageLabel = runtime.currentPageLabel;
    homeDeps.currentItems = derived->currentNavigationItemsState;
    homeDeps.groups = runtime.groups;
    homeDeps.refreshSignal = src.refreshSignal;
    homeDeps.hasSessionToken = src.hasSessionToken;
    homeDeps.toPage = viewDeps.toPage;
    homeDeps.remoteConfig = shellRemoteConfigReader(remoteConfigs);
    // Until the system action is given: hide with minimizeOnExit, else exit.
    auto appSetting = settings.appSetting;
    // With the fallback, a close while no window is loaded exits even when minimizeOnExit is set,
    // as there is nothing to hide.
    homeDeps.handleClose = src.handleClose ? src.handleClose : std::function<void()>([this, ctx, appSetting]() {
        if (appSetting->value().minimizeOnExit && m_parts->window)
            m_parts->window->hide();
        else
            ctx->handleExit();
    });
    homeDeps.afterNextFrame = frameHook;
    p.homePager = std::make_unique<HomePager>(std::move(homeDeps));
    HomePager::setInstance(p.homePager.get());
    // Comes last, so the loader is handed a pager that is fully built and already registered as
    // the instance.
    if (src.attachLoader)
        src.attachLoader(*p.homePager);
}

// Entry points from outside are cut first, then the views go, then the managers, then RootState,
// and the cells they all read are disposed last.
ShellRoot::~ShellRoot()
{
    Parts &p = *m_parts;
    m_context.setUpdateUi(nullptr);
    m_context.setDesktopShell(nullptr);
    OverlayHost::setNotifierSink(nullptr);
    if (p.homePager)
        p.homePager->dispose();
    HomePager::setInstance(nullptr);
    ShellView::setInstance(nullptr);
    // Has to precede the chain's teardown, because the view was given pointers to two of its
    // managers.
    p.shellView.reset();
    m_chain.teardown();
    p.rootState.reset();
    Render::setInstance(nullptr);
    // The hook captures this shell and would otherwise outlive it in a static.
    ThemeAction::setAfterNextFrame(nullptr);
    // Only cells created here are disposed; borrowed ones are left to their owner.
    if (p.ownDerived)
        p.ownDerived->dispose();
    if (p.ownProfileCells)
        p.ownProfileCells->dispose();
}

// Returns false if the QML produced no root object, and then neither the window nor the pager has
// been touched. On success the window control, the frame control and the home pager come to life
// in that order.
bool ShellRoot::load(QQmlApplicationEngine &engine)
{
    engine.load(QUrl(QStringLiteral("qrc:/app/qml/Application.qml")));
    if (engine.rootObjects().isEmpty())
        return false;
    // Takes the newest root object, in case the engine had loaded others before. If it is no
    // QQuickWindow the pointer stays null, yet the pager still starts.
    m_parts->window = qobject_cast<QQuickWindow *>(engine.rootObjects().last());
    if (m_parts->window) {
        m_parts->windowControl->setWindow(m_parts->window);
        m_parts->frames = std::make_unique<QuickWindowFrames>(m_parts->window);
        m_parts->render->setFrameControl(m_parts->frames.get());
    }
    m_parts->homePager->start();
    return true;
}

// Meant to follow load(), since the attach step shows the window created there. The given function
// is plain, so it is wrapped in a coroutine to fit what RootState expects; an empty one is
// allowed.
void ShellRoot::start(std::function<void()> attach)
{
    RootState *rootState = m_parts->rootState.get();
    auto run = [rootState, attach = std::move(attach)]() -> QCoro::Task<> {
        if (attach)
            attach();
        co_return;
    };
    // Set before the timer is armed, so the queued start finds the attach step in place.
    rootState->setAttach(std::move(run));
    // The window is created hidden and shown by the attach step, so the
    // start runs on the next turn of the event loop rather than after a
    // frame that a hidden window never draws.
    // The local address is read once at start: the platform reports only
    // changes of the network.
    std::function<void()> readLocalIp = m_parts->sources.updateLocalIpDebounced;
    // With this shell as context, the queued start is dropped if the shell is destroyed first. The
    // address is read without awaiting the start-up coroutine.
    QTimer::singleShot(0, this, [rootState, readLocalIp]() {
        fireAndForget(rootState->postFrameStart(), QStringLiteral("post-frame start"));
        if (readLocalIp)
            readLocalIp();
    });
}

// Runs the function after the window has presented a frame, or on the next event loop turn when
// there is no exposed window. It never calls the function directly, so callers can rely on
// returning first.
void ShellRoot::afterNextFrame(std::function<void()> fn)
{
    QQuickWindow *window = m_parts ? m_parts->window.data() : nullptr;
    if (!window || !window->isExposed()) {
        QTimer::singleShot(0, this, std::move(fn));
        return;
    }
    // The connection handle is known only after connect() returns, yet the slot needs it to
    // disconnect itself; sharing it on the heap lets the slot read it later.
    auto once = std::make_shared<QMetaObject::Connection>();
    auto shared = std::make_shared<std::function<void()>>(std::move(fn));
    *once = connect(window, &QQuickWindow::frameSwapped, this, [once, shared]() {
        disconnect(*once);
        (*shared)();
    });
    // An idle window draws nothing on its own, so without this request the signal might not come
    // for a long time.
    window->requestUpdate();
}

// Owned by the manager chain, not by the caller or the parts.
ToastModel *ShellRoot::toasts() const
{
    return m_parts->toasts;
}

SnackBar *ShellRoot::snackBar() const
{
    return m_parts->snackBar.get();
}

AppWindow *ShellRoot::appWindow() const
{
    return m_parts->appWindow.get();
}

Tray *ShellRoot::tray() const { return m_parts->tray.get(); }
