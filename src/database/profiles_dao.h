#pragma once
// Reads and writes of the profiles table.

#include "database/database.h"

#include "models/profile.h"

class ProfilesDao {
public:
    explicit ProfilesDao(Database *database) : m_database(database) {}

    // All profiles by their position ("order" ascending, rows without one
    // last), then by id.
    Query<QList<Profile>> all() const;
    // Stores the list with positions 0, 1, 2, ... and deletes every stored
    // profile that is not in it (with its links and custom groups).
    QCoro::Task<void> setAll(QList<Profile> profiles);
    // Inserts or updates one profile; returns its row id.
    QCoro::Task<qint64> put(Profile profile);
    // Deletes the profile (with its links and custom groups); returns the
    // number of profiles deleted.
    QCoro::Task<qint64> remove(qint64 id);

    static QList<Profile> readAll(SqlSession &session);
    static void setAllWithBatch(SqlSession &session, const QList<Profile> &profiles);
    // Upserts every profile with its own order; deletes nothing.
    static void putAllWithBatch(SqlSession &session, const QList<Profile> &profiles);

private:
    Database *m_database;
};
