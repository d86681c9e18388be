#pragma once
// The tables and indexes of "database.sqlite" and the statements that create
// them.

#include <QString>
#include <QStringList>

struct ColumnInfo {
    QString name;
    QString type;     // "INTEGER" or "TEXT"
    bool notNull = false;
    QString extra;    // DEFAULT, CHECK or REFERENCES clause, already formed
};

struct TableInfo {
    QString name;
    QList<ColumnInfo> columns;
    QString primaryKey;

    QString createStatement() const;
    // The column definition as CREATE TABLE writes it (also used by ALTER TABLE).
    QString columnDefinition(const QString &column) const;
    // "t"."a", "t"."b", ... for a select list; with an alias in place of the name.
    QString selectList(const QString &alias = {}) const;
    QStringList columnNames() const;
};

namespace schema {

constexpr int kSchemaVersion = 4;

const TableInfo &profiles();
const TableInfo &scripts();
const TableInfo &rules();
const TableInfo &profileRuleLinks();
const TableInfo &proxyGroups();
const TableInfo &iconRecords();

const QString &idxRuleTarget();
const QString &idxProfileSceneOrder();
const QString &idxProfileNameOrder();
const QString &lastAccessedUrl();

// The six tables, in creation order.
QList<const TableInfo *> allTables();
// The create statements of all ten entities, tables first, in creation order.
QStringList allSchemaStatements();

// Double-quotes an identifier.
QString quoted(const QString &name);

} // namespace schema
