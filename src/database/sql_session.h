#pragma once
// The statements of one database connection, run on the thread that owns it.
// Prepared statements are cached per SQL text; writes note the tables they
// touch so that watched queries can be run again after the commit.
//
// Qt's driver opens and closes the connection; the statements themselves run
// on its SQLite handle directly: Qt's layer formats a parameter name for every
// bound value and converts every text to UTF-16 and back, which made writing
// and listing rows about twice as slow as SQLite itself. Values keep the forms
// Qt's driver gives them (integers as qlonglong, texts as QString, NULL as a
// null QString variant), so stored and read values are unchanged.

#include "foundation/errors.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <type_traits>
#include <utility>

// An error reported by SQLite, with its text unchanged.
class DatabaseException : public AppException {
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("SqliteException"); }
};

using SqlRow = QVariantList;

class SqlSession {
public:
    explicit SqlSession(QSqlDatabase database);
    ~SqlSession();
    SqlSession(const SqlSession &) = delete;
    SqlSession &operator=(const SqlSession &) = delete;

    // Runs a statement that returns rows; all rows are read at once.
    QList<SqlRow> select(const QString &sql, const QVariantList &binds = {});
    // Runs a statement; returns the number of rows it changed.
    qint64 execute(const QString &sql, const QVariantList &binds = {});
    // The row id that SQLite reports for the last insert on this connection.
    qint64 lastInsertRowId();
    // Runs a statement without caching it (schema changes, pragmas).
    void executeOnce(const QString &sql);

    // Marks a table as written; deleting a parent row also changes the rows
    // that refer to it, so those tables are marked too.
    void touch(const QString &table);
    QSet<QString> takeTouched();

    // Warnings of tolerant readers, logged by the caller's thread afterwards.
    QStringList &warnings() { return m_warnings; }
    QStringList takeWarnings() { return std::exchange(m_warnings, {}); }

    bool inTransaction() const { return m_depth > 0; }

    // Runs fn inside one transaction (joins an open one). On an exception the
    // transaction is rolled back, its marks are dropped and the error goes on.
    template <typename F>
    auto transaction(F &&fn) -> std::invoke_result_t<F>
    {
        if (m_depth > 0)
            return fn();
        begin();
        const QSet<QString> before = m_touched;
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
                fn();
                commit();
            } else {
                auto result = fn();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            m_touched = before;
            throw;
        }
    }

    QSqlDatabase &connection() { return m_db; }
    // Finalises the cached statements and closes the connection.
    void close();

private:
    struct Cache;
    struct Statement;
    void begin();
    void commit();
    void rollback();
    Statement &executed(const QString &sql, const QVariantList &binds);

    QSqlDatabase m_db;
    std::unique_ptr<Cache> m_cache;
    QSet<QString> m_touched;
    QStringList m_warnings;
    int m_depth = 0;
};
