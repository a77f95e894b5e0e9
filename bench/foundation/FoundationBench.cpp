#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include "client/Params.h"
#include "util/MFunStr.h"
#include "wire/MessageEncoding.h"

namespace {

QStringList Subscripts(int count) {
    QStringList subscripts;
    subscripts.reserve(count);
    for (int i = 1; i <= count; ++i) {
        subscripts << QString::number(i);
    }
    return subscripts;
}

// A call with one list parameter of `entries` elements, composed whole.
void BM_BuildParList(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    TParams params;
    params[0]->SetPType(TParamType::list);
    for (const QString& subscript : Subscripts(entries)) {
        params[0]->Mult()->SetFMultiple(subscript, QStringLiteral("value ") + subscript);
    }
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray message =
            BuildPar(0, QStringLiteral("ZQR SAVE LIST"), QStringLiteral("0"), &params);
        bytes = message.size();
        benchmark::DoNotOptimize(message.constData());
    }
    state.SetComplexityN(entries);
    state.SetItemsProcessed(state.iterations() * entries);
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Filling an unsorted list value with new subscripts, then reading each back.
void BM_TMultFillAndRead(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const QStringList subscripts = Subscripts(entries);
    for (auto _ : state) {
        TMult mult;
        for (const QString& subscript : subscripts) {
            mult.SetFMultiple(subscript, subscript);
        }
        for (const QString& subscript : subscripts) {
            benchmark::DoNotOptimize(mult.GetFMultiple(subscript));
        }
    }
    state.SetComplexityN(entries);
    state.SetItemsProcessed(state.iterations() * entries);
}

// Filling a sorted list value with subscripts in descending order (each
// belongs before all the others), then walking it in order.
void BM_SortedTMultFillAndWalk(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    QStringList subscripts = Subscripts(entries);
    std::sort(subscripts.begin(), subscripts.end(), std::greater<>());
    for (auto _ : state) {
        TMult mult;
        mult.SetSorted(true);
        for (const QString& subscript : subscripts) {
            mult.SetFMultiple(subscript, subscript);
        }
        for (int position = 0; position < mult.Size(); ++position) {
            benchmark::DoNotOptimize(mult.ValueAt(position));
        }
    }
    state.SetComplexityN(entries);
    state.SetItemsProcessed(state.iterations() * entries);
}

// The same work on a bare case-folded hash, the floor under TMult: beyond the
// processor's caches every lookup costs more, whatever holds the hash.
void BM_FoldedHashBaseline(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const QStringList subscripts = Subscripts(entries);
    for (auto _ : state) {
        QHash<QString, qsizetype> hash;
        qsizetype position = 0;
        for (const QString& subscript : subscripts) {
            hash.insert(subscript.toCaseFolded(), position++);
        }
        for (const QString& subscript : subscripts) {
            benchmark::DoNotOptimize(hash.value(subscript.toCaseFolded(), -1));
        }
    }
    state.SetComplexityN(entries);
    state.SetItemsProcessed(state.iterations() * entries);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (const int entries : {1000, 3000, 10000, 30000, 100000}) {
        benchmark->Arg(entries);
    }
    benchmark->Unit(benchmark::kMillisecond)->Repetitions(5)->Complexity(benchmark::oN);
}

BENCHMARK(BM_BuildParList)->Apply(Sizes);
BENCHMARK(BM_TMultFillAndRead)->Apply(Sizes);
BENCHMARK(BM_SortedTMultFillAndWalk)->Apply(Sizes);
BENCHMARK(BM_FoldedHashBaseline)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
    // The code page is read from the registry: measure against an empty one
    // rather than the machine's.
    QTemporaryDir registry;
    qputenv(RegistryDirectoryVariable, registry.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
