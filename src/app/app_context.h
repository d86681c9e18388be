#pragma once
// The composition root: owns the preferences, the database, the state
// container, the derived cells, the actions, the panel state and the system
// pieces of one run, and installs what the lower libraries wait for. Views
// get their objects from here.

#include "common/preferences.h"
#include "database/database.h"
#include "foundation/async.h"
#include "models/config.h"
#include "providers/cell.h"
#include "providers/state_container.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class Actions;
class CampusDohLookup;
class CampusNetworkService;
class ConfigPersistence;
class CoreEventContainer;
class DesktopShell;
class GeoResourceAction;
class GlobalUi;
class NetworkDetection;
class PanelEmbeddedProxyEnvironment;
class PanelApi;
class PanelState;
class ProfilesAction;
class ProxyManager;
class QQuickWindow;
class SupportApi;
class SystemAction;
class SystemDnsCoordinator;
class UpdateFlow;
class UpdateUi;
class UpdatingAction;
class UpdatingKeys;
struct DatabaseCells;
struct DerivedCells;
struct ProfileCells;

namespace app_detail {
class ShellSlot;
class UpdateUiSlot;
} // namespace app_detail

// A start-up step that cannot go on; its text is shown on the error screen.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One seam of the lower libraries and whether start-up can go on without it.
struct SeamCheck {
    QString name;
    bool installed = false;
    // Pieces that the desktop shell supplies with its root view are not
    // required until that view is the one loaded.
    bool required = true;
};

class AppContext : public QObject {
    Q_OBJECT
public:
    explicit AppContext(QObject *parent = nullptr);
    ~AppContext() override;

    // The data phase: preferences, the settings record through the data
    // version migration (the database is opened and upgraded on the way),
    // the state container with its seeds, the profiles and the language.
    // Fails with the step's error (e.g. "Local data version 2 is newer than 1.").
    QCoro::Task<> init();

    // Builds the services over the container and installs every seam the
    // lower libraries wait for, then checks them; a missing required one
    // fails start-up with a StartupError naming each.
    void installSeams();
    // The state of every seam, in installation order (also for tests).
    QList<SeamCheck> seamChecks() const;

    // ---- pieces the desktop shell supplies (one hook each) ----
    // The window and tray side of the system action (the tray is the shell's);
    // until one is set, an interim shell drives the root window only.
    void setDesktopShell(std::shared_ptr<DesktopShell> shell);
    // The UI of GlobalState (toasts and dialogs over the root view).
    void setGlobalUi(GlobalUi *ui);
    // The update dialogs; until one is set a found update is only logged.
    void setUpdateUi(UpdateUi *ui);
    // The campus-mode restore of the dashboard, awaited by restoreCampusMode
    // after the services are built. buildServices sets the campus service's
    // start-up migration unless one was set before.
    void setCampusRestore(std::function<QCoro::Task<>()> restore) { m_campusRestore = std::move(restore); }
    // Runs the campus-mode restore (the bootstrap awaits it after installSeams).
    QCoro::Task<> restoreCampusMode();
    // The run's campus network service (made with the services).
    CampusNetworkService *campus() const { return m_campus.get(); }
    // The root window the interim shell hides, shows and closes.
    void setRootWindow(QQuickWindow *window);
    // The platform's network events (networkEvents()) start here, once,
    // after the first frame (at once with a hidden window): the system DNS
    // resyncs on a reachability change,
    // then the starts added below run in their order.
    void startNetworkWatch();
    bool networkWatchStarted() const { return m_networkWatchStarted; }
    // A part that follows the network events from startNetworkWatch on (the
    // shell's connectivity source); runs at once once started.
    void addNetworkWatch(std::function<void()> start);

    // ---- the attach phase (after the root view exists) ----
    // The first call runs the attach steps and then sets the attached flag;
    // later calls only make sure the core is connected and initialised.
    // With an unreadable preference store the attach stops at the
    // corrupt-store question, whose answer ends in the exit.
    QCoro::Task<> attach();
    QCoro::Task<> ensureCoreInitialized();
    // Completes once the first attach has run (the stored session restored).
    QCoro::Task<> whenAttached();
    // Asks whether to delete the unreadable store; the shell's dialog.
    void setCorruptStoreQuestion(std::function<QCoro::Task<bool>()> ask) { m_askClearStore = std::move(ask); }

