// LOWESS and ISOTONE at capacity: LOWESS on 1680 cases with f = 0.5 and
// two robustness steps, ISOTONE on 1400 weighted cases. The smoother alone,
// and each whole procedure with its character plot and MONITOR listing
// written into memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "../tests/memory_report.h"
#include "data/variables.h"
#include "procedures/isotone.h"
#include "procedures/lowess.h"

namespace {

using namespace tavrin;

// A noisy curve over x in file order (unsorted), with a few gross outliers.
void fill_scatter(double* y, double* x, int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> across(0, 100);
    std::normal_distribution<double> noise(0, 2);
    for (int i = 0; i < n; ++i) {
        x[i] = across(random);
        y[i] = 10 + 0.002 * x[i] * x[i] + noise(random) + (i % 97 == 0 ? 40 : 0);
    }
}

constexpr int lowess_capacity = work_area_cells / 5;   // 1680
constexpr int isotone_capacity = work_area_cells / 6;  // 1400

void BM_LowessSmoothAtCapacity(benchmark::State& state) {
    const int n = lowess_capacity;
    std::vector<double> y(n), x(n), ys(n), rw(n), res(n);
    fill_scatter(y.data(), x.data(), n, 3);
    std::sort(x.begin(), x.end());
    const double delta = 0.01 * (x[n - 1] - x[0]);
    for (auto _ : state) {
        lowess_smooth(x.data(), y.data(), n, 0.5, 2, delta, ys.data(), rw.data(), res.data());
        benchmark::DoNotOptimize(ys.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LowessSmoothAtCapacity)->Unit(benchmark::kMicrosecond);

// A report into memory, the work area with the command's columns per case,
// and the display of the fit (MONITOR with the benchmark's argument 1).
struct Procedure {
    Procedure(int columns, bool monitor) : display{out.report, nullptr, 'O', monitor, x, y} {
        work.set_columns_per_case(columns);
    }
    double* column(int j) { return work.column(j); }

    // Times `run` on data that `fill` puts into the work area afresh each time.
    template <typename Fill, typename Run>
    void time(benchmark::State& state, Fill fill, Run run) {
        for (auto _ : state) {
            state.PauseTiming();
            fill();
            out.console.clear_screen();
            state.ResumeTiming();
            run();
        }
        state.SetItemsProcessed(state.iterations() * work.capacity());
    }

    static constexpr const char* x = "       X    ";
    static constexpr const char* y = "       Y    ";
    testing::MemoryReport out{{}, false};
    WorkArea work;
    FitDisplay display;
};

// The command's procedure: the sort, the smooth, the plot and, with the
// argument 1, the MONITOR listing.
void BM_LowessCommandAtCapacity(benchmark::State& state) {
    Procedure p(5, state.range(0) != 0);
    const int n = lowess_capacity;
    p.time(
        state, [&] { fill_scatter(p.column(1), p.column(2), n, 3); },
        [&] {
            run_lowess(p.display, p.column(2), p.column(1), p.column(3), p.column(4), p.column(5),
                       n, 0.5, 2);
        });
}
BENCHMARK(BM_LowessCommandAtCapacity)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_IsotoneCommandAtCapacity(benchmark::State& state) {
    Procedure p(6, state.range(0) != 0);
    const int n = isotone_capacity;
    std::mt19937 random(4);
    std::uniform_int_distribution<int> weight(1, 5);
    std::vector<double> weights(n);
    for (double& w : weights) w = weight(random);
    p.time(
        state,
        [&] {
            fill_scatter(p.column(1), p.column(2), n, 5);
            std::copy(weights.begin(), weights.end(), p.column(3));
        },
        [&] {
            isotonic_regression(
                p.display,
                {p.column(1), p.column(2), p.column(3), p.column(4), p.column(5), p.column(6)}, n,
                "       W    ");
        });
}
BENCHMARK(BM_IsotoneCommandAtCapacity)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
