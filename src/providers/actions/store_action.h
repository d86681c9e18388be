#pragma once
// Stored data: the debounced settings save, the removal of files no profile
// or script owns, and the wipe of all local data before quitting.

#include "foundation/json.h"
#include "providers/database_cells.h"

#include <qcoro/qcorotask.h>

#include <functional>

class StateContainer;
class Database;

struct StoreActionDeps {
    StateContainer *container = nullptr;
    std::shared_ptr<Profiles> profiles;
    std::shared_ptr<Scripts> scripts;
    Database *database = nullptr;
    // Writes the settings record under "config".
    std::function<bool(const Json &config)> saveConfig;
    // Removes every preference.
    std::function<void()> clearPreferences;
    // The core's "clearEffect" for a profile id.
    std::function<QCoro::Task<QString>(qint64)> coreClearEffect;
    // Starts the orderly exit.
    std::function<void()> startExit;
};

class StoreAction {
public:
    explicit StoreAction(StoreActionDeps deps);

    void savePreferencesDebounce();
    QCoro::Task<> shakingStore();
    QCoro::Task<> handleClear();

    // Folders directly inside root whose name is an integer of at least 1.
    static QList<qint64> providerFolderIds(const QString &root);

private:
    StoreActionDeps m_deps;
};
