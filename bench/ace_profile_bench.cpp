// The parts of an ACE estimation timed one by one (bench/ace_profile.sh sets
// them beside R's): one super-smoother call on a predictor of the benchmark
// data, and one running-lines pass of it with and without the
// cross-validation residuals.
#include "numeric/sort.h"
#include "procedures/ace/smoothers.h"
#include "fixture.h"

namespace tavrin::bench {
namespace {

// The response against the first predictor, sorted by the predictor, unit
// weights, and the scratch columns of the super smoother.
struct Smooth {
    explicit Smooth(const DataSet& d)
        : n(d.cases()),
          x(d.columns[1]),
          y(d.columns[0]),
          w(x.size(), 1.0),
          smo(x.size()),
          residuals(x.size()),
          scratch(ace::smoother_scratch_columns * x.size()) {
        sort_pairs(x.data(), y.data(), n);
    }
    ace::Columns columns() { return {scratch.data(), n}; }
    int n;
    std::vector<double> x, y, w, smo, residuals, scratch;
};

void super_smoother(benchmark::State& state, const DataSet& (*data)()) {
    Smooth s(data());
    for (auto _ : state) {
        ace::super_smoother(s.n, s.x.data(), s.y.data(), s.w.data(), 1, 0.0, s.smo.data(),
                            s.columns());
        benchmark::DoNotOptimize(s.smo.data());
    }
    state.counters["n"] = s.n;
}
BENCHMARK_CAPTURE(super_smoother, 1, ace1_data)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(super_smoother, 10, ace10_data)->Unit(benchmark::kMicrosecond);

// The midrange span; periodicity 1 with the cross-validation residuals, -1
// without (the super smoother makes three passes of each kind and one more
// without).
void running_lines(benchmark::State& state, const DataSet& (*data)(), int periodicity) {
    Smooth s(data());
    for (auto _ : state) {
        ace::running_lines(s.n, s.x.data(), s.y.data(), s.w.data(), ace::midrange_span,
                           periodicity, 0.0, s.smo.data(), s.residuals.data());
        benchmark::DoNotOptimize(s.smo.data());
        benchmark::DoNotOptimize(s.residuals.data());
    }
    state.counters["n"] = s.n;
}
BENCHMARK_CAPTURE(running_lines, 1_cv, ace1_data, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(running_lines, 1, ace1_data, -1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrin::bench
