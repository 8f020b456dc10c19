// 2PHASE and ZERO from the command line: what ZERO refits, how a failed
// 2PHASE ends the refits, the capacity, and the plots on a host with graphics.
#include <gtest/gtest.h>

#include <algorithm>

#include "plots/plot_test_support.h"
#include "session_harness.h"

namespace tavrin::testing {
namespace {

// Y against X rises to a peak between x = 5 and x = 7; A and B are other
// data, C is constant.
void put_peak(SessionRun& session) {
    const double x[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    const double y[] = {1.0, 2.1, 2.9, 4.2, 4.9, 5.1, 4.0, 2.9, 2.1, 1.0};
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 10; ++i) rows.push_back({y[i], x[i], 10.0 - i * i, i * 0.5, 3.0});
    session.put_data("D.SYS", {"Y", "X", "A", "B", "C"}, rows);
}

// True when the screen shows these lines one after the other (trailing
// blanks aside).
bool shows_lines(const std::string& screen, const std::vector<std::string>& lines) {
    std::vector<std::string> all = fakes::lines_of(screen);
    return std::search(all.begin(), all.end(), lines.begin(), lines.end()) != all.end();
}

TEST(TwoPhaseSession, ZeroRefitsTheLastTwoPhaseWhateverWasGatheredSince) {
    SessionRun reference;
    put_peak(reference);
    reference.run({"USE D", "2PHASE Y X", "OUTPUT Z", "ZERO R"});
    const std::string zero_right = reference.host.files.get("Z.DAT");
    ASSERT_NE(zero_right.find(" Y =        Y    ;    X =        X\r\n"), std::string::npos)
        << zero_right;

    // STRUCTURE and PAIRED keep the result flag but gather A and B into the
    // work area and put their names in the names block; a second ZERO
    // refits the same data again.
    // From a command file, so that STRUCTURE makes no pauses.
    SessionRun session;
    put_peak(session);
    session.host.files.put("S.CMD", "STRUCTURE A B\nPAIRED B A\n");
    session.run({"USE D", "2PHASE Y X", "SUBMIT S", "OUTPUT Z1", "ZERO R", "OUTPUT Z2", "ZERO R"});
    EXPECT_EQ(session.host.files.get("Z1.DAT"), zero_right);
    EXPECT_EQ(session.host.files.get("Z2.DAT"), zero_right);
}

TEST(TwoPhaseSession, AFailedTwoPhaseEndsTheRefitsButNotTheCommandFile) {
    SessionRun session;
    put_peak(session);
    session.host.files.put("F.CMD", "2PHASE Y C\nMONITOR ON\nZERO L\nMONITOR OFF\n");
    std::string shown = session.transcript({"USE D", "2PHASE Y X", "SUBMIT F"});
    EXPECT_TRUE(
        shows_lines(shown, {">SUBMIT F", "       C     takes on only 1 value.",
                            "The MONITOR is ON.", "ZERO valid only after successful 2PHASE.", ">"}))
        << shown;
}

TEST(TwoPhaseSession, TakesUpTo4200Cases) {
    for (int cases : {4200, 4201}) {
        SessionRun session;
        session.host.console.set_output_terminal(true);  // where the stand-by line is shown
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < cases; ++i) {
            const double x = i;
            rows.push_back({(i % 7) + (i > 2000 ? x * 0.01 : 0.0), x});
        }
        session.put_data("D.SYS", {"Y", "X"}, rows);
        std::string shown = session.transcript({"USE D", "2PHASE Y X"});
        const bool too_large = shown.find("\nData set too large.\n") != std::string::npos;
        EXPECT_EQ(too_large, cases > 4200);
        EXPECT_EQ(shown.find("\rStep4197 of4197.   Please stand by...\n") != std::string::npos,
                  cases == 4200);
        EXPECT_EQ(shown.find("H0: Equal slopes") != std::string::npos, cases == 4200);
    }
}

TEST(TwoPhaseSession, PlotsAfterThePauseOnAHostWithGraphics) {
    SessionRun session;
    put_peak(session);
    fakes::RecordingDisplay display;
    Platform host{session.host.console, session.host.files, session.host.clock, display};
    for (const char* line : {"USE D", "2PHASE Y X", "", "", "ZERO L", "", ""}) {
        session.host.console.add_input(line);
    }
    EXPECT_EQ(run_session(host), 0);
    const std::string& shown = session.host.console.screen();
    EXPECT_EQ(display.shows, 2);
    // The pause follows each report's last line; the plot waits for a line.
    const std::string pause = "                         [ Press <Enter> to continue ]";
    EXPECT_TRUE(shows_lines(
        shown, {"H0:    B1 = 0        t =  -25.517   (P value = .0000)", "", pause, "", ">ZERO L"}))
        << shown;
    EXPECT_TRUE(
        shows_lines(shown, {"Change point         8.4662           1.9022", "", pause, "", ">"}))
        << shown;
}

TEST(TwoPhaseSession, CarsChangeValueHasTheStandardErrorOfTheFit) {
    // R's cars: a nonlinear least-squares fit of the same continuous model
    // gives the change value 65.05 a standard error of 7.405; the slopes
    // and the change point keep theirs.
    const double speed[] = {4,  4,  7,  7,  8,  9,  10, 10, 10, 11, 11, 12, 12, 12, 12, 13, 13,
                            13, 13, 14, 14, 14, 14, 15, 15, 15, 16, 16, 17, 17, 17, 18, 18, 18,
                            18, 19, 19, 19, 20, 20, 20, 20, 20, 22, 23, 24, 24, 24, 24, 25};
    const double dist[] = {2,  10, 4,  22, 16, 10, 18, 26, 34, 17, 28, 14, 20, 24, 28,  26, 34,
                           34, 46, 26, 36, 60, 80, 20, 26, 54, 32, 40, 32, 40, 50, 42,  56, 76,
                           84, 36, 46, 68, 32, 48, 52, 56, 64, 66, 54, 70, 92, 93, 120, 85};
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 50; ++i) rows.push_back({speed[i], dist[i]});
    SessionRun session;
    session.put_data("CARS.SYS", {"SPEED", "DIST"}, rows);
    std::string shown = session.transcript({"USE CARS", "2PHASE DIST SPEED"});
    EXPECT_TRUE(shows_lines(shown, {"Change value        65.0502           7.4054",
                                    "Slope B0             3.3036            .5069",
                                    "Slope B1            15.5000          10.5337",
                                    "Change point        22.6699           1.3135"}))
        << shown;
}

