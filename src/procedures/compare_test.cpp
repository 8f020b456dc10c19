#include "procedures/compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "memory_report.h"

namespace tavrin {
namespace {

using Report = testing::MemoryReport;

const std::string v1_name = "     NEW    ";
const std::string v2_name = "     OLD    ";

std::string line(const std::string& text) {
    return text + "\r\n";
}
std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// One row of the 51 cells: dots from column `from` to `to` (the line of
// equality; 0 for none), then the given marks.
std::string cells(int from, int to, const std::map<int, char>& marks = {}) {
    std::string row(51, ' ');
    for (int c = from; c >= 1 && c <= to; ++c) row[static_cast<std::size_t>(c - 1)] = '.';
    for (auto [c, mark] : marks) row[static_cast<std::size_t>(c - 1)] = mark;
    return row;
}
// A row with its G13.7 label.
std::string labelled(const std::string& label, const std::string& row) {
    return line(" " + label + " |" + row + "|");
}
std::string inner(const std::string& row) {
    return line(blanks(15) + "|" + row + "|");
}
const std::string border = line(blanks(16) + std::string(51, '-'));

// V1 = 3, 5, 4, 8, 4 against V2 = 2, 5, 6, 7, 6 on the common range 2..8:
// columns trunc((h - 2) / 6 x 50.99995 + 1) = 1, 26, 34, 43, 34 and rows
// trunc((v - 2) / 6 x 18.99998 + 1) = 4, 10, 7, 19, 7. The line of equality
// puts column c in row trunc((c - 1) / 50 x 18.99998 + 1). The point (5, 5)
// lies on it, and (6, 4) is there twice.
TEST(AgreementPlot, LineOfEqualityHandWorked) {
    const double v1[] = {3, 5, 4, 8, 4};
    const double v2[] = {2, 5, 6, 7, 6};
    Report r;
    print_agreement_plot(r.report, v1, v2, 5, agreement_equality, v1_name, v2_name);
    // r = 2.04 / 2.96
    std::string expected =
        line(" ") + line(blanks(17) + " Y: " + v1_name + " vs. X: " + v2_name + "    (r = .6892)") +
        border + labelled(" 8.000000    ", cells(49, 51, {{43, '+'}})) + inner(cells(46, 48)) +
        inner(cells(44, 45)) + inner(cells(41, 43)) + inner(cells(38, 40)) + inner(cells(36, 37)) +
        inner(cells(33, 35)) + inner(cells(30, 32)) + inner(cells(28, 29)) +
        inner(cells(25, 27, {{26, '+'}})) + inner(cells(23, 24)) + inner(cells(20, 22)) +
        inner(cells(17, 19, {{34, '2'}})) + inner(cells(15, 16)) + inner(cells(12, 14)) +
        inner(cells(9, 11, {{1, '+'}})) + inner(cells(7, 8)) + inner(cells(4, 6)) +
        labelled(" 2.000000    ", cells(1, 3)) + border +
        line(blanks(14) + " 2.000000    " + blanks(32) + " 8.000000");
    EXPECT_EQ(r.file(), expected);
}

// D = 1, 0, -2, 1, -2 against A = 2.5, 5, 5, 7.5, 5: the range -2..1 holds
// 0 in row trunc(2/3 x 18.99998 + 1) = 13. The point (5, 0) falls on the
// zero line and (5, -2) is there twice.
TEST(AgreementPlot, DifferencesHandWorked) {
    const double d[] = {1, 0, -2, 1, -2};
    const double a[] = {2.5, 5, 5, 7.5, 5};
    Report r;
    print_agreement_plot(r.report, d, a, 5, agreement_differences, "    DIFF    ", "     AVG    ");
    std::string zero_line = std::string(51, '-');
    zero_line[25] = '+';
    std::string expected = line(" ") + line(blanks(17) + " Y:     DIFF     vs. X:      AVG") +
                           border + labelled(" 1.000000    ", cells(0, 0, {{1, '+'}, {51, '+'}}));
    for (int row = 18; row >= 2; --row) expected += inner(row == 13 ? zero_line : cells(0, 0));
    expected += labelled("-2.000000    ", cells(0, 0, {{26, '2'}})) + border +
                line(blanks(14) + " 2.500000    " + blanks(32) + " 7.500000");
    EXPECT_EQ(r.file(), expected);

    // A steady bias: every difference positive, the zero line the bottom row.
    const double bias[] = {1.8, 2.1, 2.0, 2.3, 1.9};
    const double mean[] = {10, 11, 12, 13, 14};
    Report b;
    print_agreement_plot(b.report, bias, mean, 5, agreement_differences, "    DIFF    ",
                         "     AVG    ");
    EXPECT_NE(b.file().find(labelled(" .0000000    ", std::string(51, '-'))), std::string::npos);
}

TEST(AgreementPlot, DataThatCannotBePlotted) {
    const double rising[] = {1, 2, 3};
    const double same[] = {2, 2, 2};
    const double falling[] = {3, 2, 1};
    {
        // Constant variable: a report line, nothing else.
        Report r;
        print_agreement_plot(r.report, rising, same, 3, agreement_equality, v1_name, v2_name);
        EXPECT_EQ(r.file(), line(" ") + line(" Degenerate data set.  Processing ceases."));
    }
    {
        // Equal differences: on the screen only.
        Report r;
        print_agreement_plot(r.report, same, rising, 3, agreement_differences, "    DIFF    ",
                             "     AVG    ");
        EXPECT_EQ(r.file(), "");
        EXPECT_EQ(r.console.screen(), "\nResiduals are all      2.0000000");
    }
    {
        // Differences -2, 0, 2 at one average.
        Report r;
        print_agreement_plot(r.report, falling, same, 3, agreement_differences, "    DIFF    ",
                             "     AVG    ");
        EXPECT_EQ(r.file(), "");
        EXPECT_EQ(r.console.screen(), "\nDegenerate data set.");
    }
}

std::string histogram_row(const std::map<int, char>& marks) {
    std::string row(20, ' ');
    for (auto [k, mark] : marks) row[static_cast<std::size_t>(k - 1)] = mark;
    return line(blanks(20) + row);
}
// The zero marker under class k.
std::string zero_marker(int k) {
    return line(blanks(20 + k - 1) + "0");
}

// D = 1, 0, -2, 1, -2: classes trunc((D + 2) x 20 / 3 + 1) = 21 (lowered to
// 20), 14, 1, 20, 1; zero in class 14. Mean -0.4, SD sqrt(2.3), t = -0.5898
// with 4 degrees of freedom, P = 0.5870.
TEST(DifferencesSummary, HandWorkedIntoTheFileOnly) {
    const double d[] = {1, 0, -2, 1, -2};
    Report r;
    differences_summary(r.report, d, 5, v2_name, v1_name);
    std::string expected = line("") + line("") + line(" " + v1_name + " - " + v2_name);
    for (int row = 6; row >= 3; --row) expected += histogram_row({});
    expected += histogram_row({{1, 'H'}, {20, 'H'}}) +
                histogram_row({{1, 'H'}, {14, 'H'}, {20, 'H'}}) +
                line(blanks(17) + "min--------------------max") + zero_marker(14) +
                line(blanks(17) + "    an H =    1 case") + line("") +
                line("      mean          -.4000   |    t         -.59") +
                line("      SD            1.5166   |    df           4") +
                line("      SEM            .6782   |    P-value  .5870") +
                line("      sample size        5");
    EXPECT_EQ(r.file(), expected);
    EXPECT_EQ(r.console.screen(), "");

    // With the report on the screen only, the same lines go there.
    Report screen({}, false);
    differences_summary(screen.report, d, 5, v2_name, v1_name);
    EXPECT_NE(screen.console.screen().find("     SD            1.5166   |    df           4\n"),
              std::string::npos);
}

TEST(DifferencesSummary, OneCaseAndTheLegend) {
    struct Case {
        std::vector<double> d;
        std::string bottom_row;  // histogram row 1
        std::string zero;        // the zero marker line, or nothing
        std::string legend;
        std::string t_lines;
    };
    const Case cases[] = {
        // One case: the interval -0.5..1.5, the case in class 11, zero in class 6.
        {{0.5},
         histogram_row({{11, 'H'}}),
         zero_marker(6),
         "    an H =    1 case",
         line("      mean           .5000   |    t          .00") +
             line("      SD             .0000   |    df           0") +
             line("      SEM            .0000   |    P-value 1.0000") +
             line("      sample size        1")},
        // One case of 3: the interval 1.5..4.5 does not hold zero.
        {{3}, histogram_row({{11, 'H'}}), "", "    an H =    1 case", ""},
        // Seven cases in one class: two cases to a mark.
        {{0, 0, 0, 0, 0, 0, 0, 1},
         histogram_row({{1, 'H'}, {20, 'H'}}),
         zero_marker(1),
         "    an H =    2 cases",
         ""},
        // Six: one case to a mark.
        {{0, 0, 0, 0, 0, 0, 1},
         histogram_row({{1, 'H'}, {20, 'H'}}),
         zero_marker(1),
         "    an H =    1 case",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d.size());
        Report r;
        differences_summary(r.report, c.d.data(), static_cast<int>(c.d.size()), v2_name, v1_name);
        std::string tail = c.bottom_row + line(blanks(17) + "min--------------------max") + c.zero +
                           line(blanks(17) + c.legend) + line("") + c.t_lines;
        EXPECT_NE(r.file().find(tail), std::string::npos) << r.file();
    }
}

// The whole of COMPARE with the report going to a file: both plots, the
// structural block, the summary and the listing, no pauses.
TEST(CompareMethods, SequenceAndListing) {
    std::vector<double> v1 = {3, 5, 4, 8, 4};
    std::vector<double> v2 = {2, 5, 6, 7, 6};
    std::vector<double> d(5), a(5);
    CompareSettings s;
    s.monitor = true;
    s.structure.first_name = v1_name;
    s.structure.second_name = v2_name;
    s.structure.file_name = "PAIRS";
    s.structure.logging = true;  // not used by COMPARE
    Report r;
    compare_methods(r.report, v1.data(), v2.data(), d.data(), a.data(), 5, s);
    EXPECT_EQ(d, (std::vector<double>{1, 0, -2, 1, -2}));
    EXPECT_EQ(a, (std::vector<double>{2.5, 5, 5, 7.5, 5}));
    EXPECT_EQ(v1, (std::vector<double>{3, 5, 4, 8, 4}));
    EXPECT_EQ(v2, (std::vector<double>{2, 5, 6, 7, 6}));
    EXPECT_EQ(r.console.reads(), 0);

    std::string file = r.file();
    std::vector<std::string> in_order = {
        "(r = .6892)",
        " Y:     DIFF     vs. X:      AVG",
        line(" SYSTAT/MYSTAT file PAIRS"),
        " Structural relation:",
        line(" " + v1_name + " - " + v2_name),
        "      sample size        5",
        line(" ") + line(" ") +
            line("        " + v1_name + "    " + v2_name + "     Difference       Average") +
            line(" ") + line("          3.000000        2.000000        1.000000        2.500000"),
        line("          4.000000        6.000000       -2.000000        5.000000"),
    };
    std::size_t at = 0;
    for (const std::string& text : in_order) {
        std::size_t found = file.find(text, at);
        EXPECT_NE(found, std::string::npos) << text;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(file.find("logged"), std::string::npos);
    EXPECT_TRUE(
        file.ends_with(line("          4.000000        6.000000       -2.000000        5.000000")));
}

// On the screen only: a pause after each plot and after the structural
// block, and with MONITOR ON one more before the listing; none while a
// command file runs.
TEST(CompareMethods, Pauses) {
    std::vector<double> v1 = {3, 5, 4, 8, 4};
    std::vector<double> v2 = {2, 5, 6, 7, 6};
    std::vector<double> d(5), a(5);
    const std::string pause = blanks(26) + "[ Press <Enter> to continue ]  ";
    for (bool monitor : {false, true}) {
        for (bool command_file : {false, true}) {
            SCOPED_TRACE(::testing::Message() << monitor << command_file);
            CompareSettings s;
            s.monitor = monitor;
            s.structure.first_name = v1_name;
            s.structure.second_name = v2_name;
            s.structure.command_file_active = command_file;
            Report r({}, false);
            compare_methods(r.report, v1.data(), v2.data(), d.data(), a.data(), 5, s);
            int expected = command_file ? 0 : monitor ? 4 : 3;
            EXPECT_EQ(r.console.reads(), expected);
            std::string screen = r.console.screen();
            int prompts = 0;
            for (std::size_t at = screen.find(pause); at != std::string::npos;
                 at = screen.find(pause, at + 1)) {
                ++prompts;
            }
            EXPECT_EQ(prompts, expected);
        }
    }
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

struct CompareRun {
    CompareRun(std::vector<double> first, std::vector<double> second)
        : v1(std::move(first)), v2(std::move(second)), d(v1.size()), a(v1.size()) {
        CompareSettings s;
        s.structure.first_name = v1_name;
        s.structure.second_name = v2_name;
        s.structure.file_name = "PAIRS";
        compare_methods(r.report, v1.data(), v2.data(), d.data(), a.data(),
                        static_cast<int>(v1.size()), s);
    }
    std::vector<double> v1, v2, d, a;
    Report r{{}, true};
};

// Two methods on a grid of 1/64 (|values| < 2), so that a common offset of
// 2^40 and the scalings below are exact, even to subnormal values. The
// statistics that neither an offset nor the unit changes (r, the slopes'
// intervals, t, df, P) print the same; with an offset or another order the
// whole summary of the differences does. Times 2^1023 the differences
// themselves lie beyond the reals: the difference plot is not drawn, the
// mean, SD and SEM do not fit their fields, and still no number is lost.
TEST(CompareMethods, OffsetScaleAndOrderLeaveTheStatisticsAlone) {
    const std::vector<double> first = {1.5, -1.375, 1.1875, -1.5, 1.09375, 0.890625, -0.25};
    const std::vector<double> second = {-1.375, 1.5, -1.0, 1.296875, -1.1875, 0.796875, 0.5};
    CompareRun original(first, second);
    const std::string file = original.r.file();
    const std::initializer_list<const char*> invariant = {
        "(r =", "CI", "[(", "|    t", "|    df", "|    P-value", "sample"};
    const std::initializer_list<const char*> summary = {"mean",   "SD  ",    "SEM ",
                                                        "|    t", "|    df", "|    P-value"};
    // Worked exactly: r = -.87060; the differences have mean 65/448 and sum
    // of squares about it 498419/14336, so SD = 2.40717, SEM = .90983 and
    // t = .15947 on 6 df, P = .87853.
    EXPECT_NE(file.find("(r =-.8706)"), std::string::npos) << file;
    EXPECT_NE(file.find("      mean           .1451   |    t          .16\r\n"
                        "      SD            2.4072   |    df           6\r\n"
                        "      SEM            .9098   |    P-value  .8785\r\n"),
              std::string::npos)
        << file;
    struct Transform {
        const char* what;
        double shift;
        int scale;
        bool reverse;
    };
    const Transform transforms[] = {
        {"2^40 added", std::ldexp(1.0, 40), 0, false},
        {"times 2^300", 0, 300, false},
        {"times 2^1023", 0, 1023, false},
        {"times 2^-300", 0, -300, false},
        {"times 2^-1060 (subnormal)", 0, -1060, false},
        {"reversed", 0, 0, true},
    };
    for (const Transform& t : transforms) {
        CompareRun moved(testing::transformed(first, t.shift, t.scale, t.reverse),
                         testing::transformed(second, t.shift, t.scale, t.reverse));
        const std::string got = moved.r.file();
        EXPECT_EQ(testing::lines_with(got, invariant), testing::lines_with(file, invariant))
            << t.what << "\n"
            << got;
        if (t.scale == 0) {
            EXPECT_EQ(testing::lines_with(got, summary), testing::lines_with(file, summary))
                << t.what;
        }
        EXPECT_EQ(got.find("nan"), std::string::npos) << t.what;
        EXPECT_EQ(got.find("inf"), std::string::npos) << t.what;
        const bool beyond = t.scale == 1023;
        EXPECT_EQ(got.find(" Y:     DIFF     vs. X:      AVG") == std::string::npos, beyond)
            << t.what;
        if (beyond) {
            EXPECT_NE(moved.r.console.screen().find("Degenerate data set."), std::string::npos)
                << t.what;
            EXPECT_NE(got.find("mean****************"), std::string::npos) << t.what;
        }
    }
}

// Equal differences after an offset of 1E15 have exactly no spread: t = 0
// and P = 1, as without it.
TEST(DifferencesSummary, EqualDifferencesHaveNoSpread) {
    for (double offset : {0.0, 1e15, std::ldexp(1.0, 45)}) {
        std::vector<double> d;
        for (double v : {1.0, 2.0, 3.0, 4.0, 5.0}) d.push_back((v + offset + 0.5) - (v + offset));
        Report r;
        differences_summary(r.report, d.data(), 5, v2_name, v1_name);
        EXPECT_NE(r.file().find("t          .00"), std::string::npos) << offset << r.file();
        EXPECT_NE(r.file().find("P-value 1.0000"), std::string::npos) << offset;
    }
}

}  // namespace
}  // namespace tavrin
