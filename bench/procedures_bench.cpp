// NORMAL on ten variables at full capacity and DIP on a full column.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/memory_platform.h"
#include "procedures/dip.h"
#include "procedures/normal.h"

namespace {

using namespace tavrin;

struct Quiet {
    MemoryConsole console;
    Screen screen{console};
    OutputUnit unit;
    ReportWriter report{screen, unit};
};

void fill(WorkArea& work, int k, int n, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(10, 3);
    for (int j = 1; j <= k; ++j) {
        for (int i = 0; i < n; ++i) work.column(j)[i] = normal(random);
    }
}

void BM_NormalTenVariables(benchmark::State& state) {
    const int k = 10;
    Quiet q;
    WorkArea work;
    work.set_columns_per_case(k + 1);
    const int n = work.capacity();  // 763
    std::vector<std::string> names(k, "           V");
    for (auto _ : state) {
        state.PauseTiming();
        fill(work, k, n, 1);
        q.console.clear_screen();
        state.ResumeTiming();
        normality_tests(q.report, work, k, n, names);
    }
    state.SetItemsProcessed(state.iterations() * k * n);
}
BENCHMARK(BM_NormalTenVariables)->Unit(benchmark::kMicrosecond);

void BM_DipFullColumn(benchmark::State& state) {
    Quiet q;
    WorkArea work;
    work.set_columns_per_case(5);
    const int n = work.capacity();  // 1680
    for (auto _ : state) {
        state.PauseTiming();
        fill(work, 1, n, 2);
        for (int i = 0; i < n / 2; ++i) work.column(1)[i] += 12;  // two modes
        q.console.clear_screen();
        state.ResumeTiming();
        dip_test(q.report, work, 1, n, {"           X"});
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DipFullColumn)->Unit(benchmark::kMicrosecond);

}  // namespace
