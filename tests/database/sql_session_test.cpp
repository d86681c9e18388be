/*
 * Sends values and failing statements through a SqlSession on a real database file and checks what
 * comes back. Both tests take their database from open(), hand lambdas to run() or batch(), and
 * get the result through wait() or the failure text through errorOf(). The second test builds on
 * its own earlier steps: whether an insert passes depends on the keys already in session_keys, so
 * the order of the statements matters.
 */
#include "db_fixture.h"

#include <QDateTime>

// Values go in and come back in the forms the rest of the code reads: whole
// numbers as qlonglong, texts as QString (an empty text stays empty, a null
// QString is NULL), reals as double, bytes as QByteArray, flags as 0/1.
TEST_F(DatabaseTest, SessionValuesKeepTheirStoredForms)
{
    Database &database = open();
    const QByteArray bytes("a\0b", 3);
    // The order of this list ties the test together: value i becomes row i + 1 and is checked at
    // rows[i] and types[i], so a new value goes at the end together with its type.
    const QVariantList in = {qint64(1) << 40, QStringLiteral("héllo ✓ 😀"), QStringLiteral(""), QVariant(QString()), QVariant(),
                             2.5, bytes, true, int(-7), QVariant::fromValue(quint64(18'000'000'000'000'000'000ULL))};
    const auto rows = wait(database.run([in](SqlSession &session) {
        // Column v has no declared type, so SQLite converts nothing on its own and typeof(v) shows
        // the form in which a value was bound.
        session.executeOnce(QStringLiteral("CREATE TABLE session_values (v)"));
        for (const QVariant &value : in)
            session.execute(QStringLiteral("INSERT INTO session_values (v) VALUES (?)"), {value});
        return session.select(QStringLiteral("SELECT v, typeof(v) FROM session_values ORDER BY rowid"));
    }));
    ASSERT_EQ(rows.size(), in.size());
    // The flag true is stored as the integer 1. The last value, 18000000000000000000, ends up as
    // text because it is above the largest signed 64-bit integer, 9223372036854775807.
    const QStringList types = {"integer", "text", "text", "null", "null", "real", "blob", "integer", "integer", "text"};
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][1].toString(), types[i]) << "value " << i;
    EXPECT_EQ(rows[0][0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(rows[0][0].toLongLong(), qint64(1) << 40);
    EXPECT_EQ(rows[1][0].typeId(), QMetaType::QString);
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("héllo ✓ 😀"));
    // A null QString is empty as well, so isEmpty alone could not tell '' from NULL; the isNull
    // check does that.
    EXPECT_FALSE(rows[2][0].toString().isNull());
    EXPECT_TRUE(rows[2][0].toString().isEmpty());
    EXPECT_TRUE(rows[3][0].isNull());
    EXPECT_TRUE(rows[3][0].toString().isNull());
    EXPECT_TRUE(rows[4][0].isNull());
    EXPECT_EQ(rows[5][0].typeId(), QMetaType::Double);
    EXPECT_EQ(rows[5][0].toDouble(), 2.5);
    EXPECT_EQ(rows[6][0].typeId(), QMetaType::QByteArray);
    EXPECT_EQ(rows[6][0].toByteArray(), bytes);
    EXPECT_EQ(rows[7][0].toLongLong(), 1);
    EXPECT_EQ(rows[8][0].toLongLong(), -7);
    EXPECT_EQ(rows[9][0].toString(), QStringLiteral("18000000000000000000"));
    // What another connection reads from the file is the same.
    closeDb();
    // Row ids start at 1, so rowid 2 is the text checked at rows[1].
    EXPECT_EQ(rawValue(path(), QStringLiteral("SELECT v FROM session_values WHERE rowid = 2")).toString(), QStringLiteral("héllo ✓ 😀"));
}

// A failing statement reports SQLite's message and the statement, and the
// session goes on: the same cached statement runs again with other values.
TEST_F(DatabaseTest, SessionErrorsNameTheCauseAndLeaveTheStatementUsable)
{
    Database &database = open();
    wait(database.run([](SqlSession &session) { session.executeOnce(QStringLiteral("CREATE TABLE session_keys (k INTEGER PRIMARY KEY, v TEXT NOT NULL)")); }));
    const QString insert = QStringLiteral("INSERT INTO session_keys (k, v) VALUES (?, ?)");
    wait(database.run([insert](SqlSession &session) { return session.execute(insert, {1, QStringLiteral("one")}); }));

    // Key 1 is taken by the row written above, so this insert breaks the primary key.
    const QString duplicate = errorOf(database.run([insert](SqlSession &session) { return session.execute(insert, {1, QStringLiteral("again")}); }));
    EXPECT_TRUE(duplicate.contains(QStringLiteral("UNIQUE constraint failed: session_keys.k"))) << duplicate.toStdString();
    EXPECT_TRUE(duplicate.contains(insert)) << duplicate.toStdString();
    const QString missing = errorOf(database.run([insert](SqlSession &session) { return session.execute(insert, {2, QVariant()}); }));
    EXPECT_TRUE(missing.contains(QStringLiteral("NOT NULL constraint failed"))) << missing.toStdString();
    const QString syntax = errorOf(database.run([](SqlSession &session) { return session.select(QStringLiteral("SELEC 1")); }));
    EXPECT_TRUE(syntax.contains(QStringLiteral("syntax error"))) << syntax.toStdString();
    // One value for two placeholders is refused, so key 3 never reaches the table.
    const QString count = errorOf(database.run([insert](SqlSession &session) { return session.execute(insert, {3}); }));
    EXPECT_TRUE(count.contains(QStringLiteral("Parameter count mismatch"))) << count.toStdString();

    // A failed write inside a batch rolls the whole batch back.
    const QString batch = errorOf(database.batch([insert](SqlSession &session) {
        // Key 4 is free, so this insert succeeds by itself. The clash on key 1 has to undo it,
        // which the final select shows by finding no key 4.
        session.execute(insert, {4, QStringLiteral("four")});
        return session.execute(insert, {1, QStringLiteral("clash")});
    }));
    EXPECT_FALSE(batch.isEmpty());

    // Key 2 is still free because the insert with a NULL text was refused. The result 1 is the
    // number of rows written.
    EXPECT_EQ(wait(database.run([insert](SqlSession &session) { return session.execute(insert, {2, QStringLiteral("two")}); })), 1);
    const auto rows = wait(database.run([](SqlSession &session) { return session.select(QStringLiteral("SELECT k, v FROM session_keys ORDER BY k")); }));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QVariantList{qlonglong(1), QStringLiteral("one")}));
    EXPECT_EQ(rows[1], (QVariantList{qlonglong(2), QStringLiteral("two")}));
}
