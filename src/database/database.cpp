/*
 * Passes SQL jobs from the owning thread to one worker thread and posts each outcome back. A
 * statement first awaits a shared opening promise, then goes through submit, whose completion logs
 * warnings and announces written tables before it settles the caller. Those announcements make a
 * QueryWatch run its refresh again. Closing refuses new statements, drains the queue and only then
 * ends the thread.
 */
#include "database/database.h"
#include "foundation/file_privacy.h"

#include "database/icon_records_dao.h"
#include "database/migrations.h"
#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/rules_dao.h"
#include "database/scripts_dao.h"
#include "database/table_helpers.h"

#include "common/preferences.h"
#include "foundation/logging.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>

// Lives on the database thread and owns the connection.
class DatabaseWorker : public QObject {
public:
    explicit DatabaseWorker(QString path) : m_path(std::move(path))
    {
        // Qt keeps connections in a process-wide registry by name, and adding a name twice
        // replaces the first, so each worker takes its own number: dravik-database-0, then
        // dravik-database-1.
        static QAtomicInteger<int> counter;
        m_connectionName = QStringLiteral("dravik-database-%1").arg(counter.fetchAndAddRelaxed(1));
    }

    // Opens the connection on first use, not in the constructor, because a Qt SQL connection
    // belongs to the thread that created it and the constructor runs before the move to the worker
    // thread.
    SqlSession &session()
    {
        if (!m_session) {
            // The folder is the owner's alone and the file (its journals
            // take its mode) is made 0600 before SQLite would create it with
            // the umask's mode.
            FilePrivacy::makePrivateDir(QFileInfo(m_path).absolutePath());
            FilePrivacy::createPrivateFile(m_path);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            db.setDatabaseName(m_path);
            if (!db.open()) {
                const QString text = db.lastError().text();
                // The local handle must let go first: Qt warns about a connection still in use
                // when it is removed by name.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_connectionName);
                throw DatabaseException(QStringLiteral("Cannot open the database file %1: %2").arg(m_path, text));
            }
            m_session = std::make_unique<SqlSession>(db);
        }
        return *m_session;
    }

    void closeConnection()
    {
        if (!m_session)
            return;
        m_session->close();
        m_session.reset();
        QSqlDatabase::removeDatabase(m_connectionName);
    }

private:
    QString m_path;
    QString m_connectionName;
    std::unique_ptr<SqlSession> m_session;
};

// Both functions hold a reference to the preferences, which must therefore outlive them. An unset
// key reads as not done.
LegacyCleanupFlag legacyCleanupFlag(Preferences &preferences)
{
    const QString key = QString::fromLatin1(kLegacyRuleSanitizedKey);
    return {[&preferences, key] { return preferences.getBool(key).value_or(false); },
            [&preferences, key] { preferences.setBool(key, true); }};
}

Database::Database(const QString &supportDirectory, LegacyCleanupFlag cleanupFlag, QObject *parent)
    : QObject(parent),
      m_path(QDir(supportDirectory).absoluteFilePath(fileName())),
      m_cleanupFlag(std::move(cleanupFlag)),
      m_profilesDao(std::make_unique<ProfilesDao>(this)),
      m_scriptsDao(std::make_unique<ScriptsDao>(this)),
      m_rulesDao(std::make_unique<RulesDao>(this)),
      m_proxyGroupsDao(std::make_unique<ProxyGroupsDao>(this)),
      m_iconRecordsDao(std::make_unique<IconRecordsDao>(this, iconRecordLimit))
{
    // The worker gets no parent, since moveToThread refuses an object that has one; stopWorker
    // deletes it instead.
    m_worker = new DatabaseWorker(m_path);
    m_worker->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("database"));
    m_thread.start();
}

Database::~Database() { stopWorker(); }

