// A command file run from the command line (tavrin FILE), its exit status,
// and Ctrl-C at the prompt, in a command file and at a pause or question.
#include <gtest/gtest.h>

#include "data/string_file.h"
#include "session_harness.h"

namespace tavrin::testing {
namespace {

// A command file that the scripts below may submit.
const std::string inner_file = "USE D\nUSE NONE\n";

// The data of the scripts below: C takes three values, K one.
void put_fixtures(SessionRun& session) {
    session.put_data("D.SYS", {"A", "B", "C", "K"},
                     {{1, 2, 1, 5}, {3, 5, 2, 5}, {4, 4, 3, 5}, {7, 9, 1, 5}, {8, 8, 2, 5}});
    session.host.files.put("INNER.CMD", inner_file);
}

struct BatchRun {
    SessionRun session;
    std::string script;
    int status = -1;
    std::string screen;

    BatchRun(std::string text, const std::vector<std::string>& typed = {})
        : script(std::move(text)) {
        put_fixtures(session);
        for (const std::string& line : typed) session.host.console.add_input(line);
        Platform p = session.host.platform();
        status = run_session(p, std::make_unique<StringByteFile>(std::string_view(script)),
                             {"RUN.CMD", false});
        screen = session.host.console.screen();
    }
};

// The screen from the banner's end on, as SUBMIT of the same file at the
// keyboard shows it after its own prompt line.
std::string after_submit(const std::string& script) {
    SessionRun session;
    put_fixtures(session);
    session.host.files.put("S.CMD", script);
    std::string shown = session.transcript({"SUBMIT S"});
    std::string typed = ">SUBMIT S\n";
    shown.erase(0, shown.find(typed) + typed.size());
    return shown;
}

TEST(CommandFileRun, EndsWithTheFileAndTellsByItsStatus) {
    struct Case {
        const char* what;
        std::string script;
        int status;
        std::string errors;  // standard error
    };
    const std::string unknown = "The name     NOPE     does not appear in the list of variables.\n";
    const Case cases[] = {
        {"runs to its end", "USE D\nMONITOR ON\nNORMAL A\n", 0, ""},
        {"QUIT on the way", "USE D\nQUIT\nNORMAL A\n", 0, ""},
        {"an error stops it", "USE D\n\nFRACTION 2\nNORMAL A\n", 1,
         "RUN.CMD:3: The fraction must be in the range (0,1).\n"},
        {"a reader error stops it", "USE D\nNORMAL A$\nNORMAL A\n", 1,
         "RUN.CMD:2: Illegal label for variable  1:  A$\n"},
        {"an unknown name at the end", "USE D\nNORMAL A\nNORMAL NOPE\n", 1,
         "RUN.CMD:3: " + unknown},
        {"an unknown name on the way", "USE D\nNORMAL NOPE,\nA\nMONITOR ON\n", 1,
         "RUN.CMD:2: " + unknown},
        {"SUBMIT of a missing file", "SUBMIT NONE\nMONITOR ON\n", 1,
         "RUN.CMD:1: No such file. NONE.CMD is not in /home/user.\n"},
        {"an error in a submitted file", "SUBMIT INNER\nMONITOR ON\n", 1,
         "INNER.CMD:2: No such file. NONE.SYS is not in /home/user.\n"},
        {"a procedure without its result", "USE D\nJN A B C\nMONITOR ON\n", 1,
         "RUN.CMD:2: There are more than two groups.  Analysis terminated.\n"},
        {"a line that says what was wrong", "USE D\nPEARSON A B\nMONITOR ON\n", 1,
         "RUN.CMD:2: Error in command line. PEARSON takes 3 or 4 variables.\n"},
    };
    for (const Case& c : cases) {
        BatchRun run(c.script);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.session.host.console.errors(), c.errors) << c.what;
        // No prompt: the keyboard is never read for commands.
        EXPECT_EQ(run.screen.find("\n>"), std::string::npos) << c.what << "\n" << run.screen;
        EXPECT_EQ(run.session.host.console.reads(), 0) << c.what;
        // After the start-up lines (the last says there is no graphics), the
        // same lines; SUBMIT's come after its own line was read.
        std::string start_up_end = "If Hercules, MSHERC not loaded.\n";
        std::string shown = run.screen.substr(run.screen.find(start_up_end) + start_up_end.size());
        shown.erase(0, shown.find_first_not_of('\n'));
        // What SUBMIT shows of the file, without the keyboard's next prompt.
        std::string submitted = after_submit(c.script);
        EXPECT_EQ(shown, submitted.substr(0, submitted.rfind(">"))) << c.what;
    }
}

TEST(CommandFileRun, PausesStillReadTheKeyboard) {
    BatchRun run("HELP\nMONITOR ON\n", {""});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.session.host.console.reads(), 1);
    EXPECT_NE(run.screen.find("The MONITOR is ON."), std::string::npos);
}

