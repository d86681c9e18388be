#pragma once
// The local database "database.sqlite". One worker thread owns the only
// connection; callers on the GUI thread hand it work and await the result.
// The file is opened, upgraded and cleaned up by the first statement; a
// failed opening is remembered and fails every later statement the same way.
// After each commit the tables it wrote are announced (tablesChanged), and
// watched queries run again.

#include "database/rows.h"
#include "database/sql_session.h"

#include "foundation/async.h"

#include "models/profile.h"
#include "models/rule.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ProfilesDao;
class ScriptsDao;
class RulesDao;
class ProxyGroupsDao;
class IconRecordsDao;
class DatabaseWorker;

// The preference that records that the one-time clean-up of legacy rule data
// has run. The caller wires it to the real preferences; both functions are
// called on the thread that made the Database.
inline constexpr char kLegacyRuleSanitizedKey[] = "db_legacy_rule_sanitized_v4";
struct LegacyCleanupFlag {
    std::function<bool()> isDone;
    std::function<void()> markDone;
};
class Preferences;
// The flag kept under kLegacyRuleSanitizedKey in the given store.
LegacyCleanupFlag legacyCleanupFlag(Preferences &preferences);

class Database : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 4;
    static constexpr int iconRecordLimit = 1000;
    static QString fileName() { return QStringLiteral("database.sqlite"); }

    // supportDirectory: the folder that holds (or will hold) "database.sqlite".
    explicit Database(const QString &supportDirectory, LegacyCleanupFlag cleanupFlag = {}, QObject *parent = nullptr);
    ~Database() override;

    const QString &path() const { return m_path; }

    // Runs fn(SqlSession &) on the database thread and returns its result.
    template <typename F>
    auto run(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlSession &>>;
    // The same inside one transaction: all of it is written, or none.
    template <typename F>
    auto batch(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlSession &>>;

    // Writes the content carried over from the legacy settings in one batch
    // (profiles upserted; scripts, rules, links and groups replaced). Nothing
    // is written when the first four lists are all empty.
    QCoro::Task<void> restore(QList<Profile> profiles, QList<RawScript> scripts, QList<Rule> rules,
                              QList<ProfileRuleLink> links, QList<ProxyGroup> proxyGroups);

    // Ends the watched queries and closes the connection for good.
    QCoro::Task<void> close();
    bool isClosed() const { return m_closed; }

    ProfilesDao &profilesDao() { return *m_profilesDao; }
    ScriptsDao &scriptsDao() { return *m_scriptsDao; }
    RulesDao &rulesDao() { return *m_rulesDao; }
    ProxyGroupsDao &proxyGroupsDao() { return *m_proxyGroupsDao; }
    IconRecordsDao &iconRecordsDao() { return *m_iconRecordsDao; }

signals:
    // Emitted on the GUI thread after work that wrote these tables finished.
    void tablesChanged(const QSet<QString> &tables);
    void closed();

private:
    using Job = std::function<void(SqlSession &)>;
    using Done = std::function<void(std::exception_ptr)>;

    QCoro::Task<void> ensureOpen();
    QCoro::Task<void> openNow(Promise<> opened);
    void submit(Job job, Done done);
    void finished(const QSet<QString> &touched, const QStringList &warnings);
    void stopWorker();

    template <typename F>
    auto dispatch(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlSession &>>;

    QString m_path;
    LegacyCleanupFlag m_cleanupFlag;
    QThread m_thread;
    DatabaseWorker *m_worker = nullptr;
    std::optional<Promise<>> m_opened;
    bool m_closed = false;
    std::unique_ptr<ProfilesDao> m_profilesDao;
    std::unique_ptr<ScriptsDao> m_scriptsDao;
    std::unique_ptr<RulesDao> m_rulesDao;
    std::unique_ptr<ProxyGroupsDao> m_proxyGroupsDao;
    std::unique_ptr<IconRecordsDao> m_iconRecordsDao;
};

template <typename F>
auto Database::dispatch(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlSession &>>
{
    using R = std::invoke_result_t<F &, SqlSession &>;
    using Stored = std::conditional_t<std::is_void_v<R>, async_detail::Empty, R>;
    auto slot = std::make_shared<std::optional<Stored>>();
    Promise<R> promise;
    submit(
        [fn = std::move(fn), slot](SqlSession &session) mutable {
            if constexpr (std::is_void_v<R>) {
                fn(session);
                slot->emplace();
            } else {
                slot->emplace(fn(session));
            }
        },
        [promise, slot](std::exception_ptr error) {
            if (error) {
                promise.fail(error);
            } else if constexpr (std::is_void_v<R>) {
                promise.complete();
            } else {
                promise.complete(std::move(**slot));
            }
        });
    if constexpr (std::is_void_v<R>)
        co_await promise;
    else
        co_return co_await promise;
}

// Note on the shape of these coroutines: g++ 12 destroys a temporary made
// inside a co_await expression twice, so every task is first stored in a
// named variable and then awaited.
template <typename F>
auto Database::run(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlSession &>>
{
    using R = std::invoke_result_t<F &, SqlSession &>;
    auto opening = ensureOpen();
    co_await std::move(opening);
    auto work = dispatch(std::move(fn));
    if constexpr (std::is_void_v<R>)
        co_await std::move(work);
    else
        co_return co_await std::move(work);
}

template <typename F>
auto Database::batch(F fn) -> QCoro::Task<std::invoke_result_t<F &, SqlSession &>>
{
    using R = std::invoke_result_t<F &, SqlSession &>;
    // Not a coroutine itself: the transaction wrapper goes straight to run.
    return run([fn = std::move(fn)](SqlSession &session) mutable -> R {
        return session.transaction([&]() -> R { return fn(session); });
    });
}

// A query that can be run once or watched: watching runs it now and again
// after every commit that writes one of its tables.
class QueryWatch : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<void>(QPointer<QueryWatch>)>;
    QueryWatch(Database *database, QSet<QString> tables, Refresh refresh);
    // Called by the refresh when its run has ended.
    void runEnded();
    bool isActive() const { return m_active; }
    void stop() { m_active = false; }

private:
    void start();
    void onTablesChanged(const QSet<QString> &tables);

    QSet<QString> m_tables;
    Refresh m_refresh;
    bool m_active = true;
    bool m_running = false;
    bool m_dirty = false;
};

template <typename T>
class Query {
public:
    using Reader = std::function<T(SqlSession &)>;
    Query(Database *database, QSet<QString> tables, Reader read)
        : m_database(database), m_tables(std::move(tables)), m_read(std::move(read))
    {
    }

    QCoro::Task<T> get() const { return m_database->run(m_read); }
    const QSet<QString> &tables() const { return m_tables; }

    // Delivers every result on the GUI thread until the returned watch is
    // destroyed or the database closes; a failed run goes to onError.
    std::unique_ptr<QueryWatch> watch(std::function<void(const T &)> onData,
                                      std::function<void(std::exception_ptr)> onError = {}) const
    {
        Database *database = m_database;
        Reader read = m_read;
        auto refresh = [database, read, onData, onError](QPointer<QueryWatch> self) -> QCoro::Task<void> {
            return refreshOnce(database, read, onData, onError, self);
        };
        return std::make_unique<QueryWatch>(m_database, m_tables, std::move(refresh));
    }

private:
    static QCoro::Task<void> refreshOnce(Database *database, Reader read, std::function<void(const T &)> onData,
                                         std::function<void(std::exception_ptr)> onError, QPointer<QueryWatch> self)
    {
        std::exception_ptr error;
        std::optional<T> value;
        try {
            auto task = database->run(read);
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (self->isActive()) {
            if (value)
                onData(*value);
            else if (onError)
                onError(error);
        }
        if (self)
            self->runEnded();
    }

    Database *m_database;
    QSet<QString> m_tables;
    Reader m_read;
};