// Clearing m_worker first makes later submits fail and a second call do nothing. The wait blocks
// the caller until the thread has ended, so no job can still be using the worker when it is
// deleted.
void Database::stopWorker()
{
    if (!m_worker)
        return;
    DatabaseWorker *worker = m_worker;
    m_worker = nullptr;
    QMetaObject::invokeMethod(worker, [worker]() { worker->closeConnection(); }, Qt::QueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete worker;
}

void Database::submit(Job job, Done done)
{
    // With the worker gone, done runs right here, before submit returns.
    if (!m_worker) {
        done(std::make_exception_ptr(AppException(QStringLiteral("The database is closed"))));
        return;
    }
    DatabaseWorker *worker = m_worker;
    QPointer<Database> self(this);
    QMetaObject::invokeMethod(
        worker,
        [worker, self, job = std::move(job), done = std::move(done)]() mutable {
            std::exception_ptr error;
            QSet<QString> touched;
            QStringList warnings;
            try {
                SqlSession &session = worker->session();
                // A throwing job is caught separately so that its touched tables and warnings are
                // still collected; the outer catch covers a connection that cannot be opened,
                // where there is no session to ask.
                try {
                    job(session);
                } catch (...) {
                    error = std::current_exception();
                }
                touched = session.takeTouched();
                warnings = session.takeWarnings();
            } catch (...) {
                error = std::current_exception();
            }
            // Releases what the job captured on this thread, before the completion can run on the
            // other one.
            job = nullptr;
            // Back to the thread that owns the Database; dropped with it.
            QMetaObject::invokeMethod(
                self.data(),
                [self, error, touched = std::move(touched), warnings = std::move(warnings), done = std::move(done)]() {
                    if (self)
                        self->finished(touched, warnings);
                    done(error);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void Database::finished(const QSet<QString> &touched, const QStringList &warnings)
{
    for (const QString &warning : warnings)
        commonPrint().log(QStringLiteral("[database] ") + warning, LogLevel::warning);
    // Once close() has begun, remaining jobs still finish but no longer announce their tables.
    if (!touched.isEmpty() && !m_closed)
        emit tablesChanged(touched);
}

QCoro::Task<void> Database::ensureOpen()
{
    if (m_closed)
        throwError(AppException(QStringLiteral("The database is closed")));
    if (!m_opened) {
        // The promise is stored before the opening starts, so of two statements issued together
        // the first opens the file and the second waits on the same promise.
        m_opened.emplace();
        openNow(*m_opened);
    }
    co_await *m_opened;
}

QCoro::Task<void> Database::openNow(Promise<> opened)
{
    // Without an isDone function the clean-up counts as still to do.
    const bool sanitize = !(m_cleanupFlag.isDone && m_cleanupFlag.isDone());
    try {
        // Uses dispatch rather than run: run would await ensureOpen, which waits for the very
        // promise this coroutine settles.
        auto opening = dispatch([sanitize](SqlSession &session) { return migration::open(session, sanitize); });
        const bool ran = co_await std::move(opening);
        // Marked only after the opening succeeded and returned true, so a failure leaves the flag
        // as it was.
        if (ran && m_cleanupFlag.markDone)
            m_cleanupFlag.markDone();
        opened.complete();
    } catch (...) {
        commonPrint().log(QStringLiteral("Opening the database failed: ") + exceptionText(std::current_exception()), LogLevel::error);
        opened.fail(std::current_exception());
    }
}

QCoro::Task<void> Database::restore(QList<Profile> profiles, QList<RawScript> scripts, QList<Rule> rules,
                                    QList<ProfileRuleLink> links, QList<ProxyGroup> proxyGroups)
{
    if (profiles.isEmpty() && scripts.isEmpty() && rules.isEmpty() && links.isEmpty())
        return []() -> QCoro::Task<void> { co_return; }();
    // The lists are captured by copy because the job runs after this function has returned.
    return batch([=](SqlSession &session) {
        ProfilesDao::putAllWithBatch(session, profiles);
        ScriptsDao::setAllWithBatch(session, scripts);
        RulesDao::restoreWithBatch(session, rules, links);
        ProxyGroupsDao::setAllWithBatch(session, std::nullopt, proxyGroups);
    });
}

QCoro::Task<void> Database::close()
{
    if (m_closed)
        co_return;
    m_closed = true;
    emit closed();
    Promise<> done;
    // The empty job queues behind earlier ones, so its callback comes after theirs. It ignores the
    // error, so a file that cannot be opened does not keep close() from ending.
    submit([](SqlSession &) {}, [done](std::exception_ptr) { done.complete(); });
    co_await done;
    stopWorker();
}

QueryWatch::QueryWatch(Database *database, QSet<QString> tables, Refresh refresh)
    : m_tables(std::move(tables)), m_refresh(std::move(refresh))
{
    // Connected before the first run, so a commit that lands during it is noticed.
    connect(database, &Database::tablesChanged, this, &QueryWatch::onTablesChanged);
    connect(database, &Database::closed, this, &QueryWatch::stop);
    start();
}

void QueryWatch::start()
{
    if (!m_active)
        return;
    m_running = true;
    m_dirty = false;
    m_refresh(QPointer<QueryWatch>(this));
}

void QueryWatch::runEnded()
{
    // Commits during a run only set m_dirty, so three of them lead to one further run, not three.
    m_running = false;
    if (m_dirty)
        start();
}

void QueryWatch::onTablesChanged(const QSet<QString> &tables)
{
    if (!m_active || !m_tables.intersects(tables))
        return;
    if (m_running)
        m_dirty = true;
    else
        start();
}
