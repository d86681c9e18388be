/*
 * Builds and runs the SQL that tables share, working from a TableInfo's name, columns and primary
 * key. Row values are bound by position, so they have to follow the order of table.columns. A
 * write reports its table through session.touch after the statement has run, and a delete that
 * matched nothing or an empty batch reports nothing.
 */
#include "database/table_helpers.h"

#include "foundation/json.h"

#include <QHash>
#include <QMutex>

namespace tables {

const QString &upsertStatement(const TableInfo &table)
{
    static QMutex mutex;
    static QHash<QString, QString> statements;
    QMutexLocker lock(&mutex);
    // The cache is keyed by table name alone, so the columns are read on the first call for a name
    // and not again.
    auto it = statements.find(table.name);
    if (it == statements.end()) {
        QStringList names;
        QStringList marks;
        QStringList updates;
        for (const auto &column : table.columns) {
            names.append(schema::quoted(column.name));
            marks.append(QStringLiteral("?"));
            // The key is left out of the SET list because the conflict already means it is equal.
            // For key id and column name, only name is set, from the row that could not be
            // inserted (excluded).
            if (column.name != table.primaryKey)
                updates.append(schema::quoted(column.name) + QStringLiteral(" = excluded.") + schema::quoted(column.name));
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) DO UPDATE SET %5")
                                .arg(schema::quoted(table.name), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                                     schema::quoted(table.primaryKey), updates.join(QStringLiteral(", ")));
        it = statements.insert(table.name, sql);
    }
    return *it;
}

qint64 put(SqlSession &session, const TableInfo &table, const QVariantList &values)
{
    // RETURNING gives the row id in both branches; SQLite's last insert id does not change when an
    // upsert updates.
    const auto rows = session.select(upsertStatement(table) + QStringLiteral(" RETURNING rowid"), values);
    session.touch(table.name);
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

void putAll(SqlSession &session, const TableInfo &table, const QList<QVariantList> &rows)
{
    const QString &sql = upsertStatement(table);
    for (const auto &values : rows)
        session.execute(sql, values);
    if (!rows.isEmpty())
        session.touch(table.name);
}

qint64 remove(SqlSession &session, const TableInfo &table, const QString &where, const QVariantList &binds)
{
    const qint64 n = session.execute(QStringLiteral("DELETE FROM ") + schema::quoted(table.name) + QStringLiteral(" WHERE ") + where, binds);
    if (n > 0)
        session.touch(table.name);
    return n;
}

qint64 removeAllBut(SqlSession &session, const TableInfo &table, const QVariantList &keys)
{
    // With no keys the set is empty, NOT IN holds for every row and the whole table is emptied.
    return remove(session, table, schema::quoted(table.primaryKey) + QStringLiteral(" NOT IN (SELECT value FROM json_each(?))"),
                  {jsonList(keys)});
}

qint64 count(SqlSession &session, const TableInfo &table)
{
    const auto rows = session.select(QStringLiteral("SELECT COUNT(*) FROM ") + schema::quoted(table.name));
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

QString jsonList(const QVariantList &values)
{
    Json array = Json::array();
    for (const auto &value : values) {
        // Strings stay text and other values become integers, so json_each hands them back in
        // those types; a value that can't be converted becomes 0.
        if (value.typeId() == QMetaType::QString)
            array.push_back(value.toString().toStdString());
        else
            array.push_back(value.toLongLong());
    }
    return json::dump(array);
}

} // namespace tables
