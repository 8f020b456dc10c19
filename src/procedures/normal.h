// NORMAL: the Lilliefors, Shapiro-Wilk and D'Agostino-Pearson tests of
// normality, one line per variable in each of two tables.
#pragma once

#include <string>
#include <vector>

#include "data/variables.h"
#include "output/report_writer.h"

namespace tavrin {

// Column j of the work area holds variable j's values for the n_cases cases
// (missing values included); the column after the k data columns is scratch.
void normality_tests(ReportWriter& report, WorkArea& work, int k, int n_cases,
                     const std::vector<std::string>& names);

// The pieces, for the tests.
struct Moments {
    double sqrt_b1 = 0.0;
    double b2 = 0.0;
};
Moments sample_moments(const double* x, int n);
double skewness_z(double sqrt_b1, int n);
// z2 and the mark: '+' when the transformation cannot be applied.
double kurtosis_z(double b2, int n, char& mark);
// Overwrites x (sorted) with fitted normal probabilities; `steps` is scratch.
void lilliefors(double* x, int n, double* steps, double& d, double& p);

struct ShapiroWilkResult {
    double w = 1.0;
    double p = 1.0;
    int fault = 0;  // 1: n < 3, 2: n > 2000, 3: bad half size, 4: all values equal
};
// Coefficients a[0..h-1] and the smallest possible W; returns the fault code.
int w_coefficients(int n, double* a, double& epsilon);
double normal_score(int i, int n);
double score_correction(int i, int n);
ShapiroWilkResult shapiro_wilk(const double* x, int n, const double* a, double epsilon);
// The first table's line for one variable, chosen by P and the fault code.
void write_first_table_line(ReportWriter& report, const std::string& name, int n, double d,
                            double p, const ShapiroWilkResult& sw);

}  // namespace tavrin
