// LOWESS and ISOTONE from the command to the report: the character plots
// and listings worked out by hand from their layouts, the degenerate plot,
// and the choice between the graphics screen and the character plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "session_harness.h"

namespace tavrin::testing {
namespace {

// The lines of a report file, without their CR LF and trailing blanks.
std::vector<std::string> file_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// 51 grid cells with the given (column, character) marks.
std::string cells(const std::vector<std::pair<int, char>>& marks) {
    std::string row(51, ' ');
    for (auto [column, c] : marks) row[static_cast<std::size_t>(column - 1)] = c;
    return row;
}

// A grid row as the report file keeps it: (15X, 62A1) inside, (1X, G13.7,
// 62A1) with its label in the top and bottom rows.
std::string grid_row(const std::vector<std::pair<int, char>>& marks) {
    return std::string(15, ' ') + "|" + cells(marks) + "|";
}
std::string labelled_row(const std::string& label, const std::vector<std::pair<int, char>>& marks) {
    return " " + label + " |" + cells(marks) + "|";
}

const std::string border = std::string(16, ' ') + std::string(51, '-');

// Seventeen inner rows, 18 down to 2, with marks by row.
void inner_rows(std::vector<std::string>& lines,
                const std::vector<std::pair<int, std::vector<std::pair<int, char>>>>& marks) {
    for (int row = 18; row >= 2; --row) {
        std::vector<std::pair<int, char>> here;
        for (const auto& [r, m] : marks) {
            if (r == row) here = m;
        }
        lines.push_back(grid_row(here));
    }
}

// x = 1, 1, 2, 3, 4 and y = 2, 4, 1, 5, 3 with FRACTION 0.2: neighbourhoods
// of two. Pass 1 fits 3 at x = 1 (both tied points) and each other point by
// itself; its residuals -1, 1, 0, 0, 0 have median 0, so every nonzero
// residual gets weight 0. Pass 2 finds only zero weights at x = 1 and keeps
// the observation 2, copied to the tied point; pass 3 agrees. Smooth: 2, 2,
// 1, 5, 3.
//
// Plot: x 1..4 and values 1..5. Columns trunc((x - 1)/3 x 51 x 0.999999 + 1)
// give 1, 17, 34, 51; rows trunc((v - 1)/4 x 19 x 0.999999 + 1) give 1, 5,
// 10, 15, 19 for 1, 2, 3, 4, 5. Point by point (column, data row, curve row):
// (1, 5, 5) "+" then the curve; (1, 15, 5) "+" at row 15; (17, 1, 1),
// (34, 19, 19) and (51, 10, 10) the curve over the count.
TEST(LowessSession, WorkedPlotAndListing) {
    SessionRun session;
    session.host.console.set_output_terminal(true);  // where the stand-by line is shown
    session.put_data("D.SYS", {"Y", "X"}, {{2, 1}, {4, 1}, {1, 2}, {5, 3}, {3, 4}});
    std::string shown = session.transcript(
        {"USE D", "FRACTION 0.2", "MONITOR ON", "OUTPUT R", "LOWESS Y * X", "OUTPUT *"});

    std::vector<std::string> want = {
        "                  Y:        Y     vs. X:        X        (f = .20)",
        border,
        labelled_row(" 5.000000    ", {{34, 'O'}}),
    };
    inner_rows(want, {{15, {{1, '+'}}}, {10, {{51, 'O'}}}, {5, {{1, 'O'}}}});
    want.push_back(labelled_row(" 1.000000    ", {{17, 'O'}}));
    want.push_back(border);
    want.push_back("               1.000000        Robust fit (2 iterations)    4.000000");
    want.push_back("");
    want.push_back("");
    want.push_back("               X               Y               Y");
    want.push_back("                                          Smoothed");
    want.push_back("");
    want.push_back("          1.000000        2.000000        2.000000");
    want.push_back("          1.000000        4.000000        2.000000");
    want.push_back("          2.000000        1.000000        1.000000");
    want.push_back("          3.000000        5.000000        5.000000");
    want.push_back("          4.000000        3.000000        3.000000");
    EXPECT_EQ(file_lines(session.host.files.get("R.DAT")), want);

    // The wait message is for the screen only; the report reaches both (the
    // screen without the vertical-movement character).
    EXPECT_NE(shown.find(">LOWESS Y * X\nPlease stand by . . .\n\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n" + want[22].substr(1) + " "), std::string::npos) << shown;
}

// Cases (y, x, w) in file order: (1, 1, 1), (2, 2, 3), (4, 2, 1), (3, 3, 2),
// (5, 4, 1), and one with weight 0 that is left out. The tied x = 2 take
// their weighted mean (2 x 3 + 4) / 4 = 2.5, which is already in order: the
// fit is 1, 2.5, 2.5, 3, 5.
//
// Plot: columns 1, 17, 17, 34, 51 as above; rows of 1, 2, 2.5, 3, 4, 5 are
// 1, 5, 8, 10, 15, 19 (2.5: 1.5/4 x 18.99998 + 1 = 8.12). Points: (1, 1, 1)
// the curve; (17, 5, 8) "+" at row 5 and the curve at row 8; (17, 15, 8)
// "+" at row 15; (34, 10, 10) and (51, 19, 19) the curve.
TEST(IsotoneSession, WorkedTableAndPlotWithWeightsAndTies) {
    SessionRun session;
    session.put_data("D.SYS", {"Y", "X", "W"},
                     {{1, 1, 1}, {2, 2, 3}, {9, 2.5, 0}, {4, 2, 1}, {3, 3, 2}, {5, 4, 1}});
    session.transcript({"USE D", "MONITOR ON", "OUTPUT R", "ISOTONE Y X / W", "OUTPUT *"});

    std::vector<std::string> want = {
        "",
        "               X                 Y           Y-isotonized         weight",
        "                X                 Y                                    W",
        "",
        "           1.000000          1.000000          1.000000          1.000000",
        "           2.000000          2.000000          2.500000          3.000000",
        "           2.000000          4.000000          2.500000          1.000000",
        "           3.000000          3.000000          3.000000          2.000000",
        "           4.000000          5.000000          5.000000          1.000000",
        "                  Y:        Y     vs. X:        X",
        border,
        labelled_row(" 5.000000    ", {{51, 'O'}}),
    };
    inner_rows(want, {{15, {{17, '+'}}}, {10, {{34, 'O'}}}, {8, {{17, 'O'}}}, {5, {{17, '+'}}}});
    want.push_back(labelled_row(" 1.000000    ", {{1, 'O'}}));
    want.push_back(border);
    EXPECT_EQ(file_lines(session.host.files.get("R.DAT")), want);
}

TEST(FitPlotSession, DegenerateDataShowOnlyTheMessageAndTheListing) {
    SessionRun session;
    session.host.console.set_output_terminal(true);  // where the stand-by line is shown
    session.put_data("D.SYS", {"Y", "X"}, {{3, 7}});
    session.put_data("E.SYS", {"Y", "X"}, {{3, 7}, {1, 7}, {2, 7}});
    std::string shown = session.transcript({"USE D", "MONITOR ON", "OUTPUT R", "LOWESS Y X",
                                            "USE E", "MONITOR OFF", "ISOTONE Y X", "OUTPUT *"});
    // One case: its own fit; all x equal: one fit, the mean.
    EXPECT_EQ(file_lines(session.host.files.get("R.DAT")),
              (std::vector<std::string>{"", "", "               X               Y               Y",
                                        "                                          Smoothed", "",
                                        "          7.000000        3.000000        3.000000"}));
    std::size_t first = shown.find(">LOWESS Y X\nPlease stand by . . .\n\nDegenerate data set.\n");
    EXPECT_NE(first, std::string::npos) << shown;
    EXPECT_NE(shown.find(">ISOTONE Y X\nDegenerate data set.\n>", first), std::string::npos)
        << shown;
}

// A session with a graphics screen whose active file holds four cases of Y
// and X.
void use_four_cases_with_graphics(Typing& t) {
    SessionRun data;
    data.put_data("D.SYS", {"Y", "X"}, {{2, 1}, {1, 2}, {5, 3}, {3, 4}});
    t.host.files.put("D.SYS", data.host.files.get("D.SYS"));
    t.host.display.there = true;
    t.session.graphics_available = true;
    t.type("USE D");
}

// With a graphics screen and the report on the screen only, the plot is
// drawn in graphics and waits for one line; with a report file the
// character plot goes to both.
TEST(FitPlotSession, GraphicsOnlyWhenTheReportStaysOnTheScreen) {
    Typing t;
    use_four_cases_with_graphics(t);
    for (const char* command : {"LOWESS Y X", "ISOTONE Y X"}) {
        t.host.console.clear_screen();
        t.host.console.add_input(command);
        t.host.console.add_input("");  // Enter, to leave the graphics screen
        int reads = t.host.console.reads();
        ASSERT_TRUE(t.step());
        EXPECT_EQ(t.host.console.reads(), reads + 2) << command;
        EXPECT_EQ(t.host.console.screen().find("vs. X:"), std::string::npos) << command;
    }
    t.type("OUTPUT R");
    for (const char* command : {"LOWESS Y X", "ISOTONE Y X"}) {
        std::string shown = t.type(command);
        EXPECT_NE(shown.find("                 Y:        Y     vs. X:        X"), std::string::npos)
            << command;
    }
    t.type("OUTPUT *");
    std::vector<std::string> report = file_lines(t.host.files.get("R.DAT"));
    ASSERT_EQ(report.size(), 23u + 22u);
    EXPECT_EQ(report[0], "                  Y:        Y     vs. X:        X        (f = .50)");
    EXPECT_EQ(report[23], "                  Y:        Y     vs. X:        X");
}

// A display that goes away between commands (an X server that ended): one
// line says so, and from then on the plots are characters in the report.
TEST(FitPlotSession, AfterTheDisplayIsGoneThePlotsAreCharacters) {
    Typing t;
    use_four_cases_with_graphics(t);
    t.host.console.add_input("");  // Enter, to leave the graphics screen
    EXPECT_EQ(t.type("LOWESS Y X").find("vs. X:"), std::string::npos);
    EXPECT_EQ(t.host.display.shows, 1);
    t.host.display.there = false;
    const std::string lost = "Graphics are lost: plots are drawn as characters from now on.\n";
    for (int time = 0; time < 2; ++time) {
        const std::string shown = t.type("ISOTONE Y X");
        EXPECT_EQ(shown.find(lost) == 0, time == 0) << shown;
        EXPECT_NE(shown.find("                 Y:        Y     vs. X:        X"), std::string::npos)
            << shown;
    }
    EXPECT_EQ(t.host.display.shows, 1);
}

// The smooth and the isotonic fit do not change when x is shifted or scaled:
// the plot's grid and the fitted column of the listing stay as they are,
// while the x column and the x labels move. x in eighths and 2^20 or a power
// of two applied to it are exact. (With x times 2^-600 the sums of squares
// of x vanish unless the smoother works on scaled x.)
// A constant y is fitted by itself exactly (0.1 has no finite binary form,
// and a weighted mean of eight copies of it need not be 0.1), so the plot of
// data and fit is degenerate at any offset.
TEST(FitPlotSession, ConstantYIsDegenerateAtAnyOffset) {
    for (double value : {0.1, 1e15 + 0.1, 3e-300}) {
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < 8; ++i) rows.push_back({value, 1.0 + i * i});
        SessionRun session;
        session.host.console.set_output_terminal(true);  // where the stand-by line is shown
        session.put_data("D.SYS", {"Y", "X"}, rows);
        std::string shown = session.transcript({"USE D", "LOWESS Y X", "ISOTONE Y X"});
        EXPECT_NE(shown.find(">LOWESS Y X\nPlease stand by . . .\n\nDegenerate data set.\n"),
                  std::string::npos)
            << value << "\n"
            << shown;
        EXPECT_NE(shown.find(">ISOTONE Y X\nDegenerate data set.\n"), std::string::npos)
            << value << "\n"
            << shown;
    }
}

TEST(FitPlotSession, ShiftedAndScaledXLeaveTheFitAsItIs) {
    // The fitted column of the listing (LOWESS: the third field of
    // (2X, 3F16.6); ISOTONE: the third of (1X, 4F18.6)) and the plot's grid
    // rows without their labels.
    auto fit_of = [](double scale, double shift, const char* command, std::size_t width) {
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < 30; ++i) {
            double x = ((7 * i) % 30) / 8.0;
            rows.push_back({std::sin(i) + x / 2 + ((i % 5) == 0 ? 3 : 0), x * scale + shift});
        }
        SessionRun session;
        session.put_data("D.SYS", {"Y", "X"}, rows);
        session.transcript({"USE D", "MONITOR ON", "OUTPUT R", command, "OUTPUT *"});
        std::string fitted;
        for (const std::string& line : file_lines(session.host.files.get("R.DAT"))) {
            if (line.find('|') != std::string::npos) {
                fitted += line.substr(15) + "\n";
            } else if (line.size() >= 1 + 3 * width && line.find(':') == std::string::npos &&
                       line.find('.') != std::string::npos &&
                       line.find("Robust") == std::string::npos) {
                fitted += line.substr(1 + 2 * width, width) + "\n";
            }
        }
        return fitted;
    };
    for (auto [command, width] :
         {std::pair<const char*, std::size_t>{"LOWESS Y * X", 16}, {"ISOTONE Y X", 18}}) {
        const std::string want = fit_of(1, 0, command, width);
        ASSERT_EQ(std::count(want.begin(), want.end(), '\n'), 30 + 19) << want;
        for (auto [scale, shift] : {std::pair{1.0, 1048576.0}, {0x1p-600, 0.0}, {0x1p600, 0.0}}) {
            EXPECT_EQ(fit_of(scale, shift, command, width), want)
                << command << ": x times " << scale << " plus " << shift;
        }
    }
}

}  // namespace
}  // namespace tavrin::testing
