// "ONPEDIRMASINFO" with a whole catalogue in one command: the current
// request's AddReferences against a plain split and sort of the same text,
// measured in the same run. Both should grow alike (n log n).

#include "data/CorvanaOrder.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

QString references(int count)
{
    QStringList words;
    words.reserve(count);
    for (int n = count; n >= 1; --n)
        words.append(QString::number(n));
    return words.join(QLatin1Char(','));
}

void addReferences(benchmark::State& state)
{
    const QString text = references(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TCorvanaOrder order;
        order.AddReferences(text);
        benchmark::DoNotOptimize(order.pedido().size());
    }
    state.SetComplexityN(state.range(0));
}

// The reference: what any reading of the list costs at least.
void splitAndSort(benchmark::State& state)
{
    const QString text = references(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QStringList words = text.split(QLatin1Char(','));
        std::sort(words.begin(), words.end());
        benchmark::DoNotOptimize(words.size());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(addReferences)->RangeMultiplier(4)->Range(2500, 160000)->Complexity();
BENCHMARK(splitAndSort)->RangeMultiplier(4)->Range(2500, 160000)->Complexity();
BENCHMARK_MAIN();
