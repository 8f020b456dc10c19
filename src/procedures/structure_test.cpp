#include "procedures/structure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "memory_report.h"

namespace tavrin {
namespace {

using Report = testing::MemoryReport;

const std::string first = "   FIRST    ";
const std::string second = "  SECOND    ";

std::string line(const std::string& text) {
    return text + "\r\n";
}
std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}
// A row of the framed plot with marks at the given columns (1..50).
std::string framed_row(const std::string& marks_at) {
    return line("    |" + marks_at + blanks(50 - static_cast<int>(marks_at.size())) + "|");
}
const std::string framed_border = line(blanks(5) + std::string(50, '-'));

StructureSettings settings(double ratio = 1.0, bool logging = false) {
    StructureSettings s;
    s.logging = logging;
    s.variance_ratio = ratio;
    s.first_name = first;
    s.second_name = second;
    s.file_name = "DATA";
    return s;
}

// Runs STRUCTURE with the report going to a file: x the second variable,
// y the first.
struct StructureRun {
    StructureRun(std::vector<double> x_values, std::vector<double> y_values,
                 const StructureSettings& s, StructureMode mode = StructureMode::structure)
        : x(std::move(x_values)), y(std::move(y_values)), xc(x.size()), yc(y.size()) {
        structural_relation(report.report, x.data(), y.data(), xc.data(), yc.data(),
                            static_cast<int>(x.size()), s, mode);
    }
    std::vector<double> x, y, xc, yc;
    Report report;
    std::string file() { return report.file(); }
};

// X = 1..6, Y = 1, 3, 2, 5, 4, 6 and the error variance ratio 2: means 3.5,
// Sxx = Syy = 35/12, Sxy = 31/12, r = 31/35; t(4) = 2.776445. Every line of
// the report, the two framed plots worked out from their scales (the rows of
// the residual plot from the residuals' values).
TEST(StructureReport, WholeReportInTheFile) {
    StructureRun run({1, 2, 3, 4, 5, 6}, {1, 3, 2, 5, 4, 6}, settings(2.0));
    std::string expected =
        line(" SYSTAT/MYSTAT file DATA") + line(" ") + line(" ") + framed_border +
        // Y = 6, 5, 4, 3, 2, 1 fall in rows 1, 4, 8, 12, 16, 19 and X = 6,
        // 4, 5, 2, 3, 1 in columns 50, 30, 40, 10, 20, 1.
        framed_row(blanks(49) + "+") + framed_row("") + framed_row("") +
        framed_row(blanks(29) + "+") + framed_row("") + framed_row("") + framed_row("") +
        framed_row(blanks(39) + "+") + framed_row("") + framed_row("") + framed_row("") +
        framed_row(blanks(9) + "+") + framed_row("") + framed_row("") + framed_row("") +
        framed_row(blanks(19) + "+") + framed_row("") + framed_row("") + framed_row("+") +
        framed_border + line("    " + first + " (vertical), " + second + " (horizontal)") +
        line(" ") + line(blanks(14) + "Correlation coefficient =  .8857") +
        // X on Y: b = 31/35, a = 0.4; the interval (0.2413, 1.530).
        line(" ") + line(" Regression of " + second + " on " + first + ":") + line(" ") +
        line(blanks(15) + second + "=   .4000    +  .8857    *   FIRST") +
        line(blanks(14) + "[" + first + "=  -.4516    +  1.129    *" + second + "]") + line(" ") +
        line(blanks(13) + "95% CI for the slope is (  .2413    ,  1.530    )") +
        line(blanks(36) + "[(  .6535    ,  4.145    )]") +
        // Y on X: the same numbers, the data being symmetric.
        line(" ") + line(" Regression of " + first + " on " + second + ":") + line(" ") +
        line(blanks(15) + first + "=   .4000    +  .8857    *  SECOND") +
        line(blanks(14) + "[" + second + "=  -.4516    +  1.129    *" + first + "]") + line(" ") +
        line(blanks(13) + "95% CI for the slope is (  .2413    ,  1.530    )") +
        line(blanks(36) + "[(  .6535    ,  4.145    )]") +
        // D = -35/12, beta = 0.95820, alpha = 0.14628; w = 0.6758.
        line(" ") + line(" Structural relation:") +
        line(blanks(7) + "(error variance ratio " + first + "/" + second + "=  2.000    )") +
        line(" ") + line(blanks(15) + first + "=   .1463    +  .9582    *  SECOND") +
        line(blanks(14) + "[" + second + "=  -.1527    +  1.044    *" + first + "]") + line(" ") +
        line(" Approximate 95% CI for the slope is (  .3229    ,  2.048    )") +
        line(blanks(36) + "[(  .4882    ,  3.097    )]") +
        // Residuals +-0.7371, +-0.6768, +-0.0754 in rows 1, 1, 9, 11, 19, 19;
        // positions from 1.315 to 8.382 in columns 36, 16, 50, 1, 36, 16.
        line(" ") + line(" ") + framed_border + framed_row(blanks(15) + "+" + blanks(19) + "+") +
        framed_row("") + framed_row("") + framed_row("") + framed_row("") + framed_row("") +
        framed_row("") + framed_row("") + framed_row(blanks(49) + "+") + framed_row("") +
        framed_row("+") + framed_row("") + framed_row("") + framed_row("") + framed_row("") +
        framed_row("") + framed_row("") + framed_row("") +
        framed_row(blanks(15) + "+" + blanks(19) + "+") + framed_border +
        line(blanks(8) + "Residuals (vertical) vs. Fitted (horizontal)");
    EXPECT_EQ(run.file(), expected);
    // Neither pauses nor messages: the report goes to a file.
    EXPECT_EQ(run.report.console.reads(), 0);
}

// The structural part alone, as COMPARE shows it: no logging, no plots, the
// data left as they were.
TEST(StructureReport, CompareModeLeavesTheDataAlone) {
    StructureSettings s = settings(2.0, true);
    StructureRun run({1, 2, 3, 4, 5, 6}, {1, 3, 2, 5, 4, 6}, s, StructureMode::compare);
    std::string file = run.file();
    EXPECT_EQ(file.find("logged"), std::string::npos);
    EXPECT_EQ(file.find('|'), std::string::npos);
    EXPECT_EQ(file.find("Correlation"), std::string::npos);
    EXPECT_EQ(file.find("Residuals"), std::string::npos);
    const std::string last = line(blanks(36) + "[(  .4882    ,  3.097    )]");
    ASSERT_GE(file.size(), last.size());
    EXPECT_EQ(file.substr(file.size() - last.size()), last);
    EXPECT_EQ(run.x, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(run.y, (std::vector<double>{1, 3, 2, 5, 4, 6}));
}

TEST(StructureReport, ConstantVariableIsDegenerate) {
    const std::string degenerate = line(" SYSTAT/MYSTAT file DATA") +
                                   line(" The data set is degenerate.") +
                                   line(" Processing ceases.");
    struct Case {
        const char* what;
        std::vector<double> x, y;
    };
    const Case cases[] = {
        {"constant x", {2, 2, 2}, {1, 2, 3}},
        {"constant y", {1, 2, 3}, {4, 4, 4}},
        // The mean of three 0.1s is 0.10000000000000002: a variance of
        // rounding dust, not of data.
        {"constant 0.1", {0.1, 0.1, 0.1}, {1, 2, 3}},
        {"eight values of 0.1", {1, 2, 3, 4, 5, 6, 7, 8}, std::vector<double>(8, 0.1)},
        {"constant 1E15 + 0.5", std::vector<double>(5, 1e15 + 0.5), {1, 2, 3, 4, 5}},
        {"one case", {1}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StructureRun run(c.x, c.y, settings());
        EXPECT_EQ(run.file(), degenerate);
    }
}

// The lines between the report's first line and the structural relation.
std::string statistics(const std::string& file) {
    std::size_t from = file.find(" Regression of");
    return from == std::string::npos ? std::string() : file.substr(from);
}

// With LN ON the report is that of the logged data, after the "logged"
// line; a value of 0 or below leaves the data as they are, with a warning.
TEST(StructureReport, LoggingTheData) {
    const std::vector<double> x = {1, 2, 3, 4, 5, 6};
    const std::vector<double> y = {1, 3, 2, 5, 4, 6};
    std::vector<double> exp_x, exp_y;
    for (double v : x) exp_x.push_back(std::exp(v));
    for (double v : y) exp_y.push_back(std::exp(v));
    StructureRun plain(x, y, settings(2.0));
    StructureRun logged(exp_x, exp_y, settings(2.0, true));
    const std::string opening =
        line(" SYSTAT/MYSTAT file DATA") + line(" ") + line("    The data are logged...");
    EXPECT_EQ(logged.file().substr(0, opening.size()), opening);
    EXPECT_EQ(statistics(logged.file()), statistics(plain.file()));
    EXPECT_NE(statistics(plain.file()), "");

    std::vector<double> with_zero = exp_x;
    with_zero[2] = 0;
    StructureRun refused(with_zero, exp_y, settings(2.0, true));
    const std::string warning =
        opening + line(" ") + line("     ** ** ** Data value <= 0.0.   Data will NOT be logged.");
    EXPECT_EQ(refused.file().substr(0, warning.size()), warning);
    StructureRun unlogged(with_zero, exp_y, settings(2.0));
    EXPECT_EQ(statistics(refused.file()), statistics(unlogged.file()));
}

// Data on a line: the intervals shrink to the slope, Creasy's w is 0, and the
// residuals, all 0, give no plot.
TEST(StructureReport, PerfectlyCorrelatedData) {
    StructureRun run({0.5, 1.5, 2.5, 3.5}, {1.1, 1.4, 1.7, 2.0}, settings());
    std::string file = run.file();
    EXPECT_NE(file.find(line(blanks(14) + "Correlation coefficient = 1.0000")), std::string::npos);
    for (const char* text : {
             "95% CI for the slope is (  3.333    ,  3.333    )",
             "95% CI for the slope is (  .3000    ,  .3000    )",
             " Approximate 95% CI for the slope is (  .3000    ,  .3000    )",
         }) {
        EXPECT_NE(file.find(text), std::string::npos) << text;
    }
    EXPECT_NE(file.find(line(blanks(15) + first + "=   .9500    +  .3000    *  SECOND")),
              std::string::npos);
    EXPECT_EQ(file.find("Residuals"), std::string::npos);
    // On the screen only.
    EXPECT_TRUE(run.report.console.screen().ends_with("\nDegenerate data set."));
    EXPECT_EQ(file.find("Degenerate"), std::string::npos);
}

// The ratio 1 gives the major axis: the same line whichever variable is
// taken as the first, and the residual plot measures distances at right
// angles to it.
TEST(StructureReport, RatioOneIsOrthogonalRegression) {
    const std::vector<double> a = {2, 4, 5, 7, 11, 12};
    const std::vector<double> b = {1, 4, 3, 8, 9, 14};
    StructureRun forward(a, b, settings());
    StructureRun backward(b, a, settings());
    // b = alpha + beta a and a = alpha' + beta' b: beta' = 1 / beta. With
    // Sxx = 13.1389, Syy = 18.9167, Sxy = 14.9167: D = 5.7778, beta =
    // (D + sqrt(D^2 + 4 Sxy^2)) / (2 Sxy) = 1.21225, alpha = mean b - beta
    // mean a = 6.5 - 1.21225 x 6.83333 = -1.78371.
    const std::string fwd = "=  -1.784    +  1.212    *";
    const std::string back = "=   1.471    +  .8249    *";
    auto structural_part = [](const std::string& file) {
        return file.substr(file.find(" Structural relation:"));
    };
    std::string f = structural_part(forward.file());
    std::string g = structural_part(backward.file());
    EXPECT_NE(f.find(first + fwd + "  SECOND"), std::string::npos) << f;
    EXPECT_NE(f.find(second + back + "   FIRST"), std::string::npos) << f;
    EXPECT_NE(g.find(first + back + "  SECOND"), std::string::npos) << g;
    EXPECT_NE(g.find(second + fwd + "   FIRST"), std::string::npos) << g;
    // Each residual is the perpendicular distance of its point from the line.
    const double beta = 1.21225, alpha = -1.78371;
    std::vector<double> distances;
    for (std::size_t i = 0; i < a.size(); ++i) {
        distances.push_back(std::abs(b[i] - alpha - beta * a[i]) / std::sqrt(1 + beta * beta));
    }
    std::vector<double> residuals = forward.y;
    for (double& r : residuals) r = std::abs(r);
    std::sort(distances.begin(), distances.end());
    std::sort(residuals.begin(), residuals.end());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(residuals[i], distances[i], 1e-3);
}

// Two cases: the lines, and no interval, since t has no degrees of freedom.
// Zero covariance: level regression lines, and no structural slope.
TEST(StructureReport, TwoCasesAndZeroCovariance) {
    StructureRun two({1, 3}, {2, 5}, settings());
    std::string file = two.file();
    EXPECT_NE(file.find(line(blanks(15) + first + "=   .5000    +  1.500    *  SECOND")),
              std::string::npos);
    EXPECT_NE(file.find(line(blanks(15) + second + "=  -.3333    +  .6667    *   FIRST")),
              std::string::npos);
    const std::string no_interval =
        line(" ") + line(blanks(13) + "95% CI for the slope cannot be calculated.");
    EXPECT_NE(file.find(no_interval), std::string::npos);
    EXPECT_NE(file.find(no_interval, file.find(no_interval) + 1), std::string::npos);
    EXPECT_NE(file.find(line(" ") +
                        line(blanks(8) + "Approximate 95% CI for the slope cannot be calculated.")),
              std::string::npos);
    EXPECT_EQ(file.find("is ("), std::string::npos);

    // X = -1, 0, 1, 0 and Y = 1, 0, 1, 2: Sxy = 0, Sxx = 0.5, Syy = 0.5.
    StructureRun level({-1, 0, 1, 0}, {1, 0, 1, 2}, settings());
    file = level.file();
    EXPECT_NE(
        file.find(line(blanks(15) + second + "=   .0000    +  .0000    *   FIRST") + line(" ") +
                  line(blanks(13) + "95% CI for the slope is ( -3.042    ,  3.042    )")),
        std::string::npos);
    EXPECT_EQ(file.find('['), std::string::npos);
    EXPECT_EQ(file.find("Approximate"), std::string::npos);
    std::string ending =
        line(" Structural relation:") +
        line(blanks(7) + "(error variance ratio " + first + "/" + second + "=  1.000    )") +
        line(" ") +
        line(blanks(8) + "Covariance is zero: the structural slope cannot be calculated.");
    ASSERT_GE(file.size(), ending.size());
    EXPECT_EQ(file.substr(file.size() - ending.size()), ending);
}

// The lines of a report, and the rows of its second framed plot (the
// residual plot) reduced to which of them hold points.
std::vector<std::string> lines_of(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(file.substr(start, end - start));
    return lines;
}
std::string residual_rows(const std::string& file) {
    std::string rows;
    int borders = 0;
    for (const std::string& l : lines_of(file)) {
        if (l == framed_border.substr(0, framed_border.size() - 2)) {
            ++borders;
        } else if (borders == 3 && l.size() > 4 && l[4] == '|') {
            rows += l.find_first_of("+*") == std::string::npos ? '.' : 'x';
        }
    }
    return rows;
}
// The lines whose numbers do not move when the data are shifted or scaled
// together: the correlation, the slopes' intervals, the messages (the lines
// of the equations hold intercepts, which move).
std::string invariant_lines(const std::string& file) {
    std::string kept;
    for (const std::string& l : lines_of(file)) {
        if (l.find("Correlation") != std::string::npos || l.find("CI") != std::string::npos ||
            l.find("[(") != std::string::npos || l.find("Covariance") != std::string::npos ||
            l.find("degenerate") != std::string::npos)
            kept += l + "\n";
    }
    return kept;
}

// Data on a grid of 1/1024 below 2^10, so that an offset of 2^40 and any
// power-of-two scaling keep them exact: the report of the shifted, scaled
// and reordered copies keeps every number that the statistics leave alone
// (and, scaled or reordered, the whole residual plot; shifted, its rows).
// The expected values of the originals are exact: r, the structural slope
// and the residual rows were worked in rational arithmetic (the residuals
// and the root to 50 digits).
TEST(StructureReport, OffsetScaleAndOrderLeaveTheStatisticsAlone) {
    struct DataSet {
        const char* what;
        std::vector<double> x, y;
        const char* correlation;  // the line's value
        const char* rows;         // residual plot rows holding points ("" none)
    };
    const int pattern[] = {6, -6, 2, -2, 1, -1, 0, 4, -4, 0};
    DataSet near_line{"a line plus 1/1024 times 6, -6, 2, ...",
                      {},
                      {},
                      "1.0000",
                      // Residuals of the structural line (beta = .99984676),
                      // from .000374 down to -.000463, over 9 rows.
                      "xx...x.xxx..x.x...x"};
    for (int i = 0; i < 10; ++i) {
        near_line.x.push_back(i);
        near_line.y.push_back(i + pattern[i] / 1024.0);
    }
    std::vector<double> random_x, random_y;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-3000, 3000);
    for (int i = 0; i < 40; ++i) {
        random_x.push_back(value(random) / 1024.0);
        random_y.push_back(random_x.back() / 2 + value(random) / 4096.0);
    }
    const DataSet sets[] = {
        {"six points", {1, 2, 3, 4, 5, 6}, {1, 3, 2, 5, 4, 6}, " .8857", nullptr},
        // r = 11/sqrt(175) = .83152; beta = 1.39742.
        {"four points", {1, 2, 3, 4}, {1, 3, 2, 5}, " .8315", nullptr},
        near_line,
        {"random", random_x, random_y, nullptr, nullptr},
        // Exactly on a line: every residual 0, no residual plot.
        {"a line", {8, 7.5, 7, 6.5, 6, 5.5}, {-1, -0.75, -0.5, -0.25, 0, 0.25}, "-1.0000", ""},
        // Sxy = 0 exactly.
        {"zero covariance", {1, 2, 3}, {1, 0, 1}, " .0000", ""},
    };
    struct Transform {
        const char* what;
        double shift_x, shift_y;
        int scale;
        bool reverse;
    };
    const double big = std::ldexp(1.0, 40);
    const Transform transforms[] = {
        {"2^40 added to both", big, big, 0, false},
        {"2^40 subtracted from Y", 0, -big, 0, false},
        {"times 2^60", 0, 0, 60, false},
        {"times 2^-60", 0, 0, -60, false},
        {"times 2^300", 0, 0, 300, false},
        {"times 2^-300", 0, 0, -300, false},
        {"times 2^600", 0, 0, 600, false},
        {"times 2^-600", 0, 0, -600, false},
        {"2^30 added, times 2^-600", std::ldexp(1.0, 30), std::ldexp(1.0, 30), -600, false},
        {"reversed", 0, 0, 0, true},
    };
    for (const DataSet& d : sets) {
        StructureRun original(d.x, d.y, settings());
        const std::string file = original.file();
        if (d.correlation != nullptr) {
            EXPECT_NE(file.find("Correlation coefficient =" +
                                std::string(7 - std::strlen(d.correlation), ' ') + d.correlation),
                      std::string::npos)
                << d.what << "\n"
                << file;
        }
        if (d.rows != nullptr) {
            EXPECT_EQ(residual_rows(file), d.rows) << d.what << "\n" << file;
        }
        for (const Transform& t : transforms) {
            StructureRun moved(testing::transformed(d.x, t.shift_x, t.scale, t.reverse),
                               testing::transformed(d.y, t.shift_y, t.scale, t.reverse),
                               settings());
            const std::string got = moved.file();
            EXPECT_EQ(invariant_lines(got), invariant_lines(file)) << d.what << ", " << t.what;
            EXPECT_EQ(residual_rows(got), residual_rows(file)) << d.what << ", " << t.what;
            if (t.shift_x == 0 && t.shift_y == 0) {
                // Scaled or reordered: the plots are the same pictures.
                std::string plots_got, plots_file;
                for (const std::string& l : lines_of(got))
                    if (l.find('|') != std::string::npos) plots_got += l + "\n";
                for (const std::string& l : lines_of(file))
                    if (l.find('|') != std::string::npos) plots_file += l + "\n";
                EXPECT_EQ(plots_got, plots_file) << d.what << ", " << t.what;
            }
        }
    }
}

// The structural slope of Y = 1, 3, 2, 5 on X = 1, 2, 3, 4, with both
// times 2^256, where Sxy² overflows unless the data are scaled: the
// unscaled report's slope and the intercept times 2^256 (alpha = -.743554).
TEST(StructureReport, HugeValuesGiveTheScaledReport) {
    const double k = std::ldexp(1.0, 256);
    StructureRun run({k, 2 * k, 3 * k, 4 * k}, {k, 3 * k, 2 * k, 5 * k}, settings());
    const std::string file = run.file();
    EXPECT_NE(file.find(blanks(15) + first + "=  -.8610E+77+  1.397    *  SECOND"),
              std::string::npos)
        << file;
    EXPECT_EQ(file.find("Covariance is zero"), std::string::npos) << file;
}

// Units more than 2^1000 apart (X near 1E-310, Y near 1E300): the slopes
// are those of the scaled data, but the ratio of the error variances in the
// scaled units leaves the reals, and Creasy's interval cannot be had.
TEST(StructureReport, UnitsFarApart) {
    std::vector<double> x, y;
    const double ys[] = {1, 3, 2, 5, 4, 6};
    for (int i = 0; i < 6; ++i) {
        x.push_back((i + 1) * 1e-310);
        y.push_back(ys[i] * 1e300);
    }
    StructureRun run(x, y, settings());
    const std::string file = run.file();
    EXPECT_NE(file.find("Correlation coefficient =  .8857"), std::string::npos) << file;
    EXPECT_NE(file.find(line(blanks(8) + "Approximate 95% CI for the slope cannot be calculated.")),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("Residuals (vertical)"), std::string::npos) << file;
}

TEST(FramedPlot, CountsAndDegeneratePlots) {
    // Three points in one cell show "*", two "*" too; the rows between the
    // points are printed blank.
    std::vector<double> h = {0, 10, 10, 10, 5, 5, 0};
    std::vector<double> v = {9, 0, 0, 0, 4.5, 4.5, 0};
    Report r;
    ASSERT_TRUE(print_framed_plot(r.report, h.data(), v.data(), 7));
    std::string rows;
    rows += framed_row("+");  // (0, 9)
    for (int i = 2; i <= 9; ++i) rows += framed_row("");
    // Row trunc(0.5 x 18.99999 + 1) = 10, column trunc(0.5 x 49.99999 + 1) = 25.
    rows += framed_row(blanks(24) + "*");
    for (int i = 11; i <= 18; ++i) rows += framed_row("");
    rows += framed_row("+" + blanks(48) + "*");
    EXPECT_EQ(r.file(), line(" ") + line(" ") + framed_border + rows + framed_border);

    struct Case {
        std::vector<double> h, v;
    };
    for (Case c : {Case{{1, 1, 1}, {1, 2, 3}}, Case{{1, 2, 3}, {0, 0, 0}}, Case{{}, {}}}) {
        Report d;
        EXPECT_FALSE(
            print_framed_plot(d.report, c.h.data(), c.v.data(), static_cast<int>(c.h.size())));
        EXPECT_EQ(d.file(), "");
        EXPECT_EQ(d.console.screen(), "Degenerate data set.");
    }
}

TEST(CriticalT, FromTheInverseIncompleteBeta) {
    struct Case {
        int df;
        double t;
    };
    const Case cases[] = {
        {1, 12.706205}, {3, 3.182446}, {4, 2.776445}, {28, 2.048407}, {2098, 1.961}};
    for (const Case& c : cases) {
        double t = 0;
        ASSERT_TRUE(critical_t_95(c.df, t)) << c.df;
        EXPECT_NEAR(t, c.t, c.df > 1000 ? 5e-4 : 1e-5) << c.df;
    }
    double t = 0;
    EXPECT_FALSE(critical_t_95(0, t));
    EXPECT_FALSE(critical_t_95(-1, t));
}

}  // namespace
}  // namespace tavrin
