/*
 * Reads and writes rules together with the links that place them. A rule row holds the content;
 * its link row says which profile and scene it belongs to and carries the order key, and a link
 * without a profile makes the rule global. The queries join both tables and differ only in
 * condition and sort order. Writes that touch both tables store rules before links, since a link
 * refers to its rule by id.
 */
#include "database/rules_dao.h"

#include "database/indexing.h"
#include "database/record_converters.h"
#include "database/schema.h"
#include "database/table_helpers.h"

namespace {

// Names both tables because each query joins them: a changed link alters a result just as a
// changed rule does.
const QSet<QString> &ruleTables()
{
    static const QSet<QString> names{QStringLiteral("rules"), QStringLiteral("profile_rule_mapping")};
    return names;
}

// The condition and sort order refer to the link as l, and binds must follow the order of the
// question marks. A rule with two matching links appears twice, one with none not at all.
QList<Rule> readLinkedRules(SqlSession &session, const QString &where, const QString &orderBy, const QVariantList &binds)
{
    const QString sql = QStringLiteral("SELECT %1, l.\"order\" FROM rules INNER JOIN profile_rule_mapping l ON l.rule_id = rules.id "
                                       "WHERE %2 ORDER BY %3")
                            .arg(schema::rules().selectList(), where, orderBy);
    const auto rows = session.select(sql, binds);
    // The order key is selected right after the rule columns, so their count is its index: with
    // eight columns at 0 to 7 it is 8.
    const int orderColumn = int(schema::rules().columns.size());
    QList<Rule> out;
    out.reserve(rows.size());
    for (const auto &row : rows) {
        const QVariant order = row.at(orderColumn);
        out.append(toRule(readRule(row, 0), order.isNull() ? std::nullopt : std::optional<QString>(order.toString())));
    }
    return out;
}

} // namespace

Query<QList<Rule>> RulesDao::query(std::optional<qint64> profileId, std::optional<RuleScene> scene) const
{
    return Query<QList<Rule>>(m_database, ruleTables(), [profileId, scene](SqlSession &session) {
        QString where;
        QVariantList binds;
        // Without a profile the scene argument is not used. With one, an absent scene matches only
        // links whose scene is NULL, not links of any scene.
        if (!profileId) {
            where = QStringLiteral("l.profile_id IS NULL");
        } else {
            where = QStringLiteral("l.profile_id = ? AND ");
            binds.append(*profileId);
            if (scene) {
                where += QStringLiteral("l.scene = ?");
                binds.append(enumName(*scene));
            } else {
                where += QStringLiteral("l.scene IS NULL");
            }
        }
        return readLinkedRules(session, where, QStringLiteral("l.\"order\" ASC"), binds);
    });
}

Query<QList<Rule>> RulesDao::queryAddedRules(qint64 profileId) const
{
    return Query<QList<Rule>>(m_database, ruleTables(), [profileId](SqlSession &session) {
        // Takes the global rules and the profile's added ones, less those it disabled. The CASE
        // gives NULL for the profile's own links, which SQLite sorts before 1, so they lead. With
        // global rules 1 and 2, added rule 3 and rule 2 disabled, the result is 3, 1.
        return readLinkedRules(session,
                               QStringLiteral("(l.profile_id IS NULL OR (l.profile_id = ? AND l.scene = 'added')) AND l.rule_id NOT IN "
                                              "(SELECT rule_id FROM profile_rule_mapping WHERE profile_id = ? AND scene = 'disabled')"),
                               QStringLiteral("CASE WHEN l.profile_id IS NULL THEN 1 END ASC, l.\"order\" ASC"), {profileId, profileId});
    });
}

Query<QList<Rule>> RulesDao::queryProfileCustomRules(qint64 profileId) const
{
    return query(profileId, RuleScene::custom);
}

QCoro::Task<qint64> RulesDao::orderGlobalRule(QString order, qint64 ruleId)
{
    return m_database->run([order, ruleId](SqlSession &session) {
        const qint64 n = session.execute(
            QStringLiteral("UPDATE profile_rule_mapping SET \"order\" = ? WHERE profile_id IS NULL AND rule_id = ? AND scene IS NULL"),
            {order, ruleId});
        if (n > 0)
            session.touch(QStringLiteral("profile_rule_mapping"));
        return n;
    });
}

QCoro::Task<qint64> RulesDao::put(Rule rule)
{
    // The link is always upserted and its row id read back from that
    // statement, never from SQLite's last insert id (not set by an update).
    return m_database->batch([rule](SqlSession &session) {
        // The rule must exist before the link that refers to it. The link has neither profile nor
        // scene, so the rule is stored as a global one.
        tables::put(session, schema::rules(), toValues(toRawRule(rule)));
        return tables::put(session, schema::profileRuleLinks(), toValues(toRawLink(ProfileRuleLink{std::nullopt, rule.id, std::nullopt, rule.order})));
    });
}

QCoro::Task<qint64> RulesDao::delAll(QList<qint64> ids)
{
    return m_database->run([ids](SqlSession &session) {
        QVariantList keys;
        for (qint64 id : ids)
            keys.append(id);
        // The ids travel as one JSON array in a single bound value, so a long list does not run
        // into SQLite's limit on bound parameters.
        return tables::remove(session, schema::rules(), QStringLiteral("id IN (SELECT value FROM json_each(?))"), {tables::jsonList(keys)});
    });
}

QCoro::Task<void> RulesDao::resetOrders()
{
    return m_database->batch([](SqlSession &session) { resetOrdersWith(session); });
}

void RulesDao::restoreWithBatch(SqlSession &session, const QList<Rule> &rules, const QList<ProfileRuleLink> &links)
{
    QList<QVariantList> ruleRows;
    QVariantList ruleIds;
    for (const auto &rule : rules) {
        ruleRows.append(toValues(toRawRule(rule)));
        ruleIds.append(rule.id);
    }
    // Rules come first so that the links stored below find the rules they name.
    tables::putAll(session, schema::rules(), ruleRows);
    tables::removeAllBut(session, schema::rules(), ruleIds);

    const QStringList keys = indexing().generateNKeysBetween(int(links.size()));
    QList<QVariantList> linkRows;
    QVariantList linkIds;
    for (qsizetype i = 0; i < links.size(); ++i) {
        // The key follows the position in the list and replaces the order the link carried.
        const RawProfileRuleLink row = toRawLink(links.at(i), keys.at(i));
        linkRows.append(toValues(row));
        linkIds.append(row.id);
    }
    tables::putAll(session, schema::profileRuleLinks(), linkRows);
    tables::removeAllBut(session, schema::profileRuleLinks(), linkIds);
}

void RulesDao::resetOrdersWith(SqlSession &session)
{
    // All rows are read before the first update, so new keys cannot disturb the sort. Within a
    // scene the highest old key gets the lowest new one: b, c, d are renumbered starting from d.
    // The id settles ties, and one key sequence runs through all scenes and profiles.
    const auto rows = session.select(QStringLiteral("SELECT id FROM profile_rule_mapping ORDER BY scene ASC, \"order\" DESC, id DESC"));
    const QStringList keys = indexing().generateNKeysBetween(int(rows.size()));
    const QString update = QStringLiteral("UPDATE profile_rule_mapping SET \"order\" = ? WHERE id = ?");
    for (qsizetype i = 0; i < rows.size(); ++i)
        session.execute(update, {keys.at(i), rows.at(i).value(0)});
    if (!rows.isEmpty())
        session.touch(QStringLiteral("profile_rule_mapping"));
}
