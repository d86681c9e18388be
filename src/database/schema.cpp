/*
 * Describes the database as data and turns that description into SQL text. Four small helpers
 * build column entries, one function per table holds them in a static TableInfo, and the TableInfo
 * methods at the end render the CREATE TABLE text, single column definitions and select lists from
 * them. Since these all read the same column list, its order is also the order of values in a
 * selected row. Nothing here runs SQL; callers execute the strings.
 */
#include "database/schema.h"

namespace schema {

// Needed for column names such as order, which is an SQL keyword and would be a syntax error
// unquoted. The name goes in as it stands, so it must not contain a double quote.
QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

namespace {

ColumnInfo integer(const char *name, bool notNull) { return {QString::fromLatin1(name), QStringLiteral("INTEGER"), notNull, {}}; }
ColumnInfo text(const char *name, bool notNull) { return {QString::fromLatin1(name), QStringLiteral("TEXT"), notNull, {}}; }
// Flags are stored as integers limited to 0 and 1. In a nullable column NULL passes too, because
// SQLite rejects a row only when a CHECK is false, not when it is NULL.
ColumnInfo boolean(const char *name, bool notNull, const char *defaultClause = nullptr)
{
    const QString n = QString::fromLatin1(name);
    QString extra = QStringLiteral("CHECK (") + quoted(n) + QStringLiteral(" IN (0, 1))");
    // The default goes before the check: for src the extra becomes DEFAULT 0 CHECK ("src" IN (0,
    // 1)). A non-null default also matters for ALTER TABLE, where SQLite refuses to add a NOT NULL
    // column without one.
    if (defaultClause)
        extra = QString::fromLatin1(defaultClause) + QLatin1Char(' ') + extra;
    return {n, QStringLiteral("INTEGER"), notNull, extra};
}
// The parent must have an id column, and its name is written unquoted. SQLite carries out the
// cascade only while foreign keys are enabled on the connection. SqlSession keeps its own list of
// the tables that cascades reach, so a new reference here needs an entry there as well.
ColumnInfo reference(const char *name, bool notNull, const char *parent)
{
    return {QString::fromLatin1(name), QStringLiteral("INTEGER"), notNull,
            QStringLiteral("REFERENCES %1 (id) ON DELETE CASCADE").arg(QLatin1String(parent))};
}

} // namespace

const TableInfo &profiles()
{
    // Built on the first call and kept for the run, so the references and pointers handed out stay
    // valid.
    static const TableInfo table{QStringLiteral("profiles"),
                                 {
                                     integer("id", true),
                                     text("label", true),
                                     text("current_group_name", false),
                                     text("url", true),
                                     integer("last_update_date", false),
                                     text("overwrite_type", true),
                                     integer("script_id", false),
                                     text("match_target", false),
                                     integer("auto_update_duration_millis", true),
                                     text("subscription_info", false),
                                     boolean("auto_update", true),
                                     text("selected_map", true),
                                     text("unfold_set", true),
                                     integer("order", false),
                                 },
                                 QStringLiteral("id")};
    return table;
}

const TableInfo &scripts()
{
    static const TableInfo table{QStringLiteral("scripts"),
                                 {integer("id", true), text("label", true), integer("last_update_time", true)},
                                 QStringLiteral("id")};
    return table;
}

// Holds only the content of a rule. Its place and scope are in profile_rule_mapping, so one rule
// can have several links, each with its own order key.
const TableInfo &rules()
{
    static const TableInfo table{QStringLiteral("rules"),
                                 {
                                     integer("id", true),
                                     text("rule_action", true),
                                     text("content", false),
                                     text("rule_target", false),
                                     text("rule_provider", false),
                                     text("sub_rule", false),
                                     boolean("no_resolve", true, "DEFAULT 0"),
                                     boolean("src", true, "DEFAULT 0"),
                                 },
                                 QStringLiteral("id")};
    return table;
}

const TableInfo &profileRuleLinks()
{
    // A null profile_id marks a global link; foreign keys let NULL through. The id is text, so
    // unlike the integer ids of the other tables it does not stand in for SQLite's row id.
    static const TableInfo table{QStringLiteral("profile_rule_mapping"),
                                 {
                                     text("id", true),
                                     reference("profile_id", false, "profiles"),
                                     reference("rule_id", true, "rules"),
                                     text("scene", false),
                                     text("order", false),
                                 },
                                 QStringLiteral("id")};
    return table;
}

const TableInfo &proxyGroups()
{
    static const TableInfo table{QStringLiteral("proxy_groups"),
                                 {
                                     integer("id", true),
                                     reference("profile_id", false, "profiles"),
                                     text("name", true),
                                     text("type", true),
                                     text("proxies", false),
                                     text("use", false),
                                     text("url", false),
                                     integer("interval", false),
                                     integer("timeout", false),
                                     integer("max_failed_times", false),
                                     boolean("lazy", false),
                                     boolean("disable_u_d_p", false),
                                     text("filter", false),
                                     text("exclude_filter", false),
                                     text("exclude_type", false),
                                     text("expected_status", false),
                                     boolean("include_all", false),
                                     boolean("include_all_proxies", false),
                                     boolean("include_all_providers", false),
                                     boolean("hidden", false),
                                     text("icon", false),
                                     text("order", false),
                                 },
                                 QStringLiteral("id")};
    return table;
}

const TableInfo &iconRecords()
{
    // The address is the primary key, so there is at most one row for each url.
    static const TableInfo table{QStringLiteral("icon_records"),
                                 {text("url", true), integer("last_accessed", true)},
                                 QStringLiteral("url")};
    return table;
}

const QString &idxRuleTarget()
{
    static const QString sql = QStringLiteral("CREATE INDEX idx_rule_target ON rules (rule_target)");
    return sql;
}
const QString &idxProfileSceneOrder()
{
    // With profile_id and scene fixed, the index entries already lie in order-key sequence, so
    // SQLite can return the links without sorting them.
    static const QString sql = QStringLiteral("CREATE INDEX idx_profile_scene_order ON profile_rule_mapping (profile_id, scene, \"order\")");
    return sql;
}
const QString &idxProfileNameOrder()
{
    static const QString sql = QStringLiteral("CREATE INDEX idx_profile_name_order ON proxy_groups (profile_id, name, \"order\")");
    return sql;
}
const QString &lastAccessedUrl()
{
    // Contains both columns of the table, so a search by last_accessed can get the urls from the
    // index alone.
    static const QString sql = QStringLiteral("CREATE INDEX last_accessed_url ON icon_records (last_accessed, url)");
    return sql;
}

QList<const TableInfo *> allTables()
{
    return {&profiles(), &scripts(), &rules(), &profileRuleLinks(), &proxyGroups(), &iconRecords()};
}

QStringList allSchemaStatements()
{
    QStringList statements;
    for (const TableInfo *table : allTables())
        statements.append(table->createStatement());
    // Indexes follow the tables because CREATE INDEX fails on a missing table. They lack IF NOT
    // EXISTS, so running the whole list again on a complete database fails at the first index.
    statements << idxRuleTarget() << idxProfileSceneOrder() << idxProfileNameOrder() << lastAccessedUrl();
    return statements;
}

} // namespace schema

