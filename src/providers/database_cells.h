#pragma once
// Cells that mirror stored lists, with optimistic edits: the cell takes the
// new list at once and the database write follows. A failed write puts the
// previous list back, unless a newer list (a later edit or a fresh database
// delivery) replaced the optimistic one meanwhile; the failure is logged and
// shown as one error toast. After every committed write the watched query
// delivers the stored list, which replaces whatever the cell holds.

#include "models/profile.h"
#include "providers/cell.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

// Logs "Optimistic database write failed: <error>" at warning level and shows
// the error toast databaseWriteFailedTip.
void reportOptimisticFailure(const std::exception_ptr &error);

// A list cell with optimistic writes. Lists are held shared: the rollback
// test is identity ("is the cell still holding my list?"), while watchers
// are notified only when the contents differ.
template <typename T>
class OptimisticListCell : public cells::Cell<cells::Shared<QList<T>>> {
public:
    using List = cells::Shared<QList<T>>;
    using Persist = std::function<QCoro::Task<void>()>;

    explicit OptimisticListCell(QString name) : cells::Cell<List>(std::move(name), cells::share(QList<T>{})) {}

    const QList<T> &list() const { return *this->value(); }

    // Takes next as the held list; notifies only when its contents differ.
    void write(List next)
    {
        if (*next == *this->value())
            this->storeQuietly(std::move(next));
        else
            this->set(std::move(next));
    }

    // Writes next, runs persist and, when it fails, rolls back (unless the
    // cell holds another list by then) and rethrows.
    QCoro::Task<void> optimisticAsync(List next, Persist persist)
    {
        const List previous = this->value();
        write(next);
        const std::weak_ptr<cells::CellBase> alive = this->weak_from_this();
        try {
            QCoro::Task<void> running = persist();
            co_await std::move(running);
        } catch (...) {
            const auto self = alive.lock();
            if (self && this->value() == next)
                write(previous);
            throw;
        }
    }

    // optimisticAsync without waiting; a failure is reported, not raised.
    void optimistic(List next, Persist persist)
    {
        [](QCoro::Task<void> running) -> QCoro::Task<void> {
            try {
                co_await std::move(running);
            } catch (...) {
                reportOptimisticFailure(std::current_exception());
            }
        }(optimisticAsync(std::move(next), std::move(persist)));
    }
};

// Where the profile list is stored: a watched query and three writes.
class ProfilesStore {
public:
    virtual ~ProfilesStore() = default;
    // Delivers the stored list now and after every commit that changed it,
    // until the returned object is destroyed.
    virtual std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) = 0;
    // Inserts or updates one profile with its own order.
    virtual QCoro::Task<void> put(Profile profile) = 0;
    // Stores the list with the positions as orders; deletes missing profiles.
    virtual QCoro::Task<void> setAll(QList<Profile> profiles) = 0;
    virtual QCoro::Task<void> remove(qint64 id) = 0;
};

class Database;
// The profile list in the local database.
std::shared_ptr<ProfilesStore> makeDatabaseProfilesStore(Database &database);

// profilesProvider: the stored profiles, an empty list until the first
// delivery; lives for the whole run.
class Profiles : public OptimisticListCell<Profile> {
public:
    explicit Profiles(std::shared_ptr<ProfilesStore> store);
    void dispose() override;

    // Gives the profile a label unique in the list, then replaces the profile
    // of the same id in place, or puts it first. Failures are reported.
    void put(Profile profile);
    // Takes the list as given and stores its positions as the orders.
    // Failures are reported.
    void setAndReorder(QList<Profile> profiles);
    // Removes the profile; a failure rolls back and reaches the caller, and is
    // not reported here.
    QCoro::Task<void> del(qint64 id);

private:
    std::shared_ptr<ProfilesStore> m_store;
    std::unique_ptr<QObject> m_watch;
};
