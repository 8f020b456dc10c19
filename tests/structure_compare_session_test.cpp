// STRUCTURE and COMPARE from the command to the report: the case gathering,
// the pauses at the keyboard, output to a report file, command files and the
// graphics plots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "data/variables.h"
#include "output/layout.h"
#include "plots/plot_test_support.h"
#include "session_harness.h"

namespace tavrin::testing {
namespace {

constexpr double M = missing_value;

// NEW = 1, 3, 2, 5, 4, 6 and OLD = 1..6 once the case with a missing value
// is left out: r = 31/35.
void put_pairs(SessionRun& session) {
    session.put_data("PAIRS.SYS", {"NEW", "OLD"},
                     {{1, 1}, {3, 2}, {M, 7}, {2, 3}, {5, 4}, {4, 5}, {6, 6}});
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The screen with the trailing blanks of its lines removed (report lines
// reach the screen as 80 columns).
std::string trimmed(const std::string& screen) {
    std::string text;
    for (const std::string& line : fakes::lines_of(screen)) text += line + "\n";
    return text;
}

const std::string correlation = "             Correlation coefficient =  .8857";
const std::string structure_pause = "\n              [ Press <Enter> to continue ]\n";
const std::string residual_pause = "\n                   [ Press <Enter> to continue ]\n";
const std::string compare_pause = "\n                          [ Press <Enter> to continue ]\n";
const std::string residual_caption = "       Residuals (vertical) vs. Fitted (horizontal)";

TEST(StructureSession, PausesAtTheKeyboard) {
    SessionRun session;
    put_pairs(session);
    std::string shown =
        trimmed(session.transcript({"USE PAIRS", "STRUCTURE NEW * OLD", "", "", "QUIT"}));
    // The caption, the correlation and the pause, answered by an empty line.
    std::size_t first = shown.find("        NEW     (vertical),      OLD     (horizontal)\n\n" +
                                   correlation + structure_pause);
    ASSERT_NE(first, std::string::npos) << shown;
    std::size_t second =
        shown.find("Approximate 95% CI for the slope is (  .3971    ,  2.518    )", first);
    ASSERT_NE(second, std::string::npos) << shown;
    std::size_t third = shown.find(residual_pause, second);
    ASSERT_NE(third, std::string::npos) << shown;
    std::size_t caption = shown.find(residual_caption, third);
    ASSERT_NE(caption, std::string::npos) << shown;
    EXPECT_NE(shown.find(">QUIT", caption), std::string::npos);
    EXPECT_EQ(count(shown, "[ Press"), 2u);
}

// With the report going to a file both plots are character plots, nothing
// pauses, and COMPARE's summary of the differences goes into the file only.
TEST(StructureSession, ReportFileTakesBothReports) {
    SessionRun session;
    put_pairs(session);
    std::string shown = trimmed(
        session.transcript({"USE PAIRS", "OUTPUT R", "STRUCTURE NEW OLD", "COMPARE NEW OLD"}));
    std::string file = session.host.files.get("R.DAT");
    EXPECT_EQ(count(shown, "[ Press"), 0u);
    for (const std::string& text : {
             std::string(" SYSTAT/MYSTAT file PAIRS\r\n"),
             std::string(" " + correlation + "\r\n"),
             std::string(" " + residual_caption + "\r\n"),
             std::string("                  Y:      NEW     vs. X:      OLD        (r = .8857)"),
             std::string("                  Y:     DIFF     vs. X:      AVG\r\n"),
             std::string("                 min--------------------max\r\n"),
             std::string("      sample size        6\r\n"),
         }) {
        EXPECT_NE(file.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(count(file, " SYSTAT/MYSTAT file PAIRS\r\n"), 2u);
    // The report lines on the screen too, the summary not.
    EXPECT_EQ(count(shown, "SYSTAT/MYSTAT file PAIRS"), 2u);
    EXPECT_NE(shown.find("Y:     DIFF     vs. X:      AVG"), std::string::npos);
    EXPECT_EQ(shown.find("min--"), std::string::npos);
    EXPECT_EQ(shown.find("sample size"), std::string::npos);
}

TEST(StructureSession, NoPausesInACommandFile) {
    SessionRun session;
    put_pairs(session);
    session.host.files.put("BOTH.CMD", "STRUCTURE NEW OLD\nCOMPARE NEW OLD\n");
    std::string shown = trimmed(session.transcript({"USE PAIRS", "MONITOR ON", "SUBMIT BOTH"}));
    EXPECT_EQ(count(shown, "[ Press"), 0u);
    EXPECT_NE(shown.find(residual_caption), std::string::npos);
    // The summary and the listing on the screen, the output unit.
    EXPECT_NE(shown.find("     sample size        6\n"), std::string::npos);
    EXPECT_NE(shown.find("         6.000000        6.000000         .000000        6.000000"),
              std::string::npos);
    // Only the three typed lines and the end of input were read.
    EXPECT_EQ(session.host.console.reads(), 4);
}

TEST(StructureSession, CommandErrorsAndCapacity) {
    SessionRun session;
    put_pairs(session);
    std::string shown = session.transcript({"STRUCTURE NEW OLD", "USE PAIRS", "STRUCTURE NEW",
                                            "COMPARE NEW OLD X", "COMPARE NEW NONE"});
    EXPECT_NE(shown.find(">STRUCTURE NEW OLD\nThere is no active file.\n"), std::string::npos);
    EXPECT_EQ(count(shown, "\nError in command line.\n"), 2u);
    EXPECT_NE(shown.find("The name     NONE     does not appear in the list of variables."),
              std::string::npos);

    for (int cases : {2100, 2101}) {
        SessionRun big;
        big.put_data("BIG.SYS", {"A", "B"},
                     std::vector<std::vector<double>>(static_cast<std::size_t>(cases), {1, 2}));
        for (const char* command : {"STRUCTURE A B", "COMPARE A B"}) {
            std::string text = big.transcript({"USE BIG", "OUTPUT R", command});
            EXPECT_EQ(text.find("Data set too large.") != std::string::npos, cases > 2100)
                << command << cases;
        }
    }
}

// With a graphics screen and the report on the screen only, the plots are
// drawn there: each waits for one line; STRUCTURE pauses between its two.
TEST(StructureSession, GraphicsPlots) {
    SessionRun session;
    put_pairs(session);
    fakes::RecordingDisplay display;
    Platform platform{session.host.console, session.host.files, session.host.clock, display};
    for (const char* line : {"USE PAIRS", "STRUCTURE NEW OLD", "", "", "", "COMPARE NEW OLD", "",
                             "", "", "OUTPUT R", "STRUCTURE NEW OLD", "COMPARE NEW OLD"}) {
        session.host.console.add_input(line);
    }
    run_session(platform);
    std::string shown = trimmed(session.host.console.screen());
    EXPECT_EQ(display.shows, 4);
    // The graphics plots print nothing in the report: the framed plot's
    // caption and correlation only in the file, where the character plots are.
    EXPECT_EQ(count(shown, correlation), 1u);
    EXPECT_EQ(count(shown, residual_caption), 1u);
    EXPECT_EQ(count(shown, "(r = .8857)"), 1u);
    EXPECT_EQ(count(shown, residual_pause), 1u);
    EXPECT_EQ(count(shown, compare_pause), 1u);
    std::string file = session.host.files.get("R.DAT");
    EXPECT_EQ(count(file, "(r = .8857)"), 1u);
    EXPECT_EQ(count(file, residual_caption), 1u);
    // Every line was read where it was meant: the session ends at the end
    // of input, not at a line taken as a command.
    EXPECT_EQ(shown.find("Error in command line."), std::string::npos);
}

// The residual plot (its 19 rows) in a report file's text.
std::string residual_plot(const std::string& file) {
    std::string rows;
    int borders = 0;
    for (const std::string& line : fakes::lines_of(file)) {
        if (line == "     " + std::string(50, '-')) {
            ++borders;
        } else if (borders == 3 && line.size() > 4 && line[4] == '|') {
            rows += line.substr(5, 50) + "\n";
        }
    }
    return rows;
}

// The plot rows of a picture drawn as text, 50 columns each.
std::string plot_rows(std::initializer_list<const char*> rows) {
    std::string text;
    for (const char* row : rows)
        text += std::string(row) + std::string(50 - std::strlen(row), ' ') + "\n";
    return text;
}

// Readings near 1E6 a hair off the line Y = X: the residuals from the
// structural line are of order 1E-4, far more than the rounding of values
// near 1E6 (1E-10), and the residual plot shows them. The expected plots
// were worked from the residuals and positions computed to 50 digits from
// the stored values (alternating: beta = .99999394, residuals .0000514 to
// .0000857 in size; the pattern: beta = .99998425, residuals -.000463 to
// .000374 over 9 rows).
TEST(StructureSession, ResidualsOfReadingsNearAMillion) {
    const int pattern[] = {6, -6, 2, -2, 1, -1, 0, 4, -4, 0};
    std::vector<std::vector<double>> alternating, patterned;
    for (int i = 0; i < 10; ++i) {
        const double x = 1e6 + i;
        alternating.push_back({x + (i % 2 == 0 ? 1e-4 : -1e-4), x});
        patterned.push_back({x + pattern[i] * 1e-4, x});
    }
    const std::string alternating_plot = plot_rows({
        "                                 +          +",
        "                      +",
        "           +",
        "+",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "                                                 +",
        "                                      +",
        "                           +",
        "     +          +",
    });
    const std::string patterned_plot = plot_rows({
        "+",
        "                                      +",
        "",
        "",
        "",
        "           +",
        "",
        "                      +                          +",
        "                                 +",
        "                           +",
        "",
        "",
        "                +",
        "",
        "                                            +",
        "",
        "",
        "",
        "     +",
    });
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
        const std::string& plot;
    };
    for (const Case& c : {Case{"alternating", alternating, alternating_plot},
                          Case{"pattern", patterned, patterned_plot}}) {
        SessionRun session;
        session.put_data("NEAR.SYS", {"Y", "X"}, c.rows);
        session.run({"USE NEAR", "OUTPUT R", "STRUCTURE Y X"});
        const std::string file = session.host.files.get("R.DAT");
        EXPECT_EQ(residual_plot(file), c.plot) << c.what << "\n" << file;
        EXPECT_NE(file.find(residual_caption), std::string::npos) << c.what;
    }
}

// 2100 cases on grids of 1/16 (X) and 1/128 (Y), and the same with 2^45 taken from Y: the
// correlation is that of the data without the offset, worked exactly in
// 128-bit integers; COMPARE and STRUCTURE of values times 2^256, whose
// squares overflow unless scaled, give the structural slope of the unscaled
// data (1.397, r = .8315 for Y = 1, 3, 2, 5 on X = 1, 2, 3, 4).
TEST(StructureSession, OffsetAndHugeValuesGiveTheTruth) {
    std::vector<std::vector<double>> plain, offset;
    __int128 n = 2100, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    unsigned state = 12345;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < 2100; ++i) {
        const long long x = next(4000);
        const long long y = 3 * x / 4 + next(1600) - 800;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
        plain.push_back({y / 128.0, x / 16.0});
        offset.push_back({y / 128.0 - std::ldexp(1.0, 45), x / 16.0});
    }
    const double r = static_cast<double>(n * sxy - sx * sy) /
                     std::sqrt(static_cast<double>(n * sxx - sx * sx)) /
                     std::sqrt(static_cast<double>(n * syy - sy * sy));
    const std::string expected = "Correlation coefficient =" + edit_fixed(r, 7, 4);
    for (const auto& rows : {plain, offset}) {
        SessionRun session;
        session.put_data("MANY.SYS", {"Y", "X"}, rows);
        session.run({"USE MANY", "OUTPUT R", "STRUCTURE Y X"});
        EXPECT_NE(session.host.files.get("R.DAT").find(expected), std::string::npos) << expected;
    }

    const double k = std::ldexp(1.0, 256);
    SessionRun session;
    session.put_data("HUGE.SYS", {"Y", "X"},
                     {{k, k}, {3 * k, 2 * k}, {2 * k, 3 * k}, {5 * k, 4 * k}});
    session.run({"USE HUGE", "OUTPUT R", "STRUCTURE Y X", "COMPARE Y X"});
    const std::string file = session.host.files.get("R.DAT");
    EXPECT_EQ(count(file, "Correlation coefficient =  .8315"), 1u) << file;
    EXPECT_EQ(count(file, "(r = .8315)"), 1u) << file;
    EXPECT_EQ(count(file, "Y    =  -.8610E+77+  1.397    *       X"), 2u) << file;
    EXPECT_EQ(count(file, "Covariance is zero"), 0u) << file;
}

}  // namespace
}  // namespace tavrin::testing
