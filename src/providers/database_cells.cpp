/*
 * Implements the list cells over the local database and the store behind the profile list. An edit
 * builds the complete next list from the current one and passes it, with a closure that does the
 * write, to optimistic() or optimisticAsync(), which shows the list first and rolls back on
 * failure. The watched query opened in each constructor later delivers the stored rows, which
 * become the held list. Scripts and rules reach the database through a QPointer and throw when it
 * is gone, so such a write takes the same rollback path as a failed one.
 */
#include "providers/database_cells.h"

#include "database/database.h"
#include "database/indexing.h"
#include "database/profiles_dao.h"
#include "database/record_converters.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "foundation/identifiers.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"
#include "providers/notifier.h"

void reportOptimisticFailure(const std::exception_ptr &error)
{
    commonPrint().log(QStringLiteral("Optimistic database write failed: ") + compactError(error), LogLevel::warning);
    showToast(MessageLevel::error, appLocalizations().databaseWriteFailedTip());
}

// ---- the profile list in the database ----

namespace {

// Logs a failed run of a watched query; the cell keeps what it holds.
std::function<void(std::exception_ptr)> queryFailed(const QString &name)
{
    // The handler keeps its own copy of name, since the watch calls it long after this function
    // has returned.
    return [name](std::exception_ptr error) {
        commonPrint().log(name + QStringLiteral(" query failed: ") + compactError(error), LogLevel::warning);
    };
}

// Waits for a write and drops its result.
template <typename R>
QCoro::Task<void> awaitWrite(QCoro::Task<R> writing)
{
    // Adapts a write of any result type to the Task<void> that Persist requires. An exception from
    // the write passes through the co_await, which the rollback in optimisticAsync depends on.
    co_await std::move(writing);
}

// The database is gone (closed at exit): a write cannot run.
AppException databaseGone() { return AppException(QStringLiteral("The database is closed")); }

class DatabaseProfilesStore final : public ProfilesStore {
public:
    explicit DatabaseProfilesStore(Database &database) : m_database(&database) {}

    std::unique_ptr<QObject> watchAll(std::function<void(const QList<Profile> &)> onData) override
    {
        return m_database->profilesDao().all().watch(onData, queryFailed(QStringLiteral("profiles")));
    }
    QCoro::Task<void> put(Profile profile) override
    {
        QCoro::Task<qint64> writing = m_database->profilesDao().put(std::move(profile));
        co_await std::move(writing);
    }
    QCoro::Task<void> setAll(QList<Profile> profiles) override
    {
        QCoro::Task<void> writing = m_database->profilesDao().setAll(std::move(profiles));
        co_await std::move(writing);
    }
    QCoro::Task<void> remove(qint64 id) override
    {
        QCoro::Task<qint64> writing = m_database->profilesDao().remove(id);
        co_await std::move(writing);
    }

private:
    QPointer<Database> m_database;
};

} // namespace

std::shared_ptr<ProfilesStore> makeDatabaseProfilesStore(Database &database)
{
    return std::make_shared<DatabaseProfilesStore>(database);
}

// ---- Profiles ----

Profiles::Profiles(std::shared_ptr<ProfilesStore> store)
    : OptimisticListCell(QStringLiteral("profilesProvider"), cells::share(QList<Profile>{})), m_store(std::move(store))
{
    // The callback holds this raw. That works because follow() stores the watch in this same cell,
    // so the watch ends with the cell or at its dispose().
    follow(m_store->watchAll([this](const QList<Profile> &profiles) { deliver(profiles); }));
}

void Profiles::put(Profile profile)
{
    // The label is settled against the current list first, and the adjusted profile, not the
    // caller's, then goes into both the cell and the store.
    profile = ProfilesExt::optimizeLabel(list(), std::move(profile));
    const qint64 id = profile.id;
    auto next = cells::share(ListExt::copyAndPut(list(), profile, [id](const Profile &p) { return p.id == id; }));
    // The closure shares ownership of the store and does not refer to the cell, so the write does
    // not need the cell to stay alive.
    std::shared_ptr<ProfilesStore> store = m_store;
    optimistic(next, [store, profile]() { return store->put(profile); });
}

void Profiles::setAndReorder(QList<Profile> profiles)
{
    std::shared_ptr<ProfilesStore> store = m_store;
    // The cell shows the profiles with the order values they came with, while the store writes
    // positions. After dragging A, B to B, A the cell shows B, A at once, and the new order values
    // arrive with the next delivery.
    optimistic(cells::share(profiles), [store, profiles]() { return store->setAll(profiles); });
}

