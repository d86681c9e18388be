#include "database/sql_session.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QUuid>

#include <sqlite3.h>

#include <dlfcn.h>

#include <vector>

namespace {

// SQLite's functions, taken from the library Qt's driver loads (the
// connection handle is that library's), so the program does not link
// SQLite itself: linked, its ~1,600 symbol look-ups ran before main at
// every launch; the driver loads it with the database in the data phase,
// off the path to the first frame.
#define DRAVIK_SQLITE_FUNCTIONS(X)                                                                                      \
    X(finalize) X(reset) X(clear_bindings) X(errmsg) X(bind_null) X(bind_text) X(bind_blob) X(bind_int) X(bind_double) \
    X(bind_int64) X(column_type) X(column_int64) X(column_double) X(column_blob) X(column_bytes) X(column_text)        \
    X(prepare_v3) X(bind_parameter_count) X(column_count) X(step) X(changes64)

struct SqliteApi {
#define DRAVIK_SQLITE_MEMBER(name) decltype(&::sqlite3_##name) name = nullptr;
    DRAVIK_SQLITE_FUNCTIONS(DRAVIK_SQLITE_MEMBER)
#undef DRAVIK_SQLITE_MEMBER
    // Every function found.
    bool complete = false;
};

SqliteApi resolveSqlite()
{
    SqliteApi api;
    // The library the driver loaded (loaded here if it is not yet); it
    // stays for the run.
    void *library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return api;
    bool found = true;
#define DRAVIK_SQLITE_RESOLVE(name)                                                                                     \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, "sqlite3_" #name));                                \
    found = found && api.name;
    DRAVIK_SQLITE_FUNCTIONS(DRAVIK_SQLITE_RESOLVE)
#undef DRAVIK_SQLITE_RESOLVE
    api.complete = found;
    return api;
}
#undef DRAVIK_SQLITE_FUNCTIONS

// Resolved once, by the first session (thread-safe static).
const SqliteApi &sqlite()
{
    static const SqliteApi api = resolveSqlite();
    return api;
}

} // namespace

// One prepared statement of the cache, with the UTF-8 texts bound to it (SQLite
// reads them in place until the statement is reset).
struct SqlSession::Statement {
    sqlite3_stmt *stmt = nullptr;
    int parameters = 0;
    int columns = 0;
    std::vector<QByteArray> texts;

    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement()
    {
        if (stmt)
            sqlite().finalize(stmt);
    }

    // Ends a run: the statement can run again and holds no bound text.
    void finish()
    {
        if (!stmt)
            return;
        sqlite().reset(stmt);
        sqlite().clear_bindings(stmt);
        texts.clear();
    }
};

struct SqlSession::Cache {
    sqlite3 *db = nullptr;
    QHash<QString, std::shared_ptr<Statement>> statements;
};

namespace {

[[noreturn]] void throwSessionError(const QSqlError &error, const QString &sql)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (text.isEmpty())
        text = QStringLiteral("SQLite error");
    throw DatabaseException(text + QStringLiteral(" (statement: ") + sql + QLatin1Char(')'));
}

[[noreturn]] void throwSqliteError(sqlite3 *db, const QString &fallback, const QString &sql)
{
    const char *message = db ? sqlite().errmsg(db) : nullptr;
    QString text = message ? QString::fromUtf8(message) : QString();
    if (text.isEmpty())
        text = fallback;
    throw DatabaseException(text + QStringLiteral(" (statement: ") + sql + QLatin1Char(')'));
}

// Tables whose rows are removed with a parent row.
const QHash<QString, QStringList> &cascadeChildren()
{
    static const QHash<QString, QStringList> children = {
        {QStringLiteral("profiles"), {QStringLiteral("profile_rule_mapping"), QStringLiteral("proxy_groups")}},
        {QStringLiteral("rules"), {QStringLiteral("profile_rule_mapping")}},
    };
    return children;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    if (!driver || !sqlite().complete)
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The values Qt's driver binds as NULL.
bool sessionValueIsNull(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(value.constData())->isNull();
    case QMetaType::QUuid:
        return static_cast<const QUuid *>(value.constData())->isNull();
    default:
        return false;
    }
}

// Binds one value the way Qt's driver does: integers and flags as integers,
// doubles as reals, byte arrays as blobs, dates in ISO form and everything
// else as its text.
int bindSessionValue(sqlite3_stmt *stmt, int at, const QVariant &value, std::vector<QByteArray> &texts)
{
    if (sessionValueIsNull(value))
        return sqlite().bind_null(stmt, at);
    auto bindText = [&](QByteArray bytes) {
        texts.push_back(std::move(bytes));
        const QByteArray &kept = texts.back();
        return sqlite().bind_text(stmt, at, kept.constData(), int(kept.size()), SQLITE_STATIC);
    };
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        texts.push_back(*static_cast<const QByteArray *>(value.constData()));
        const QByteArray &kept = texts.back();
        return sqlite().bind_blob(stmt, at, kept.constData(), int(kept.size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite().bind_int(stmt, at, value.toInt());
    case QMetaType::Double:
        return sqlite().bind_double(stmt, at, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite().bind_int64(stmt, at, value.toLongLong());
    case QMetaType::QDateTime:
        return bindText(value.toDateTime().toString(Qt::ISODateWithMs).toUtf8());
    case QMetaType::QTime:
        return bindText(value.toTime().toString(u"hh:mm:ss.zzz").toUtf8());
    case QMetaType::QString:
        return bindText(static_cast<const QString *>(value.constData())->toUtf8());
    default:
        return bindText(value.toString().toUtf8());
    }
}

// One column of the current row in the form Qt's driver gives it.
QVariant sessionColumn(sqlite3_stmt *stmt, int column)
{
    switch (sqlite().column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite().column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite().column_double(stmt, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const void *data = sqlite().column_blob(stmt, column);
        const int size = sqlite().column_bytes(stmt, column);
        return QVariant(QByteArray(static_cast<const char *>(data), size));
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite().column_text(stmt, column));
        const int size = sqlite().column_bytes(stmt, column);
        return QVariant(QString::fromUtf8(text, size));
    }
    }
}

} // namespace

