// 2PHASE at its capacity of 4200 cases, and ZERO R on the same data, with
// the report and progress lines written to an in-memory screen.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/memory_platform.h"
#include "procedures/two_phase.h"

namespace {

using namespace tavrin;

// Every fit in this file uses all 4200 cases.
constexpr int capacity = 4200;

struct Quiet {
    MemoryConsole console;
    Screen screen{console};
    OutputUnit unit;
    ReportWriter report{screen, unit};
};

// A noisy broken line in random order, as a file gives it.
void fill(std::vector<double>& x, std::vector<double>& y) {
    std::mt19937 random(13);
    std::uniform_real_distribution<double> position(0, 100);
    std::normal_distribution<double> noise(0, 2);
    for (int i = 0; i < capacity; ++i) {
        double v = position(random);
        x[static_cast<std::size_t>(i)] = v;
        y[static_cast<std::size_t>(i)] = (v < 40 ? 0.5 * v : 20 - 0.2 * (v - 40)) + noise(random);
    }
}

void BM_TwoPhaseAtCapacity(benchmark::State& state) {
    Quiet q;
    std::vector<double> x(capacity), y(capacity);
    TwoPhaseTotals totals;
    for (auto _ : state) {
        state.PauseTiming();
        // Regenerated with seed 13 outside the timing, so each fit starts from the same unsorted
        // data.
        fill(x, y);
        q.console.clear_screen();
        state.ResumeTiming();
        bool fitted = fit_two_phase({q.report, false, std::nullopt}, x.data(), y.data(), capacity,
                                    {"       Y    ", "       X    "}, totals);
        benchmark::DoNotOptimize(fitted);
    }
    state.SetItemsProcessed(state.iterations() * capacity);
}
// Measured in milliseconds.
BENCHMARK(BM_TwoPhaseAtCapacity)->Unit(benchmark::kMillisecond);

void BM_ZeroRightAtCapacity(benchmark::State& state) {
    Quiet q;
    std::vector<double> x(capacity), y(capacity);
    TwoPhaseTotals totals;
    // One full fit before the loop leaves its totals for refit_zero_right, which each iteration is
    // then given.
    fill(x, y);
    fit_two_phase({q.report, false, std::nullopt}, x.data(), y.data(), capacity,
                  {"       Y    ", "       X    "}, totals);
    for (auto _ : state) {
        state.PauseTiming();
        q.console.clear_screen();
        state.ResumeTiming();
        refit_zero_right({q.report, false, std::nullopt}, x.data(), y.data(), capacity,
                         {"       Y    ", "       X    "}, totals);
    }
    state.SetItemsProcessed(state.iterations() * capacity);
}
BENCHMARK(BM_ZeroRightAtCapacity)->Unit(benchmark::kMillisecond);

}  // namespace
