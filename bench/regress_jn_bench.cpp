// REGRESS and JN at their case capacities: REGRESS on 4200 pairs with the
// derived variables of its results file, JN on 2800 cases in two groups.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "data/variables.h"
#include "platform/memory_platform.h"
#include "procedures/johnson_neyman.h"
#include "procedures/regress.h"

namespace {

using namespace tavrin;

// Members are built in declaration order: the screen from the console, then the report from the
// screen and the unit.
struct Quiet {
    MemoryConsole console;
    Screen screen{console};
    OutputUnit unit;
    ReportWriter report{screen, unit};
};

void BM_RegressFullCapacity(benchmark::State& state) {
    Quiet q;
    WorkArea work;
    work.set_columns_per_case(2);
    const int n = work.capacity();  // 4200
    std::mt19937 random(3);
    std::normal_distribution<double> normal(100, 15);
    double* post = work.column(1);
    // Post goes in column 1 and pre in column 2, matching regress(post, pre).
    double* pre = work.column(2);
    for (int i = 0; i < n; ++i) {
        pre[i] = normal(random);
        post[i] = 0.6 * pre[i] + 0.4 * normal(random) + 2;
    }
    // Three derived columns of n values each: 12600 for n = 4200.
    std::vector<double> derived(3 * static_cast<std::size_t>(n));
    for (auto _ : state) {
        // Cleared each iteration so the in-memory console does not keep growing.
        q.console.clear_screen();
        RegressionEffect e = regress(q.report, post, pre, n, "    POST    ", "     PRE    ");
        derived_variables(post, pre, n, e, derived.data(), derived.data() + n,
                          derived.data() + 2 * n);
        benchmark::DoNotOptimize(derived.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RegressFullCapacity)->Unit(benchmark::kMicrosecond);

void BM_JohnsonNeymanFullCapacity(benchmark::State& state) {
    Quiet q;
    WorkArea work;
    work.set_columns_per_case(3);
    const int n = work.capacity();  // 2800
    std::mt19937 random(5);
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> y(static_cast<std::size_t>(n)), x(y.size()), g(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        // Each case falls at random into group 1 or group 2.
        g[i] = random() % 2 ? 1.0 : 2.0;
        x[i] = 5 + 2 * normal(random);
        // The group lines cross where 10 + 1.9x = 17 + 0.9x, that is at x = 7, inside the spread
        // of x around 5.
        y[i] = (g[i] == 1.0 ? 10 + 1.9 * x[i] : 17 + 0.9 * x[i]) + 2 * normal(random);
    }
    for (auto _ : state) {
        // Copying fresh data in is kept out of the measured time.
        state.PauseTiming();
        // The analysis sorts its columns in place: start each run unsorted.
        std::copy(y.begin(), y.end(), work.column(1));
        std::copy(x.begin(), x.end(), work.column(2));
        std::copy(g.begin(), g.end(), work.column(3));
        q.console.clear_screen();
        state.ResumeTiming();
        johnson_neyman(q.report, work.column(1), work.column(2), work.column(3), n, "       SCORE",
                       "       HOURS", "      METHOD", 0.05);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_JohnsonNeymanFullCapacity)->Unit(benchmark::kMicrosecond);

}  // namespace
