// Whole sessions: the command reader's errors, the command loop's error
// list, command files, start-up. Expected screens are written from the
// layouts: a message layout (' text') shows as "text" on its own line.
#include <gtest/gtest.h>

#include "session_harness.h"

namespace tavrin::testing {
namespace {

// One typed line and the screen text expected after its echo; an empty shown also means the piped
// session ends with status 0.
struct Reply {
    std::string typed;
    std::string shown;  // the screen lines after the typed line, empty for none
};

// Typed at the keyboard, each line gets its reply and the next prompt.
TEST(CommandReader, RepliesToSingleLines) {
    // The number in each message counts the words after the command word, so "NORMAL X
    // ABCDEFGHIJKLM" reports 2 and the NORMALIZATIONS case reports 0. A refused label is padded to
    // twelve columns, so "AGE$" shows with eight spaces after it.
    const Reply replies[] = {
        {"NORMAL ABCDEFGHIJKLM", "Label for variable  1 is too long.\n"},
        {"NORMAL X ABCDEFGHIJKLM", "Label for variable  2 is too long.\n"},
        {"NORMALIZATIONS X", "Label for variable  0 is too long.\n"},
        {"NORMAL 1ABCDEFGHIJK", "Illegal label for variable  1:  1ABCDEFGHIJK\n"},
        {"NORMAL X AGE$", "Illegal label for variable  2:  AGE$        \n"},
        {"NORMAL X(01)", "Illegal label for variable  1:  X(01)       \n"},
        {"NORMAL X(100)", "Illegal label for variable  1:  X(100)      \n"},
        {"NORMAL ABCDEFGHI", "Illegal label for variable  1:  ABCDEFGHI   \n"},
        {"NORMAL AGE_1 1AGE", "Illegal label for variable  2:  1AGE        \n"},
        {"NORMAL y Y", "Variable        Y     used twice.\n"},
        {"normal x(10),X(10)", "Variable        X(10) used twice.\n"},
        {"USE", "Error in command line.\n"},
        {"SYMBOL", "Error in command line.\n"},
        {"FRACTION", "Error in command line.\n"},
        {"SYMBOL *", "Error in command line.\n"},
        {"*", "Error in command line.\n"},
        {"BOGUS WORDS", "Error in command line.\n"},
        {"Q", "Error in command line.\n"},
        {"OUTPUT", ""},
        {"ou", ""},
        {"   ", ""},
        {"", ""},
        // Without an active file the variable-list checks still come first.
        {"NORMAL X(10) AGE_1 Z", "There is no active file.\n"},
        {"LOWESS Y X", "There is no active file.\n"},
    };
    // Each line gets a fresh SessionRun, so no active file or error status carries over from an
    // earlier case.
    for (const Reply& r : replies) {
        SessionRun session;
        // The transcript puts ">" before each typed line and ends with the next prompt, so an
        // empty line with no reply gives ">\n>\n".
        EXPECT_EQ(session.transcript({r.typed}), ">" + r.typed + "\n" + r.shown + ">\n") << r.typed;
        // A piped line that met an error ends the session with status 1.
        EXPECT_EQ(session.status, r.shown.empty() ? 0 : 1) << r.typed;
    }
}

// The words of a long list typed over several lines, ending in commas.
std::vector<std::string> continued(int names) {
    // The command word stands alone on the first line, so every name comes on a continuation line.
    std::vector<std::string> lines{"NORMAL,"};
    std::string line;
    for (int i = 0; i < names; ++i) {
        // Each name is built from two letters of its index: i = 0 gives "AA", i = 27 gives "BB"
        // and i = 255 gives "JV". Every name is distinct.
        line += std::string{static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), ' '};
        // Each name takes three characters, so a line closes after 25 names (75 characters). With
        // its comma it stays inside eighty columns.
        if (line.size() >= 75 || i + 1 == names) {
            lines.push_back(line + ",");
            line.clear();
        }
    }
    // Dropping the comma from the last line is what stops the reader from waiting for another
    // line.
    lines.back().pop_back();  // the last line ends the command
    return lines;
}

// Builds the expected echo: each line after its own prompt, as the transcript shows typed lines.
std::string echoed(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += ">" + line + "\n";
    return text;
}

TEST(CommandReader, WordLimitCountsTheCommandWord) {
    // 256 words are read; the names are then looked for in the active file.
    SessionRun ok;
    // With 255 names plus NORMAL the line has 256 words, which is still within the limit. The run
    // reaches the active-file check instead.
    EXPECT_EQ(ok.transcript(continued(255)),
              echoed(continued(255)) + "There is no active file.\n>\n");
    SessionRun too_many;
    // One name more makes 257 words. The limit message is expected exactly as shown, with no space
    // before 256.
    EXPECT_EQ(too_many.transcript(continued(256)),
              echoed(continued(256)) + "Too many variables.  There is a limit of256\n>\n");
}

TEST(CommandReader, ContinuationLinesMakeOneCommand) {
    SessionRun session;
    session.put_data("CONT.SYS", {"X", "Y"}, {{1, 2}, {2, 3}});
    // The trailing commas join NORMAL, x and NOSUCH into one command. Each line is echoed with its
    // own prompt, and only one reply follows the last. The lower-case x is found as X, so NOSUCH
    // is the name reported.
    std::string shown = session.transcript({"USE CONT", "NORMAL,", "x,", "NOSUCH"});
    EXPECT_NE(shown.find(">NORMAL,\n>x,\n>NOSUCH\n"
                         "The name   NOSUCH     does not appear in the list of variables.\n>\n"),
              std::string::npos)
        << shown;
}

TEST(CommandReader, OnlyTheFirstEightyColumnsCount) {
    // Column 81 holds a second name that is never read.
    std::string line = "LOWESS Y";
    // Padding "LOWESS Y" to exactly 80 columns puts the X in column 81. The command read is
    // therefore LOWESS Y alone, which gets the command-line error.
    line.resize(80, ' ');
    line += "X";
    SessionRun session;
    session.put_data("D.SYS", {"X", "Y"}, {{1, 2}});
    std::string shown = session.transcript({"USE D", line});
    EXPECT_NE(shown.find(line + "\nError in command line.\n"), std::string::npos) << shown;
}

TEST(CommandFile, StopsAtItsFirstErrorAndInputReturnsToTheKeyboard) {
    SessionRun session;
    // BOGUS COMMAND is the third line, so MONITOR OFF and LN OFF never run. The next typed line,
    // FRACTION 2, is read from the keyboard.
    session.host.files.put("BATCH.CMD", "MONITOR ON\nLN ON\nBOGUS COMMAND\nMONITOR OFF\nLN OFF\n");
    EXPECT_EQ(
        session.transcript({"SUBMIT BATCH", "FRACTION 2"}),
        ">SUBMIT BATCH\nThe MONITOR is ON.\nThe data will be logged.\nError in command line.\n"
        ">FRACTION 2\nThe fraction must be in the range (0,1).\n>\n");
}

TEST(CommandFile, ReaderErrorsEndItToo) {
    SessionRun session;
    // CRLF line ends are accepted. The reader error on the second line stops the file before its
    // unterminated last line.
    session.host.files.put("B.CMD", "MONITOR ON\r\nNORMAL 9X\r\nMONITOR OFF");
    EXPECT_EQ(session.transcript({"SUBMIT B"}),
              ">SUBMIT B\nThe MONITOR is ON.\nIllegal label for variable  1:  9X          \n>\n");
}

TEST(CommandFile, EndsAtEndOfFileAndALastLineWithoutLineEndCounts) {
    SessionRun session;
    // Blank and all-space lines run nothing and show nothing. The last line, LN ON, runs even
    // though no line end follows it.
    session.host.files.put("B.CMD", "MONITOR ON\n\n   \nLN ON");
    EXPECT_EQ(session.transcript({"SUBMIT B", "MONITOR OFF"}),
              ">SUBMIT B\nThe MONITOR is ON.\nThe data will be logged.\n"
              ">MONITOR OFF\nThe MONITOR is OFF.\n>\n");
}

TEST(CommandFile, ASubmitInsideReplacesTheFileAndMissingFilesAreReported) {
    SessionRun session;
    // The SUBMIT B inside A.CMD switches to b.cmd, which is found under its lower-case name. A's
    // LN ON is never run, so the file is not resumed.
    session.host.files.put("A.CMD", "MONITOR ON\nSUBMIT B\nLN ON\n");
    session.host.files.put("b.cmd", "LN OFF\nSUBMIT NONE\nMONITOR OFF\n");
    // The missing NONE.CMD is reported in two lines and ends the command files, so b.cmd's MONITOR
    // OFF never runs.
    EXPECT_EQ(session.transcript({"SUBMIT A"}),
              ">SUBMIT A\nThe MONITOR is ON.\nThe data will NOT be logged.\nNo such file.\n"
              "NONE.CMD is not in /home/user.\n>\n");
}

TEST(CommandFile, HelpPausesForTheKeyboardInsideAFile) {
    // A blank line answers the pause; a piped command is not taken as the
    // answer: the pause counts as answered and the command runs after the file.
    for (const char* at_pause : {"", "LN ON"}) {
        SessionRun session;
        session.host.files.put("H.CMD", "HELP\nMONITOR ON\n");
        std::vector<std::string> typed = {"SUBMIT H", at_pause};
        // With a blank answer, LN ON is typed after it. Otherwise LN ON is itself the second typed
        // line, and both cases expect the same screen.
        if (*at_pause == '\0') typed.push_back("LN ON");
        std::string shown = session.transcript(typed);
        EXPECT_NE(shown.find("<Press  Enter  to continue>\n\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find("The MONITOR is ON.\n>LN ON\nThe data will be logged.\n>\n"),
                  std::string::npos)
            << shown;
    }
}

TEST(Startup, BannerVariantAndGreetingFollowTheClock) {
    for (int second : {3, 29, 48, 30}) {
        SessionRun session;
        // Only the run with second 30 gets the other clock value. It is expected to show the
        // greeting and not the variant banner, while seconds 3, 29 and 48 show the variant.
        session.host.clock = FixedClock({12, second == 30 ? 25 : 24, 10, 0, second, 0});
        std::string screen = session.run({});
        bool variant = second != 30;
        EXPECT_EQ(screen.find("QUIL   LORN") != std::string::npos, variant) << second;
        EXPECT_EQ(screen.find("\n\nMerry Christmas\n") != std::string::npos, !variant) << second;
        // A position of 0 means the screen starts with four blank lines, then 13 spaces and the
        // 53-dash rule.
        EXPECT_EQ(screen.find("\n\n\n\n             " + std::string(53, '-') + "\n"), 0u);
        EXPECT_NE(screen.find("No high resolution plots available:\n"
                              "          CGA, EGA, or VGA adapter not found.\n"
                              "          If Hercules, MSHERC not loaded.\n"),
                  std::string::npos);
    }
}

TEST(Startup, BannerRowsStayWithinTheRule) {
    SessionRun session;
    std::string screen = session.run({});
    std::size_t rule = screen.find(std::string(53, '-'));
    std::size_t end = screen.find(std::string(53, '-'), rule + 53);
    // The rows start after the first rule's 53 dashes and its line end (53 + 1 = 54) and stop at
    // the second rule.
    std::string rows = screen.substr(rule + 54, end - rule - 54);
    int count = 0;
    for (std::size_t at = 0; at < rows.size();) {
        std::size_t next = rows.find('\n', at);
        if (next == std::string::npos) next = rows.size();
        std::string row = rows.substr(at, next - at);
        if (row.find('#') != std::string::npos) {
            ++count;
            // Each row with a '#' must start at column 13 or later and end by column 66 (13 + 53),
            // inside the rule's extent.
            EXPECT_GE(row.find_first_not_of(' '), 13u) << row;
            EXPECT_LE(row.size(), 13u + 53u) << row;
        }
        at = next + 1;
    }
    EXPECT_EQ(count, 6);
}

TEST(CommandLoop, BadInputNeverStopsTheSession) {
    std::string binary;
    // All 256 byte values, with the line end replaced by 'x' so the whole set stays one typed
    // line.
    for (int c = 0; c < 256; ++c) binary += static_cast<char>(c == '\n' ? 'x' : c);
    std::string words;
    for (int i = 0; i < 300; ++i) words += "W ";
    std::string joined;
    // Twelve lines of 79 letters each end in a comma and join into one command. That is more than
    // the ten full lines the reader accepts, so the file ends before MONITOR ON.
    for (int i = 0; i < 12; ++i) joined += std::string(79, 'A') + ",\n";
    SessionRun session;
    session.host.files.put("LONG.CMD", joined + "B\nMONITOR ON\n");
    std::string shown = session.transcript(
        {std::string(5000, 'Q'), "*/=+,,", binary, "NORMAL " + words, "SUBMIT LONG", "LN ON"});
    // The script ran to its end; it met errors, which its status tells.
    EXPECT_EQ(session.status, 1);
    // More than ten full lines joined are refused whole, and the file ends.
    EXPECT_NE(
        shown.find(">SUBMIT LONG\nError in command line.\n>LN ON\nThe data will be logged.\n"),
        std::string::npos)
        << shown;
}

TEST(CommandLoop, QuitEndsAtOnceWhateverFollows) {
    SessionRun session;
    // QUIT with extra words still ends the session. The following MONITOR ON is never echoed, and
    // the status stays 0 with no error.
    EXPECT_EQ(session.transcript({"QUIT NOW 1$", "MONITOR ON"}), ">QUIT NOW 1$\n");
    EXPECT_EQ(session.status, 0);
}

TEST(CommandLoop, ZeroNeedsASuccessfulTwoPhaseFirst) {
    SessionRun session;
    session.put_data("D.SYS", {"X", "Y"}, {{1, 2}});
    // ZERO L without an earlier successful 2PHASE gets the 2PHASE message. ZERO with no side gets
    // the plain command-line error.
    std::string shown = session.transcript({"USE D", "ZERO L", "ZERO"});
    EXPECT_NE(shown.find(">ZERO L\nZERO valid only after successful 2PHASE.\n>ZERO\n"
                         "Error in command line.\n"),
              std::string::npos)
        << shown;
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// Which commands keep the two-phase result flag (set by a successful 2PHASE)
// for the next command, and which clear it.
TEST(TwoPhaseFlag, SurvivesOrIsClearedAsEachCommandEnds) {
    // A line typed after USE D, and whether two_phase_result is still true once that line is done.
    struct Case {
        std::string line;
        bool survives;
    };
    const Case cases[] = {
        {"MONITOR ON", true},
        {"HELP", true},
        {"OUTPUT", true},
        {"NAMES", true},
        {"PEARSON A B NOPE", true},
        {"ACE A NOPE", true},
        {"ISOTONE A NOPE", false},
        {"LOWESS A NOPE", false},
        {"LOWESS A B", false},
        {"NORMAL A", false},
        {"DIP", false},
        {"USE D", false},
        {"SYMBOL X", false},
        {"FRACTION 0.3", false},
        {"STRUCTURE A B", true},
        {"PAIRED A B", true},
        {"ZERO X", true},
        {"ZERO L", true},
        {"BOGUS", false},
        {"NORMAL 1A", true},
        {"FRACTION", true},
        {"TRANSFORM Q", false},
    };
    for (const Case& c : cases) {
        Typing t;
        // A blank input is queued for HELP's pause. Without it the HELP case would have no answer
        // to read.
        t.host.console.add_input("");  // for HELP's pause
        SessionRun data;
        data.put_data("D.SYS", {"A", "B"}, {{1, 2}, {2, 3}, {3, 5}});
        // The data file is built in a separate SessionRun and copied into this Typing's host
        // files.
        t.host.files.put("D.SYS", data.host.files.get("D.SYS"));
        t.type("USE D");
        // The flag is set directly after USE D, because the table shows USE D itself clears it.
        t.session.two_phase_result = true;
        t.type(c.line);
        EXPECT_EQ(t.session.two_phase_result, c.survives) << c.line;
    }
}

TEST(TwoPhaseFlag, ZeroWithABadSideEndsACommandFileButNotTheKeyboardSession) {
    Typing t;
    t.host.files.put("B.CMD", "ZERO X\nMONITOR ON\n");
    t.session.two_phase_result = true;
    // After SUBMIT B the file is active, but none of its lines has run yet.
    t.type("SUBMIT B");
    EXPECT_TRUE(t.session.command_file_active());
    // step runs one line, ZERO X. At the keyboard that line keeps the flag, but here it ends the
    // file and clears the flag, so MONITOR ON never runs.
    t.step();
    EXPECT_FALSE(t.session.command_file_active());
    EXPECT_FALSE(t.session.two_phase_result);
    EXPECT_FALSE(t.session.monitor);
}

}  // namespace
}  // namespace tavrin::testing
