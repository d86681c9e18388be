#include "db_fixture.h"

#include "database/record_converters.h"
#include "database/scripts_dao.h"

// A script survives the trip into its row and back through the real table:
// its save time keeps whole seconds, read back as local time.
TEST_F(DatabaseTest, ScriptRowsRoundTripThroughTheTable)
{
    open();
    Script script;
    script.id = 42;
    script.label = QStringLiteral("rewrite");
    script.lastUpdateTime = DateTime::fromMillisecondsSinceEpoch(1700000000000LL);
    Script unnamed; // a null label is stored as '' in the NOT NULL column
    unnamed.id = 43;
    unnamed.lastUpdateTime = DateTime::fromMillisecondsSinceEpoch(1700000000999LL, true);

    wait(db->scriptsDao().put(toRawScript(script)));
    wait(db->scriptsDao().put(toRawScript(unnamed)));
    const QList<RawScript> rows = wait(db->scriptsDao().all().get());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(toScript(rows[0]), script);
    EXPECT_EQ(rows[1].label, QStringLiteral(""));
    EXPECT_EQ(rows[1].lastUpdateTime, 1700000000);
    EXPECT_EQ(toScript(rows[1]).lastUpdateTime, DateTime::fromMillisecondsSinceEpoch(1700000000000LL));
}

TEST(RecordConverters, StoredSecondsRoundDownAlsoBeforeNineteenSeventy)
{
    struct Case {
        qint64 ms;
        qint64 seconds;
    };
    const Case cases[] = {{0, 0}, {1999, 1}, {-1, -1}, {-1000, -1}, {-1001, -2}};
    for (const Case &c : cases) {
        Script script;
        script.lastUpdateTime = DateTime::fromMillisecondsSinceEpoch(c.ms);
        EXPECT_EQ(toRawScript(script).lastUpdateTime, c.seconds) << c.ms;
    }
}
