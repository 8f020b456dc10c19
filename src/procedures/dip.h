// DIP: Hartigan and Hartigan's dip test of unimodality, with the P value's
// range read from a table of critical values.
#pragma once

#include <string>
#include <vector>

#include "data/variables.h"
#include "output/report_writer.h"

namespace tavrin {

void dip_test(ReportWriter& report, WorkArea& work, int k, int n_cases,
              const std::vector<std::string>& names);

struct DipResult {
    double dip = 0.0;
    int low = 1;  // the modal interval [x(low), x(high)], 1-based
    int high = 1;
};

// The dip of x sorted ascending (x[0..n-1]).
DipResult dip_statistic(const double* x, int n);
// 1 to 5: P above 0.10, in (0.05, 0.10], (0.01, 0.05], (0.001, 0.01], at most 0.001.
int dip_category(int n, double dip);
// The critical values at 10%, 5%, 1% and 0.1% for a sample of n.
void dip_critical_values(int n, double (&c)[4]);

}  // namespace tavrin
