#pragma once
// Cells that mirror stored lists, with optimistic edits: the cell takes the
// new list at once and the database write follows. A failed write puts the
// previous list back, unless a newer list (a later edit or a fresh database
// delivery) replaced the optimistic one meanwhile; the failure is logged and
// shown as one error toast. After every committed write the watched query
// delivers the stored list, which replaces whatever the cell holds.

#include "models/profile.h"
#include "models/rule.h"
#include "models/script.h"
#include "providers/cell.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

// Logs "Optimistic database write failed: <error>" at warning level and shows
// the error toast databaseWriteFailedTip.
void reportOptimisticFailure(const std::exception_ptr &error);

// A list cell that mirrors a watched query: every delivered list becomes the
// held list. Lists are held shared; a cell made without a first list holds
// none until the first delivery (it is loading), and a change from none to
// an empty list notifies. Between lists, watchers are notified only when the
// contents differ.
template <typename T>
class StoredListCell : public cells::Cell<cells::Shared<QList<T>>> {
public:
    using List = cells::Shared<QList<T>>;

    explicit StoredListCell(QString name, List first = nullptr) : cells::Cell<List>(std::move(name), std::move(first)) {}

    bool isLoaded() const { return this->value() != nullptr; }
    // The held list, or an empty list while none has arrived.
    const QList<T> &list() const
    {
        static const QList<T> empty;
        return isLoaded() ? *this->value() : empty;
    }

    // The error of the last failed read while no list has arrived since; the
    // watchers are told of a failure as of a change.
    const std::exception_ptr &error() const { return m_error; }
    void fail(std::exception_ptr error)
    {
        if (this->isDisposed())
            return;
        m_error = std::move(error);
        const auto keep = this->weak_from_this().lock();
        const List current = this->value();
        this->notifyListeners(&current, &current);
    }

    // Takes next as the held list; notifies only when its contents differ.
    void write(List next)
    {
        if (next)
            m_error = nullptr;
        if (next && isLoaded() && *next == *this->value())
            this->storeQuietly(std::move(next));
        else
            this->set(std::move(next));
    }

    // Keeps the query's watch for as long as the cell lives (or until it is
    // disposed); the watch hands its lists to deliver().
    void follow(std::unique_ptr<QObject> watch) { m_watch = std::move(watch); }
    void deliver(QList<T> list)
    {
        if (!this->isDisposed())
            write(cells::share(std::move(list)));
    }

    void dispose() override
    {
        m_watch.reset();
        cells::Cell<List>::dispose();
    }

private:
    std::unique_ptr<QObject> m_watch;
    std::exception_ptr m_error;
};

// A stored list with optimistic writes. The rollback test is identity ("is
// the cell still holding my list?").
template <typename T>
class OptimisticListCell : public StoredListCell<T> {
public:
    using List = typename StoredListCell<T>::List;
    using Persist = std::function<QCoro::Task<void>()>;

    using StoredListCell<T>::StoredListCell;

    // Writes next, runs persist and, when it fails, rolls back (unless the
    // cell holds another list by then) and rethrows. A cell still loading
    // rolls back to an empty list.
    QCoro::Task<void> optimisticAsync(List next, Persist persist)
    {
        const List previous = this->isLoaded() ? this->value() : cells::share(QList<T>{});
        this->write(next);
        const std::weak_ptr<cells::CellBase> alive = this->weak_from_this();
        try {
            QCoro::Task<void> running = persist();
            co_await std::move(running);
        } catch (...) {
            const auto self = alive.lock();
            if (self && this->value() == next)
                this->write(previous);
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
};

// scriptsProvider: the stored override scripts; loading until the first
// delivery.
class Scripts : public OptimisticListCell<Script> {
public:
    explicit Scripts(Database &database);

    // Replaces the script of the same id in place, or appends it. Failures
    // are reported.
    void put(Script script);
    // Removes the script when the list holds one with that id; otherwise
    // nothing happens. Failures are reported.
    void del(qint64 id);
    // Whether a script has exactly that label.
    bool isExists(const QString &label) const;

private:
    QPointer<Database> m_database;
};

// List operations on rules whose two writes the list's owner supplies.
class RuleListCell : public OptimisticListCell<Rule> {
public:
    using OptimisticListCell::OptimisticListCell;

    // Moves the rule at oldIndex to newIndex (its position after the move) and
    // gives it an order key between its new neighbours. A key that cannot be
    // made (equal neighbours) throws before anything changes. The moved rule
    // keeps its old key until the stored list arrives.
    void order(qsizetype oldIndex, qsizetype newIndex);
    // Adds or replaces one rule; a rule with id -1 gets a new id, a rule
    // without an order key one before every current rule. Key errors throw
    // before anything changes.
    void put(Rule rule);
    // Removes the rules with these ids (the write runs even when none matched).
    void delAll(const QSet<qint64> &ids);

protected:
    virtual QCoro::Task<void> persistOrder(QString order, qint64 ruleId) = 0;
    virtual QCoro::Task<void> persistRule(Rule rule) = 0;
    virtual QCoro::Task<void> persistDelAll(QList<qint64> ids) = 0;
};

// globalRulesProvider: the global added rules, by order key; loading until
// the first delivery.
class GlobalRules : public RuleListCell {
public:
    explicit GlobalRules(Database &database);

protected:
    QCoro::Task<void> persistOrder(QString order, qint64 ruleId) override;
    QCoro::Task<void> persistRule(Rule rule) override;
    QCoro::Task<void> persistDelAll(QList<qint64> ids) override;

private:
    QPointer<Database> m_database;
};

// An asynchronous value: loading, or its data.
template <typename T>
struct AsyncValue {
    bool isLoading = true;
    T data{};
    bool operator==(const AsyncValue &) const = default;
};

// The cells over the local database.
struct DatabaseCells {
    explicit DatabaseCells(Database &database);
    void dispose();

    // profilesProvider and scriptsProvider live for the whole run.
    std::shared_ptr<Profiles> profiles;
    std::shared_ptr<Scripts> scripts;
    // scriptProvider(id): the script of that id once the scripts are loaded;
    // none at once for no id.
    cells::Family<std::optional<qint64>, cells::Derived<AsyncValue<std::optional<Script>>>> script;
    // addedRulesStreamProvider(profileId): the profile's added rules followed
    // by the global rules it has not disabled.
    cells::Family<qint64, StoredListCell<Rule>> addedRulesStream;
    // globalRulesProvider: made on first use; gone when nobody holds it.
    std::shared_ptr<GlobalRules> globalRules();

private:
    QPointer<Database> m_database;
    std::weak_ptr<GlobalRules> m_globalRules;
};
