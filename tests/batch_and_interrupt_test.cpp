// A command file run from the command line (tavrin FILE), its exit status,
// and Ctrl-C at the prompt, in a command file and at a pause or question.
#include <gtest/gtest.h>

#include "data/string_file.h"
#include "session_harness.h"

namespace tavrin::testing {
namespace {

// A command file that the scripts below may submit.
const std::string inner_file = "USE D\nUSE NONE\n";

struct BatchRun {
    SessionRun session;
    std::string script;
    int status = -1;
    std::string screen;

    BatchRun(std::string text, const std::vector<std::string>& typed = {})
        : script(std::move(text)) {
        session.put_data("D.SYS", {"A", "B"}, {{1, 2}, {3, 5}, {4, 4}, {7, 9}, {8, 8}});
        session.host.files.put("INNER.CMD", inner_file);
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
    session.put_data("D.SYS", {"A", "B"}, {{1, 2}, {3, 5}, {4, 4}, {7, 9}, {8, 8}});
    session.host.files.put("INNER.CMD", inner_file);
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
         "RUN.CMD:1: No such file.\n"},
        {"an error in a submitted file", "SUBMIT INNER\nMONITOR ON\n", 1,
         "INNER.CMD:2: No such file.\n"},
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
        "USE D",          "HELP",           "NORMAL A",    "DIP B",        "LOWESS A * B",
        "ISOTONE A B",    "2PHASE A * B",   "ZERO L",      "STRUCTURE A * B",
        "COMPARE A * B",  "PEARSON A B C",  "PAIRED A B",  "REGRESS A * B",
        "JN A B G",       "ACE A B C",      "ESTIMATE",    "OUTPUT OLD",   "NAMES",
        "MONITOR ON"};
    const std::string shown = session.transcript(script);
    for (const std::string& command : script) {
        EXPECT_NE(shown.find(">" + command + "\n"), std::string::npos) << command << "\n" << shown;
    }
    EXPECT_EQ(shown.find("Error in command line"), std::string::npos) << shown;
    // The pauses and the question were met, and answered without a line.
    EXPECT_NE(shown.find("<Press  Enter  to continue>\n\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[ Press <Enter> to continue ]  \n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("(Y or N):  \n>NAMES"), std::string::npos) << shown;
    EXPECT_NE(shown.find("The MONITOR is ON."), std::string::npos);
    EXPECT_EQ(session.host.files.get("OLD.DAT"), "keep me");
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
