#include "database/sql_session.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

struct SqlSession::Cache {
    QHash<QString, std::shared_ptr<QSqlQuery>> queries;
};

namespace {

[[noreturn]] void throwError(const QSqlError &error, const QString &sql)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (text.isEmpty())
        text = QStringLiteral("SQLite error");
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

} // namespace

SqlSession::SqlSession(QSqlDatabase database) : m_db(std::move(database)), m_cache(std::make_unique<Cache>()) {}

SqlSession::~SqlSession() = default;

static QSqlQuery &prepared(QHash<QString, std::shared_ptr<QSqlQuery>> &cache, QSqlDatabase &db, const QString &sql)
{
    auto it = cache.find(sql);
    if (it == cache.end()) {
        auto query = std::make_shared<QSqlQuery>(db);
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            throwError(query->lastError(), sql);
        it = cache.insert(sql, query);
    }
    return **it;
}

static void bindAll(QSqlQuery &query, const QVariantList &binds)
{
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds.at(i));
}

// The cached statement for sql, bound and run; a failed run is finished and thrown.
QSqlQuery &SqlSession::executed(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = prepared(m_cache->queries, m_db, sql);
    bindAll(query, binds);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        throwError(error, sql);
    }
    return query;
}

QList<SqlRow> SqlSession::select(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = executed(sql, binds);
    QList<SqlRow> rows;
    const int columns = query.record().count();
    while (query.next()) {
        SqlRow row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        rows.append(std::move(row));
    }
    query.finish();
    return rows;
}

qint64 SqlSession::execute(const QString &sql, const QVariantList &binds)
{
    QSqlQuery &query = executed(sql, binds);
    const qint64 changed = query.numRowsAffected();
    query.finish();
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
    m_cache->queries.clear();
    QSqlQuery query(m_db);
    if (!query.exec(sql))
        throwError(query.lastError(), sql);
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
