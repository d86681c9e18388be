/*
 * Tests the script and rule cells against a real SQLite file. An edit shows in the cell's list at
 * once, its write ends later, and the stored list then replaces what was shown. Tests therefore
 * check the list straight after a call and use settle() for whatever the database does. Failures
 * come from triggers that abort a statement, and the recorder catches the toasts they lead to.
 * Rule order is kept as text keys, which the later tests follow through inserts, moves and
 * clashes.
 */
#include "providers/database_cells.h"

#include "../database/db_fixture.h"
#include "database/indexing.h"
#include "database/rules_dao.h"
#include "l10n/l10n.h"
#include "providers_fixture.h"
#include "support/test_util.h"

using providers_test::ToastRecorder;

namespace {

Script script(qint64 id, const QString &label)
{
    Script s;
    s.id = id;
    s.label = label;
    // A fixed time, so that two scripts built from the same id and label compare equal, as the
    // lookup test needs.
    s.lastUpdateTime = DateTime::fromMillisecondsSinceEpoch(1700000000000LL);
    return s;
}

// An id of -1 stands for a rule not stored yet; after a put, a test can wait for the list to show
// a different one.
Rule storedRule(const QString &content, qint64 id = -1)
{
    Rule r;
    r.id = id;
    r.ruleAction = RuleAction::DOMAIN_SUFFIX;
    r.content = content;
    r.ruleTarget = QStringLiteral("DIRECT");
    return r;
}

template <typename T>
QStringList texts(const QList<T> &items, QString (*text)(const T &))
{
    QStringList out;
    for (const T &item : items)
        out.append(text(item));
    return out;
}
QString labelOf(const Script &s) { return s.label; }
QString contentOf(const Rule &r) { return r.content.value_or(QString()); }
// A rule without a key shows as a dash, so it still takes its place in the compared list.
QString orderOf(const Rule &r) { return r.order.value_or(QStringLiteral("-")); }

bool settle(const std::function<bool()> &pred) { return testutil::waitUntil(pred, 10000); }

// The cells over a real database file in a temporary folder; failures are
// made by triggers written into the file through a connection of its own.
class StoredListsTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        cells = std::make_unique<DatabaseCells>(open());
        // Waits for the first load, so that a test's edits do not mix with the initial list
        // arriving.
        ASSERT_TRUE(settle([this] { return cells->scripts->isLoaded(); }));
    }
    void TearDown() override
    {
        // The cells go before the database they read and write.
        cells->dispose();
        wait(db->close());
    }

    void sql(const QString &statement) { rawSql(path(), {statement}); }
    int storedCount(const char *table) { return rawValue(path(), QStringLiteral("SELECT count(*) FROM ") + table).toInt(); }
    QStringList labels() { return texts(cells->scripts->list(), labelOf); }

    // Declared before cells and so destroyed after them, which keeps the toast sink valid while
    // they go away.
    ToastRecorder recorder;
    std::unique_ptr<DatabaseCells> cells;
};

} // namespace

TEST_F(StoredListsTest, ScriptsWriteAtOnceAndFollowTheStoredList)
{
    int calls = 0;
    auto sub = cells->scripts->listen([&] { ++calls; });
    cells->scripts->put(script(1, "one"));
    EXPECT_EQ(labels(), QStringList{"one"}); // before the write ends
    EXPECT_EQ(calls, 1);
    cells->scripts->put(script(2, "two"));
    cells->scripts->put(script(1, "uno")); // replaced in place
    EXPECT_EQ(labels(), (QStringList{"uno", "two"}));
    // Three puts leave two rows, as the third reuses id 1. The calls are a lower bound because the
    // stored list may add notifications of its own.
    ASSERT_TRUE(settle([&] { return storedCount("scripts") == 2 && calls >= 3; }));
    EXPECT_TRUE(cells->scripts->isExists("two"));
    EXPECT_FALSE(cells->scripts->isExists("tw"));

    // Deleting an unknown id writes and shows nothing.
    sql("CREATE TRIGGER no_delete BEFORE DELETE ON scripts BEGIN SELECT RAISE(ABORT, 'refused'); END");
    cells->scripts->del(99);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.toasts.isEmpty());
    EXPECT_EQ(labels(), (QStringList{"uno", "two"}));
}

