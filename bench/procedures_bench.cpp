// Every procedure at its case capacity, one benchmark each: the computation
// and the whole report (character plots included) written into memory, as a
// command file with OUTPUT to a file runs it. MONITOR is off and the
// settings are the defaults (LOWESS f = 0.5 with 2 robustness steps).
// bench/compare_r.sh sets these figures beside R's.
#include "procedures.h"
#include "procedures/ace/ace.h"

namespace tavrin::bench {
namespace {

void at_capacity(benchmark::State& state, const DataSet& (*data)(), int columns_per_case,
                 void (*procedure)(Run&)) {
    Run r(data(), columns_per_case);
    time_procedure(state, r, procedure);
}

void in_microseconds(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond);
}

// Capacities: NORMAL 763 cases (10 variables and a scratch column), DIP and
// LOWESS 1680, ISOTONE 1400, 2PHASE 4200, STRUCTURE and COMPARE 2100,
// PEARSON 2100, PAIRED 4200, REGRESS 4200, JN 2800, ACE 442 (1 predictor)
// and 200 (10 predictors).
BENCHMARK_CAPTURE(at_capacity, NORMAL, normal_data, 11, normal_procedure)->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, DIP, dip_data, 5, dip_procedure)->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, LOWESS, lowess_data, 5, [](Run& r) {
    lowess_procedure(r, false);
})->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, ISOTONE, isotone_data, 6, [](Run& r) {
    isotone_procedure(r, false);
})->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, 2PHASE, two_phase_data, 2, [](Run& r) {
    two_phase_procedure(r, false);
})->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, STRUCTURE, methods_data, 4, structure_procedure)
    ->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, COMPARE, methods_data, 4, [](Run& r) {
    compare_procedure(r, false);
})->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, PEARSON, pearson_data, 4, pearson_procedure)->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, PAIRED, paired_data, 2, paired_procedure)->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, REGRESS, regress_data, 2, regress_procedure)->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, JN, jn_data, 3, jn_procedure)->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, ACE_1, ace1_data, ace_columns_per_case(1), [](Run& r) {
    ace_procedure(r, 1);
})->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, ACE_10, ace10_data, ace_columns_per_case(10), [](Run& r) {
    ace_procedure(r, 10);
})->Apply(in_microseconds);

// The computations alone, where a procedure's computation can be called
// apart from its report (ACE's is ace_estimation): the part that R's
// routines do.
BENCHMARK_CAPTURE(at_capacity, DIP_computation, dip_data, 5, dip_computation)
    ->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, REGRESS_computation, regress_data, 2, regress_computation)
    ->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, LOWESS_computation, lowess_data, 5, lowess_computation)
    ->Apply(in_microseconds);
BENCHMARK_CAPTURE(at_capacity, ISOTONE_computation, isotone_data, 6, isotone_computation)
    ->Apply(in_microseconds);

}  // namespace
}  // namespace tavrin::bench
