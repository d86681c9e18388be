#pragma once
// Reads and writes of the user-defined proxy groups of profiles.

#include "database/database.h"

#include "models/rule.h"

class ProxyGroupsDao {
public:
    explicit ProxyGroupsDao(Database *database) : m_database(database) {}

    // The groups of one profile by order key, rows without one last. A row
    // whose type the core does not know is left out with a warning.
    Query<QList<ProxyGroup>> query(qint64 profileId) const;
    // Replaces the groups of one profile (of every profile when profileId is
    // absent) with the given ones, keyed a0, a1, ... in list order.
    QCoro::Task<void> setAll(std::optional<qint64> profileId, QList<ProxyGroup> groups);

    static void setAllWithBatch(SqlSession &session, std::optional<qint64> profileId, const QList<ProxyGroup> &groups);

private:
    Database *m_database;
};
