/*
 * Gives the database tests two ways to the same file: rawSql and rawValue go straight to SQLite,
 * while DatabaseTest holds a Database over the temporary folder and runs its coroutine tasks to
 * their end. Tests usually write with the first, call open(), pass DAO tasks to wait() or
 * errorOf(), and call closeDb() before looking at the file again.
 */
#pragma once
// A database in a temporary folder, plus direct access to the file for
// building fixtures and checking what was stored.

#include "database/database.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "support/test_util.h"

#include <optional>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

// Runs statements on the file through a connection of its own.
inline QList<QVariantList> rawSql(const QString &path, const QStringList &statements)
{
    // Each call gets its own connection name, because adding a connection under a name in use
    // replaces the existing one.
    static int counter = 0;
    const QString name = QStringLiteral("fixture-%1").arg(++counter);
    QList<QVariantList> rows;
    {
        // The handle lives in an inner block, since Qt requires every copy of it and every query
        // to be gone before removeDatabase.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        for (const auto &sql : statements) {
            QSqlQuery query(db);
            // A failing statement marks the test as failed but doesn't stop the ones after it.
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
            // Statements without a result add nothing; rows of several SELECTs would end up in one
            // list.
            while (query.next()) {
                QVariantList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row.append(query.value(i));
                rows.append(row);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// First column of the first row, or an invalid QVariant if there is no row.
inline QVariant rawValue(const QString &path, const QString &sql)
{
    const auto rows = rawSql(path, {sql});
    return rows.isEmpty() ? QVariant() : rows.first().value(0);
}

class DatabaseTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(Database::fileName()); }

    // A database over the folder; the clean-up flag lives in `cleanupDone`.
    Database &open()
    {
        // Closes the old database first; the assignment alone would build the new one while the
        // old still had the file open.
        db.reset();
        // The callbacks look at the member when called, so a test can change the flag between
        // openings.
        db = std::make_unique<Database>(dir.path(), LegacyCleanupFlag{[this] { return cleanupDone; }, [this] { cleanupDone = true; }});
        return *db;
    }
    void closeDb() { db.reset(); }

    // Runs the event loop until the task ends; rethrows its error.
    template <typename T>
    static T wait(QCoro::Task<T> task)
    {
        using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
        std::optional<Stored> value;
        std::exception_ptr error;
        bool done = false;
        auto runner = [&]() -> QCoro::Task<void> {
            try {
                if constexpr (std::is_void_v<T>) {
                    co_await std::move(task);
                    value.emplace(true);
                } else {
                    value.emplace(co_await std::move(task));
                }
            } catch (...) {
                // Kept for the rethrow below, so that the error reaches the test and not the
                // unread runner task.
                error = std::current_exception();
            }
            done = true;
        };
        auto running = runner();
        EXPECT_TRUE(testutil::waitUntil([&] { return done; }, 20000));
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*value);
    }

    // An empty text means that the task succeeded.
    static QString errorOf(QCoro::Task<void> task)
    {
        try {
            wait(std::move(task));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    // Members are destroyed in reverse order: the database closes while the flag its callbacks use
    // and its folder still exist.
    QTemporaryDir dir;
    bool cleanupDone = false;
    std::unique_ptr<Database> db;
};
