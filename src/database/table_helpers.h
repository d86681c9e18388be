#pragma once
// Writes shared by every table: insert-or-update, replacing a set of rows,
// deleting and counting. They run on the database thread, inside the caller's
// transaction when there is one.

#include "database/schema.h"
#include "database/sql_session.h"

namespace tables {

// "INSERT ... ON CONFLICT (key) DO UPDATE SET every other column". An update
// never deletes the row, so rows that refer to it stay.
const QString &upsertStatement(const TableInfo &table);

// Inserts the row or updates every column of the row with the same key;
// returns the row id of the written row (also for the update branch).
qint64 put(SqlSession &session, const TableInfo &table, const QVariantList &values);
// The same for many rows, without reading row ids back.
void putAll(SqlSession &session, const TableInfo &table, const QList<QVariantList> &rows);
// Deletes the rows matching where (SQL after WHERE); returns their number.
qint64 remove(SqlSession &session, const TableInfo &table, const QString &where, const QVariantList &binds = {});
// Deletes the rows whose key is not among keys.
qint64 removeAllBut(SqlSession &session, const TableInfo &table, const QVariantList &keys);
qint64 count(SqlSession &session, const TableInfo &table);

// A JSON array text of the values, bound to json_each() for set tests of any size.
QString jsonList(const QVariantList &values);

} // namespace tables
