// Time of one seeded colour scheme (every role, one brightness) computed by
// the bundled colour library in QJSEngine, without the memory of recent
// schemes: what a theme change or a new preview tile costs.
#include "color/material_color.h"

#include <QCoreApplication>

#include <thread>

#include <benchmark/benchmark.h>

namespace {

void BM_SeededScheme(benchmark::State &state)
{
    const auto variant = static_cast<DynamicSchemeVariant>(state.range(0));
    QRgb seed = 0xFF1976D2u;
    MaterialColor::computeSeededScheme(seed, Brightness::light, variant); // loads the library
    for (auto _ : state) {
        seed = (seed + 0x010305u) | 0xFF000000u; // a new colour each time
        benchmark::DoNotOptimize(MaterialColor::computeSeededScheme(seed, Brightness::dark, variant));
    }
    state.SetLabel(enumName(variant).toStdString());
}
BENCHMARK(BM_SeededScheme)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_LibraryLoad(benchmark::State &state)
{
    // The first scheme of a thread also evaluates the bundle.
    for (auto _ : state) {
        QRgb result = 0;
        std::thread([&result] { result = MaterialColor::computeSeededScheme(0xFF1976D2u, Brightness::light,
                                                                            DynamicSchemeVariant::content)[ColorRole::primary]; })
            .join();
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_LibraryLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