QString TableInfo::columnDefinition(const QString &column) const
{
    for (const auto &c : columns) {
        if (c.name != column)
            continue;
        // For no_resolve this gives "no_resolve" INTEGER NOT NULL, and the extra clause then
        // follows after a space.
        QString definition = schema::quoted(c.name) + QLatin1Char(' ') + c.type + (c.notNull ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL"));
        if (!c.extra.isEmpty())
            definition += QLatin1Char(' ') + c.extra;
        return definition;
    }
    // An unknown column gives a null string rather than an error.
    return {};
}

QString TableInfo::createStatement() const
{
    QStringList parts;
    for (const auto &c : columns)
        parts.append(columnDefinition(c.name));
    parts.append(QStringLiteral("PRIMARY KEY (") + schema::quoted(primaryKey) + QLatin1Char(')'));
    // A table that already exists is left untouched, so a column added to the lists above reaches
    // an older database only through ALTER TABLE.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + schema::quoted(name) + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString TableInfo::selectList(const QString &alias) const
{
    // With the alias r a column becomes "r"."id", and the query must then give the table that same
    // alias in its FROM clause.
    const QString prefix = schema::quoted(alias.isEmpty() ? name : alias) + QLatin1Char('.');
    QStringList parts;
    for (const auto &c : columns)
        parts.append(prefix + schema::quoted(c.name));
    return parts.join(QStringLiteral(", "));
}

QStringList TableInfo::columnNames() const
{
    QStringList names;
    for (const auto &c : columns)
        names.append(c.name);
    return names;
}
