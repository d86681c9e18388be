// Writing and listing 50,000 rules with their links in the local database.
// The work runs on the database thread, so times are wall-clock times.

#include "database/database.h"
#include "database/rules_dao.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <optional>

namespace {

constexpr int kRules = 50000;

template <typename T>
T blockOn(QCoro::Task<T> task)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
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
        rule.id = 1'000'000'000'000LL + i;
        rule.ruleAction = RuleAction::DOMAIN_SUFFIX;
        rule.content = QStringLiteral("host%1.example.com").arg(i);
        rule.ruleTarget = QStringLiteral("Proxy");
        rules.append(rule);
    }
    return rules;
}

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
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        Database database(dir.path());
        blockOn(database.rulesDao().query().get()); // open and create first
        state.ResumeTiming();
        blockOn(database.batch([rules, links](SqlSession &session) { RulesDao::restoreWithBatch(session, rules, links); }));
    }
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_InsertRulesWithLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ListRulesWithLinks(benchmark::State &state)
{
    QTemporaryDir dir;
    Database database(dir.path());
    const QList<Rule> rules = makeRules();
    const QList<ProfileRuleLink> links = globalLinks(rules);
    blockOn(database.batch([rules, links](SqlSession &session) { RulesDao::restoreWithBatch(session, rules, links); }));
    for (auto _ : state) {
        const QList<Rule> listed = blockOn(database.rulesDao().query().get());
        if (listed.size() != kRules)
            state.SkipWithError("wrong number of rules");
    }
    state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_ListRulesWithLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
