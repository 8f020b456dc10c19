// OUTPUT, the report line writer and NAMES/USE as they reach the screen and
// a report file. Report files hold every line in full with CR LF.
#include <gtest/gtest.h>

#include "memory_report.h"
#include "session_harness.h"

namespace tavrin::testing {
namespace {

const std::vector<std::string> six_names = {"AGE", "WEIGHT", "CITY$", "X(1)", "HEIGHT_2", "Z"};

void put_six(SessionRun& session) {
    session.put_data("SIXVARS.SYS", six_names, {{34, 71.5, 0, 1, 180, missing_value}});
}

TEST(ReportWriter, EmptyLinesBeforeAndAfterOnBothDestinations) {
    MemoryReport r;
    MemoryConsole& console = r.console;
    ReportWriter& report = r.report;
    report.line(Layout("(' X')"), {}, 2, 1);
    EXPECT_EQ(console.screen(), "\n\nX" + std::string(78, ' ') + "\n");
    EXPECT_EQ(r.file(), " \r\n \r\n X\r\n \r\n");

    // A blank line: 79 blanks on the screen, an empty line in the file.
    console.clear_screen();
    report.line(Layout("(80X)"), {}, 0, 0);
    EXPECT_EQ(console.screen(), "\n" + std::string(79, ' '));
    EXPECT_EQ(r.file(), " \r\n \r\n X\r\n \r\n \r\n");

    // Before -1: the buffer is not sent, only the empty lines after it.
    console.clear_screen();
    report.line(Layout("(' Y')"), {}, -1, 2);
    EXPECT_EQ(console.screen(), "\n\n");
    EXPECT_EQ(r.file(), " \r\n \r\n X\r\n \r\n \r\n \r\n \r\n");
}

TEST(CarriageControl, FirstCharacterChoosesTheMovementBeforeTheLine) {
    MemoryConsole console({"typed"});
    Screen screen(console);
    screen.write(Layout("('0first', /, ' second', /, '+over', /, '1page')"));
    EXPECT_EQ(console.screen(), "\nfirst\nsecond\rover\n\fpage");
    std::string line;
    screen.read_line(line, true);
    // After a read the line break is not written again; "0" still gives one.
    screen.write(Layout("('0after read')"));
    screen.write(Layout("(' open', \\)"));
    screen.write(Layout("(' appended')"));
    EXPECT_EQ(console.screen(),
              "\nfirst\nsecond\rover\n\fpage\ntyped\n\nafter read\nopen appended");
}

TEST(Screen, LastMessageIsTheLastLineWithTextSinceTheCommandBegan) {
    MemoryConsole console;
    Screen screen(console);
    EXPECT_EQ(screen.last_message(), "");
    screen.write(Layout("(' first', /, '   The name  X  is unknown.  ', /, ' ')"));
    EXPECT_EQ(screen.last_message(), "The name  X  is unknown.");
    // Writes of blanks and empty lines leave it; a later text replaces it.
    screen.write(Layout("(80X, /, ' ')"));
    EXPECT_EQ(screen.last_message(), "The name  X  is unknown.");
    screen.write(Layout("(' No such file.', \\)"));
    EXPECT_EQ(screen.last_message(), "No such file.");
    screen.begin_command();
    EXPECT_EQ(screen.last_message(), "");
    screen.write(Layout("(' ', /, '0')"));
    EXPECT_EQ(screen.last_message(), "");
}

TEST(Output, ReportLinesGoToTheFileAndMessagesStayOnTheScreen) {
    SessionRun session;
    put_six(session);
    std::string shown =
        session.transcript({"OUTPUT OUT", "USE SIXVARS", "NAMES", "FRACTION 7", "OUTPUT", "NAMES"});
    EXPECT_EQ(session.host.files.get("OUT.DAT"), " SYSTAT file SIXVARS\r\n \r\n");
    const std::string list =
        "       AGE         WEIGHT           CITY$             X(1)    HEIGHT_2    \n"
        "         Z    \n";
    EXPECT_NE(shown.find(">USE SIXVARS\nVariables in MYSTAT/SYSTAT file are:\n\n" + list +
                         ">NAMES\nSYSTAT file SIXVARS" + std::string(60, ' ') +
                         "\n\r   contains the variables . . .\n\n" + list),
              std::string::npos)
        << shown;
}

TEST(Output, NamesAndTheFileSystem) {
    struct Case {
        std::string typed;
        std::string file;     // the report file expected, empty for none
        std::string message;  // the screen reply
    };
    const Case cases[] = {
        {"OUTPUT RESULTS", "RESULTS.DAT", ""},
        {"output results", "RESULTS.DAT", ""},
        {"OUTPUT @X", "@X.DAT", ""},
        {"OUTPUT RESULTS.TXT", "", "Problem with output filename.\n"},
        {"OUTPUT @", "", "Problem with output filename.\n"},
        {"OUTPUT *", "", ""},
        // Separators in a typed name become blanks: no file is named so.
        {"OUTPUT out/res", "", "Problem with output filename.\n"},
        {"OUTPUT A,B", "", "Problem with output filename.\n"},
    };
    for (const Case& c : cases) {
        SessionRun session;
        std::string shown = session.transcript({c.typed, "HELP", ""});
        EXPECT_EQ(shown.substr(0, c.typed.size() + 2 + c.message.size()),
                  ">" + c.typed + "\n" + c.message)
            << c.typed;
        if (!c.file.empty()) {
            EXPECT_TRUE(session.host.files.has(c.file)) << c.typed;
        }
        EXPECT_FALSE(session.host.files.has("RESULTS.TXT.DAT"));
        EXPECT_FALSE(session.host.files.has("OUT RES.DAT"));
        EXPECT_FALSE(session.host.files.has("A B.DAT"));
    }
}

TEST(Output, ThePrinterGetsCarriageControlledLines) {
    SessionRun session;
    put_six(session);
    session.host.files.set_has_printer(true);
    session.transcript({"USE SIXVARS", "OUTPUT @", "NAMES", "OUTPUT *"});
    EXPECT_EQ(session.host.files.printed(), "SYSTAT file SIXVARS\n\n");
}

TEST(Output, AnExistingFileIsReplacedOnlyWhenTheAnswerIsYes) {
    const std::string question = "File already exists.\nDo you want to write over it?  (Y or N):  ";
    {
        // At a terminal the question is asked until Y or N is typed.
        SessionRun session;
        session.host.console.set_terminal(true);
        session.host.files.put("OLD.DAT", "keep me");
        std::string shown = session.transcript({"OUTPUT OLD", "maybe", "n", "NAMES"});
        EXPECT_EQ(shown, ">" + question + question + ">There is no active file.\n>\n");
        EXPECT_EQ(session.host.files.get("OLD.DAT"), "keep me");
    }
    {
        // In a script a blank line asks again; a line that is no answer is
        // the next command, which runs: without an answer the file is
        // replaced, as from a command file, and a line says so. NO answers.
        SessionRun session;
        session.host.files.put("OLD.DAT", "keep me");
        std::string shown = session.transcript({"OUTPUT OLD", "", "NAMES", "OUTPUT OLD", " No "});
        EXPECT_EQ(shown, ">OUTPUT OLD\n" + question + "\n" + question +
                             "\nNo answer given: OLD.DAT will be written over.\n"
                             ">NAMES\nThere is no active file.\n>OUTPUT OLD\n" +
                             question + " No \n>\n");
        EXPECT_EQ(session.host.files.get("OLD.DAT"), "");
    }
    {
        SessionRun session;
        put_six(session);
        session.host.files.put("OLD.DAT", "replace me");
        session.transcript({"USE SIXVARS", "OUTPUT OLD", "yes", "NAMES"});
        EXPECT_EQ(session.host.files.get("OLD.DAT"), " SYSTAT file SIXVARS\r\n \r\n");
    }
    {
        // From a command file there is no question.
        SessionRun session;
        put_six(session);
        session.host.files.put("OLD.DAT", "replace me");
        session.host.files.put("B.CMD", "USE SIXVARS\nOUTPUT OLD\nNAMES\n");
        std::string shown = session.transcript({"SUBMIT B"});
        EXPECT_EQ(shown.find("(Y or N)"), std::string::npos);
        EXPECT_EQ(session.host.files.get("OLD.DAT"), " SYSTAT file SIXVARS\r\n \r\n");
    }
}

}  // namespace
}  // namespace tavrin::testing
