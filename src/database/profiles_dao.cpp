/*
 * Moves profiles between the application's records and the profiles table. Reading goes through
 * readAll, which both the query object and any caller with a session can use. Writing turns each
 * profile into a raw row and then into a value list before the table helpers store it. The static
 * batch functions work on the caller's session; setAll wraps one of them in a batch of its own.
 */
#include "database/profiles_dao.h"

#include "database/record_converters.h"
#include "database/schema.h"
#include "database/table_helpers.h"

QList<Profile> ProfilesDao::readAll(SqlSession &session)
{
    const TableInfo &table = schema::profiles();
    // The IS NULL test gives 0 for a row with a position and 1 for one without; a plain ascending
    // sort in SQLite would put NULL first.
    const auto rows = session.select(QStringLiteral("SELECT %1 FROM profiles ORDER BY \"order\" IS NULL, \"order\" ASC, id ASC")
                                         .arg(table.selectList()));
    QList<Profile> out;
    out.reserve(rows.size());
    for (const auto &row : rows)
        out.append(toProfile(readProfile(row, 0, session.warnings())));
    return out;
}

Query<QList<Profile>> ProfilesDao::all() const
{
    return Query<QList<Profile>>(m_database, {schema::profiles().name}, &ProfilesDao::readAll);
}

void ProfilesDao::setAllWithBatch(SqlSession &session, const QList<Profile> &profiles)
{
    QList<QVariantList> rows;
    QVariantList ids;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        // The index replaces the profile's own order: a profile with order 7 at the head of the
        // list is stored with 0.
        rows.append(toValues(toRawProfile(profiles.at(i), i)));
        ids.append(profiles.at(i).id);
    }
    tables::putAll(session, schema::profiles(), rows);
    tables::removeAllBut(session, schema::profiles(), ids);
}

void ProfilesDao::putAllWithBatch(SqlSession &session, const QList<Profile> &profiles)
{
    QList<QVariantList> rows;
    for (const auto &profile : profiles)
        rows.append(toValues(toRawProfile(profile)));
    tables::putAll(session, schema::profiles(), rows);
}

QCoro::Task<void> ProfilesDao::setAll(QList<Profile> profiles)
{
    return m_database->batch([profiles](SqlSession &session) { setAllWithBatch(session, profiles); });
}

QCoro::Task<qint64> ProfilesDao::put(Profile profile)
{
    return m_database->run(
        [profile](SqlSession &session) { return tables::put(session, schema::profiles(), toValues(toRawProfile(profile))); });
}

QCoro::Task<qint64> ProfilesDao::remove(qint64 id)
{
    return m_database->run(
        [id](SqlSession &session) { return tables::remove(session, schema::profiles(), QStringLiteral("id = ?"), {id}); });
}
