/*
 * Keeps the stored data in step with the live state and removes it on request. Settings changes go
 * through a debounced save that reads the config when it finally runs. The clean-up gathers the
 * ids of the living profiles and scripts, has a background task list the orphaned paths, and
 * deletes those. The full wipe cancels the pending save, lets the core clear its data per id, then
 * drops the preferences, the database and the files, and finally asks for the exit.
 */
#include "providers/actions/store_action.h"

#include "common/background_tasks.h"
#include "database/database.h"
#include "foundation/app_path.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "foundation/timing.h"
#include "providers/state_container.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Deletes a folder recursively or a file; a path that is gone is skipped.
void deletePath(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone reports false; the isSymLink test
    // keeps such a link eligible for deletion.
    if (!info.exists() && !info.isSymLink())
        return;
    // isDir is also true for a link to a folder. Links go to QFile::remove, which deletes the link
    // and leaves its target's contents alone.
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        throw AppException(QStringLiteral("Cannot delete ") + path);
}

// Turns a thrown error into a returned text, so one failing id cannot stop the wipe. The function
// is taken by value because the coroutine frame must own it across the wait.
QCoro::Task<QString> clearOne(std::function<QCoro::Task<QString>(qint64)> clear, qint64 id)
{
    try {
        QCoro::Task<QString> asking = clear(id);
        co_return co_await std::move(asking);
    } catch (...) {
        co_return QStringLiteral("clearEffect(%1) failed: ").arg(id) + compactError(std::current_exception());
    }
}

} // namespace

StoreAction::StoreAction(StoreActionDeps deps) : m_deps(std::move(deps)) {}

void StoreAction::savePreferencesDebounce()
{
    StateContainer *container = m_deps.container;
    auto save = m_deps.saveConfig;
    debouncer().call(TaskKey(FunctionTag::savePreferences), [container, save]() {
        if (container && !container->isDisposed() && save)
            save(container->config->value().toJson());
    });
}

QList<qint64> StoreAction::providerFolderIds(const QString &root)
{
    QList<qint64> ids;
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        bool ok = false;
        const qint64 id = entry.fileName().toLongLong(&ok);
        // The round trip rejects names that parse but are not the plain form: "12" is taken, while
        // "007" parses to 7 and prints as "7", so it is skipped.
        if (ok && id >= 1 && QString::number(id) == entry.fileName())
            ids.append(id);
    }
    return ids;
}

QCoro::Task<> StoreAction::shakingStore()
{
    QList<qint64> profileIds;
    for (const Profile &profile : m_deps.profiles->list())
        profileIds.append(profile.id);
    // The ids are read after loading has finished, because scripts not yet listed would make their
    // files look unowned.
    if (m_deps.scripts && !m_deps.scripts->isLoaded()) {
        std::shared_ptr<Scripts> scripts = m_deps.scripts;
        QCoro::Task<> loading = [](std::shared_ptr<Scripts> cell) -> QCoro::Task<> {
            while (!cell->isLoaded() && !cell->isDisposed()) {
                QCoro::Task<> pause = sleepFor(10);
                co_await std::move(pause);
            }
        }(scripts);
        co_await std::move(loading);
    }
    QList<qint64> scriptIds;
    if (m_deps.scripts)
        for (const Script &script : m_deps.scripts->list())
            scriptIds.append(script.id);
    QCoro::Task<QStringList> scanning = shakingProfileTask(profileIds, scriptIds);
    const QStringList orphans = co_await std::move(scanning);
    for (const QString &path : orphans)
        deletePath(path);
}

QCoro::Task<> StoreAction::handleClear()
{
    // A save still pending could otherwise write the preferences back after they are cleared
    // below.
    debouncer().cancel(TaskKey(FunctionTag::savePreferences));

    QList<qint64> ids;
    for (const Profile &profile : m_deps.profiles->list())
        ids.append(profile.id);
    // Provider folders may remain for profiles that are no longer listed. Profiles 1 and 2 with
    // folders 2 and 7 give 1, 2, 7.
    for (qint64 id : providerFolderIds(appPath().getProvidersRootPath()))
        if (!ids.contains(id))
            ids.append(id);

    if (m_deps.coreClearEffect) {
        QList<Promise<QString>> answers;
        // The requests are all started here and awaited afterwards, so they overlap instead of
        // queueing.
        for (qint64 id : ids)
            answers.append(promiseOf(clearOne(m_deps.coreClearEffect, id)));
        for (const Promise<QString> &answer : answers) {
            const QString text = co_await answer;
            if (!text.isEmpty())
                commonPrint().log(text, LogLevel::warning);
        }
    }

    if (m_deps.clearPreferences)
        m_deps.clearPreferences();
    commonPrint().log(QStringLiteral("clear preferences"));

    // The database is closed before its file is deleted below.
    if (m_deps.database) {
        QCoro::Task<void> closing = m_deps.database->close();
        co_await std::move(closing);
    }
    deletePath(appPath().databasePath());
    deletePath(appPath().profilesPath());
    // The last configuration sent to the core and the override scripts hold
    // user data too: a wipe leaves neither behind.
    deletePath(appPath().configFilePath());
    deletePath(appPath().scriptsDirPath());

    if (m_deps.startExit)
        m_deps.startExit();
}
