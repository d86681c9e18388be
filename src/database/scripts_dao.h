#pragma once
// Reads and writes of the override scripts table (the texts live in files).

#include "database/database.h"

class ScriptsDao {
public:
    explicit ScriptsDao(Database *database) : m_database(database) {}

    Query<QList<RawScript>> all() const;
    // The script with that id, as a list of at most one.
    Query<QList<RawScript>> get(qint64 id) const;
    QCoro::Task<qint64> put(RawScript script);
    QCoro::Task<qint64> remove(qint64 id);

    // Upserts the scripts, then deletes every script not among them.
    static void setAllWithBatch(SqlSession &session, const QList<RawScript> &scripts);

private:
    Database *m_database;
};
