// "ONPEDIRMASINFO" with a whole catalogue in one command: the current
// request's AddReferences against a plain split and sort of the same text,
// measured in the same run. Both should grow alike (n log n). And n commands
// of one number each, as a movie sends them one click at a time: the last
// must cost what the first did, so the whole grows as n log n, not n².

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

void oneCommandEach(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QStringList numbers;
    numbers.reserve(count);
    for (int n = count; n >= 1; --n)
        numbers.append(QString::number(n));
    for (auto _ : state) {
        TCorvanaOrder order;
        for (const QString& number : std::as_const(numbers))
            order.AddReferences(number);
        benchmark::DoNotOptimize(order.pedido().size());
    }
    state.SetComplexityN(count);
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
BENCHMARK(oneCommandEach)->RangeMultiplier(4)->Range(2500, 160000)->Complexity();
BENCHMARK(splitAndSort)->RangeMultiplier(4)->Range(2500, 160000)->Complexity();
BENCHMARK_MAIN();