// A piped script of every command that reports, without blank lines: the
// pauses and questions take none of its lines, so each one is read at the
// prompt and runs.
TEST(PipedScript, NoCommandIsTakenAsAnAnswer) {
    SessionRun session;
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 30; ++i) {
        const double x = i + 1;
        rows.push_back({x < 15 ? x : 15 + 3 * (x - 15) + (i % 3), x + (i % 4) * 0.5,
                        (i * 7) % 11 + 0.25 * x, x * x / 10 + (i % 5), 1.0 + i % 2});
    }
    session.put_data("D.SYS", {"A", "B", "C", "E", "G"}, rows);
    session.host.files.put("OLD.DAT", "keep me");
    const std::vector<std::string> script = {
        "USE D",         "HELP",         "NORMAL A",      "DIP B",           "LOWESS A * B",
        "ISOTONE A B",   "2PHASE A * B", "ZERO L",        "STRUCTURE A * B", "COMPARE A * B",
        "PEARSON A B C", "PAIRED A B",   "REGRESS A * B", "JN A B G",        "ACE A B C",
        "ESTIMATE",      "OUTPUT OLD",   "NAMES",         "MONITOR ON"};
    const std::string shown = session.transcript(script);
    for (const std::string& command : script) {
        EXPECT_NE(shown.find(">" + command + "\n"), std::string::npos) << command << "\n" << shown;
    }
    EXPECT_EQ(shown.find("Error in command line"), std::string::npos) << shown;
    // The pauses and the question were met, and answered without a line.
    EXPECT_NE(shown.find("<Press  Enter  to continue>\n\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[ Press <Enter> to continue ]  \n"), std::string::npos) << shown;
    // The question had no answer: the file is replaced, as from a command file.
    EXPECT_NE(shown.find("(Y or N):  \nNo answer given: OLD.DAT will be written over.\n>NAMES"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("The MONITOR is ON."), std::string::npos);
    EXPECT_NE(session.host.files.get("OLD.DAT").find("SYSTAT file"), std::string::npos);
}

// A piped script's errors reach standard error as <stdin>:LINE: message,
// with the line that says what was wrong where the screen has one, and make
// the status 1; the script goes on.
TEST(PipedScript, ErrorsReachStandardErrorAndTheStatus) {
    struct Case {
        std::vector<std::string> script;
        int line;                          // of the failing command; 0 for none
        std::vector<std::string> message;  // its lines on the screen
    };
    const Case cases[] = {
        {{"USE D", "NORMAL A"}, 0, {}},
        {{"USE D", "PEARSON A B"},
         2,
         {"Error in command line.", "PEARSON takes 3 or 4 variables."}},
        {{"USE D", "PAIRED A"}, 2, {"Error in command line.", "PAIRED takes 2 variables."}},
        {{"USE D", "ACE A"}, 2, {"Error in command line.", "ACE takes 2 to 11 variables."}},
        {{"SIZE 1.5"}, 1, {"Error in command line.", "SIZE takes a number between 0 and 1."}},
        {{"NSTEPS -1"}, 1, {"Error in command line.", "NSTEPS takes a whole number, 0 or more."}},
        {{"USE IRIS"}, 1, {"No such file.", "IRIS.SYS is not in /home/user."}},
        {{"OUTPUT @"}, 1, {"Problem with output filename.", "No lp command on this system."}},
        {{"USE D", "JN A B C"}, 2, {"There are more than two groups.  Analysis terminated."}},
        {{"USE D", "REGRESS A K"}, 2, {"The data set is degenerate.", "Processing ceases."}},
        {{"USE D", "MONITOR ON", "2PHASE K A"}, 3, {"K     takes on only 1 value."}},
    };
    for (const Case& c : cases) {
        SessionRun session;
        put_fixtures(session);
        std::vector<std::string> script = c.script;
        script.push_back("MONITOR OFF");
        const std::string shown = session.transcript(script);
        // The lines in order, each on a line of its own, and the script goes on.
        std::string joined;
        std::size_t at = shown.find(">" + c.script.back() + "\n");
        for (const std::string& line : c.message) {
            at = shown.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << shown;
            EXPECT_EQ(shown.find_first_not_of(' ', shown.rfind('\n', at) + 1), at) << line;
            joined += (joined.empty() ? "" : " ") + line;
        }
        EXPECT_NE(shown.find(">MONITOR OFF\nThe MONITOR is OFF.", at), std::string::npos)
            << c.script.back() << "\n"
            << shown;
        const std::string told =
            c.line == 0 ? "" : "<stdin>:" + std::to_string(c.line) + ": " + joined + "\n";
        EXPECT_EQ(session.host.console.errors(), told) << c.script.back();
        EXPECT_EQ(session.status, c.line == 0 ? 0 : 1) << c.script.back();
    }
}