QCoro::Task<void> Profiles::del(qint64 id)
{
    QList<Profile> remaining = list();
    // An unknown id leaves the contents equal, so write() swaps the list without notifying, but
    // the store's remove still runs.
    remaining.removeIf([id](const Profile &p) { return p.id == id; });
    std::shared_ptr<ProfilesStore> store = m_store;
    // QCoro tasks start at once, so the list has already changed when this line is done; the
    // co_await below only waits for the database and passes on its error.
    QCoro::Task<void> writing = optimisticAsync(cells::share(std::move(remaining)), [store, id]() { return store->remove(id); });
    co_await std::move(writing);
}

// ---- Scripts ----

namespace {

QList<Script> toScripts(const QList<RawScript> &rows)
{
    QList<Script> scripts;
    scripts.reserve(rows.size());
    for (const RawScript &row : rows)
        scripts.append(toScript(row));
    return scripts;
}

} // namespace

Scripts::Scripts(Database &database) : OptimisticListCell(QStringLiteral("scriptsProvider")), m_database(&database)
{
    follow(database.scriptsDao().all().watch([this](const QList<RawScript> &rows) { deliver(toScripts(rows)); },
                                             queryFailed(QStringLiteral("scripts"))));
}

void Scripts::put(Script script)
{
    // Before the first delivery list() is empty, so a put at that point yields a one-script list
    // and the cell counts as loaded. A failed write then rolls back to an empty list, not to the
    // loading state.
    QList<Script> next = list();
    const auto same = std::find_if(next.begin(), next.end(), [&](const Script &s) { return s.id == script.id; });
    if (same != next.end())
        *same = script;
    else
        next.append(script);
    QPointer<Database> database = m_database;
    optimistic(cells::share(std::move(next)), [database, row = toRawScript(script)]() -> QCoro::Task<void> {
        // The lambda is a plain function, not a coroutine, so this throws during the persist()
        // call itself. optimisticAsync makes that call inside its try block, so the edit is rolled
        // back and reported.
        if (!database)
            throw databaseGone();
        return awaitWrite(database->scriptsDao().put(row));
    });
}

void Scripts::del(qint64 id)
{
    // Besides saving a write, this keeps a cell that is still loading as it is: its list() is
    // empty, no script is found, and no empty list gets stored as if it were loaded.
    if (!ScriptsExt::get(list(), id))
        return;
    QList<Script> next = list();
    next.removeIf([id](const Script &s) { return s.id == id; });
    QPointer<Database> database = m_database;
    optimistic(cells::share(std::move(next)), [database, id]() -> QCoro::Task<void> {
        if (!database)
            throw databaseGone();
        return awaitWrite(database->scriptsDao().remove(id));
    });
}

bool Scripts::isExists(const QString &label) const
{
    // Both list() calls return a reference to the same list, so the iterators match. The
    // comparison is case-sensitive, and the answer is false while loading.
    return std::any_of(list().cbegin(), list().cend(), [&](const Script &s) { return s.label == label; });
}

// ---- rule lists ----

namespace {

std::optional<QString> orderAt(const QList<Rule> &rules, qsizetype index)
{
    // No key stands for an open end: index -1 before the first rule, or size() after the last. A
    // neighbour that has no order key of its own reads the same way.
    return index >= 0 && index < rules.size() ? rules[index].order : std::nullopt;
}

} // namespace

void RuleListCell::order(qsizetype oldIndex, qsizetype newIndex)
{
    // oldIndex must be a valid position, as QList::at() requires; the copy is needed for its id
    // after the list is rearranged.
    const Rule moved = list().at(oldIndex);
    QList<Rule> next = ListExt::copyAndReorder(list(), oldIndex, newIndex);
    // Neighbours are read from the rearranged list. Moving index 0 to 2 in A, B, C, D gives B, C,
    // A, D, so the key falls between those of C and D; the old list would offer B and D at the
    // same indexes.
    const QString key = indexing().generateKeyBetween(orderAt(next, newIndex - 1), orderAt(next, newIndex + 1));
    // The closure does not keep the cell alive. It can use this because optimisticAsync calls
    // persist before its first suspension; an override that used members after a co_await of its
    // own would need its own hold on the cell.
    optimistic(cells::share(std::move(next)), [this, key, id = moved.id]() { return persistOrder(key, id); });
}

