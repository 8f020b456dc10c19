// Timings of the numeric support: the four sorts on a work area's worth of
// values, and the F tail and inverse beta over the arguments the procedures use.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "numeric/probability.h"
#include "numeric/sort.h"

namespace tavrin {
namespace {

constexpr int work_area = 8400;

std::vector<double> random_values(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-100.0, 100.0);
    std::vector<double> values(n);
    for (double& v : values) v = value(random);
    return values;
}

// Each iteration sorts a fresh copy of the same random data; the copying is
// not timed.
template <typename Sort>
void run_sort(benchmark::State& state, Sort sort) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> keys = random_values(n, 1);
    const std::vector<double> companions = random_values(n, 2);
    std::vector<double> key, first, second;
    for (auto _ : state) {
        state.PauseTiming();
        key = keys;
        first = companions;
        second = companions;
        state.ResumeTiming();
        sort(key.data(), first.data(), second.data(), n);
        benchmark::DoNotOptimize(key.data());
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(second.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_sort_by_key(benchmark::State& state) {
    run_sort(state, [](double* k, double*, double*, int n) { sort_by_key(k, n); });
}
void BM_sort_pairs(benchmark::State& state) {
    run_sort(state, [](double* k, double* a, double*, int n) { sort_pairs(k, a, n); });
}
void BM_sort_pairs_descending(benchmark::State& state) {
    run_sort(state, [](double* k, double* a, double*, int n) { sort_pairs_descending(k, a, n); });
}
void BM_sort_triples(benchmark::State& state) {
    run_sort(state, [](double* k, double* a, double* b, int n) { sort_triples(k, a, b, n); });
}
BENCHMARK(BM_sort_by_key)->Arg(work_area)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sort_pairs)->Arg(work_area)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sort_pairs_descending)->Arg(work_area)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sort_triples)->Arg(work_area)->Unit(benchmark::kMicrosecond);

// Degrees of freedom from a handful of cases up to the work area's capacity.
const double degrees[] = {1.0, 2.0, 5.0, 17.3, 60.0, 400.0, 4200.0, 8400.0};

// P values: statistics around the usual critical values for every pair of
// degrees of freedom (8 x 8 x 6 calls per iteration).
void BM_f_upper_tail_grid(benchmark::State& state) {
    const double statistics[] = {0.1, 1.0, 2.5, 3.84, 10.0, 50.0};
    for (auto _ : state) {
        for (double d1 : degrees) {
            for (double d2 : degrees) {
                for (double f : statistics) {
                    double p = 0.0;
                    benchmark::DoNotOptimize(f_upper_tail(f, d1, d2, p));
                    benchmark::DoNotOptimize(p);
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 8 * 8 * 6);
}
BENCHMARK(BM_f_upper_tail_grid)->Unit(benchmark::kMicrosecond);

// Critical values: beta quantiles at the usual levels for shapes of half the
// degrees of freedom (8 x 8 x 6 calls per iteration).
void BM_inverse_incomplete_beta_grid(benchmark::State& state) {
    const double levels[] = {0.005, 0.025, 0.05, 0.5, 0.95, 0.975};
    for (auto _ : state) {
        for (double d1 : degrees) {
            for (double d2 : degrees) {
                for (double a : levels) {
                    double x = 0.0;
                    benchmark::DoNotOptimize(inverse_incomplete_beta(a, d1 / 2.0, d2 / 2.0, x));
                    benchmark::DoNotOptimize(x);
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 8 * 8 * 6);
}
BENCHMARK(BM_inverse_incomplete_beta_grid)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin
