// REGRESS: the regression effect between a later (POST) and an earlier (PRE)
// measurement of the same cases: their means, spreads and correlation, the
// paired t test of equal means and the Pitman-Morgan test of equal variances.
#pragma once

#include <string>
#include <string_view>

#include "output/report_writer.h"

namespace tavrin {

struct RegressionEffect {
    // Set when either measurement has no spread (or there is one case only):
    // nothing else is reported and no results file is written.
    bool degenerate = false;
    double mean_post = 0.0;
    double mean_pre = 0.0;
    double var_post = 0.0;
    double var_pre = 0.0;
    double sd_post = 0.0;
    double sd_pre = 0.0;
    double r = 0.0;
    double t_means = 0.0;  // 0 with P 1 when it cannot be computed
    double p_means = 1.0;
    double t_vars = 0.0;
    double p_vars = 1.0;
};

// The statistics of the n cases of post[] and pre[].
RegressionEffect regression_effect(const double* post, const double* pre, int n);

// Computes the statistics and writes the report: the table, or the two lines
// of a degenerate data set.
RegressionEffect regress(ReportWriter& report, const double* post, const double* pre, int n,
                         const std::string& post_name, const std::string& pre_name);

// The derived variables of the results file, case by case: SUM = PRE + POST,
// DIFF = POST - PRE, and ADJDIFF, POST less what regression toward the PRE
// mean predicts from PRE.
void derived_variables(const double* post, const double* pre, int n, const RegressionEffect& effect,
                       double* sum, double* diff, double* adjdiff);

// The names of the derived variables, as stored in the results file.
inline constexpr std::string_view sum_name = "     SUM    ";
inline constexpr std::string_view diff_name = "    DIFF    ";
inline constexpr std::string_view adjdiff_name = " ADJDIFF    ";

}  // namespace tavrin
