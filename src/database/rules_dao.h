#pragma once
// Reads and writes of rules and the links that place them: the global list,
// the rules of one profile scene, and the effective added rules of a profile.

#include "database/database.h"

#include "models/profile.h"
#include "models/rule.h"

class RulesDao {
public:
    explicit RulesDao(Database *database) : m_database(database) {}

    // Rules joined to their links, by the link's order key. With no profile:
    // the global links, whatever their scene; with a profile: its links of
    // that scene (no scene matches links without one).
    Query<QList<Rule>> query(std::optional<qint64> profileId = std::nullopt,
                                   std::optional<RuleScene> scene = std::nullopt) const;
    // The rules added to the profile, then the global rules that the profile
    // has not disabled, each group by order key.
    Query<QList<Rule>> queryAddedRules(qint64 profileId) const;
    Query<QList<Rule>> queryProfileCustomRules(qint64 profileId) const;

    // Moves a global rule; returns the number of links changed.
    QCoro::Task<qint64> orderGlobalRule(QString order, qint64 ruleId);
    // Writes a rule and its global link (with the rule's order key) in one
    // transaction; returns the row id of the link.
    QCoro::Task<qint64> put(Rule rule);
    // Deletes the rules (their links go with them); returns their number.
    QCoro::Task<qint64> delAll(QList<qint64> ids);
    // Gives every link a fresh order key, one sequence over all links.
    QCoro::Task<void> resetOrders();

    // Replaces all rules and links; the links get the keys a0, a1, ... in
    // list order.
    static void restoreWithBatch(SqlSession &session, const QList<Rule> &rules, const QList<ProfileRuleLink> &links);
    static void resetOrdersWith(SqlSession &session);

private:
    Database *m_database;
};
