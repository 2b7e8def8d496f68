// The text tests run once per item and filter whenever a smart view refilters, so a list of
// a few thousand items costs a few thousand lower-case mappings of each side.
#include "model/filtering/filteringoperators.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

// The index makes every name different: 7 gives "Chapter One 7 of the Book". The accented names
// have letters outside ASCII, which take the longer way through case mapping.
QStringList names(int count, bool accented)
{
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out << (accented ? QStringLiteral("Çhapître Ünë %1 – Straße").arg(i)
                         : QStringLiteral("Chapter One %1 of the Book").arg(i));
    return out;
}

void runTest(benchmark::State &state, FilteringOperators::Test test, bool accented)
{
    const QStringList values = names(int(state.range(0)), accented);
    // Differs from the names in case. With 5,000 names and case ignored, Contains finds 11 of
    // them: 99 and 990 to 999. Is finds none, as no whole name equals the criteria.
    const qlry::Value criteria(accented ? QStringLiteral("ÜNË 99") : QStringLiteral("ONE 99"));
    for (auto _ : state) {
        int matches = 0;
        for (const QString &v : values)
            matches += FilteringOperators::perform(test, v, criteria) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
    // Counts single tests and not passes over the list: 10 iterations over 5,000 names are 50,000
    // items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_containsAscii(benchmark::State &state)
{
    runTest(state, FilteringOperators::Test::Contains, false);
}
void BM_containsAccented(benchmark::State &state)
{
    runTest(state, FilteringOperators::Test::Contains, true);
}
void BM_isAscii(benchmark::State &state)
{
    runTest(state, FilteringOperators::Test::Is, false);
}
void BM_selector(benchmark::State &state)
{
    // Mixed spellings and one name that is no operator. The time reported is for all five lookups
    // together.
    const QStringList ops = {"contains", "Does Not Contain", "IS NOT", "Ends With", "unknown"};
    for (auto _ : state) {
        for (const QString &op : ops)
            benchmark::DoNotOptimize(FilteringOperators::selector(op));
    }
}

} // namespace

BENCHMARK(BM_containsAscii)->Arg(5000);
BENCHMARK(BM_containsAccented)->Arg(5000);
BENCHMARK(BM_isAscii)->Arg(5000);
BENCHMARK(BM_selector);

BENCHMARK_MAIN();
