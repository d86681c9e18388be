#include "app/app_context.h"

#include "common/global_state.h"
#include "common/prefs_cipher.h"
#include "core/system/network_cleanup.h"
#include "core/system/system_dns.h"
#include "database/profiles_dao.h"
#include "foundation/app_path.h"
#include "foundation/logging.h"
#include "models/props.h"
#include "providers/core_event_container.h"
#include "providers/database_cells.h"
#include "providers/notifier.h"
#include "providers/settings_migration.h"
#include "database/icon_records_dao.h"
#include "foundation/async.h"
#include "widgets/image_cache.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalFds[2] = {-1, -1};

void onPosixSignal(int signum)
{
    const char code = static_cast<char>(signum);
    // Only async-signal-safe calls here; the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(g_signalFds[0], &code, 1);
}

} // namespace

AppContext::AppContext(QObject *parent) : QObject(parent) {}

AppContext::~AppContext()
{
    CachedImage::setIconRecorder({});
    m_coreEvents.reset();
    m_databaseCells.reset();
    if (GlobalState::instance().container() == m_container)
        GlobalState::instance().setContainer(nullptr);
}

QCoro::Task<> AppContext::init()
{
    const QString home = appPath().homeDirPath();
    m_preferences = std::make_unique<Preferences>(home);
    Preferences::setInstance(m_preferences.get());
    m_database = std::make_unique<Database>(home);

    // The version check comes first: a newer store fails start-up before
    // anything is written.
    auto migrate = migrateStoredSettings(*m_preferences, *m_database, m_preferences->getConfigMap(), home);
    m_config = co_await std::move(migrate);

    AppState state;
    m_container = std::make_shared<StateContainer>(buildStartupOverrides(state, m_config));
    GlobalState::instance().setContainer(m_container);

    m_databaseCells = std::make_unique<DatabaseCells>(*m_database);
    ProfilesDao profiles(m_database.get());
    const auto query = profiles.all();
    auto readProfiles = query.get();
    QList<Profile> list = co_await std::move(readProfiles);
    m_databaseCells->profiles->setAndReorder(std::move(list));
}

void AppContext::installCoreEvents()
{
    if (m_coreEvents)
        return;
    CoreEventContainerDeps deps;
    std::shared_ptr<StateContainer> container = m_container;
    deps.setDelay = [container](const Delay &delay) { container->runtime.delayDataSource->setDelay(delay); };
    deps.showErrorToast = [](const QString &text) { showToast(MessageLevel::error, text); };
    deps.showInfoToast = [](const QString &text) { GlobalState::instance().showNotifier(text); };
    m_coreEvents = std::make_unique<CoreEventContainer>(m_container->runtime, std::move(deps), &coreEventManager());
}

void AppContext::installSeams()
{
    setSettingsSecretCipher(SettingsSecretCipher{
        [](const QString &plain) { return PrefsCipher::instance().encrypt(plain); },
        [](const QString &stored) -> std::optional<QString> {
            if (!PrefsCipher::isEncrypted(stored))
                return std::nullopt;
            const QString plain = PrefsCipher::instance().decrypt(stored);
            if (plain.isNull())
                return std::nullopt;
            return plain;
        }});

    installCoreEvents();

    // Cached images record each first download in the icon index.
    Database *database = m_database.get();
    CachedImage::setIconRecorder([database](const QString &url) {
        if (database)
            fireAndForget(database->iconRecordsDao().putIfAbsent(url), QStringLiteral("icon record"));
    });

    QStringList missing;
    if (!settingsSecretCipher().encrypt || !settingsSecretCipher().decrypt)
        missing << QStringLiteral("settings secret cipher");
    if (!m_container || GlobalState::instance().container() != m_container)
        missing << QStringLiteral("state container");
    if (!m_preferences)
        missing << QStringLiteral("preferences");
    if (!m_databaseCells)
        missing << QStringLiteral("profile cells");
    if (!m_coreEvents)
        missing << QStringLiteral("core event listener");
    if (!m_database)
        missing << QStringLiteral("database");
    if (!missing.isEmpty())
        throw StartupError(("Start-up is missing: " + missing.join(QStringLiteral(", "))).toStdString());
}

void AppContext::registerShutdownSignalHandlers()
{
    if (m_signalNotifier)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0) {
        commonPrint().log(QStringLiteral("signal hooks unavailable"), LogLevel::warning);
        return;
    }
    m_signalNotifier = std::make_unique<QSocketNotifier>(g_signalFds[1], QSocketNotifier::Read);
    connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, [this]() { onSignal(); });
    struct sigaction action {};
    action.sa_handler = onPosixSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void AppContext::onSignal()
{
    char code = 0;
    if (::read(g_signalFds[1], &code, 1) != 1)
        return;
    const QString name = code == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT");
    commonPrint().log(QStringLiteral("received %1, cleaning up...").arg(name), LogLevel::info);
    shutdownCleanup();
}

QCoro::Task<> AppContext::shutdownCleanup()
{
    try {
        NetworkCleanup cleanup(appPath().homeDirPath());
        auto stop = cleanup.stopSystemProxy(true);
        co_await std::move(stop);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("shutdown: clearing the system proxy failed: %1").arg(QString::fromUtf8(e.what())),
                          LogLevel::warning);
    } catch (...) {
        commonPrint().log(QStringLiteral("shutdown: clearing the system proxy failed"), LogLevel::warning);
    }
    if (m_dns) {
        try {
            Promise<> done = m_dns->shutdown();
            co_await done.settled();
        } catch (...) {
            commonPrint().log(QStringLiteral("shutdown: restoring the system DNS failed"), LogLevel::warning);
        }
    }
    if (!m_exiting)
        handleExit(0);
}

void AppContext::handleExit(int code)
{
    if (m_exiting)
        return;
    m_exiting = true;
    emit exitStarted();
    QCoreApplication::exit(code);
}
