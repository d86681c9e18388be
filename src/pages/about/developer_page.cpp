/*
 * Backs the developer page by reading and writing shared cells instead of keeping its own copies
 * of the settings. The cells are watched, so a change made elsewhere also reaches the page as a
 * signal. A seam left empty is skipped rather than called. Clearing and pruning are coroutines
 * that copy their operation out of the model and run it through globalState().safeRun().
 */
#include "pages/about/developer_page.h"
#include "l10n/follow_language.h"

#include "common/global_state.h"
#include "foundation/async.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"
#include "providers/logs.h"
#include "widgets/config_cell_binding.h"
#include "widgets/dialogs.h"

namespace {
DeveloperSeams &defaultDeveloperSeams()
{
    static DeveloperSeams seams;
    return seams;
}

// Runs a stored-data operation; a failure is reported as a toast.
QCoro::Task<> runStoreOperation(std::function<QCoro::Task<>()> operation)
{
    if (!operation)
        co_return;
    auto call = [operation]() { return operation(); };
    QCoro::Task<bool> running = globalState().safeRun(std::move(call));
    // The result is awaited but dropped, because nothing here depends on how the operation ended.
    co_await std::move(running);
}
} // namespace

DeveloperPageModel::DeveloperPageModel(QObject *parent) : DeveloperPageModel(defaultDeveloperSeams(), parent) {}

DeveloperPageModel::DeveloperPageModel(DeveloperSeams seams, QObject *parent) : QObject(parent), m_seams(std::move(seams))
{
    followLanguage(this);
    // The two functions below capture this shared pointer and not the model, so the cell lives at
    // least as long as they do.
    auto patch = m_seams.patchClashConfig;
    auto readLevel = [patch]() { return patch ? QVariant(enumName(patch->value().logLevel)) : QVariant(); };
    auto writeLevel = [patch](const QVariant &value) {
        // A name that maps to no level gives an empty optional, and the write is then dropped.
        const std::optional<LogLevel> level = enumFromName<LogLevel>(value.toString());
        if (!patch || !level)
            return;
        // The function gets the current value and returns it with one field changed, so the other
        // fields keep what they hold.
        patch->update([&](PatchClashConfig next) {
            next.logLevel = *level;
            return next;
        });
    };
    m_logLevel = new ConfigCellBinding(readLevel, writeLevel, this);
    if (patch)
        cells::watchWhileAlive(m_logLevel, patch, [binding = m_logLevel]() { emit binding->valueChanged(); });
    if (m_seams.appSetting)
        cells::watchWhileAlive(this, m_seams.appSetting, [this]() { emit settingsChanged(); });
}

DeveloperPageModel::~DeveloperPageModel() = default;

void DeveloperPageModel::setDefaultSeams(DeveloperSeams seams) { defaultDeveloperSeams() = std::move(seams); }

bool DeveloperPageModel::developerMode() const { return m_seams.appSetting && m_seams.appSetting->value().developerMode; }

bool DeveloperPageModel::openLogs() const { return m_seams.appSetting && m_seams.appSetting->value().openLogs; }

void DeveloperPageModel::setDeveloperMode(bool on)
{
    if (!m_seams.appSetting)
        return;
    m_seams.appSetting->update([on](AppSettingProps next) {
        next.developerMode = on;
        return next;
    });
}

void DeveloperPageModel::setOpenLogs(bool on)
{
    if (!m_seams.appSetting)
        return;
    m_seams.appSetting->update([on](AppSettingProps next) {
        next.openLogs = on;
        return next;
    });
}

void DeveloperPageModel::messageTest()
{
    if (!m_seams.message)
        return;
    const QString tip = appLocalizations().messageTestTip();
    // The text starts with the lower-cased level name, so the warning toast reads "warning: " and
    // then the tip.
    for (MessageLevel level : {MessageLevel::info, MessageLevel::success, MessageLevel::warning, MessageLevel::error})
        m_seams.message(level, enumName(level).toLower() + QStringLiteral(": ") + tip);
}

void DeveloperPageModel::logsTest()
{
    if (!m_seams.logs)
        return;
    for (int i = 0; i < kLogsTestLines; ++i) {
        Log log;
        log.logLevel = LogLevel::info;
        // The index runs from [0] to [999], which makes the order of the lines, and any gap,
        // visible in the log.
        log.payload = QStringLiteral("[%1]").arg(i) + generateRandomString();
        log.dateTime = DateTimeExtension::showFull(DateTime::now());
        m_seams.logs->addLog(log);
    }
}

void DeveloperPageModel::clearData() { fireAndForget(runClearData(), QStringLiteral("clear data")); }

void DeveloperPageModel::pruneCache() { fireAndForget(runPruneCache(), QStringLiteral("prune cache")); }

QCoro::Task<> DeveloperPageModel::runClearData()
{
    // The operation is copied first: the page may go while the dialog is open.
    std::function<QCoro::Task<>()> clear = m_seams.handleClear;
    const std::optional<bool> confirmed = co_await Dialogs::showMessage(appLocalizations().confirmClearAllData());
    // The dialog can also end with no answer; that counts as a refusal, just like false.
    if (confirmed != true)
        co_return;
    co_await runStoreOperation(std::move(clear));
}

QCoro::Task<> DeveloperPageModel::runPruneCache()
{
    // With the operation in a local, the coroutine reads nothing more of the model while pruning
    // runs.
    std::function<QCoro::Task<>()> prune = m_seams.shakingStore;
    co_await runStoreOperation(std::move(prune));
}