// Where standard output and standard error reach one log (tavrin FILE >
// log 2>&1), every message stands on a line of its own.
TEST(PipedScript, EveryMessageOnALineOfItsOwnInALog) {
    SessionRun session;
    put_fixtures(session);
    std::vector<std::vector<double>> rows(2000, {1.0, 2.0});
    session.put_data("BIG.SYS", {"A", "B"}, rows);
    session.run(
        {"USE BIG", "LOWESS A B", "USE D", "JN A B C", "PEARSON A B", "REGRESS A K", "USE NONE"});
    const std::string& errors = session.host.console.errors();
    const std::string& log = session.host.console.log();
    EXPECT_NE(log.find("\nData set too large.\nIt needs a work area of 10000 values: start "
                       "TAVRIN with --work-area 10K.\n<stdin>:2: Data set too large. It needs"),
              std::string::npos)
        << log;
    int told = 0;
    for (std::size_t at = 0; at < errors.size(); at = errors.find('\n', at) + 1, ++told) {
        const std::string line = errors.substr(at, errors.find('\n', at) + 1 - at);
        EXPECT_NE(log.find("\n" + line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(told, 5);
}

// The overwrite question of a piped script that gives it no answer (a
// command comes next, or the input ends): the file is replaced, as from a
// command file, and one line says so. Y, N, YES and NO still answer it.
TEST(PipedScript, AQuestionWithoutAnAnswerReplacesTheFile) {
    struct Case {
        std::vector<std::string> script;
        bool terminal;
        bool replaced;
        std::string shown;
    };
    const std::string written_over = "No answer given: RUN.DAT will be written over.\n";
    const Case cases[] = {
        {{"USE D", "OUTPUT RUN", "PAIRED A B"},
         false,
         true,
         "(Y or N):  \n" + written_over + ">PAIRED A B\n"},
        {{"USE D", "PAIRED A B", "OUTPUT RUN"}, false, true, "(Y or N):  \n" + written_over},
        {{"USE D", "OUTPUT RUN", "y", "PAIRED A B"}, false, true, "(Y or N):  y\n>PAIRED A B\n"},
        {{"USE D", "OUTPUT RUN", "NO", "PAIRED A B"}, false, false, "(Y or N):  NO\n>PAIRED A B\n"},
        // At a terminal the user is there: the end of input replaces nothing.
        {{"USE D", "OUTPUT RUN"}, true, false, "(Y or N):  \n"},
    };
    for (const Case& c : cases) {
        SessionRun session;
        put_fixtures(session);
        session.host.files.put("RUN.DAT", "old report");
        session.host.console.set_terminal(c.terminal);
        const std::string shown = session.transcript(c.script);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.script[2] << "\n" << shown;
        EXPECT_EQ(session.host.files.get("RUN.DAT") != "old report", c.replaced) << c.script[2];
        EXPECT_EQ(session.status, 0) << c.script[2];
    }
}

// Run twice, a piped script with OUTPUT writes the same report both times.
TEST(PipedScript, RunTwiceWritesItsReportBothTimes) {
    SessionRun session;
    put_fixtures(session);
    const std::vector<std::string> script = {"USE D", "OUTPUT RUN", "PAIRED A B"};
    session.run(script);
    const std::string first = session.host.files.get("RUN.DAT");
    EXPECT_GT(first.size(), 200u);  // the report of PAIRED
    session.host.files.rewrite("RUN.DAT", "");
    session.run(script);
    EXPECT_EQ(session.host.files.get("RUN.DAT"), first);
}

TEST(Interrupt, AtThePromptDropsWhatWasTyped) {
    Typing typing;
    typing.host.console.add_input("MONITOR,");
    typing.host.console.add_interrupted_read();
    typing.host.console.add_input("ON");
    typing.step();
    // The continued command was dropped whole: ON alone is no command.
    EXPECT_EQ(typing.host.console.screen(), ">MONITOR,\n>\n>ON\nError in command line.");
}

TEST(Interrupt, StopsACommandFile) {
    Typing typing;
    typing.host.files.put("B.CMD", "MONITOR ON\nMONITOR OFF\n");
    typing.type("SUBMIT B");
    typing.step();  // the file's first line
    typing.host.console.interrupt();
    typing.host.console.add_input("NAMES");
    typing.step();
    EXPECT_NE(
        typing.host.console.screen().find(
            "The MONITOR is ON.\nCommand file interrupted.\n>NAMES\nThere is no active file."),
        std::string::npos)
        << typing.host.console.screen();
    EXPECT_FALSE(typing.session.command_file_active());
}

TEST(Interrupt, IsAnEmptyAnswerToAPauseOrAQuestion) {
    SessionRun session;
    session.host.files.put("OLD.DAT", "old");
    session.host.console.add_input("HELP");
    session.host.console.add_interrupted_read();  // the pause
    session.host.console.add_input("OUTPUT OLD");
    session.host.console.add_interrupted_read();  // the question comes again
    session.host.console.add_input("N");
    session.host.console.add_input("MONITOR ON");
    std::string shown = session.transcript({});
    EXPECT_NE(shown.find("size of region of nonsignificance (0,1)"), std::string::npos);
    EXPECT_NE(shown.find("(Y or N):  \nFile already exists.\nDo you want to write over it?  "
                         "(Y or N):  N\n>MONITOR ON\nThe MONITOR is ON."),
              std::string::npos)
        << shown;
    EXPECT_EQ(session.host.files.get("OLD.DAT"), "old");
    EXPECT_EQ(session.status, 0);
}

}  // namespace
}  // namespace tavrin::testing
