#pragma once
// The index of cached icons: one row per icon address with its last use,
// kept to a fixed number of rows by dropping the least recently used.

#include "database/database.h"

class IconRecordsDao {
public:
    IconRecordsDao(Database *database, int rowLimit) : m_database(database), m_rowLimit(rowLimit) {}

    int rowLimit() const { return m_rowLimit; }
    // Records the address unless it is already recorded (its first time stays).
    QCoro::Task<void> putIfAbsent(QString url);
    // Records the address with the current time and drops the oldest rows
    // beyond the limit.
    QCoro::Task<void> put(QString url);
    Query<QList<IconRecord>> all() const;

    static void putWith(SqlSession &session, const IconRecord &record, int rowLimit);

private:
    Database *m_database;
    int m_rowLimit;
};
