// PAIRED: the means of two variables meant to be measured on the same cases,
// when some cases lack one of the two values: a paired t test, Morrison's t,
// Ekbohm's and Lin and Stivers' statistics, or a two-sample test, chosen by
// which kinds of case exist.
#pragma once

#include <string>

#include "output/report_writer.h"

namespace tavrin {

// x and y are the two columns of n cases, missing values included. When only
// y has extra cases the columns and the two names are exchanged in place, and
// when every case is paired x_i - y_i replaces x_i: both changes outlast the
// command.
void paired(ReportWriter& report, double* x, double* y, int n, std::string& name_x,
            std::string& name_y);

// A t statistic with its degrees of freedom and two-sided P value; 0 with
// df = 0 and P = 1 when it cannot be computed.
struct TTest {
    double t = 0.0;
    double df = 0.0;
    double p = 1.0;
};
TTest t_test(double t, double df);

}  // namespace tavrin
