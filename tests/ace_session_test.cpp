// ACE and ESTIMATE from the command line: the list checks, the codes from
// TRANSFORM and the INDIVIDUAL dialogue, logging, the display on the screen,
// in a report file and in graphics, and the ends of a failed estimation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plots/plot_test_support.h"
#include "session_harness.h"

namespace tavrin::testing {
namespace {

using Rows = std::vector<std::vector<double>>;

// Y, X1, X2 of n cases: Y = exp(X1 + X2²/2) with a little noise, all positive
// but X2, which runs from -1 to 1.
Rows curved(int n) {
    Rows rows;
    for (int j = 1; j <= n; ++j) {
        // Because 7 and 30 share no factor, j from 1 to 30 takes each value (0 to 29)/30 + 0.01
        // once: j = 1 gives 0.2433, j = 5 gives 35 % 30 = 5 and 0.1767, so X1 always stays between
        // 0.01 and 0.9767.
        double x1 = ((7 * j) % 30) / 30.0 + 0.01;
        // cos(j) is negative for many cases (j = 2 gives -0.416), which is why the Box-Cox checks
        // below expect X2 to be refused.
        double x2 = std::cos(j);
        // The exponential is at least exp(0.01), about 1.01, and the noise is at most 0.05, so Y
        // is always positive.
        rows.push_back({std::exp(x1 + 0.5 * x2 * x2) + 0.05 * std::sin(5 * j), x1, x2});
    }
    return rows;
}

// Column order of every row from curved: Y, X1, X2.
const std::vector<std::string> names{"Y", "X1", "X2"};

// Each search restarts one character after the last match, so overlapping matches count: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// Iteration numbers below 10 get an extra blank, so " Iteration 1" and " Iteration10" have the
// same width; the line ends with four blanks and CRLF, as in the report file.
std::string iteration(int k, const std::string& rsq) {
    return " Iteration" + std::string(k < 10 ? " " : "") + std::to_string(k) +
           "   R**2  = 1 - E**2  =   " + rsq + "    \r\n";
}

// Neither the list with only Y nor any refused list counts as an entered ACE command, so the last
// ESTIMATE still says none was entered.
TEST(AceCommand, ListChecksAndTheEnteredFlag) {
    SessionRun session;
    session.put_data("D.SYS", names, curved(10));
    std::string shown = session.transcript({
        "ESTIMATE",
        "USE D",
        "ACE Y",
        "ACE Y X1 X2 X1 X2 X1 X2 X1 X2 X1 X2 X1",
        "ACE Y X1 X1",
        "ACE Y X1 X2 X3",
        "ESTIMATE",
    });
    // Each typed command is echoed after the ">" prompt, so these searches pin each reply to its
    // own command.
    EXPECT_NE(shown.find(">ESTIMATE\nNo ACE command has been entered.\n"), std::string::npos);
    EXPECT_NE(shown.find(">ACE Y\nError in command line.\n"), std::string::npos);
    // The limit is checked after the names: the repeated names are refused first.
    EXPECT_NE(shown.find("Variable       X1     used twice."), std::string::npos);
    EXPECT_NE(shown.find("The name       X3     does not appear in the list of variables.\n"
                         ">ESTIMATE\nNo ACE command has been entered."),
              std::string::npos);
}

// A refused list of 11 predictors also discards the earlier valid "ACE Y X1 X2", so ESTIMATE finds
// no ACE command afterwards.
TEST(AceCommand, MoreThanTenPredictorsClearTheList) {
    std::vector<std::string> many{"Y"};
    // A single case of twelve ones, one value for each name in many.
    Rows rows = {std::vector<double>(12, 1.0)};
    for (int i = 1; i <= 11; ++i) many.push_back("X" + std::to_string(i));
    SessionRun session;
    session.put_data("D.SYS", names, curved(10));
    session.put_data("W.SYS", many, rows);
    std::string shown =
        session.transcript({"USE D", "ACE Y X1 X2", "", "USE W",
                            "ACE Y X1 X2 X3 X4 X5 X6 X7 X8 X9 X10 X11", "ESTIMATE"});
    EXPECT_NE(shown.find("ACE is limited to 10 independent variables.\n>ESTIMATE\n"
                         "No ACE command has been entered."),
              std::string::npos);
}

// With TRANSFORM in effect, ACE first writes to the report file a description of the
// transformation chosen for each variable.
TEST(AceCommand, DescriptionsOfTheCodes) {
    struct Case {
        std::vector<std::string> commands;
        std::string description;
    } cases[] = {
        {{"TRANSFORM U", "ACE Y X1 X2"}, " All transformations will be unconstrained.\r\n"},
        {{"TRANSFORM MONOTONE", "ACE Y X1 X2"}, " All transformations will be monotonic.\r\n"},
        {{"TRANSFORM Y", "ACE Y X1 X2"},
         "        Y     transformation will be monotone;\r\n"
         " Other transformations will be unconstrained.\r\n"},
        {{"TRANSFORM INDIVIDUAL", "ACE Y X1 X2", "C", "p", "  L"},
         "        Y     assumes categroical (unorderable) values.\r\n"
         "       X1     assumes circular (periodic) values.\r\n"
         "       X2     transformation will be linear.\r\n"},
    };
    for (const Case& c : cases) {
        SessionRun session;
        session.put_data("D.SYS", names, curved(45));
        std::vector<std::string> script{"USE D", "OUTPUT R"};
        script.insert(script.end(), c.commands.begin(), c.commands.end());
        session.run(script);
        std::string file = session.host.files.get("R.DAT");
        // The six extra bytes are the two " \r\n" lines, one before and one after the description.
        EXPECT_EQ(file.substr(0, c.description.size() + 6), " \r\n" + c.description + " \r\n")
            << c.commands[0];
        EXPECT_NE(file.find(" \r\n Iteration 1"), std::string::npos) << c.commands[0];
    }
}

// At the keyboard, an invalid answer is refused and asked again, an empty answer waits for the
// next line without asking again, and "Lin" counts as L.
TEST(AceCommand, IndividualDialogueAtTheKeyboard) {
    SessionRun session;
    session.put_data("D.SYS", names, curved(45));
    std::string shown = session.transcript(
        {"USE D", "TRANSFORM I", "OUTPUT R", "ACE Y X1 X2", "q", "", "  m", "u", "Lin"});
    // The prompt ends in two blanks, after which comes the name in its 12-character field.
    const std::string prompt = "Enter the specification for  ";
    EXPECT_NE(shown.find(">ACE Y X1 X2\n"
                         "The possible specifications are:\n\n"
                         "   U: unconstrained transformation\n"
                         "   M: monotone transformation\n"
                         "   L: linear transformation\n"
                         "   P: variable assumes periodic values in (0.0, 1.0)\n"
                         "   C: variable assumes categorical (unorderable) values\n\n" +
                         prompt + "       Y    :  q\n" + "Invalid specification . . .\n" + prompt +
                         "       Y    :  \n  m\n" + prompt + "      X1    :  u\n" + prompt +
                         "      X2    :  Lin\n"),
              std::string::npos)
        << shown;
    std::string file = session.host.files.get("R.DAT");
    EXPECT_EQ(file.find(" \r\n        Y     transformation will be monotone.\r\n"
                        "       X1     transformation will be unconstrained.\r\n"
                        "       X2     transformation will be linear.\r\n \r\n"),
              0u);
}

// A piped script holds the answers of mode I: the line after each question
// is its answer, a word that starts like a command (MONOTONE) included, and
// the report is the one typed answers give.
TEST(AceCommand, IndividualAnswersInAPipedScript) {
    // Index 0 holds the report from a terminal run, and index 1 the report from a piped run.
    std::string reports[2];
    for (bool terminal : {true, false}) {
        SessionRun session;
        session.host.console.set_terminal(terminal);
        session.put_data("D.SYS", names, curved(45));
        const std::string shown =
            session.transcript({"USE D", "TRANSFORM I", "OUTPUT R", "ACE Y X1 X2", "MONOTONE", "l",
                                " m", "MONITOR ON"});
        // MONOTONE was taken as Y's answer and not as a command; the MONITOR ON after the three
        // answers runs as a command.
        EXPECT_EQ(shown.find("Error in command line."), std::string::npos) << shown;
        EXPECT_NE(shown.find("The MONITOR is ON."), std::string::npos) << shown;
        EXPECT_EQ(session.host.console.errors(), "");
        reports[terminal ? 0 : 1] = session.host.files.get("R.DAT");
    }
    EXPECT_EQ(reports[1].find(" \r\n        Y     transformation will be monotone.\r\n"
                              "       X1     transformation will be linear.\r\n"
                              "       X2     transformation will be monotone.\r\n \r\n"),
              0u);
    EXPECT_EQ(reports[0], reports[1]);
}

// SHORT.CMD gives a blank line for X1's answer, and this ends in "Error in command line.".
TEST(AceCommand, IndividualFromACommandFile) {
    // m and l are taken for Y and X1; x ends the command and the command file.
    SessionRun session;
    session.put_data("D.SYS", names, curved(45));
    session.host.files.put("RUN.CMD", "USE D\nTRANSFORM I\nACE Y X1 X2\nm\n  l\nx\nNAMES\n");
    session.host.files.put("SHORT.CMD", "ACE Y X1 X2\nm\n\n");
    std::string shown = session.transcript({"SUBMIT RUN", "SUBMIT SHORT", "HELP"});
    EXPECT_NE(shown.find(">SUBMIT RUN\n"), std::string::npos);
    EXPECT_NE(shown.find("Invalid transformation.\n>SUBMIT SHORT\nError in command line.\n>HELP"),
              std::string::npos)
        << shown;
    // Nothing is prompted from a file, and the estimation never started.
    EXPECT_EQ(shown.find("specification"), std::string::npos);
    EXPECT_EQ(shown.find("Please stand by"), std::string::npos);
    // Equal first and last positions mean the text appears at most once.
    EXPECT_EQ(shown.find("Variables in"), shown.rfind("Variables in"));  // NAMES not run
}

// LN ON on data P must give the same iterations as data already logged by hand, and data with one
// zero must give the same iterations as without LN.
TEST(AceCommand, LoggingUsesTheLogsOnlyWhenEveryValueIsPositive) {
    Rows positive = curved(45), logged = curved(45), with_zero = curved(45);
    // Adding 2 moves X2 from the range -1..1 to 1..3, so every value is positive and can be
    // logged.
    for (auto& row : positive) row[2] += 2;  // X2 from 1 to 3
    logged = positive;
    for (auto& row : logged)
        for (double& v : row) v = std::log(v);
    with_zero = positive;
    // A single zero, X1 of the eighth case, is enough for LN ON to leave the data as they are.
    with_zero[7][1] = 0.0;
    SessionRun session;
    session.put_data("P.SYS", names, positive);
    session.put_data("L.SYS", names, logged);
    session.put_data("Z.SYS", names, with_zero);
    session.run({"USE L", "OUTPUT RL", "ACE Y X1 X2", "USE Z", "OUTPUT RZ", "ACE Y X1 X2", "LN ON",
                 "USE P", "OUTPUT P", "ACE Y X1 X2", "USE Z", "OUTPUT Z", "ACE Y X1 X2"});
    // Joins every iteration line up to its '\n'; the '\r' stays, so the lines remain separable.
    auto iterations = [&](const std::string& file) {
        std::string text = session.host.files.get(file);
        std::string lines;
        for (std::size_t at = text.find(" Iteration"); at != std::string::npos;
             at = text.find(" Iteration", at + 1))
            lines += text.substr(at, text.find('\n', at) - at);
        return lines;
    };
    std::string p = session.host.files.get("P.DAT");
    std::string z = session.host.files.get("Z.DAT");
    // Position 0: the report opens with the notice, with nothing before it.
    EXPECT_EQ(p.find("\r\n    The data will be logged...\r\n \r\n"), 0u);
    EXPECT_EQ(p.find("Value LE 0.0"), std::string::npos);
    // The second line break has no blank before it here, unlike the " \r\n" that ends the notice.
    EXPECT_EQ(z.find("\r\n    The data will be logged...\r\n\r\n"
                     "     ** ** ** Value LE 0.0.   Data will NOT be logged.\r\n \r\n"),
              0u);
    EXPECT_FALSE(iterations("P.DAT").empty());
    EXPECT_EQ(iterations("P.DAT"), iterations("RL.DAT"));
    EXPECT_EQ(iterations("Z.DAT"), iterations("RZ.DAT"));
}

TEST(AceCommand, SmallAndLargeDataSetsMatchAnIndependentFit) {
    // R² of each iteration from a separate implementation of the method: a
    // fixed span of 0.4 below 40 cases, the span chosen by cross-validation
    // from 40 on.
    struct Case {
        int n;
        std::vector<std::string> commands;
        std::vector<std::string> rsq;
    } cases[] = {
        {30, {"TRANSFORM I", "ACE Y X1 X2", "M", "U", "L"}, {".7260", ".7284", ".7291", ".7293"}},
        {39, {"ACE Y X1 X2"}, {".9810", ".9852", ".9856", ".9858"}},
        {40, {"ACE Y X1 X2"}, {".9911", ".9967", ".9973", ".9974"}},
    };
    for (const Case& c : cases) {
        SessionRun session;
        session.put_data("D.SYS", names, curved(c.n));
        std::vector<std::string> script{"USE D", "OUTPUT R"};
        script.insert(script.end(), c.commands.begin(), c.commands.end());
        session.run(script);
        std::string want;
        for (std::size_t k = 0; k < c.rsq.size(); ++k)
            want += iteration(static_cast<int>(k) + 1, c.rsq[k]);
        std::string file = session.host.files.get("R.DAT");
        std::size_t first = file.find(" Iteration");
        ASSERT_NE(first, std::string::npos) << c.n;
        // The one extra character must be "\r", the start of an empty line, so no fifth iteration
        // follows the four expected.
        EXPECT_EQ(file.substr(first, want.size() + 1), want + "\r") << c.n;
    }
}

// Without a report file and without graphics, the screen gets one pause and then one character
// plot per variable, with no Box-Cox tables and no B prompt.
TEST(AceCommand, OnTheScreenOnePauseThenCharacterPlots) {
    SessionRun session;
    session.host.console.set_output_terminal(true);  // where the stand-by line is shown
    session.put_data("D.SYS", names, curved(45));
    std::string shown = session.transcript({"USE D", "ACE Y X1 X2", ""});
    // The stand-by line ends in a carriage return, so the first iteration line is written over it.
    EXPECT_NE(shown.find("Please stand by . . .\rIteration 1   R**2  = 1 - E**2  =   ."),
              std::string::npos);
    EXPECT_EQ(count(shown, "[ Press <Enter> to continue ]"), 1u);
    EXPECT_NE(shown.find("\n\n" + std::string(23, ' ') + "[ Press <Enter> to continue ]  \n"),
              std::string::npos);
    EXPECT_EQ(count(shown, "    Transformed "), 3u);
    EXPECT_NE(shown.find("    Transformed       X2     vs. Original       X2"), std::string::npos);
    EXPECT_EQ(shown.find("lambda"), std::string::npos);
    EXPECT_EQ(shown.find("Enter B"), std::string::npos);
    // ACE reads the console once, for the pause.
    EXPECT_EQ(session.host.console.reads(), 4);  // USE, ACE, the pause, end of input
}

// With a report file open, every plot and every Box-Cox table goes to the screen and to the file
// without pauses; only X2, which has values of 0 or below, gets the notice in place of a table.
TEST(AceCommand, ReportFileGetsEveryPlotAndTableWithoutPauses) {
    SessionRun session;
    session.put_data("D.SYS", names, curved(45));
    std::string shown = session.transcript({"USE D", "OUTPUT R", "ACE Y X1 X2"});
    std::string file = session.host.files.get("R.DAT");
    for (const std::string& text : {shown, file}) {
        EXPECT_EQ(count(text, "    Transformed "), 3u);
        EXPECT_EQ(count(text, "lambda       SS(lambda)"), 2u);
        EXPECT_EQ(count(text, "Box-Cox tansformations are not available for"), 1u);  // X2
        // The count of "|" (3 × 2 × 19) must match on the screen and in the file.
        EXPECT_EQ(count(text, "|"), 3u * 2 * 19);
    }
    EXPECT_EQ(shown.find("Press"), std::string::npos);
    EXPECT_EQ(session.host.console.reads(), 4);  // USE, OUTPUT, ACE, end of input
}

TEST(AceCommand, GraphicsPlotsShowTheTableOnB) {
    SessionRun session;
    session.put_data("D.SYS", names, curved(45));
    fakes::RecordingDisplay display;
    // The pause, B on Y's plot and the wait after its table, x on X1's plot,
    // b on X2's (the last: no wait after it).
    for (const char* line : {"USE D", "ACE Y X1 X2", "", "B", "", "x", "b"})
        session.host.console.add_input(line);
    // Uses the harness's console, files and clock with the recording display, so the run sees
    // graphics.
    Platform platform{session.host.console, session.host.files, session.host.clock, display};
    run_session(platform);
    std::string shown = session.host.console.screen();
    EXPECT_NE(
        shown.find("\n\n" + std::string(20, ' ') + "Enter B when a plot is displayed to get\n" +
                   std::string(19, ' ') + "information about Box-Cox transformations\n\n" +
                   std::string(23, ' ') + "[ Press <Enter> to continue ]  \n"),
        std::string::npos);
    // One graphics plot for each of Y, X1 and X2.
    EXPECT_EQ(display.shows, 3);
    EXPECT_EQ(shown.find("Transformed "), std::string::npos);  // no character plots
    // The 32-blank title of Y's table is shown after B; X1 got x, so no table title for it
    // appears.
    EXPECT_NE(shown.find(std::string(32, ' ') + "       Y    "), std::string::npos);
    EXPECT_EQ(shown.find(std::string(32, ' ') + "      X1    "), std::string::npos);
    EXPECT_NE(shown.find("variables with 0 or negative values."), std::string::npos);  // X2
    // The seven input lines and the end of input.
    EXPECT_EQ(session.host.console.reads(), 8);
}

// Failed estimations, too few cases and too much data each end only their command; nothing more is
// shown for it.
TEST(AceCommand, DataTheEstimationCannotUse) {
    Rows constant = curved(12);
    for (auto& row : constant) row[0] = 0.1;  // not a binary fraction
    SessionRun session;
    session.host.console.set_output_terminal(true);  // where the stand-by line is shown
    // Four cases, one fewer than ACE needs.
    session.put_data("T.SYS", names, curved(4));
    session.put_data("C.SYS", names, constant);
    // 443 cases, above the capacity of 442 for one predictor and 381 for two.
    session.put_data("B.SYS", names, curved(443));
    // RUN.CMD ends with NAMES, whose report follows the too-few-cases message, so the file went on
    // after both errors.
    session.host.files.put("RUN.CMD", "USE C\nACE Y X1\nUSE T\nACE Y X1\nNAMES\n");
    std::string shown = session.transcript({"SUBMIT RUN", "USE B", "ACE Y X1", "ACE Y X1 X2"});
    // The estimation's errors and too few cases end only the command.
    EXPECT_NE(shown.find("Please stand by . . .\nIERR=2: Y HAS ZERO VARIANCE.\n"),
              std::string::npos);
    EXPECT_NE(shown.find("ACE needs at least 5 complete cases.\nSYSTAT file T"), std::string::npos)
        << shown;
    // 443 cases: more than the capacity of 442 for one predictor, and than the 381 of two.
    EXPECT_NE(
        shown.find(">ACE Y X1\nData set too large.\n"
                   "It needs a work area of 8417 values: start TAVRIN with --work-area 9K.\n"
                   ">ACE Y X1 X2\nData set too large.\n"
                   "It needs a work area of 9746 values: start TAVRIN with --work-area 10K.\n"),
        std::string::npos);
    // None of the failed commands reached a pause or a plot.
    EXPECT_EQ(shown.find("Press"), std::string::npos);
    EXPECT_EQ(shown.find("Transformed"), std::string::npos);
}

// R² does not depend on where the data lie or on their units: data far from
// 1, or with a large common part, give the iteration lines of the data
// themselves (values stay below 1E20, at and above which a value counts as
// missing). The shifts keep the digits of these data that R² shows.
TEST(AceCommand, ShiftedAndScaledDataGiveTheSameIterations) {
    struct Case {
        const char* what;
        std::size_t column;
        double scale, shift;
    } cases[] = {
        {"y times 2^60", 0, std::ldexp(1.0, 60), 0},
        {"y times 1E-300", 0, 1e-300, 0},
        {"y plus 1E6", 0, 1, 1e6},
        {"x1 times 1E15", 1, 1e15, 0},
        {"x1 plus 1E6", 1, 1, 1e6},
        {"x2 times 1E-200", 2, 1e-200, 0},
        {"x2 less 1E6", 2, 1, -1e6},
    };
    // Each call starts a fresh session, so runs share no state.
    auto iterations = [](const Rows& rows) {
        SessionRun session;
        session.put_data("D.SYS", names, rows);
        session.run({"USE D", "OUTPUT R", "ACE Y X1 X2"});
        std::string file = session.host.files.get("R.DAT"), lines;
        for (std::size_t at = file.find(" Iteration"); at != std::string::npos;
             at = file.find(" Iteration", at + 1)) {
            lines += file.substr(at, file.find('\n', at) - at);
        }
        return lines;
    };
    // 12 cases use the fixed span, and 45 use cross-validation; either baseline needs at least
    // three iterations to compare.
    for (int n : {12, 45}) {
        const std::string want = iterations(curved(n));
        ASSERT_NE(want.find(" Iteration 3"), std::string::npos) << want;
        for (const Case& c : cases) {
            Rows rows = curved(n);
            // Only the named column is scaled and shifted; the other columns keep the values of
            // curved(n).
            for (auto& row : rows) row[c.column] = row[c.column] * c.scale + c.shift;
            EXPECT_EQ(iterations(rows), want) << c.what << ", n = " << n;
        }
    }
}

// ESTIMATE reruns the last ACE list on the active file as it is on disk now, not as it was read
// before.
TEST(AceCommand, EstimateReadsTheActiveFileAgain) {
    Rows other = curved(45);
    // Reversed and with X1 squared, so a fit on these data cannot equal one on curved(45).
    std::reverse(other.begin(), other.end());
    for (auto& row : other) row[1] = row[1] * row[1];
    // This session is used only to build system file bytes, which are copied into the typing
    // session.
    SessionRun files;  // makes the system files
    files.put_data("D.SYS", names, curved(45));
    files.put_data("NEW.SYS", names, other);
    files.put_data("E.SYS", {"Y", "X1"}, {{1, 2}, {2, 3}});
    Typing t;
    for (const char* name : {"D.SYS", "E.SYS"}) t.host.files.put(name, files.host.files.get(name));
    for (const char* line : {"USE D", "OUTPUT R1", "ACE Y X1 X2", "OUTPUT R2", "ESTIMATE"})
        t.type(line);
    // The file is replaced under its old name between commands of the same session.
    t.host.files.put("D.SYS", files.host.files.get("NEW.SYS"));
    for (const char* line : {"USE D", "OUTPUT R3", "ESTIMATE", "OUTPUT *", "USE E"}) t.type(line);
    std::string r1 = t.host.files.get("R1.DAT"), r3 = t.host.files.get("R3.DAT");
    EXPECT_NE(r1.find("Iteration"), std::string::npos);
    // With the file unchanged, ESTIMATE reproduces the ACE report byte for byte.
    EXPECT_EQ(r1, t.host.files.get("R2.DAT"));
    EXPECT_NE(r1, r3);
    EXPECT_NE(r3.find("Iteration"), std::string::npos);
    // E.SYS has no X2, so ESTIMATE checks the remembered list against the newly active file and
    // refuses it.
    EXPECT_EQ(t.type("ESTIMATE"),
              "The name       X2     does not appear in the list of variables.");
}

}  // namespace
}  // namespace tavrin::testing
