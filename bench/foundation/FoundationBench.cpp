#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include "bench/support/ProgramOptions.h"
#include "linkor/base/MFunStr.h"
#include "linkor/base/Params.h"
#include "linkor/wire/MessageEncoding.h"

namespace {

QStringList Subscripts(int count) {
    QStringList subscripts;
    subscripts.reserve(count);
    for (int i = 1; i <= count; ++i) {
        subscripts << QString::number(i);
    }
    return subscripts;
}

// Kept out of line, so that callgrind can count from their entry to their
// exit: one fill and read back of a TMult, and the same on the bare hash.
[[gnu::noinline]] qsizetype MeasuredTMult(const QStringList& subscripts) {
    TMult mult;
    for (const QString& subscript : subscripts) {
        mult.SetFMultiple(subscript, subscript);
    }
    qsizetype sink = 0;
    for (const QString& subscript : subscripts) {
        sink += mult.GetFMultiple(subscript).size();
    }
    return sink;
}

[[gnu::noinline]] qsizetype MeasuredHash(const QStringList& subscripts) {
    QHash<QString, QString> hash;
    for (const QString& subscript : subscripts) {
        hash.insert(subscript.toCaseFolded(), subscript);
    }
    qsizetype sink = 0;
    for (const QString& subscript : subscripts) {
        sink += hash.value(subscript.toCaseFolded()).size();
    }
    return sink;
}

void FillList(TParams& params, const QStringList& subscripts) {
    params[0]->SetPType(TParamType::list);
    for (const QString& subscript : subscripts) {
        params[0]->Mult()->SetFMultiple(subscript, QStringLiteral("value ") + subscript);
    }
}

[[gnu::noinline]] qsizetype MeasuredBuildPar(TParams& params) {
    return BuildPar(0, QStringLiteral("ZQR SAVE LIST"), QStringLiteral("0"), &params).size();
}

// A call with one list parameter of `entries` elements, composed whole.
void BM_BuildParList(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    TParams params;
    FillList(params, Subscripts(entries));
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = MeasuredBuildPar(params);
        benchmark::DoNotOptimize(bytes);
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
        benchmark::DoNotOptimize(MeasuredTMult(subscripts));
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
        benchmark::DoNotOptimize(MeasuredHash(subscripts));
    }
    state.SetComplexityN(entries);
    state.SetItemsProcessed(state.iterations() * entries);
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (const int entries : {1000, 10000, 100000, 1000000}) {
        benchmark->Arg(entries);
    }
    benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_BuildParList)->Apply(Sizes);
BENCHMARK(BM_TMultFillAndRead)->Apply(Sizes);
BENCHMARK(BM_SortedTMultFillAndWalk)->Apply(Sizes);
BENCHMARK(BM_FoldedHashBaseline)->Apply(Sizes);

}  // namespace

// Besides the benchmarks, --count=tmult|hash|buildpar --entries=N runs one
// fill and read back inside MeasuredTMult or MeasuredHash, or one composition
// of a list of N entries inside MeasuredBuildPar, for counting instructions
// from outside.
int main(int argc, char** argv) {
    // The code page is read from the registry: measure against an empty one
    // rather than the machine's.
    QTemporaryDir registry;
    qputenv(RegistryDirectoryVariable, registry.path().toLocal8Bit());
    if (const auto counted = Option(argc, argv, "--count")) {
        const int entries = std::stoi(Option(argc, argv, "--entries").value_or("100000"));
        if ((*counted != "tmult" && *counted != "hash" && *counted != "buildpar") || entries < 0 ||
            entries > 10'000'000) {
            std::fprintf(stderr,
                         "usage: foundation_bench --count=tmult|hash|buildpar --entries=N\n");
            return 2;
        }
        const QStringList subscripts = Subscripts(entries);
        if (*counted == "buildpar") {
            TParams params;
            FillList(params, subscripts);
            benchmark::DoNotOptimize(MeasuredBuildPar(params));
        } else {
            benchmark::DoNotOptimize(*counted == "tmult" ? MeasuredTMult(subscripts)
                                                         : MeasuredHash(subscripts));
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