void RuleListCell::put(Rule rule)
{
    // The id is fixed before the rule is copied into the list and the write, so both carry the
    // same one.
    if (rule.id == -1)
        rule.id = snowflake().id();
    const std::optional<QString> firstKey = list().isEmpty() ? std::nullopt : list().first().order;
    rule = RuleExt::autoOrder(rule, firstKey, [](const std::optional<QString> &lower, const std::optional<QString> &upper) {
        return indexing().generateKeyBetween(lower, upper);
    });
    optimistic(cells::share(RulesExt::copyAndPut(list(), rule)), [this, rule]() { return persistRule(rule); });
}

void RuleListCell::delAll(const QSet<qint64> &ids)
{
    QList<Rule> next = list();
    next.removeIf([&](const Rule &r) { return ids.contains(r.id); });
    // A QSet has no fixed iteration order, so the write must not rely on the order of these ids.
    optimistic(cells::share(std::move(next)), [this, ids]() { return persistDelAll(QList<qint64>(ids.cbegin(), ids.cend())); });
}

GlobalRules::GlobalRules(Database &database) : RuleListCell(QStringLiteral("globalRulesProvider")), m_database(&database)
{
    follow(database.rulesDao().query().watch([this](const QList<Rule> &rules) { deliver(rules); },
                                             queryFailed(QStringLiteral("global rules"))));
}

QCoro::Task<void> GlobalRules::persistOrder(QString order, qint64 ruleId)
{
    if (!m_database)
        throw databaseGone();
    // The running write moves into awaitWrite's own coroutine frame, so nothing here is needed
    // once this returns.
    return awaitWrite(m_database->rulesDao().orderGlobalRule(std::move(order), ruleId));
}

QCoro::Task<void> GlobalRules::persistRule(Rule rule)
{
    if (!m_database)
        throw databaseGone();
    return awaitWrite(m_database->rulesDao().put(std::move(rule)));
}

QCoro::Task<void> GlobalRules::persistDelAll(QList<qint64> ids)
{
    if (!m_database)
        throw databaseGone();
    return awaitWrite(m_database->rulesDao().delAll(std::move(ids)));
}

// ---- DatabaseCells ----

DatabaseCells::DatabaseCells(Database &database)
    : profiles(std::make_shared<Profiles>(makeDatabaseProfilesStore(database))),
      scripts(std::make_shared<Scripts>(database)),
      script(QStringLiteral("scriptProvider"),
             [scripts = scripts](const std::optional<qint64> &id, const QString &name) {
                 using Lookup = AsyncValue<std::optional<Script>>;
                 return cells::Derived<Lookup>::create(
                     name,
                     [id](const Scripts::List &loaded) {
                         // No id gives a finished lookup with no script, even while the scripts
                         // are loading. With id 7, the result is loading until a list arrives,
                         // then the script, or a finished lookup with none when the list lacks 7.
                         if (!id)
                             return Lookup{false, std::nullopt};
                         if (!loaded)
                             return Lookup{};
                         return Lookup{false, ScriptsExt::get(*loaded, *id)};
                     },
                     scripts);
             }),
      addedRulesStream(QStringLiteral("addedRulesStreamProvider"),
                       [db = QPointer<Database>(&database)](qint64 profileId, const QString &name) {
                           auto cell = std::make_shared<StoredListCell<Rule>>(name);
                           if (db) {
                               // The watch is owned by the cell, so its callbacks get a raw
                               // pointer. A shared_ptr there would make the cell own itself
                               // through the watch, and it would never be freed.
                               StoredListCell<Rule> *raw = cell.get();
                               // A failed read reaches the cell, so a setup waiting
                               // for the rules fails instead of waiting for ever.
                               auto report = queryFailed(name);
                               raw->follow(db->rulesDao().queryAddedRules(profileId).watch(
                                   [raw](const QList<Rule> &rules) { raw->deliver(rules); },
                                   [raw, report](std::exception_ptr error) {
                                       report(error);
                                       raw->fail(error);
                                   }));
                           }
                           return cell;
                       }),
      m_database(&database)
{
}

std::shared_ptr<GlobalRules> DatabaseCells::globalRules()
{
    // A disposed cell may still be held by someone, but it ignores deliveries, so a fresh one
    // replaces it.
    if (auto held = m_globalRules.lock(); held && !held->isDisposed())
        return held;
    if (!m_database)
        throw databaseGone();
    auto made = std::make_shared<GlobalRules>(*m_database);
    // Only a weak reference is kept: the caller has to hold the returned pointer, or the cell and
    // its watch end.
    m_globalRules = made;
    return made;
}

void DatabaseCells::dispose()
{
    profiles->dispose();
    scripts->dispose();
    script.dispose();
    addedRulesStream.dispose();
    // lock() closes a cell that somebody still holds and does not create one just to dispose it.
    if (auto held = m_globalRules.lock())
        held->dispose();
}
