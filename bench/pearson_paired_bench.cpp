// PEARSON on four variables at full capacity (2100 cases) and PAIRED on a
// full pair of columns (4200 cases) with both kinds of incomplete case.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "data/system_file.h"
#include "platform/memory_platform.h"
#include "procedures/paired.h"
#include "procedures/pearson.h"

namespace {

using namespace tavrin;

struct InMemoryReport {
    MemoryConsole console;
    Screen screen{console};
    OutputUnit unit;
    ReportWriter report{screen, unit};
};

void BM_PearsonFourVariables(benchmark::State& state) {
    const int k = 4;
    InMemoryReport out;
    WorkArea work;
    work.set_columns_per_case(k);
    const int n = work.capacity();  // 2100
    std::mt19937 random(3);
    std::normal_distribution<double> normal(0, 1);
    for (int i = 0; i < n; ++i) {
        double common = normal(random);
        for (int j = 1; j <= k; ++j)
            work.column(j)[i] = 50 + 10 * (0.3 * j * common + normal(random));
    }
    const std::vector<std::string> names = {"      V1    ", "      V2    ", "      V3    ",
                                            "      V4    "};
    for (auto _ : state) {
        out.console.clear_screen();
        dependent_correlations(out.report, work, n, k, names);
    }
    state.SetItemsProcessed(state.iterations() * k * n);
}
BENCHMARK(BM_PearsonFourVariables)->Unit(benchmark::kMicrosecond);

void BM_PairedIncompleteFullColumns(benchmark::State& state) {
    InMemoryReport out;
    WorkArea work;
    work.set_columns_per_case(2);
    const int n = work.capacity();  // 4200
    std::mt19937 random(4);
    std::normal_distribution<double> normal(50, 10);
    for (int i = 0; i < n; ++i) {
        double x = normal(random);
        double y = 0.6 * x + 0.8 * normal(random);
        // Every tenth case lacks y, every seventh lacks x.
        work.column(1)[i] = i % 7 == 3 ? missing_value : x;
        work.column(2)[i] = i % 10 == 5 ? missing_value : y;
    }
    std::string name_x = "       X    ", name_y = "       Y    ";
    for (auto _ : state) {
        out.console.clear_screen();
        // Extra cases on both sides: no exchange, the columns are left as they are.
        paired(out.report, work.column(1), work.column(2), n, name_x, name_y);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PairedIncompleteFullColumns)->Unit(benchmark::kMicrosecond);

}  // namespace