TEST_F(StoredListsTest, AFailedWriteRollsBackOnceButNeverOverANewerEdit)
{
    // Refuses one label only, so good and failing writes can be mixed in one test.
    sql("CREATE TRIGGER refuse_bad BEFORE INSERT ON scripts WHEN NEW.label = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    cells->scripts->put(script(1, "kept"));
    ASSERT_TRUE(settle([&] { return storedCount("scripts") == 1 && labels() == QStringList{"kept"}; }));

    int calls = 0;
    auto sub = cells->scripts->listen([&] { ++calls; });
    cells->scripts->put(script(2, "bad"));
    EXPECT_EQ(labels(), (QStringList{"kept", "bad"}));
    ASSERT_TRUE(settle([&] { return recorder.toasts.size() == 1; }));
    EXPECT_EQ(labels(), QStringList{"kept"});
    // One call for showing the row and one for taking it back.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(recorder.toasts[0].first, MessageLevel::error);
    EXPECT_EQ(recorder.toasts[0].second, appLocalizations().databaseWriteFailedTip());

    // The failing write is followed by a second edit before it ends: the
    // second edit stays, and the stored list then replaces it.
    cells->scripts->put(script(3, "bad"));
    cells->scripts->put(script(4, "later"));
    EXPECT_EQ(labels(), (QStringList{"kept", "bad", "later"}));
    ASSERT_TRUE(settle([&] { return recorder.toasts.size() == 2 && labels() == QStringList{"kept", "later"}; }));
    // Runs what is still queued, so an extra toast for the same failure would show up in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.toasts.size(), 2);
}

TEST_F(StoredListsTest, ScriptLookupWaitsForTheScriptsOnlyWithAnId)
{
    // A second database gives cells that have not loaded yet, unlike the fixture's, which SetUp
    // has already waited for.
    QTemporaryDir otherDir;
    Database other(otherDir.path());
    DatabaseCells fresh(other);
    auto none = fresh.script(std::nullopt);
    // Without an id there is nothing to wait for, so the value is empty and not loading from the
    // start.
    EXPECT_EQ(none->value(), (AsyncValue<std::optional<Script>>{false, std::nullopt}));
    EXPECT_EQ(none->name(), "scriptProvider(null)");
    auto one = fresh.script(5);
    EXPECT_TRUE(one->value().isLoading);
    ASSERT_TRUE(settle([&] { return !one->value().isLoading; }));
    EXPECT_EQ(one->value().data, std::nullopt);
    fresh.scripts->put(script(5, "five"));
    // The lookup follows the optimistic list, before the write ends.
    EXPECT_EQ(one->value().data, script(5, "five"));
    ASSERT_TRUE(settle([&] { return rawValue(other.path(), "SELECT count(*) FROM scripts").toInt() == 1; }));
    fresh.dispose();
    wait(other.close());
}

TEST_F(StoredListsTest, GlobalRulesGetKeysBeforeTheFirstAndMoveBetweenNeighbours)
{
    auto rules = cells->globalRules();
    EXPECT_EQ(rules.get(), cells->globalRules().get()); // one cell while held
    ASSERT_TRUE(settle([&] { return rules->isLoaded(); }));

    rules->put(storedRule("a.com"));
    EXPECT_EQ(texts(rules->list(), orderOf), QStringList{"a0"});
    ASSERT_TRUE(settle([&] { return rules->list().size() == 1 && rules->list()[0].id != -1; }));
    // A new rule goes to the top with a key sorting before the first one: a0, then Zz, then Zy, as
    // capital letters sort before small ones.
    rules->put(storedRule("b.com"));
    EXPECT_EQ(texts(rules->list(), contentOf), (QStringList{"b.com", "a.com"}));
    EXPECT_EQ(texts(rules->list(), orderOf), (QStringList{"Zz", "a0"}));
    rules->put(storedRule("c.com"));
    ASSERT_TRUE(settle([&] { return texts(rules->list(), orderOf) == QStringList({"Zy", "Zz", "a0"}); }));

    // The first rule moved to the end gets a key after the last one; the
    // optimistic list keeps its old key until the stored list arrives.
    rules->order(0, 2);
    // From c, b, a the rule at index 0 goes to index 2, giving b, a, c.
    EXPECT_EQ(texts(rules->list(), contentOf), (QStringList{"b.com", "a.com", "c.com"}));
    EXPECT_EQ(rules->list()[2].order, "Zy");
    // The moved rule now follows the one keyed a0, and a1 is a key after that.
    ASSERT_TRUE(settle([&] { return rules->list()[2].order == QStringLiteral("a1"); }));

    // The cell of a profile's added rules carries the global ones.
    auto added = cells->addedRulesStream(7);
    EXPECT_EQ(added->name(), "addedRulesStreamProvider(7)");
    ASSERT_TRUE(settle([&] { return added->list().size() == 3; }));
}

TEST_F(StoredListsTest, RuleKeyErrorsChangeNothingAndFailedDeletesRollBack)
{
    auto rules = cells->globalRules();
    ASSERT_TRUE(settle([&] { return rules->isLoaded(); }));
    for (const char *content : {"a.com", "b.com", "c.com"})
        rules->put(storedRule(QString::fromLatin1(content)));
    // Each put lands on top, so c.com, the last one, is first with Zy.
    ASSERT_TRUE(settle([&] { return rules->list().size() == 3 && rules->list()[0].order == QStringLiteral("Zy"); }));

    ASSERT_TRUE(settle([&] { return storedCount("rules") == 3; }));

    // Two neighbours with equal keys: no key fits between them.
    for (const Rule &r : QList<Rule>(rules->list()))
        wait(db->rulesDao().orderGlobalRule(QStringLiteral("a0"), r.id));
    // The keys were written past the cell, so it has to pick them up from the stored list first.
    ASSERT_TRUE(settle([&] { return texts(rules->list(), orderOf).count("a0") == 3; }));
    const auto before = rules->value();
    // The rule would land between two others that are both keyed a0. The error must come before
    // the list is touched, which the next check confirms.
    EXPECT_ANY_THROW(rules->order(0, 1));
    EXPECT_EQ(rules->value(), before);

    sql("CREATE TRIGGER keep_rules BEFORE DELETE ON rules BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const qint64 first = rules->list()[0].id;
    rules->delAll({first});
    EXPECT_EQ(rules->list().size(), 2);
    ASSERT_TRUE(settle([&] { return recorder.toasts.size() == 1; }));
    // The refused delete showed two rules for a while; the rollback brings back the full list of
    // three.
    EXPECT_EQ(rules->list(), *before);
}
