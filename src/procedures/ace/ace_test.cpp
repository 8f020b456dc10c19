// The ACE displays: the character transformation plot and the Box-Cox
// table, worked out by hand from their layouts.
#include "procedures/ace/ace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "memory_report.h"

namespace tavrin {
namespace {

const std::string name = "       V    ";
const std::string title = "     Transformed        V     vs. Original        V    \r\n";
const std::string border = "     " + std::string(50, '-') + "\r\n";

// The report-file text of a plot with the given marks (row, column, mark).
struct Mark {
    int row, column;
    char mark;
};
std::string plot_text(const std::vector<Mark>& marks) {
    std::vector<std::string> rows(19, std::string(50, ' '));
    for (const Mark& m : marks) rows[m.row - 1][m.column - 1] = m.mark;
    std::string text = "\r\n\r\n\r\n" + border;
    for (const std::string& r : rows) text += "    |" + r + "|\r\n";
    return text + border + title;
}

TEST(TransformationPlot, RowsFromTheLargestTransformDown) {
    // Rows: floor((4 - T) / 4 * 18.99999 + 1); columns floor(V / 4 * 49.99999 + 1).
    std::vector<double> v{2, 0, 4, 1, 3, 4, 4}, t{2, 0, 4, 1, 3, 4, 4};
    std::vector<double> v_copy(7), t_copy(7);
    testing::MemoryReport out;
    write_transformation_plot(out.report, v.data(), t.data(), 7, v_copy.data(), t_copy.data(),
                              name);
    EXPECT_EQ(out.file(),
              plot_text({{1, 50, '*'}, {5, 38, '+'}, {10, 25, '+'}, {15, 13, '+'}, {19, 1, '+'}}));
    // The screen shows the same lines, without their first character.
    EXPECT_NE(out.console.screen().find("\n   |" + std::string(49, ' ') + "*|\n"),
              std::string::npos);
}

TEST(TransformationPlot, DecreasingTransformAndTwoPointsInACell) {
    std::vector<double> v{0, 10, 10.1, 5}, t{1, -1, -1, 0};
    std::vector<double> v_copy(4), t_copy(4);
    testing::MemoryReport out;
    write_transformation_plot(out.report, v.data(), t.data(), 4, v_copy.data(), t_copy.data(),
                              name);
    // V 5 of 0..10.1: column floor(5 / 10.1 * 49.99999 + 1) = 25; V 10 gives 50.
    EXPECT_EQ(out.file(), plot_text({{1, 1, '+'}, {10, 25, '+'}, {19, 50, '*'}}));
}

TEST(TransformationPlot, ConstantTransformGetsOneLineInsteadOfAPlot) {
    std::vector<double> v{1, 2, 3}, t{0, 0, 0};
    std::vector<double> v_copy(3), t_copy(3);
    testing::MemoryReport out;
    write_transformation_plot(out.report, v.data(), t.data(), 3, v_copy.data(), t_copy.data(),
                              name);
    EXPECT_EQ(out.file(), "\r\n\r\n\r\n     The transformation is constant: no plot.\r\n" + title);
}

TEST(BoxCox, ResidualSumsOfSquares) {
    // V = 1, 2, 4 has geometric mean 2. With T = V - 1 the power 1 fits exactly;
    // the logarithm 2 ln V leaves (ln 2)² · 2/7.
    std::vector<double> v{1, 2, 4}, t{0, 1, 3}, b(3);
    auto box_cox_ss = [&b](const std::vector<double>& v, const double* t, double lambda) {
        return tavrin::box_cox_ss(v.data(), t, 3, lambda, geometric_mean(v.data(), 3), b.data());
    };
    EXPECT_NEAR(box_cox_ss(v, t.data(), 1.0), 0.0, 1e-12);
    EXPECT_NEAR(box_cox_ss(v, t.data(), 0.0), std::log(2.0) * std::log(2.0) * 2 / 7, 1e-12);
    // lambda = 2: B = (V² - 1) / (2 · 2) = 0, .75, 3.75, against T: by hand.
    double sbb = 0.75 * 0.75 + 0.0 + 3.75 * 3.75 - 4.5 * 4.5 / 3;
    double stb = 0.75 + 3 * 3.75 - 4.0 * 4.5 / 3;
    double stt = 10.0 - 16.0 / 3;
    EXPECT_NEAR(box_cox_ss(v, t.data(), 2.0), sbb - stb * stb / stt, 1e-12);
    // A constant T explains nothing.
    std::vector<double> flat{0.5, 0.5, 0.5};
    EXPECT_NEAR(box_cox_ss(v, flat.data(), 1.0), 14.0 / 3, 1e-12);
}

// SS(lambda) moves with the square of V's units: V times 2^60 gives 2^120
// times the SS of V, at every lambda. (V^lambda - 1 of V near 1E18 would be
// -1 or V^lambda alone.) The values of V = 1, 2, 4 against T = 0, 1, 3 by
// hand at lambda = -3: G = 2 and B = (V^-3 - 1)/(-3 · 2^-4) = 0, 14/3, 21/4.
TEST(BoxCox, MovesWithTheSquareOfTheUnits) {
    std::vector<double> v{1, 2, 4}, t{0, 1, 3}, b(3);
    const double sbb = (196.0 / 9 + 441.0 / 16) - (14.0 / 3 + 21.0 / 4) * (14.0 / 3 + 21.0 / 4) / 3;
    const double stb = (14.0 / 3 + 3 * 21.0 / 4) - 4.0 * (14.0 / 3 + 21.0 / 4) / 3;
    const double stt = 10.0 - 16.0 / 3;
    const double at_minus_3 = sbb - stb * stb / stt;
    EXPECT_NEAR(box_cox_ss(v.data(), t.data(), 3, -3.0, 2.0, b.data()), at_minus_3, 1e-12);
    for (int e : {60, -60, 300, -300}) {
        std::vector<double> scaled{std::ldexp(1.0, e), std::ldexp(2.0, e), std::ldexp(4.0, e)};
        const double g = geometric_mean(scaled.data(), 3);
        const double units = std::ldexp(1.0, 2 * e);
        EXPECT_NEAR(box_cox_ss(scaled.data(), t.data(), 3, -3.0, g, b.data()) / units, at_minus_3,
                    1e-12 * at_minus_3)
            << e;
        for (int k = -6; k <= 6; ++k) {
            const double lambda = k / 2.0;
            const double want = box_cox_ss(v.data(), t.data(), 3, lambda, 2.0, b.data());
            EXPECT_NEAR(box_cox_ss(scaled.data(), t.data(), 3, lambda, g, b.data()) / units, want,
                        1e-12 * (want + 1e-3))
                << e << " " << lambda;
        }
    }
    // In the table, 2^120 times a value near 1 does not fit F18.4.
    std::vector<double> scaled{std::ldexp(1.0, 60), std::ldexp(2.0, 60), std::ldexp(4.0, 60)};
    std::vector<double> scratch(7 * 3);
    testing::MemoryReport out;
    write_box_cox_table(out.report, scaled.data(), t.data(), 3, name, scratch.data());
    EXPECT_NE(out.file().find(std::string(29, ' ') + "-3.0" + std::string(18, '*')),
              std::string::npos)
        << out.file();
}

// The table's values, whose powers come from three calls of expm1 per value
// and the doubling and reflection identities, against box_cox_ss at each
// lambda: values close to their geometric mean (where V^lambda - 1 would
// cancel), spread over many powers of ten (where the powers overflow), in
// large and small units, with a constant t.
TEST(BoxCox, TableValuesAreThoseOfEachLambda) {
    struct Case {
        std::vector<double> v, t;
    };
    const std::vector<Case> cases{
        {{1, 2, 4}, {0, 1, 3}},
        {{1.0, 1.0 + 1e-9, 1.0 + 3e-9, 1.0 - 2e-9}, {0.3, -1, 2, 0.5}},
        {{0.7, 1.3, 2.9, 0.2, 5.5, 1.1, 3.3}, {-1, 0.4, 2.2, -2, 3, 0, 1.5}},
        {{1e-200, 1e-3, 1, 1e150, 1e250}, {-5, -1, 0, 2, 6}},
        {{1e-9, 2e-5, 1, 3e4, 1e9}, {-4, -1, 0.5, 1, 3}},  // e^(±3·ln(V/G)) far from 1
        {{std::ldexp(3.0, 900), std::ldexp(5.0, 900), std::ldexp(7.0, 901)}, {1, 2, 4}},
        {{std::ldexp(3.0, -900), std::ldexp(5.0, -900), std::ldexp(7.0, -901)}, {1, 2, 4}},
        {{2, 3, 5, 8}, {0.5, 0.5, 0.5, 0.5}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::vector<double>& v = cases[c].v;
        const int n = static_cast<int>(v.size());
        const double g = geometric_mean(v.data(), n);
        std::vector<double> scratch(7 * v.size()), b(v.size());
        double ss[13];
        box_cox_table_ss(v.data(), cases[c].t.data(), n, g, ss, scratch.data());
        double want[13], largest = 0.0;
        for (int k = -6; k <= 6; ++k) {
            want[k + 6] = box_cox_ss(v.data(), cases[c].t.data(), n, k / 2.0, g, b.data());
            if (std::isfinite(want[k + 6])) largest = std::max(largest, want[k + 6]);
        }
        // A residual sum that vanishes (t explains B exactly) is 0 up to the
        // rounding of the sums of squares, relative to the largest of them.
        for (int k = -6; k <= 6; ++k) {
            if (std::isinf(want[k + 6])) {
                EXPECT_EQ(ss[k + 6], want[k + 6]) << c << " " << k;
            } else {
                EXPECT_NEAR(ss[k + 6], want[k + 6], 1e-12 * std::max(want[k + 6], 1e-3 * largest))
                    << c << " " << k;
            }
        }
    }
}

TEST(BoxCox, TableLayoutAndUnavailableLines) {
    std::vector<double> v{1, 2, 4}, t{0, 1, 3}, scratch(7 * 3);
    testing::MemoryReport out;
    write_box_cox_table(out.report, v.data(), t.data(), 3, name, scratch.data());
    std::string file = out.file();
    const std::string head = " \r\n" + std::string(33, ' ') + "       V\r\n \r\n" +
                             std::string(28, ' ') + "lambda       SS(lambda)\r\n \r\n" +
                             std::string(29, ' ') + "-3.0";
    EXPECT_EQ(file.substr(0, head.size()), head);
    EXPECT_NE(file.find("\r\n" + std::string(31, ' ') + ".0" + std::string(13, ' ') + ".1373\r\n" +
                        std::string(31, ' ') + ".5"),
              std::string::npos);
    EXPECT_NE(file.find("\r\n" + std::string(30, ' ') + "1.0" + std::string(13, ' ') + ".0000\r\n"),
              std::string::npos);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 5 + 13);

    std::vector<double> with_zero{1, 0, 4};
    testing::MemoryReport none;
    write_box_cox_table(none.report, with_zero.data(), t.data(), 3, name, scratch.data());
    EXPECT_EQ(none.file(),
              " \r\n" + std::string(18, ' ') + "Box-Cox tansformations are not available for\r\n" +
                  std::string(23, ' ') + "variables with 0 or negative values.\r\n \r\n");
}

}  // namespace
}  // namespace tavrin
