// The procedures called as their commands call them once the cases are
// gathered, on a benchmark's run.
#include "procedures.h"

#include "procedures/ace/ace.h"
#include "procedures/compare.h"
#include "procedures/dip.h"
#include "procedures/isotone.h"
#include "procedures/johnson_neyman.h"
#include "procedures/lowess.h"
#include "procedures/normal.h"
#include "procedures/paired.h"
#include "procedures/pearson.h"
#include "procedures/regress.h"
#include "procedures/structure.h"
#include "procedures/two_phase.h"
#include "data/system_file.h"
#include "numeric/sort.h"

namespace tavrin::bench {
namespace {

// The report goes to the run's writer, and the run's second name is passed before its first.
FitDisplay fit_display(Run& r, bool monitor = false) {
    return FitDisplay{r.out.report, nullptr, 'O', monitor, r.name(1), r.name(0)};
}

// Names 0 and 1 become the first and second names. The settings are marked as coming from an
// active command file, as the benchmarks run them.
StructureSettings structure_settings(Run& r) {
    StructureSettings s;
    s.first_name = r.name(0);
    s.second_name = r.name(1);
    s.file_name = "METHODS";
    s.command_file_active = true;
    return s;
}

}  // namespace

void normal_procedure(Run& r) {
    // Ten is the number of variables tested over the whole work area.
    normality_tests(r.out.report, r.work, 10, r.cases(), r.names());
}

void dip_procedure(Run& r) {
    dip_test(r.out.report, r.work, 1, r.cases(), r.names());
}

void lowess_procedure(Run& r, bool monitor) {
    // Column 2 is passed before column 1, with columns 3 to 5 and the same 0.5 and 2 that
    // lowess_computation uses.
    run_lowess(fit_display(r, monitor), r.column(2), r.column(1), r.column(3), r.column(4),
               r.column(5), r.cases(), 0.5, 2);
}

void isotone_procedure(Run& r, bool monitor) {
    isotonic_regression(
        fit_display(r, monitor),
        {r.column(1), r.column(2), r.column(3), r.column(4), r.column(5), r.column(6)}, r.cases(),
        r.name(2));
}

// Compacts the non-missing values of column 1 into column 2 and sorts only that copy, so column 1
// is unchanged for the next iteration. For example, 1680 cases with 3 missing give n = 1677.
void dip_computation(Run& r) {
    const double* column = r.column(1);
    double* sample = r.column(2);
    int n = 0;
    for (int i = 0; i < r.cases(); ++i) {
        if (column[i] != missing_value) sample[n++] = column[i];
    }
    sort_by_key(sample, n);
    const double dip = dip_statistic(sample, n).dip;
    benchmark::DoNotOptimize(dip_category(n, dip));
}

void regress_computation(Run& r) {
    const int n = r.cases();
    // One results buffer is split into three runs of n values. With n = 4200 they start at offsets
    // 0, 4200 and 8400.
    double* derived = r.results();
    const RegressionEffect e = regression_effect(r.column(1), r.column(2), n);
    derived_variables(r.column(1), r.column(2), n, e, derived, derived + n, derived + 2 * n);
    benchmark::DoNotOptimize(derived);
}

void lowess_computation(Run& r) {
    bool done = lowess_fit(r.column(2), r.column(1), r.column(3), r.column(4), r.column(5),
                           r.cases(), 0.5, 2);
    benchmark::DoNotOptimize(done);
    // The result column is passed to DoNotOptimize along with the return value, so the fit's
    // stores are kept.
    benchmark::DoNotOptimize(r.column(5));
}

void isotone_computation(Run& r) {
    fit_isotonic({r.column(1), r.column(2), r.column(3), r.column(4), r.column(5), r.column(6)},
                 r.cases());
    benchmark::DoNotOptimize(r.column(4));
}

void two_phase_procedure(Run& r, bool monitor) {
    // A fresh TwoPhaseTotals on each call, so no iteration starts from the totals of the one
    // before.
    TwoPhaseTotals totals;
    bool fitted = fit_two_phase({r.out.report, monitor, std::nullopt}, r.column(2), r.column(1),
                                r.cases(), {r.name(0), r.name(1)}, totals);
    benchmark::DoNotOptimize(fitted);
}

void structure_procedure(Run& r) {
    structural_relation(r.out.report, r.column(2), r.column(1), r.column(3), r.column(4), r.cases(),
                        structure_settings(r), StructureMode::structure);
}

void compare_procedure(Run& r, bool monitor) {
    compare_methods(r.out.report, r.column(1), r.column(2), r.column(3), r.column(4), r.cases(),
                    {monitor, structure_settings(r)});
}

void pearson_procedure(Run& r) {
    dependent_correlations(r.out.report, r.work, r.cases(), 4, r.names());
}

void paired_procedure(Run& r) {
    std::string x = r.name(0), y = r.name(1);
    paired(r.out.report, r.column(1), r.column(2), r.cases(), x, y);
}

void regress_procedure(Run& r) {
    const int n = r.cases();
    double* derived = r.results();
    RegressionEffect e = regress(r.out.report, r.column(1), r.column(2), n, r.name(0), r.name(1));
    // Same derived variables as regress_computation, but the effect comes from regress, which also
    // writes the report.
    derived_variables(r.column(1), r.column(2), n, e, derived, derived + n, derived + 2 * n);
    benchmark::DoNotOptimize(derived);
}

void jn_procedure(Run& r) {
    johnson_neyman(r.out.report, r.column(1), r.column(2), r.column(3), r.cases(), r.name(0),
                   r.name(1), r.name(2), 0.05);
}

// Transformation mode U from a command file: no questions.
void ace_procedure(Run& r, int p) {
    NoGraphicsDisplay display;
    AceSettings settings;
    settings.from_keyboard = false;
    // This source reports every request for a line as having none; together with from_keyboard
    // false, nothing is asked.
    const CommandLineSource no_lines = [](std::string&) { return false; };
    AceEnd end = tavrin::ace_procedure(r.out.report, display, settings, no_lines, r.work, p,
                                       r.cases(), r.names());
    benchmark::DoNotOptimize(end);
}

}  // namespace tavrin::bench
