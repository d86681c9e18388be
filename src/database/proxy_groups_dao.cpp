#include "database/proxy_groups_dao.h"

#include "database/indexing.h"
#include "database/schema.h"
#include "database/table_helpers.h"

Query<QList<RawProxyGroup>> ProxyGroupsDao::query(qint64 profileId) const
{
    return Query<QList<RawProxyGroup>>(m_database, {schema::proxyGroups().name}, [profileId](SqlSession &session) {
        const auto rows = session.select(
            QStringLiteral("SELECT %1 FROM proxy_groups WHERE profile_id = ? ORDER BY \"order\" IS NULL, \"order\" ASC")
                .arg(schema::proxyGroups().selectList()),
            {profileId});
        QList<RawProxyGroup> out;
        for (const auto &row : rows)
            out.append(readProxyGroup(row, 0, session.warnings()));
        return out;
    });
}

QCoro::Task<void> ProxyGroupsDao::setAll(std::optional<qint64> profileId, QList<RawProxyGroup> groups)
{
    co_await m_database->batch([profileId, groups](SqlSession &session) { setAllWithBatch(session, profileId, groups); });
}

void ProxyGroupsDao::setAllWithBatch(SqlSession &session, std::optional<qint64> profileId, const QList<RawProxyGroup> &groups)
{
    const QStringList keys = indexing().generateNKeysBetween(int(groups.size()));
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        RawProxyGroup group = groups.at(i);
        group.order = keys.at(i);
        if (!group.profileId)
            group.profileId = profileId;
        rows.append(toValues(group));
    }
    if (profileId)
        tables::remove(session, schema::proxyGroups(), QStringLiteral("profile_id = ?"), {*profileId});
    else
        tables::remove(session, schema::proxyGroups(), QStringLiteral("1"));
    tables::putAll(session, schema::proxyGroups(), rows);
}
