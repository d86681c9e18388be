#pragma once
// The composition root: owns the preferences, the database, the state
// container and the signal hooks of one run, and installs what the lower
// libraries wait for. Views get their objects from here.

#include "common/preferences.h"
#include "database/database.h"
#include "models/config.h"
#include "providers/state_container.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>
#include <stdexcept>

class CoreService;
struct DatabaseCells;
class CoreEventContainer;
class SystemDnsCoordinator;

// A start-up step that cannot go on; its text is shown on the error screen.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AppContext : public QObject {
    Q_OBJECT
public:
    explicit AppContext(QObject *parent = nullptr);
    ~AppContext() override;

    // The data phase: preferences, the settings record through the data
    // version migration (the database is opened and upgraded on the way),
    // the state container with its seeds and the profiles. Fails with the
    // step's error (e.g. "Local data version 2 is newer than 1.").
    QCoro::Task<> init();

    // Installs every seam the lower libraries wait for, then checks that each
    // is in place; a missing one fails start-up with a StartupError naming it.
    void installSeams();

    Preferences &preferences() { return *m_preferences; }
    Database &database() { return *m_database; }
    StateContainer &container() { return *m_container; }
    DatabaseCells &databaseCells() { return *m_databaseCells; }
    const Config &config() const { return m_config; }
    bool silentLaunch() const { return m_config.appSettingProps.silentLaunch; }
    // False when the preference store could not be opened even after its
    // one recovery: start-up asks to clear it and exits.
    bool preferencesReadable() const { return m_preferences && m_preferences->isInit(); }

    // Optional parts that the composition root fills when they exist: the
    // system DNS coordinator (macOS) and the core service.
    void setSystemDnsCoordinator(SystemDnsCoordinator *dns) { m_dns = dns; }

    // SIGTERM and SIGINT become calls of onSignal on the event loop.
    void registerShutdownSignalHandlers();
    // Clears the system proxy with a DNS cache flush, restores the system
    // DNS and ends the process unless an exit is already running. Each step
    // is guarded: a failing one is logged and the next one still runs.
    QCoro::Task<> shutdownCleanup();
    // The orderly exit, once: later calls join the running one.
    void handleExit(int code = 0);
    bool isExiting() const { return m_exiting; }

signals:
    void exitStarted();

private:
    void onSignal();
    // The one listener of the core event bus over the runtime cells.
    void installCoreEvents();

    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Database> m_database;
    std::shared_ptr<StateContainer> m_container;
    std::unique_ptr<DatabaseCells> m_databaseCells;
    std::unique_ptr<CoreEventContainer> m_coreEvents;
    Config m_config;
    SystemDnsCoordinator *m_dns = nullptr;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    bool m_exiting = false;
    bool m_cleaning = false;
};
