// COMPARE: the agreement of two methods of measurement on the same cases.
// One method plotted against the other with the line of equality, the
// differences against the averages with the zero line, the structural
// relation of the two, and a summary of the differences: a histogram and the
// t test of a zero mean difference.
#pragma once

#include <string_view>

#include "output/report_writer.h"
#include "procedures/structure.h"

namespace tavrin {

struct CompareSettings {
    bool monitor = false;
    StructureSettings structure;  // its logging setting is not used
};

// v1, v2: the two methods (the first and the second named variable), n
// cases, left as they are; d and a receive the differences v1 - v2 and the
// averages.
void compare_methods(ReportWriter& report, double* v1, double* v2, double* d, double* a, int n,
                     const CompareSettings& settings);

// Character plot kinds.
inline constexpr int agreement_equality = 1;     // v1 against v2, the line of equality
inline constexpr int agreement_differences = 2;  // differences against averages, the zero line

// The character plot of v (vertical) against h (horizontal): counts on the
// 19 x 51 grid over the reference line. The labels are 12-character names.
// Data that cannot be plotted give a message (kind 1 in the report, kind 2 on
// the screen only) and no plot; false then. v and h are the data times
// 2^-exponent (differences of huge values are plotted scaled); the axis
// values are printed in the data's units.
bool print_agreement_plot(ReportWriter& report, const double* v, const double* h, int n, int kind,
                          std::string_view v_label, std::string_view h_label, int exponent = 0);

// The histogram of the differences and the t test of their mean, written
// directly to the output unit: the screen when the report goes there only,
// otherwise only the report file or the printer.
// d holds the differences times 2^-exponent.
void differences_summary(ReportWriter& report, const double* d, int n, std::string_view name2,
                         std::string_view name1, int exponent = 0);

}  // namespace tavrin
