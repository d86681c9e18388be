// Writing and listing 50,000 rules with their links in the local database.
// The work runs on the database thread, so times are wall-clock times.
// Beside each, the floor: plain sqlite3 running the same statements over the
// same rows (prepared once, values already in plain C++ form) on a database
// file the app created, so the figures read as ratios. Each benchmark runs
// five times, interleaved with the others; the end prints the medians of the
// app against sqlite3.

#include "database/database.h"
#include "database/indexing.h"
#include "database/record_converters.h"
#include "database/rows.h"
#include "database/rules_dao.h"
#include "database/table_helpers.h"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

// Times inserting and listing one generated rule set along two paths: through the app's Database
// and RulesDao, and through the sqlite3 C API on a file that Database has set up. plainRestore
// does the conversion to plain cells before the clock starts, so the sqlite3 insert is timed for
// its statements alone. blockOn carries the app's coroutines to their end on the event loop, which
// needs the application object main creates first. Each run's RunClock leaves its seconds per
// iteration in runSeconds, and printDatabaseComparison pairs the two sides by name once the runs
// are over.
constexpr int kRules = 50000;

// Seconds per iteration of every run, by benchmark, for the comparison.
std::map<std::string, std::vector<double>> &runSeconds()
{
    // Built on the first call and then shared by the RunClock destructors and the final
    // comparison. It has no lock, as the benchmarks here register no extra threads.
    static std::map<std::string, std::vector<double>> seconds;
    return seconds;
}

// Times the timed parts of one benchmark run (wall clock, pauses left out).
class RunClock {
public:
    // Only the pointer is kept, so the name must outlive the clock; the callers pass string
    // literals.
    explicit RunClock(const char *name) : m_name(name) {}
    ~RunClock()
    {
        // A run that never reached stop() records nothing, which also keeps the division away from
        // zero. Three iterations totalling 1.2e9 ns are stored as 0.4 seconds.
        if (m_iterations > 0)
            runSeconds()[m_name].push_back(double(m_total) / 1e9 / double(m_iterations));
    }
    void start() { m_timer.start(); }
    void stop()
    {
        // Counts from the latest start(), so the two must be called in pairs, once per iteration.
        m_total += m_timer.nsecsElapsed();
        ++m_iterations;
    }

private:
    const char *m_name;
    QElapsedTimer m_timer;
    qint64 m_total = 0;
    int m_iterations = 0;
};

// Runs a task to its end while turning the event loop, then returns its value or rethrows its
// error here. There is no time limit: the call lasts as long as the task does.
template <typename T>
T blockOn(QCoro::Task<T> task)
{
    // An optional cannot hold void, so a bool takes its place for tasks without a value.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    // The coroutine refers to this function's locals, captures included. That holds because the
    // loop below is left only after done is set, when the body no longer touches them.
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            // Kept rather than thrown from the coroutine, so that done is still set and the
            // waiting loop ends.
            error = std::current_exception();
        }
        done = true;
    };
    // The coroutine starts right here and runs to its first suspension; a task that never suspends
    // leaves done set before the loop is reached.
    auto running = runner();
    // Sleeps until an event arrives instead of spinning, so the waiting thread takes little
    // processor time from the database thread.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

QList<Rule> makeRules()
{
    QList<Rule> rules;
    rules.reserve(kRules);
    for (int i = 0; i < kRules; ++i) {
        Rule rule;
        // Consecutive ids keep the rules distinct, so no upsert meets a row from the same batch.
        rule.id = 1'000'000'000'000LL + i;
        rule.ruleAction = RuleAction::DOMAIN_SUFFIX;
        rule.content = QStringLiteral("host%1.example.com").arg(i);
        rule.ruleTarget = QStringLiteral("Proxy");
        rules.append(rule);
    }
    return rules;
}