    Preferences &preferences() { return *m_preferences; }
    Database &database() { return *m_database; }
    StateContainer &container() { return *m_container; }
    DatabaseCells &databaseCells() { return *m_databaseCells; }
    DerivedCells &derived() { return *m_derived; }
    ProfileCells &profileCells() { return *m_profileCells; }
    Actions &actions() { return *m_actions; }
    ProfilesAction &profilesAction() { return *m_profilesAction; }
    PanelState &panel() { return *m_panel; }
    SupportApi &support() { return *m_support; }
    // The window's snack bar of the store and account screens (made with the services).
    QObject *snackBar() const;
    SystemAction &systemAction() { return *m_systemAction; }
    // The geo data updates and their marks, and the shell's update flow (made with the services).
    GeoResourceAction *geoResourceAction() const { return m_geo.get(); }
    const std::shared_ptr<UpdatingKeys> &updatingKeys() const { return m_updatingKeys; }
    UpdateFlow *updateFlow() const { return m_updateFlow.get(); }
    // networkDetectionProvider: the public address of the network card.
    const std::shared_ptr<NetworkDetection> &networkDetection() const { return m_networkDetection; }
    const Config &config() const { return m_config; }
    // The setting as it is now (the stored one until something changes it).
    bool silentLaunch() const;
    // False when the preference store could not be opened even after its
    // one recovery: start-up asks to clear it and exits.
    bool preferencesReadable() const { return m_preferences && m_preferences->isInit(); }

    // ---- shutdown ----
    // SIGTERM and SIGINT become calls of onSignal on the event loop.
    void registerShutdownSignalHandlers();
    // Clears the system proxy with a DNS cache flush, restores the system
    // DNS and runs the orderly exit unless one is already running. Each step
    // is guarded: a failing one is logged and the next one still runs.
    QCoro::Task<> shutdownCleanup();
    // The orderly exit through the system action's exit coordinator: one
    // sequence per process, later calls join it. Ends the process with 0.
    Promise<> handleExit();
    bool isExiting() const;
    // Replaces how the process finally ends (tests of the exit path).
    void setProcessExit(std::function<void()> exit) { m_processExit = std::move(exit); }

signals:
    void exitStarted();

private:
    void onSignal();
    void buildServices();
    void installCoreEvents();
    void installProfileSeams();
    void installHttpOverride();
    void installPanelSeams();
    void installStoreSeams();
    void installSystemPieces();
    void finalExit();
    QCoro::Task<> runAttach();

    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Database> m_database;
    std::shared_ptr<StateContainer> m_container;
    std::unique_ptr<ConfigPersistence> m_persistence;
    std::unique_ptr<DatabaseCells> m_databaseCells;
    std::unique_ptr<ProfileCells> m_profileCells;
    std::unique_ptr<DerivedCells> m_derived;
    std::shared_ptr<NetworkDetection> m_networkDetection;
    std::unique_ptr<Actions> m_actions;
    std::unique_ptr<ProfilesAction> m_profilesAction;
    std::shared_ptr<UpdatingKeys> m_updatingKeys;
    std::shared_ptr<UpdatingAction> m_updating;
    std::unique_ptr<GeoResourceAction> m_geo;
    std::unique_ptr<PanelState> m_panel;
    std::unique_ptr<SupportApi> m_support;
    // The store and account screens' seams (panel, clipboard, addresses, navigation, core).
    std::unique_ptr<PanelApi> m_panelApi;
    std::shared_ptr<void> m_panelSeams;
    std::unique_ptr<PanelEmbeddedProxyEnvironment> m_embeddedEnvironment;
    std::unique_ptr<CoreEventContainer> m_coreEvents;
    std::unique_ptr<ProxyManager> m_proxyManager;
    std::unique_ptr<SystemAction> m_systemAction;
    std::shared_ptr<app_detail::ShellSlot> m_shell;
    std::unique_ptr<app_detail::UpdateUiSlot> m_updateUi;
    std::unique_ptr<UpdateFlow> m_updateFlow;
    std::vector<cells::Subscription> m_watches;
    SystemDnsCoordinator *m_dns = nullptr;
    GlobalUi *m_ui = nullptr;
    Config m_config;
    std::function<QCoro::Task<bool>()> m_askClearStore;
    Promise<> m_attached;
    // Ends first in the destructor: the attach coroutines still suspended
    // then are never resumed on this run's gone members.
    Lifetime m_life;
    std::function<QCoro::Task<>()> m_campusRestore;
    std::function<void()> m_processExit;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    // Last: goes first, before the actions and cells its hooks reach.
    std::unique_ptr<CampusDohLookup> m_campusLookup;
    std::unique_ptr<CampusNetworkService> m_campus;
    // Writes each new local proxy password to its secure key.
    cells::Subscription m_passwordWatch;
    std::vector<std::function<void()>> m_networkWatches;
    bool m_networkWatchStarted = false;
    // Set once init has taken the core service for this run: the core it
    // starts was launched with this run's folders and settings and goes with
    // the run.
    bool m_ownsCore = false;
};
