#pragma once
// The developer page's model: developer mode and the log page switch of the
// application settings, the core's log level, the message and log tests,
// clearing all data after a confirmation, and pruning orphan files.

#include "models/clash_config.h"
#include "models/props.h"
#include "providers/cell.h"
#include "widgets/config_cell_binding.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class Logs;

struct DeveloperSeams {
    std::shared_ptr<cells::Cell<AppSettingProps>> appSetting;
    std::shared_ptr<cells::Cell<PatchClashConfig>> patchClashConfig;
    std::shared_ptr<Logs> logs;
    // Empties the preferences, deletes the database and the profiles, exits.
    std::function<QCoro::Task<>()> handleClear;
    // Deletes the stored files no profile or script refers to.
    std::function<QCoro::Task<>()> shakingStore;
    // A toast of a level through the window's status manager (none: nothing shown).
    std::function<void(MessageLevel, const QString &)> message;
};

class DeveloperPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool developerMode READ developerMode NOTIFY settingsChanged)
    Q_PROPERTY(bool openLogs READ openLogs NOTIFY settingsChanged)
    // The log level row (LogLevelItem): the level's wire name.
    Q_PROPERTY(ConfigCellBinding *logLevel READ logLevel CONSTANT)
public:
    static constexpr int kLogsTestLines = 1000;

    explicit DeveloperPageModel(QObject *parent = nullptr);
    DeveloperPageModel(DeveloperSeams seams, QObject *parent = nullptr);
    ~DeveloperPageModel() override;

    static void setDefaultSeams(DeveloperSeams seams);

    bool developerMode() const;
    bool openLogs() const;
    ConfigCellBinding *logLevel() const { return m_logLevel; }

    Q_INVOKABLE void setDeveloperMode(bool on);
    Q_INVOKABLE void setOpenLogs(bool on);
    // Four toasts: info, success, warning, error.
    Q_INVOKABLE void messageTest();
    // 1000 random info lines into the log.
    Q_INVOKABLE void logsTest();
    // Asks confirmClearAllData; only a confirmation clears.
    Q_INVOKABLE void clearData();
    Q_INVOKABLE void pruneCache();

    QCoro::Task<> runClearData();
    QCoro::Task<> runPruneCache();

signals:
    void settingsChanged();

private:
    DeveloperSeams m_seams;
    ConfigCellBinding *m_logLevel = nullptr;
};
