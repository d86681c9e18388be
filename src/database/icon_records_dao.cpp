/*
 * Keeps the icon_records table by writing an address with its time of use and trimming the oldest
 * rows in the same transaction. Both put methods queue that work on the database thread.
 */
#include "database/icon_records_dao.h"

#include "database/schema.h"
#include "database/table_helpers.h"

#include "foundation/clock.h"

void IconRecordsDao::putWith(SqlSession &session, const IconRecord &record, int rowLimit)
{
    session.transaction([&] {
        tables::put(session, schema::iconRecords(), toValues(record));
        const qint64 count = tables::count(session, schema::iconRecords());
        if (count > rowLimit) {
            // Counted after the write: with a limit of 1000 and 1001 rows, the subquery picks the
            // single row with the oldest time.
            tables::remove(session, schema::iconRecords(),
                           QStringLiteral("url IN (SELECT url FROM icon_records ORDER BY last_accessed ASC LIMIT ?)"),
                           {count - rowLimit});
        }
    });
}

QCoro::Task<void> IconRecordsDao::put(QString url)
{
    // Time and limit are taken at the call, so waiting in the queue does not shift the recorded
    // time.
    const IconRecord record{url, Clock::instance().nowMs()};
    const int limit = m_rowLimit;
    return m_database->run([record, limit](SqlSession &session) { putWith(session, record, limit); });
}

QCoro::Task<void> IconRecordsDao::putIfAbsent(QString url)
{
    const IconRecord record{url, Clock::instance().nowMs()};
    const int limit = m_rowLimit;
    return m_database->run([record, limit](SqlSession &session) {
        // Check and write share one job, so no other job comes between them.
        if (session.select(QStringLiteral("SELECT 1 FROM icon_records WHERE url = ?"), {record.url}).isEmpty())
            putWith(session, record, limit);
    });
}

Query<QList<IconRecord>> IconRecordsDao::all() const
{
    return Query<QList<IconRecord>>(m_database, {schema::iconRecords().name}, [](SqlSession &session) {
        QList<IconRecord> out;
        for (const auto &row : session.select(QStringLiteral("SELECT url, last_accessed FROM icon_records ORDER BY last_accessed ASC, url ASC")))
            out.append(readIconRecord(row, 0));
        return out;
    });
}
