// Masking of hostile log lines of 10 KB, 80 KB and 1 MB: long dotted runs,
// hyphen runs, DNS lines that never close, credential look-alikes and link
// fragments. Times must grow linearly with the length (see the BigO line).

#include "foundation/logging.h"
#include "foundation/masking.h"

#include <benchmark/benchmark.h>

namespace {

// Repeats unit until the line is size characters long.
QString hostileLine(const QString &unit, qsizetype size)
{
    QString line;
    line.reserve(size + unit.size());
    while (line.size() < size)
        line += unit;
    line.truncate(size);
    return line;
}

void maskLine(benchmark::State &state, const QString &unit)
{
    const QString line = hostileLine(unit, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CommonPrint::formatLine(line));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * qsizetype(sizeof(QChar)));
}

void applyArgs(benchmark::internal::Benchmark *b)
{
    b->Arg(10 * 1024)->Arg(80 * 1024)->Arg(1024 * 1024)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

} // namespace

// "a.a.a.a…": every label could start a domain name that never ends.
BENCHMARK_CAPTURE(maskLine, dotted_labels, QStringLiteral("a."))->Apply(applyArgs);
// "a-a-a-…" behind a DNS line opener, never followed by a name's end.
BENCHMARK_CAPTURE(maskLine, dns_hyphens, QStringLiteral("[DNS] resolve a-"))->Apply(applyArgs);
// Digits and dots that nearly make addresses.
BENCHMARK_CAPTURE(maskLine, digit_dots, QStringLiteral("1.2.3."))->Apply(applyArgs);
// One long run of dotted digits: every four make an address.
BENCHMARK_CAPTURE(maskLine, dotted_digits, QStringLiteral("1."))->Apply(applyArgs);
BENCHMARK_CAPTURE(maskLine, dotted_numbers, QStringLiteral("123.45."))->Apply(applyArgs);
// Bracketed hex that never closes, links and secrets without an end.
BENCHMARK_CAPTURE(maskLine, open_brackets, QStringLiteral("[ab:cd:"))->Apply(applyArgs);
BENCHMARK_CAPTURE(maskLine, links, QStringLiteral("ss://a:b@c://"))->Apply(applyArgs);
BENCHMARK_CAPTURE(maskLine, secrets, QStringLiteral("token=password=secret="))->Apply(applyArgs);
// An ordinary log line, for scale.
BENCHMARK_CAPTURE(maskLine, ordinary, QStringLiteral("[DNS] resolve www.example.com --> 93.184.216.34 via https://x.example/q "))
    ->Apply(applyArgs);

BENCHMARK_MAIN();
