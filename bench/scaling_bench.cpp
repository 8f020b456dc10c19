// How the cost of LOWESS, 2PHASE and ACE grows with the number of cases: the
// first n cases of the capacity data set, n doubling up to the capacity.
// LOWESS may grow as n² f (less with the interpolation over delta), 2PHASE
// as n log n (the sort; the search over the splits is linear), ACE as
// n log n (the sort) plus a linear smooth in each pass.
#include "procedures.h"
#include "procedures/ace/ace.h"

namespace tavrin::bench {
namespace {

void growth(benchmark::State& state, const DataSet& (*data)(), int columns_per_case,
            void (*procedure)(Run&)) {
    Run r(data(), columns_per_case, static_cast<int>(state.range(0)));
    time_procedure(state, r, procedure);
    state.SetComplexityN(state.range(0));
}

// n = capacity / 2^k for k = `halvings` .. 0, all at least 100.
template <int capacity, int halvings>
void halvings_of(benchmark::internal::Benchmark* b) {
    for (int k = halvings; k >= 0; --k) b->Arg(capacity >> k);
    b->Complexity()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(growth, LOWESS, lowess_data, 5, [](Run& r) {
    lowess_procedure(r, false);
})->Apply(halvings_of<1680, 4>);
BENCHMARK_CAPTURE(growth, 2PHASE, two_phase_data, 2, [](Run& r) {
    two_phase_procedure(r, false);
})->Apply(halvings_of<4200, 5>);
// One predictor: the number of passes depends on the data, not only on n.
BENCHMARK_CAPTURE(growth, ACE_1, ace1_data, ace_columns_per_case(1), [](Run& r) {
    ace_procedure(r, 1);
})->Apply(halvings_of<442, 2>);

}  // namespace
}  // namespace tavrin::bench