// Makes one link per rule, in the rules' order. The links name no profile, which is what the list
// query selects with profile_id IS NULL.
QList<ProfileRuleLink> globalLinks(const QList<Rule> &rules)
{
    QList<ProfileRuleLink> links;
    links.reserve(rules.size());
    for (const auto &rule : rules)
        links.append(ProfileRuleLink{std::nullopt, rule.id, std::nullopt, std::nullopt});
    return links;
}

void BM_InsertRulesWithLinks(benchmark::State &state)
{
    const QList<Rule> rules = makeRules();
    const QList<ProfileRuleLink> links = globalLinks(rules);
    RunClock clock("insert app");
    for (auto _ : state) {
        // Every iteration gets a new directory and database, so the rows are inserted and never
        // overwrite those of the iteration before. Setting this up stays out of the time.
        state.PauseTiming();
        QTemporaryDir dir;
        Database database(dir.path());
        blockOn(database.rulesDao().query().get()); // open and create first
        state.ResumeTiming();
        clock.start();
        // The lambda holds its own copies of the lists because it runs on another thread; QList
        // shares its data, so the copies do not duplicate 50,000 elements.
        blockOn(database.batch([rules, links](SqlSession &session) { RulesDao::restoreWithBatch(session, rules, links); }));
        clock.stop();
    }
    state.SetItemsProcessed(state.iterations() * kRules);
}
// Real time is needed because the processor time of the calling thread would miss the work done on
// the database thread.
BENCHMARK(BM_InsertRulesWithLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ListRulesWithLinks(benchmark::State &state)
{
    QTemporaryDir dir;
    Database database(dir.path());
    const QList<Rule> rules = makeRules();
    const QList<ProfileRuleLink> links = globalLinks(rules);
    // Filled once, before the clock exists; the iterations only read.
    blockOn(database.batch([rules, links](SqlSession &session) { RulesDao::restoreWithBatch(session, rules, links); }));
    RunClock clock("list app");
    for (auto _ : state) {
        clock.start();
        qsizetype count = 0;
        {
            const QList<Rule> listed = blockOn(database.rulesDao().query().get());
            count = listed.size();
        } // freeing the list is part of the work
        clock.stop();
        // A short or doubled result would make the time meaningless, so the run is reported as an
        // error.
        if (count != kRules)
            state.SkipWithError("wrong number of rules");
    }
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_ListRulesWithLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One bound value in plain form.
using Cell = std::variant<std::monostate, std::int64_t, std::string>;
using PlainRow = std::vector<Cell>;

std::vector<PlainRow> plainRows(const QList<QVariantList> &rows)
{
    std::vector<PlainRow> out;
    out.reserve(static_cast<std::size_t>(rows.size()));
    for (const auto &values : rows) {
        PlainRow row;
        for (const QVariant &value : values) {
            // Null is tested first, since toLongLong() would turn it into 0. What is neither null
            // nor text becomes an integer, so a bool is bound as 0 or 1.
            if (value.isNull())
                row.emplace_back(std::monostate{});
            else if (value.typeId() == QMetaType::QString)
                row.emplace_back(value.toString().toStdString());
            else
                row.emplace_back(static_cast<std::int64_t>(value.toLongLong()));
        }
        out.push_back(std::move(row));
    }
    return out;
}

// The statements and rows RulesDao::restoreWithBatch writes, in plain form.
struct PlainRestore {
    std::string ruleUpsert;
    std::string linkUpsert;
    std::string ruleDelete;
    std::string linkDelete;
    std::vector<PlainRow> rules;
    std::vector<PlainRow> links;
    // All ids as one JSON list, bound as the single parameter of the matching delete statement.
    std::string ruleIds;
    std::string linkIds;
};

PlainRestore plainRestore(const QList<Rule> &rules, const QList<ProfileRuleLink> &links)
{
    PlainRestore out;
    out.ruleUpsert = tables::upsertStatement(schema::rules()).toStdString();
    out.linkUpsert = tables::upsertStatement(schema::profileRuleLinks()).toStdString();
    // Removes the rows that are not part of the restored set. Passing the ids through json_each
    // needs one parameter, where one per id would exceed SQLite's default limit for 50,000 rules.
    // On a fresh file it finds nothing to delete but still does the lookup.
    out.ruleDelete = "DELETE FROM \"rules\" WHERE \"id\" NOT IN (SELECT value FROM json_each(?))";
    out.linkDelete = "DELETE FROM \"profile_rule_mapping\" WHERE \"id\" NOT IN (SELECT value FROM json_each(?))";
    QList<QVariantList> ruleRows;
    QVariantList ruleIds;
    for (const auto &rule : rules) {
        ruleRows.append(toValues(toRawRule(rule)));
        ruleIds.append(rule.id);
    }
    // All order keys are generated in one call, one per link, and key i goes to link i, so the
    // links keep the order of the list.
    const QStringList keys = indexing().generateNKeysBetween(int(links.size()));
    QList<QVariantList> linkRows;
    QVariantList linkIds;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const RawProfileRuleLink row = toRawLink(links.at(i), keys.at(i));
        linkRows.append(toValues(row));
        linkIds.append(row.id);
    }
    out.rules = plainRows(ruleRows);
    out.links = plainRows(linkRows);
    out.ruleIds = tables::jsonList(ruleIds).toStdString();
    out.linkIds = tables::jsonList(linkIds).toStdString();
    return out;
}

// Accepts the success codes of prepare, exec and step alike. It must follow the failing call
// directly, because sqlite3_errmsg describes the latest call on the connection.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void exec(sqlite3 *db, const std::string &sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db); }

void runPlain(sqlite3 *db, const std::string &sql, const std::vector<PlainRow> &rows)
{
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db);
    for (const PlainRow &row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // SQLite numbers its parameters from 1, the row's cells from 0.
            const int at = static_cast<int>(i) + 1;
            // Text is bound with SQLITE_STATIC, so SQLite makes no copy and the row must stay
            // unchanged until the statement has run; rows outlives the whole loop.
            if (const auto *n = std::get_if<std::int64_t>(&row[i]))
                sqlite3_bind_int64(stmt, at, *n);
            else if (const auto *t = std::get_if<std::string>(&row[i]))
                sqlite3_bind_text(stmt, at, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(stmt, at);
        }
        check(sqlite3_step(stmt), db);
        // A statement that has been stepped refuses new bindings until it is reset. Old bindings
        // survive the reset, so each row has to fill every parameter.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

void deletePlain(sqlite3 *db, const std::string &sql, const std::string &ids)
{
    runPlain(db, sql, {PlainRow{Cell(ids)}});
}

sqlite3 *openPlain(const QString &path)
{
    sqlite3 *db = nullptr;
    // Without the create flag a wrong path is an error here instead of a new, empty database.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the database file");
    // SQLite keeps this setting per connection, so what the app's connection uses does not carry
    // over.
    exec(db, "PRAGMA foreign_keys = ON");
    return db;
}

void BM_Sqlite3InsertRulesWithLinks(benchmark::State &state)
{
    const QList<Rule> rules = makeRules();
    const PlainRestore plain = plainRestore(rules, globalLinks(rules));
    RunClock clock("insert sqlite3");
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        Database database(dir.path());
        blockOn(database.rulesDao().query().get()); // the app creates the file and its tables
        sqlite3 *db = openPlain(database.path());
        state.ResumeTiming();
        clock.start();
        // One transaction around all four statements avoids a commit per row, and IMMEDIATE takes
        // the write lock at the start. Rules go before links because the links carry rule ids and
        // foreign keys are on.
        exec(db, "BEGIN IMMEDIATE");
        runPlain(db, plain.ruleUpsert, plain.rules);
        deletePlain(db, plain.ruleDelete, plain.ruleIds);
        runPlain(db, plain.linkUpsert, plain.links);
        deletePlain(db, plain.linkDelete, plain.linkIds);
        exec(db, "COMMIT");
        clock.stop();
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_Sqlite3InsertRulesWithLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same query RulesDao::query() runs, read into plain records.
struct PlainRule {
    std::int64_t id = 0;
    std::string action;
    // Optional keeps a NULL column apart from an empty text.
    std::optional<std::string> content, target, provider, subRule, order;
    bool noResolve = false;
    bool src = false;
};

std::optional<std::string> textAt(sqlite3_stmt *stmt, int column)
{
    // The type has to be read before the text, as SQLite leaves it undefined after a conversion.
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    // Copied at once, because SQLite's pointer is valid only until the next step or reset.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

void BM_Sqlite3ListRulesWithLinks(benchmark::State &state)
{
    QTemporaryDir dir;
    Database database(dir.path());
    const QList<Rule> rules = makeRules();
    const QList<ProfileRuleLink> links = globalLinks(rules);
    blockOn(database.batch([rules, links](SqlSession &session) { RulesDao::restoreWithBatch(session, rules, links); }));
    sqlite3 *db = openPlain(database.path());
    // The rule columns come first and the link's order last; the loop below reads them by
    // position, 0 to 7 and then 8, so a change to the column list must be followed there.
    const std::string sql = QStringLiteral("SELECT %1, l.\"order\" FROM rules INNER JOIN profile_rule_mapping l ON "
                                           "l.rule_id = rules.id WHERE l.profile_id IS NULL ORDER BY l.\"order\" ASC")
                                .arg(schema::rules().selectList())
                                .toStdString();
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db);
    RunClock clock("list sqlite3");
    for (auto _ : state) {
        clock.start();
        std::size_t count = 0;
        {
            std::vector<PlainRule> listed;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                PlainRule rule;
                rule.id = sqlite3_column_int64(stmt, 0);
                rule.action = textAt(stmt, 1).value_or(std::string());
                rule.content = textAt(stmt, 2);
                rule.target = textAt(stmt, 3);
                rule.provider = textAt(stmt, 4);
                rule.subRule = textAt(stmt, 5);
                rule.noResolve = sqlite3_column_int(stmt, 6) != 0;
                rule.src = sqlite3_column_int(stmt, 7) != 0;
                rule.order = textAt(stmt, 8);
                listed.push_back(std::move(rule));
            }
            // Rewinds the prepared statement so the next iteration can run it again.
            sqlite3_reset(stmt);
            count = listed.size();
        } // freeing the list is part of the work
        clock.stop();
        if (count != kRules)
            state.SkipWithError("wrong number of rules");
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_Sqlite3ListRulesWithLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

double medianSeconds(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // Five values give the third of the sorted list; four give the mean of the second and third.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printDatabaseComparison()
{
    std::printf("\nDatabase against plain sqlite3, medians of the runs (aim: within 1.5x):\n");
    for (const char *what : {"insert", "list"}) {
        const auto app = runSeconds().find(std::string(what) + " app");
        const auto plain = runSeconds().find(std::string(what) + " sqlite3");
        // A filter on the command line may leave out one side, and then there is no ratio to
        // print.
        if (app == runSeconds().end() || plain == runSeconds().end())
            continue;
        const double appMs = medianSeconds(app->second) * 1e3;
        const double plainMs = medianSeconds(plain->second) * 1e3;
        std::printf("  %-6s %d rules with links: app %7.1f ms, sqlite3 %7.1f ms, app/sqlite3 = %.2fx (%zu runs)\n", what, kRules,
                    appMs, plainMs, plainMs > 0 ? appMs / plainMs : 0.0, app->second.size());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Five interleaved runs of each unless the command line says otherwise.
    std::vector<char *> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    // Placed right after the program name, ahead of the user's arguments, so a repeated flag from
    // the command line is read later and wins.
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregates});
    argc = int(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printDatabaseComparison();
    benchmark::Shutdown();
    return 0;
}