// Heights and weights of 15 women (58 to 72 in, 115 to 164 lb): ZERO R's best
// flat right part (x >= 71, two cases) leaves a residual SS of 61.66 where
// one straight line leaves 30.23 (both by least squares in R: lm(weight ~
// pmin(height - 71, 0)) and lm(weight ~ height)); ZERO L does better than
// the line and says nothing more.
TEST(TwoPhaseSession, ZeroSaysWhenOneStraightLineDoesBetter) {
    SessionRun session;
    const double weight[] = {115, 117, 120, 123, 126, 129, 132, 135,
                             139, 142, 146, 150, 154, 159, 164};
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 15; ++i) rows.push_back({weight[i], 58.0 + i});
    session.put_data("W.SYS", {"WEIGHT", "HEIGHT"}, rows);
    session.run({"USE W", "2PHASE WEIGHT * HEIGHT", "OUTPUT R", "ZERO R", "OUTPUT L", "ZERO L"});
    const std::string right = session.host.files.get("R.DAT");
    EXPECT_NE(right.find("\r\n One straight line does better: Residual SS   30.23     "
                         "against   61.66\r\n"),
              std::string::npos)
        << right;
    EXPECT_EQ(session.host.files.get("L.DAT").find("straight line"), std::string::npos);
}

}  // namespace
}  // namespace tavrin::testing
