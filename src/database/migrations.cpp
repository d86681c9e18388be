/*
 * Brings a database file to the current schema when it is opened. open() reads the stored version,
 * creates everything for version 0 or runs the upgrade steps one after another, then removes
 * orphaned rows and turns foreign keys on. Each step commits together with its version number, so
 * an interrupted upgrade resumes at the step that did not finish. The steps share helpers that
 * look at the tables and columns really present, which lets them cope with half-converted files.
 */
#include "database/migrations.h"

#include "database/rules_dao.h"
#include "database/schema.h"
#include "database/stored_values.h"

#include "models/rule.h"

#include <iterator>

namespace migration {

namespace {

// Keeps NULL apart from an empty text; migrationNullable turns the missing value back into NULL on
// writing.
std::optional<QString> migrationOptText(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}
QVariant migrationNullable(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }
// NULL and '' count alike when deciding whether a stored value needs filling in.
bool isEmpty(const std::optional<QString> &v) { return !v || v->isEmpty(); }

void setUserVersion(SqlSession &session, int version)
{
    session.executeOnce(QStringLiteral("PRAGMA user_version = %1;").arg(version));
}

void createAll(SqlSession &session)
{
    for (const QString &statement : schema::allSchemaStatements())
        session.executeOnce(statement);
    for (const TableInfo *table : schema::allTables())
        session.touch(table->name);
}

void upgradeFrom1(SqlSession &session)
{
    session.executeOnce(schema::proxyGroups().createStatement());
    session.executeOnce(schema::iconRecords().createStatement());
    // While the rules table still has its legacy column, this pass repairs just the link scenes.
    // The second pass, after migrateRules, can repair the rules themselves.
    sanitizeLegacyRuleData(session);
    migrateRules(session);
    sanitizeLegacyRuleData(session);
    // Last, so that the orders are reset for the rows that remain after the cleaning.
    RulesDao::resetOrdersWith(session);
}

void upgradeFrom2(SqlSession &session)
{
    // A file that started at version 1 passes through here too.
    sanitizeLegacyRuleData(session);
    RulesDao::resetOrdersWith(session);
}

void upgradeFrom3(SqlSession &session) { addColumnIfMissing(session, QStringLiteral("profiles"), QStringLiteral("match_target")); }

// Links and groups whose profile or rule no longer exists, left by releases
// that did not enforce foreign keys. They would otherwise pass to a later
// profile created under the same id.
void deleteOrphans(SqlSession &session)
{
    if (!tableExists(session, QStringLiteral("profile_rule_mapping")))
        return;
    // The NULL test matters when profiles is empty: SQLite then takes NULL NOT IN (...) as true,
    // and the links of global rules would be deleted.
    const qint64 links = session.execute(QStringLiteral(
        "DELETE FROM profile_rule_mapping WHERE rule_id NOT IN (SELECT id FROM rules) "
        "OR (profile_id IS NOT NULL AND profile_id NOT IN (SELECT id FROM profiles))"));
    const qint64 groups = session.execute(QStringLiteral(
        "DELETE FROM proxy_groups WHERE profile_id IS NOT NULL AND profile_id NOT IN (SELECT id FROM profiles)"));
    if (links > 0)
        session.touch(QStringLiteral("profile_rule_mapping"));
    if (groups > 0)
        session.touch(QStringLiteral("proxy_groups"));
}

} // namespace

// SQLite reports 0 for a file in which no version was set, which open() takes as a new database.
int userVersion(SqlSession &session)
{
    const auto rows = session.select(QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

bool tableExists(SqlSession &session, const QString &table)
{
    // The type test keeps an index or view of the same name from counting as a table.
    return !session.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ? LIMIT 1"),
                           {QStringLiteral("table"), table})
                .isEmpty();
}

QStringList columnNames(SqlSession &session, const QString &table)
{
    QStringList names;
    for (const auto &row : session.select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        names.append(row.value(0).toString());
    return names;
}

bool columnExists(SqlSession &session, const QString &table, const QString &column)
{
    return columnNames(session, table).contains(column);
}

void addColumnIfMissing(SqlSession &session, const QString &table, const QString &column)
{
    if (columnExists(session, table, column))
        return;
    // The definition comes from the current schema, so an upgraded file gets the same column as a
    // new one. A table the schema does not list is left alone without an error.
    for (const TableInfo *info : schema::allTables()) {
        if (info->name == table) {
            session.executeOnce(QStringLiteral("ALTER TABLE ") + schema::quoted(table) + QStringLiteral(" ADD COLUMN ") +
                                info->columnDefinition(column));
            session.touch(table);
            return;
        }
    }
}

void migrateRules(SqlSession &session)
{
    const QStringList existing = columnNames(session, QStringLiteral("rules"));
    // No columns means no table, so there is nothing to convert and the current form is created
    // directly.
    if (existing.isEmpty()) {
        session.executeOnce(schema::rules().createStatement());
        return;
    }
    // A file whose earlier, unguarded upgrade stopped part-way still has the
    // legacy column: finish it rather than call it done.
    if (existing.contains(QStringLiteral("rule_action")) && !existing.contains(QStringLiteral("value")))
        return;
    // SQLite adds a NOT NULL column just when it has a default other than NULL, hence the defaults
    // on the three required columns.
    const QList<std::pair<QString, QString>> added = {
        // The empty default is written as '' so it never depends on SQLite
        // reading "" as a text.
        {QStringLiteral("rule_action"), QStringLiteral("rule_action TEXT NOT NULL DEFAULT ''")},
        {QStringLiteral("content"), QStringLiteral("content TEXT")},
        {QStringLiteral("rule_target"), QStringLiteral("rule_target TEXT")},
        {QStringLiteral("rule_provider"), QStringLiteral("rule_provider TEXT")},
        {QStringLiteral("sub_rule"), QStringLiteral("sub_rule TEXT")},
        {QStringLiteral("no_resolve"), QStringLiteral("no_resolve INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("src"), QStringLiteral("src INTEGER NOT NULL DEFAULT 0")},
    };
    for (const auto &[name, definition] : added) {
        // A half-converted file may already have some of the columns, and adding one twice would
        // fail.
        if (!existing.contains(name))
            session.executeOnce(QStringLiteral("ALTER TABLE rules ADD COLUMN ") + definition);
    }
    const auto rows = session.select(QStringLiteral("SELECT id, value FROM rules"));
    const QString update = QStringLiteral(
        "UPDATE rules SET rule_action = ?, content = ?, rule_target = ?, rule_provider = ?, sub_rule = ?, no_resolve = ?, "
        "src = ? WHERE id = ?");
    for (const auto &row : rows) {
        // The old table kept a whole rule as one text; the parser splits it and the parts go into
        // their own columns under the same id.
        const Rule rule = Rule::parse(row.value(1).toString(), row.value(0).toLongLong());
        session.execute(update, {enumName(rule.ruleAction), migrationNullable(rule.content), migrationNullable(rule.ruleTarget),
                                 migrationNullable(rule.ruleProvider), migrationNullable(rule.subRule), rule.noResolve ? 1 : 0,
                                 rule.src ? 1 : 0, row.value(0)});
    }
    // Must follow the loop, which reads this column. Its absence is also what the check at the top
    // takes as proof of a finished conversion.
    session.executeOnce(QStringLiteral("ALTER TABLE rules DROP COLUMN value"));
    session.executeOnce(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_rule_target ON rules (rule_target)"));
    session.touch(QStringLiteral("rules"));
}

void sanitizeLegacyRuleData(SqlSession &session)
{
    if (tableExists(session, QStringLiteral("profile_rule_mapping")) &&
        columnExists(session, QStringLiteral("profile_rule_mapping"), QStringLiteral("scene"))) {
        // An unknown scene becomes NULL and the link itself stays.
        const qint64 n = session.execute(QStringLiteral(
            "UPDATE profile_rule_mapping SET scene = NULL WHERE scene IS NOT NULL AND scene NOT IN ('added', 'disabled', 'custom')"));
        if (n > 0)
            session.touch(QStringLiteral("profile_rule_mapping"));
    }
    // A rules table still in its legacy form (or half converted by an older
    // release) is left to migrateRules.
    const QStringList ruleColumns = columnNames(session, QStringLiteral("rules"));
    // Also ends here when there is no rules table, since its column list is empty.
    if (!ruleColumns.contains(QStringLiteral("rule_action")) || ruleColumns.contains(QStringLiteral("value")))
        return;
    const auto rows = session.select(QStringLiteral("SELECT id, rule_action, content, rule_target, rule_provider, sub_rule FROM rules"));
    const QString update = QStringLiteral(
        "UPDATE rules SET rule_action = ?, content = ?, rule_target = ?, rule_provider = ?, sub_rule = ? WHERE id = ?");
    QVariantList removed;
    for (const auto &row : rows) {
        const QString storedAction = row.value(1).toString();
        const auto storedContent = migrationOptText(row.value(2));
        const auto storedTarget = migrationOptText(row.value(3));
        const auto provider = migrationOptText(row.value(4));
        const auto storedSubRule = migrationOptText(row.value(5));
        const StoredRuleAction parsed = parseStoredRuleAction(storedAction);
        const bool subRuleAction = parsed.action == RuleAction::SUB_RULE;
        // A value in its own column wins; what was parsed from the action text just fills gaps.
        const auto content = !isEmpty(storedContent) ? storedContent : parsed.content;
        // For a SUB_RULE the parsed target names the sub-rule: with both columns empty and a
        // parsed target "x", sub_rule becomes "x" and rule_target NULL.
        const auto target = !isEmpty(storedTarget) ? storedTarget : (subRuleAction ? std::nullopt : parsed.target);
        const auto subRule = !isEmpty(storedSubRule) ? storedSubRule : (subRuleAction ? parsed.target : storedSubRule);
        // Unchanged rows are not written, so the table is not reported as touched on their
        // account. '' and NULL differ here, so replacing one by the other is written.
        if (storedAction != enumName(parsed.action) || storedContent != content || storedTarget != target ||
            storedSubRule != subRule) {
            session.execute(update, {enumName(parsed.action), migrationNullable(content), migrationNullable(target),
                                     migrationNullable(provider), migrationNullable(subRule), row.value(0)});
            session.touch(QStringLiteral("rules"));
        }
        // Judged by the repaired values, so a rule whose missing parts were recovered above is
        // kept.
        Rule rule;
        rule.ruleAction = parsed.action;
        rule.content = content;
        rule.ruleTarget = target;
        rule.ruleProvider = provider;
        rule.subRule = subRule;
        if (!RuleExt::isInjectable(rule))
            removed.append(row.value(0));
    }
    for (const auto &id : removed) {
        // Links go before their rule, so the order also holds where foreign keys are enforced.
        session.execute(QStringLiteral("DELETE FROM profile_rule_mapping WHERE rule_id = ?"), {id});
        session.execute(QStringLiteral("DELETE FROM rules WHERE id = ?"), {id});
    }
    if (!removed.isEmpty()) {
        session.touch(QStringLiteral("rules"));
        session.touch(QStringLiteral("profile_rule_mapping"));
    }
}

// Throws DatabaseException for a version it cannot handle. The checks come before the first
// transaction, so such a file is not changed.
bool open(SqlSession &session, bool sanitizeOnce)
{
    // Foreign keys stay off while old files are reshaped; they are switched on
    // below, once the file is at the current version.
    session.executeOnce(QStringLiteral("PRAGMA foreign_keys = OFF"));
    const int stored = userVersion(session);
    if (stored > schema::kSchemaVersion) {
        throw DatabaseException(QStringLiteral("The database file has schema version %1, but this version of the program "
                                               "only knows versions up to %2; it was written by a newer release and is left untouched")
                                    .arg(stored)
                                    .arg(schema::kSchemaVersion));
    }
    // user_version is a signed 32-bit field: a negative value was never
    // written by any release and means the header is damaged.
    if (stored < 0) {
        throw DatabaseException(QStringLiteral("Cannot open the database file: it is damaged (schema version %1 is not a valid "
                                               "version); the file is left untouched")
                                    .arg(stored));
    }
    if (stored == 0) {
        session.transaction([&] {
            createAll(session);
            setUserVersion(session, schema::kSchemaVersion);
        });
    } else {
        using Step = void (*)(SqlSession &);
        // Indexed by the old version less one: a file at version 2 runs steps[1] and then
        // steps[2].
        constexpr Step steps[] = {upgradeFrom1, upgradeFrom2, upgradeFrom3};
        // Raising kSchemaVersion without adding a step stops the build here, instead of letting
        // the loop read past the table.
        static_assert(std::size(steps) == schema::kSchemaVersion - 1, "one upgrade step per older version");
        for (int from = stored; from < schema::kSchemaVersion; ++from) {
            // One transaction per step: if the step from 2 fails, the file stays a valid version 2
            // and the next opening tries that step again.
            session.transaction([&] {
                steps[from - 1](session);
                setUserVersion(session, from + 1);
            });
        }
    }
    // Runs for new and current files as well, so orphans are looked for at each opening.
    session.transaction([&] {
        if (sanitizeOnce)
            sanitizeLegacyRuleData(session);
        deleteOrphans(session);
    });
    // SQLite ignores this switch inside a transaction, so it stands after the last one. Switching
    // it on does not check existing rows, which is why the orphans had to go first.
    session.executeOnce(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Nothing could have read the file before it was opened: no watcher needs
    // to hear about what opening changed.
    session.takeTouched();
    // Reached after the cleaning has committed, so true means that the one-time pass was done in
    // this call.
    return sanitizeOnce;
}

} // namespace migration
