#pragma once
// Reads and writes of the user-defined proxy groups of profiles.

#include "database/database.h"

class ProxyGroupsDao {
public:
    explicit ProxyGroupsDao(Database *database) : m_database(database) {}

    // The groups of one profile by order key, rows without one last.
    Query<QList<RawProxyGroup>> query(qint64 profileId) const;
    // Replaces the groups of one profile (of every profile when profileId is
    // absent) with the given ones, keyed a0, a1, ... in list order.
    QCoro::Task<void> setAll(std::optional<qint64> profileId, QList<RawProxyGroup> groups);

    static void setAllWithBatch(SqlSession &session, std::optional<qint64> profileId, const QList<RawProxyGroup> &groups);

private:
    Database *m_database;
};
