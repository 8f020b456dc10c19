// JN: the Johnson-Neyman technique for two groups. A straight line of the
// response on the carrier is fitted in each group, the slopes are tested
// for equality, and the carrier values at which the two lines do not differ
// significantly (the region of nonsignificance) are reported.
#pragma once

#include <string>

#include "output/report_writer.h"

namespace tavrin {

// The least-squares line of y on x in one group.
struct GroupRegression {
    double x_mean = 0.0;
    double y_mean = 0.0;
    // The means as a central data value plus the mean difference from it,
    // so that the difference of two groups' means is had without the
    // rounding of the means themselves (values with a large offset).
    double x_central = 0.0, x_mean_difference = 0.0;
    double y_central = 0.0, y_mean_difference = 0.0;
    double sxx = 0.0;  // sums of squares and products of deviations from the means
    double syy = 0.0;
    double sxy = 0.0;
    double slope = 0.0;
    double intercept = 0.0;
    double sse = 0.0;  // residual sum of squares
};

// False when x has no spread over the n cases (essentially constant): the
// slope, intercept and residual sum of squares are then not set.
bool group_regression(const double* x, const double* y, int n, GroupRegression& line);

// The analysis of the n cases of the response y, carrier x and grouping g at
// the significance level alpha (0 < alpha < 1). The three columns are sorted
// in place by g. Writes the report, or the one message that ends it.
void johnson_neyman(ReportWriter& report, double* y, double* x, double* g, int n,
                    const std::string& response_name, const std::string& carrier_name,
                    const std::string& grouping_name, double alpha);

}  // namespace tavrin