SqlSession::SqlSession(QSqlDatabase database) : m_db(std::move(database)), m_cache(std::make_unique<Cache>())
{
    m_cache->db = sqliteHandle(m_db);
}

SqlSession::~SqlSession() = default;

void SqlSession::close()
{
    m_cache->statements.clear();
    m_cache->db = nullptr;
    m_db.close();
}

// The cached statement for sql, bound and stepped once; a failed run is
// finished and thrown. The caller reads the rows and finishes it.
SqlSession::Statement &SqlSession::executed(const QString &sql, const QVariantList &binds)
{
    sqlite3 *db = m_cache->db;
    if (!db)
        throw DatabaseException(QStringLiteral("Driver not loaded (statement: ") + sql + QLatin1Char(')'));
    auto it = m_cache->statements.find(sql);
    if (it == m_cache->statements.end()) {
        auto statement = std::make_shared<Statement>();
        const QByteArray text = sql.toUtf8();
        const char *tail = nullptr;
        if (sqlite().prepare_v3(db, text.constData(), int(text.size()) + 1, SQLITE_PREPARE_PERSISTENT, &statement->stmt, &tail) != SQLITE_OK)
            throwSqliteError(db, QStringLiteral("Unable to execute statement"), sql);
        if (tail && !QByteArrayView(tail).trimmed().isEmpty())
            throwSqliteError(nullptr, QStringLiteral("Unable to execute multiple statements at a time"), sql);
        if (statement->stmt) {
            statement->parameters = sqlite().bind_parameter_count(statement->stmt);
            statement->columns = sqlite().column_count(statement->stmt);
        }
        it = m_cache->statements.insert(sql, std::move(statement));
    }
    Statement &statement = **it;
    if (!statement.stmt)
        return statement; // only white space or a comment: nothing to run
    if (binds.size() != statement.parameters)
        throwSqliteError(nullptr, QStringLiteral("Parameter count mismatch"), sql);
    statement.texts.reserve(std::size_t(statement.parameters));
    for (int i = 0; i < statement.parameters; ++i) {
        if (bindSessionValue(statement.stmt, i + 1, binds.at(i), statement.texts) != SQLITE_OK) {
            statement.finish();
            throwSqliteError(db, QStringLiteral("Unable to bind parameters"), sql);
        }
    }
    return statement;
}

QList<SqlRow> SqlSession::select(const QString &sql, const QVariantList &binds)
{
    Statement &statement = executed(sql, binds);
    QList<SqlRow> rows;
    if (!statement.stmt)
        return rows;
    const int columns = statement.columns;
    int rc;
    while ((rc = sqlite().step(statement.stmt)) == SQLITE_ROW) {
        SqlRow row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(sessionColumn(statement.stmt, i));
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        statement.finish(); // sets the detailed message
        throwSqliteError(m_cache->db, QStringLiteral("Unable to fetch row"), sql);
    }
    statement.finish();
    return rows;
}

qint64 SqlSession::execute(const QString &sql, const QVariantList &binds)
{
    Statement &statement = executed(sql, binds);
    if (!statement.stmt)
        return 0;
    int rc;
    while ((rc = sqlite().step(statement.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        statement.finish();
        throwSqliteError(m_cache->db, QStringLiteral("Unable to fetch row"), sql);
    }
    const qint64 changed = sqlite().changes64(m_cache->db);
    statement.finish();
    return changed;
}

qint64 SqlSession::lastInsertRowId()
{
    const auto rows = select(QStringLiteral("SELECT last_insert_rowid()"));
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

void SqlSession::executeOnce(const QString &sql)
{
    // Schema changes invalidate cached statements; drop them first so none
    // holds a table open.
    m_cache->statements.clear();
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        throwSessionError(query.lastError(), sql);
    query.finish();
}

void SqlSession::touch(const QString &table)
{
    m_touched.insert(table);
    for (const auto &child : cascadeChildren().value(table))
        m_touched.insert(child);
}

QSet<QString> SqlSession::takeTouched() { return std::exchange(m_touched, {}); }

void SqlSession::begin()
{
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    ++m_depth;
}

void SqlSession::commit()
{
    execute(QStringLiteral("COMMIT"));
    --m_depth;
}

void SqlSession::rollback()
{
    --m_depth;
    try {
        execute(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseException &) {
        // SQLite may already have rolled back on its own (e.g. a full disk).
    }
}
