/*
 * Reads and replaces the proxy group rows of profiles. A row is read in two stages, tolerant
 * column parsing first and then the type check that can throw, so a bad type costs one group and
 * not the list. Writing builds the rows with fresh order keys, deletes the old ones and stores the
 * new, on the session that setAll takes from a batch.
 */
#include "database/proxy_groups_dao.h"

#include "database/indexing.h"
#include "foundation/errors.h"
#include "database/record_converters.h"
#include "database/schema.h"
#include "database/table_helpers.h"

Query<QList<ProxyGroup>> ProxyGroupsDao::query(qint64 profileId) const
{
    return Query<QList<ProxyGroup>>(m_database, {schema::proxyGroups().name}, [profileId](SqlSession &session) {
        const auto rows = session.select(
            QStringLiteral("SELECT %1 FROM proxy_groups WHERE profile_id = ? ORDER BY \"order\" IS NULL, \"order\" ASC")
                .arg(schema::proxyGroups().selectList()),
            {profileId});
        QList<ProxyGroup> out;
        for (const auto &row : rows) {
            const RawProxyGroup raw = readProxyGroup(row, 0, session.warnings());
            try {
                out.append(toProxyGroup(raw));
            } catch (const std::exception &e) {
                session.warnings().append(QStringLiteral("Proxy group %1 left out: %2").arg(raw.id).arg(exceptionText(e)));
            }
        }
        return out;
    });
}

QCoro::Task<void> ProxyGroupsDao::setAll(std::optional<qint64> profileId, QList<ProxyGroup> groups)
{
    return m_database->batch([profileId, groups](SqlSession &session) { setAllWithBatch(session, profileId, groups); });
}

void ProxyGroupsDao::setAllWithBatch(SqlSession &session, std::optional<qint64> profileId, const QList<ProxyGroup> &groups)
{
    const QStringList keys = indexing().generateNKeysBetween(int(groups.size()));
    QList<QVariantList> rows;
    // The given profileId only fills in groups that carry none, while the new key replaces the
    // order a group carries.
    for (qsizetype i = 0; i < groups.size(); ++i)
        rows.append(toValues(toRawProxyGroup(groups.at(i), profileId, keys.at(i))));
    // Deleting first removes the groups that are no longer in the list. The condition 1 is true
    // for each row, so it empties the table.
    if (profileId)
        tables::remove(session, schema::proxyGroups(), QStringLiteral("profile_id = ?"), {*profileId});
    else
        tables::remove(session, schema::proxyGroups(), QStringLiteral("1"));
    tables::putAll(session, schema::proxyGroups(), rows);
}
