// Progress lines only where a terminal shows the screen, and Ctrl-C during a
// computation: the command stops at its next safe point with one line, and
// the session goes on as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "session_harness.h"

namespace tavrin::testing {
namespace {

using Rows = std::vector<std::vector<double>>;

// Y, X: a rise and a fall, which 2PHASE fits with a change point near 6;
// V, U: the same y against other x, for a second fit.
void put_peak(SessionRun& session) {
    const double x[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    const double y[] = {1.0, 2.1, 2.9, 4.2, 4.9, 5.1, 4.0, 2.9, 2.1, 1.0};
    Rows rows;
    for (int i = 0; i < 10; ++i) rows.push_back({y[i], x[i], y[i], 20.0 - x[i]});
    session.put_data("D.SYS", {"Y", "X", "V", "U"}, rows);
}

// A curved response of two predictors: ACE takes at least three iterations.
void put_curved(SessionRun& session) {
    Rows rows;
    for (int j = 1; j <= 40; ++j) {
        const double x1 = ((7 * j) % 30) / 30.0 + 0.01;
        const double x2 = std::cos(j);
        rows.push_back({std::exp(x1 + 0.5 * x2 * x2) + 0.05 * std::sin(5 * j), x1, x2});
    }
    session.put_data("A.SYS", {"Y", "X1", "X2"}, rows);
}

std::size_t longest_line(const std::string& text) {
    std::size_t longest = 0, start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
        longest = std::max(longest, length);
        if (end == std::string::npos) return longest;
        start = end + 1;
    }
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The stand-by and step lines reach the screen only when it is a terminal;
// the report file is the same either way.
TEST(ProgressLines, OnlyWhereTheScreenIsATerminal) {
    struct Case {
        const char* what;
        std::vector<std::string> script;
        std::string progress;  // as a terminal shows it
    } cases[] = {
        {"LOWESS", {"USE D", "OUTPUT R", "LOWESS Y X"}, "Please stand by . . .\n\n"},
        {"2PHASE",
         {"USE D", "OUTPUT R", "2PHASE Y X"},
         "Step   1 of   7.   Please stand by...\rStep   7 of   7.   Please stand by...\n"},
        {"ZERO",
         {"USE D", "MONITOR ON", "2PHASE Y X", "MONITOR OFF", "OUTPUT R", "ZERO R"},
         "\rStep   7 of   7.   Please stand by..."},
        {"ACE", {"USE A", "OUTPUT R", "ACE Y X1 X2"}, "Please stand by . . .\rIteration 1   R"},
    };
    for (const Case& c : cases) {
        std::string screen[2], file[2];
        for (bool terminal : {false, true}) {
            SessionRun session;
            put_peak(session);
            put_curved(session);
            session.host.console.set_output_terminal(terminal);
            screen[terminal] = session.transcript(c.script);
            file[terminal] = session.host.files.get("R.DAT");
        }
        EXPECT_NE(screen[true].find(c.progress), std::string::npos) << c.what << screen[true];
        EXPECT_EQ(screen[false].find("Please stand by"), std::string::npos) << c.what;
        EXPECT_EQ(screen[false].find("Step"), std::string::npos) << c.what;
        EXPECT_EQ(screen[false].find('\r'), std::string::npos) << c.what;
        EXPECT_FALSE(file[true].empty()) << c.what;
        EXPECT_EQ(file[false], file[true]) << c.what;
    }
}

// Without the stand-by line to overwrite, ACE's first iteration line is a
// line of its own after the blank line that ends the description.
TEST(ProgressLines, AceFirstIterationOnItsOwnLineInATranscript) {
    SessionRun session;
    put_curved(session);
    const std::string shown = session.transcript({"USE A", "OUTPUT R", "ACE Y X1 X2"});
    const std::size_t description = shown.find("All transformations will be unconstrained.");
    ASSERT_NE(description, std::string::npos) << shown;
    std::string next = shown.substr(shown.find("unconstrained.", description), 200);
    next.erase(std::remove(next.begin(), next.end(), ' '), next.end());
    EXPECT_EQ(next.find("unconstrained.\n\nIteration1R**2"), 0u) << shown;
}

// At a terminal the step line of 2PHASE is drawn at the first step, about
// once a second after it, and at the last step: 20,000 steps on a clock
// that moves 0.1 s at each reading (every 256th step) redraw it some 7
// times, a clock that stands still not at all between first and last.
TEST(ProgressLines, StepLinesAboutOnceASecond) {
    Rows rows;
    for (int i = 0; i < 20'000; ++i)
        rows.push_back({(i % 7) + (i > 9000 ? i * 0.01 : 0.0), 1.0 * i});
    for (int step_ms : {0, 100}) {
        SessionRun session;
        session.options.work_area_cells = 40'000;
        session.host.console.set_output_terminal(true);
        session.host.clock.set_elapsed_step(step_ms);
        session.put_data("D.SYS", {"Y", "X"}, rows);
        const std::string shown = session.transcript({"USE D", "2PHASE Y X"});
        ASSERT_NE(shown.find("H0: Equal slopes"), std::string::npos);
        const std::size_t lines = count(shown, "Please stand by...");
        // Counts of five digits in wider fields than the four of 4200 cases.
        EXPECT_NE(shown.find("\nStep         1 of     19997."), std::string::npos) << step_ms;
        EXPECT_NE(shown.find("\rStep     19997 of     19997.   Please stand by...\n"),
                  std::string::npos);
        if (step_ms == 0) {
            EXPECT_EQ(lines, 2u);
        } else {
            EXPECT_GE(lines, 6u);
            EXPECT_LE(lines, 10u);
        }
    }
}

// A redirected transcript of 2PHASE at its largest data set: the 4,197 step
// lines made one line of some 160,000 characters.
TEST(ProgressLines, TranscriptOf2PhaseOn4200CasesHasShortLines) {
    SessionRun session;
    Rows rows;
    for (int i = 0; i < 4200; ++i) rows.push_back({(i % 7) + (i > 2000 ? i * 0.01 : 0.0), 1.0 * i});
    session.put_data("D.SYS", {"Y", "X"}, rows);
    const std::string shown = session.run({"USE D", "2PHASE Y X"});
    ASSERT_NE(shown.find("H0: Equal slopes"), std::string::npos);
    EXPECT_LE(longest_line(shown), 132u);
    EXPECT_EQ(shown.find('\r'), std::string::npos);
}

// Ctrl-C while a procedure computes: the procedure stops at its next safe
// point, " Command interrupted." goes to the screen and the report file (as
// a whole line), nothing more of the report follows, and the next command
// runs.
TEST(Interrupt, StopsAComputationAtTheNextSafePoint) {
    struct Case {
        const char* what;
        std::vector<std::string> script;  // the last command but one is interrupted
        std::string pressed_on;           // Ctrl-C when the screen shows this
        std::string shown_before;         // the screen up to the message
        std::string file;                 // the report file
        std::string absent;               // what the stopped command would show next
    } cases[] = {
        // The first fit of the smooth is a safe point: no plot.
        {"LOWESS",
         {"USE D", "NSTEPS 100000", "OUTPUT R", "LOWESS Y X", "MONITOR ON"},
         "LOWESS Y X\n",
         ">LOWESS Y X\n",
         " Command interrupted.\r\n",
         "vs. X:"},
        // 2PHASE stops at the split step after the one shown; its report
        // and the MONITOR table's rows are not written.
        {"2PHASE",
         {"USE D", "OUTPUT R", "2PHASE Y X", "MONITOR ON"},
         "Step   1 of",
         "Step   1 of   7.   Please stand by...\n",
         " Command interrupted.\r\n",
         "Step   7 of"},
        // A MONITOR listing stops at the line after the one shown.
        {"ISOTONE",
         {"USE D", "MONITOR ON", "OUTPUT R", "ISOTONE Y X", "MONITOR ON"},
         "Y-isotonized",
         "Y-isotonized         weight",
         "",
         "1.000000"},
        // ACE stops before the third iteration; the two lines shown are in
        // the report file, then the message.
        {"ACE",
         {"USE A", "OUTPUT R", "ACE Y X1 X2", "MONITOR ON"},
         "Iteration 2",
         "Iteration 2   R**2  = 1 - E**2  =   .",
         "",
         "Iteration 3"},
    };
    for (const Case& c : cases) {
        SessionRun session;
        put_peak(session);
        put_curved(session);
        session.host.console.set_output_terminal(true);
        session.host.console.interrupt_on(c.pressed_on);
        const std::string shown = session.transcript(c.script);
        const std::size_t message = shown.find("\nCommand interrupted.\n>");
        ASSERT_NE(message, std::string::npos) << c.what << "\n" << shown;
        EXPECT_EQ(count(shown, "Command interrupted."), 1u) << c.what;
        const std::size_t before = shown.rfind(c.shown_before, message);
        ASSERT_NE(before, std::string::npos) << c.what << "\n" << shown;
        EXPECT_EQ(shown.find(c.absent), std::string::npos) << c.what << "\n" << shown;
        EXPECT_NE(shown.find("\nCommand interrupted.\n>MONITOR ON\nThe MONITOR is ON."),
                  std::string::npos)
            << c.what << "\n"
            << shown;
        const std::string file = session.host.files.get("R.DAT");
        const std::string ending = " Command interrupted.\r\n";
        ASSERT_GE(file.size(), ending.size()) << c.what;
        EXPECT_EQ(file.substr(file.size() - ending.size()), ending) << c.what;
        if (!c.file.empty()) {
            EXPECT_EQ(file, c.file) << c.what;
        }
        EXPECT_EQ(session.status, 0);
    }
}

// The ACE report file holds whole lines: the iterations up to the interrupt,
// then the message.
TEST(Interrupt, AceReportFileEndsWithWholeLines) {
    SessionRun session;
    put_curved(session);
    session.host.console.interrupt_on("Iteration 2");
    session.transcript({"USE A", "OUTPUT R", "ACE Y X1 X2"});
    const std::string file = session.host.files.get("R.DAT");
    const std::size_t first = file.find(" Iteration 1   R**2  = 1 - E**2  =");
    ASSERT_NE(first, std::string::npos) << file;
    const std::string tail = file.substr(first);
    ASSERT_EQ(count(tail, "\r\n"), 3u) << tail;
    EXPECT_NE(tail.find("\r\n Iteration 2   R**2  = 1 - E**2  ="), std::string::npos) << tail;
    const std::string ending = "\r\n Command interrupted.\r\n";
    EXPECT_EQ(tail.substr(tail.size() - ending.size()), ending) << tail;
    EXPECT_EQ(file.find("Transformed"), std::string::npos);
}

// The session stays as it was: an interrupted 2PHASE keeps the result of the
// last successful one for ZERO, and an interrupted ZERO keeps it too.
TEST(Interrupt, KeepsTheLastTwoPhaseResult) {
    SessionRun session;
    put_peak(session);
    session.host.console.interrupt_on("2PHASE V U\n");
    const std::string shown =
        session.transcript({"USE D", "2PHASE Y X", "OUTPUT R", "2PHASE V U", "ZERO R"});
    EXPECT_NE(shown.find(">2PHASE V U\nCommand interrupted.\n>ZERO R\n"), std::string::npos)
        << shown;
    const std::string file = session.host.files.get("R.DAT");
    EXPECT_EQ(file.find(" Command interrupted.\r\n"), 0u) << file;
    // ZERO refits Y against X.
    EXPECT_NE(file.find(" Y =        Y    ;    X =        X\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find(" Slope  B0   "), std::string::npos) << file;

    SessionRun again;
    put_peak(again);
    again.host.console.interrupt_on("ZERO R\n");
    const std::string twice = again.transcript({"USE D", "2PHASE Y X", "ZERO R", "ZERO L"});
    EXPECT_NE(twice.find(">ZERO R\nCommand interrupted.\n>ZERO L\n"), std::string::npos) << twice;
    EXPECT_NE(twice.find("Slope  B1   "), std::string::npos) << twice;
    EXPECT_EQ(twice.find("Slope  B0   "), std::string::npos) << twice;
}

// REGRESS interrupted before it writes its results: no file, and SAVE stays
// pending for the next REGRESS.
TEST(Interrupt, RegressWritesNoFileAndSaveStaysPending) {
    SessionRun data;
    data.put_data("S.SYS", {"POST", "PRE"}, {{10, 1}, {9, 2}, {11, 3}, {12, 5}});
    Typing t;
    t.host.files.put("S.SYS", data.host.files.get("S.SYS"));
    t.type("USE S");
    t.type("SAVE RES");
    t.host.console.interrupt_on("Pearson correlation");
    const std::string shown = t.type("REGRESS POST PRE");
    EXPECT_NE(shown.find("\nCommand interrupted."), std::string::npos) << shown;
    EXPECT_FALSE(t.host.files.has("RES.SYS"));
    EXPECT_TRUE(t.session.save_target.pending());
    // The next REGRESS writes the file of five variables.
    EXPECT_EQ(t.type("REGRESS POST PRE").find("Command interrupted."), std::string::npos);
    EXPECT_FALSE(t.session.save_target.pending());
    EXPECT_NE(t.host.files.get("RES.SYS").find("ADJDIFF"), std::string::npos);
}

// In a command file the command stops, and so does the file, as for a
// Ctrl-C between its commands.
TEST(Interrupt, InACommandFileStopsTheFile) {
    SessionRun session;
    put_peak(session);
    session.host.files.put("L.CMD", "USE D\nNSTEPS 100000\nLOWESS Y X\nMONITOR ON\n");
    session.host.console.set_output_terminal(true);
    session.host.console.interrupt_on("Please stand by");
    const std::string shown = session.transcript({"SUBMIT L", "NAMES"});
    EXPECT_NE(shown.find("Please stand by . . .\n\nCommand interrupted.\nCommand file "
                         "interrupted.\n>NAMES\n"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("The MONITOR is ON."), std::string::npos) << shown;
}

// A Ctrl-C that comes after a command has ended is spent at the prompt: the
// next command runs whole.
TEST(Interrupt, AfterACommandDoesNotStopTheNext) {
    SessionRun session;
    put_peak(session);
    session.host.console.interrupt_on("The MONITOR is ON.");
    const std::string shown = session.transcript({"USE D", "MONITOR ON", "LOWESS Y X"});
    EXPECT_EQ(shown.find("Command interrupted."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Smoothed"), std::string::npos) << shown;
}

}  // namespace
}  // namespace tavrin::testing
