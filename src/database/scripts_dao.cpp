/*
 * Reads and writes the scripts table through the shared table helpers. Both reads go through one
 * function and differ only in their WHERE clause, while the writes hand their work to the
 * database, which supplies the session.
 */
#include "database/scripts_dao.h"

#include "database/schema.h"
#include "database/table_helpers.h"

namespace {

QList<RawScript> readScripts(SqlSession &session, const QString &where, const QVariantList &binds)
{
    // The where text directly follows the table name, so it must be empty or start with a space.
    const auto rows = session.select(QStringLiteral("SELECT %1 FROM scripts%2").arg(schema::scripts().selectList(), where), binds);
    QList<RawScript> out;
    for (const auto &row : rows)
        out.append(readScript(row, 0));
    return out;
}

} // namespace

Query<QList<RawScript>> ScriptsDao::all() const
{
    return Query<QList<RawScript>>(m_database, {schema::scripts().name},
                                   [](SqlSession &session) { return readScripts(session, {}, {}); });
}

Query<QList<RawScript>> ScriptsDao::get(qint64 id) const
{
    // The id is captured by value because the query can run after this call has returned.
    return Query<QList<RawScript>>(m_database, {schema::scripts().name}, [id](SqlSession &session) {
        return readScripts(session, QStringLiteral(" WHERE id = ?"), {id});
    });
}

QCoro::Task<qint64> ScriptsDao::put(RawScript script)
{
    return m_database->run(
        [script](SqlSession &session) { return tables::put(session, schema::scripts(), toValues(script)); });
}

QCoro::Task<qint64> ScriptsDao::remove(qint64 id)
{
    return m_database->run(
        [id](SqlSession &session) { return tables::remove(session, schema::scripts(), QStringLiteral("id = ?"), {id}); });
}

void ScriptsDao::setAllWithBatch(SqlSession &session, const QList<RawScript> &scripts)
{
    QList<QVariantList> rows;
    QVariantList ids;
    for (const auto &script : scripts) {
        rows.append(toValues(script));
        // Collected from the same list as the rows, so the removal below spares exactly the
        // scripts just written.
        ids.append(script.id);
    }
    tables::putAll(session, schema::scripts(), rows);
    tables::removeAllBut(session, schema::scripts(), ids);
}
