// The parts that the per-procedure figures hide: the MONITOR listings (a
// report line per case, so the cost of the layout engine shows), the LOWESS
// smoother alone, ZERO after 2PHASE, and the ACE estimation without its
// report (the part that R's ace does).
#include "numeric/sort.h"
#include "output/layout.h"
#include "procedures.h"
#include "procedures/ace/ace.h"
#include "procedures/ace/estimation.h"
#include "procedures/lowess.h"
#include "procedures/two_phase.h"

namespace tavrin::bench {
namespace {

void LOWESS_monitor(benchmark::State& state) {
    Run r(lowess_data(), 5);
    time_procedure(state, r, [](Run& r) { lowess_procedure(r, true); });
}
BENCHMARK(LOWESS_monitor)->Unit(benchmark::kMicrosecond);

void ISOTONE_monitor(benchmark::State& state) {
    Run r(isotone_data(), 6);
    time_procedure(state, r, [](Run& r) { isotone_procedure(r, true); });
}
BENCHMARK(ISOTONE_monitor)->Unit(benchmark::kMicrosecond);

void TWOPHASE_monitor(benchmark::State& state) {
    Run r(two_phase_data(), 2);
    time_procedure(state, r, [](Run& r) { two_phase_procedure(r, true); });
}
BENCHMARK(TWOPHASE_monitor)->Unit(benchmark::kMicrosecond);

void COMPARE_monitor(benchmark::State& state) {
    Run r(methods_data(), 4);
    time_procedure(state, r, [](Run& r) { compare_procedure(r, true); });
}
BENCHMARK(COMPARE_monitor)->Unit(benchmark::kMicrosecond);

// One listing line, (2X, 3F16.6), to the screen and a report file.
void report_line(benchmark::State& state) {
    static const Layout row("(2X, 3F16.6)");
    Run r(lowess_data(), 5);
    const double* x = r.column(2);
    const double* y = r.column(1);
    int i = 0;
    for (auto _ : state) {
        if (i == r.cases()) {
            r.restart();
            i = 0;
        }
        r.out.report.line(row, {x[i], y[i], x[i] + y[i]});
        ++i;
    }
}
BENCHMARK(report_line);

// The smoother on x sorted, without the sort, plot or report.
void lowess_smoother(benchmark::State& state) {
    Run r(lowess_data(), 5);
    const int n = r.cases();
    double* y = r.column(1);
    double* x = r.column(2);
    sort_pairs(x, y, n);
    const double delta = 0.01 * (x[n - 1] - x[0]);
    for (auto _ : state) {
        lowess_smooth(x, y, n, 0.5, 2, delta, r.column(5), r.column(3), r.column(4));
        benchmark::DoNotOptimize(r.column(5));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(lowess_smoother)->Unit(benchmark::kMicrosecond);

// ZERO R on the sorted cases and totals of a 2PHASE.
void ZERO(benchmark::State& state) {
    Run r(two_phase_data(), 2);
    const int n = r.cases();
    TwoPhaseTotals totals;
    TwoPhaseOutput out{r.out.report, false, std::nullopt};
    const TwoPhaseNames names{r.name(0), r.name(1)};
    fit_two_phase(out, r.column(2), r.column(1), n, names, totals);
    for (auto _ : state) {
        r.out.console.clear_screen();
        refit_zero_right(out, r.column(2), r.column(1), n, names, totals);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ZERO)->Unit(benchmark::kMicrosecond);

// Every transformation unconstrained, unit weights, the span chosen at each
// point, as ACE runs with TRANSFORM U.
void ace_estimation(benchmark::State& state, const DataSet& (*data)()) {
    const DataSet& d = data();
    const int n = d.cases();
    const int p = static_cast<int>(d.columns.size()) - 1;
    std::vector<double> x, tx(static_cast<std::size_t>(p * n)), ty(d.columns[0].size());
    for (int i = 1; i <= p; ++i) {
        x.insert(x.end(), d.columns[static_cast<std::size_t>(i)].begin(),
                 d.columns[static_cast<std::size_t>(i)].end());
    }
    std::vector<double> w(ty.size(), 1.0), z(ace::scratch_columns * ty.size());
    std::vector<int> codes(static_cast<std::size_t>(p + 1), ace::code_unconstrained);
    std::vector<int> order(static_cast<std::size_t>((p + 1) * n));
    Run r(d, ace_columns_per_case(p));  // for its report only
    ace::Arrays a{p,
                  n,
                  {x.data(), n},
                  d.columns[0].data(),
                  w.data(),
                  codes.data(),
                  {tx.data(), n},
                  ty.data(),
                  {z.data(), n},
                  order.data()};
    ace::Result result;
    for (auto _ : state) {
        r.restart();
        result = ace::estimate_ace(a, ace::tolerance, 0.0, r.out.report);
        benchmark::DoNotOptimize(result);
    }
    state.counters["n"] = n;
    // What one estimation does: outer iterations, backfitting passes, calls
    // of the smoother (seven running-lines passes each from 40 cases on).
    state.counters["iterations"] = result.iterations;
    state.counters["inner"] = result.inner_passes;
    state.counters["smooths"] = result.smooths;
}
BENCHMARK_CAPTURE(ace_estimation, 1, ace1_data)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ace_estimation, 10, ace10_data)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavrin::bench
