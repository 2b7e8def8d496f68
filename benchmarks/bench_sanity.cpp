// Baseline for the machine: how fast plain QString building is, so later numbers have a scale.
#include <QString>

#include <benchmark/benchmark.h>

static void appendWords(benchmark::State &state)
{
    const auto words = state.range(0);
    for (auto _ : state) {
        QString text;
        for (int64_t i = 0; i < words; ++i)
            text.append(QStringLiteral("word "));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * words);
}
BENCHMARK(appendWords)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
