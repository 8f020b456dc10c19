// What the session does with bad input of every kind: damaged and absurd
// system files, values that are no numbers, control characters, overlong
// lines, input that ends at the wrong moment, command files that only
// submit each other, and a report file that can no longer be written. Each
// gets its one line, and the session goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "data/string_file.h"
#include "platform/posix_platform.h"
#include "session_harness.h"
#include "sysfile_harness.h"

namespace tavrin::testing {
namespace {

const std::string damaged = "The file is empty or damaged.";

// A system file of the given stored names and rows, built in memory.
std::string file_bytes(const std::vector<std::string>& names,
                       const std::vector<std::vector<double>>& rows, int value_bytes = 8) {
    std::vector<std::string> stored;
    for (const std::string& n : names) stored.push_back(stored_name(n));
    std::string bytes;
    SystemFileWriter writer(std::make_unique<StringByteFile>(&bytes), stored, {value_bytes, {"$"}});
    for (const auto& row : rows) writer.write_case({row, {}});
    writer.close();
    return bytes;
}

// The three header integers of a file without comments, as a framed record.
std::string header_record(int a, int b, int c) {
    const char bytes[] = {6,
                          static_cast<char>(a & 0xFF),
                          static_cast<char>((a >> 8) & 0xFF),
                          static_cast<char>(b & 0xFF),
                          static_cast<char>((b >> 8) & 0xFF),
                          static_cast<char>(c & 0xFF),
                          static_cast<char>((c >> 8) & 0xFF),
                          6};
    return std::string(bytes, sizeof bytes);
}

std::string name_record(const std::string& stored) {
    return "\x0C" + stored + "\x0C";
}

bool shows(const std::string& screen, const std::string& line) {
    return screen.find("\n" + line + "\n") != std::string::npos ||
           screen.find(">" + line + "\n") != std::string::npos;
}

TEST(BadInput, EachKindGetsItsLineAndTheSessionGoesOn) {
    const std::string x = stored_name("X");
    struct Case {
        const char* what;
        std::string file;  // D.SYS
        std::vector<std::string> script;
        std::string line;  // a line the session must show
    };
    const Case cases[] = {
        {"no variables", "K" + header_record(0, 1, 2) + "\x82", {"USE D"}, damaged},
        {"a negative count of variables",
         "K" + header_record(-5, 1, 2) + "\x82",
         {"USE D"},
         damaged},
        {"300 variables",
         "K" + header_record(300, 1, 2) + "\x82",
         {"USE D"},
         "Too many variables in the file.  There is a limit of 256."},
        {"32767 variables, two names only",
         "K" + header_record(32767, 1, 2) + name_record(x) + name_record(x) + "\x82",
         {"USE D"},
         "Too many variables in the file.  There is a limit of 256."},
        {"comments claimed with A + B above 30",
         "K" + header_record(20, 20, 0) + "\x82",
         {"USE D"},
         damaged},
        {"names promised but missing",
         "K" + header_record(3, 1, 2) + name_record(x) + "\x82",
         {"USE D"},
         damaged},
        {"another file kind",
         "K" + header_record(1, 2, 2) + name_record(x) + "\x82",
         {"USE D"},
         "TAVRIN works with rectangular data only."},
        {"a name with control characters",
         "K" + header_record(1, 1, 2) + name_record("  \x1b[2J    \x07 ") + "\x82",
         {"USE D"},
         "?[2J    ? "},
        {"a text variable named on a numeric command",
         file_bytes({"X"}, {{1}}),
         {"USE D", "NORMAL CITY$"},
         "Illegal label for variable  1:  CITY$"},
        {"a name with C1 controls, as bytes and in UTF-8",
         "K" + header_record(1, 1, 2) +
             name_record("  \x9b"
                         "2J \xc2\x9b"
                         "1mAB") +
             "\x82",
         {"USE D"},
         "  ?2J ?1mAB "},
        {"a C1 control in a command line",
         file_bytes({"X"}, {{1}}),
         {"USE D", "NORMAL X\x9b"},
         "Illegal label for variable  1:  X?"},
        {"NUL and escape in a command line",
         file_bytes({"X"}, {{1}}),
         {"USE D", std::string("NORMAL X\0\x1b", 10)},
         "Illegal label for variable  1:  X??"},
        {"bytes that are not UTF-8",
         file_bytes({"X"}, {{1}}),
         {"USE D", "NORMAL \xff\xfe"},
         "Illegal label for variable  1:  \xff\xfe"},
        {"a line of 100,000 characters: the first 80 count",
         "",
         {"MONITOR ON" + std::string(70, ' ') + std::string(99920, 'x')},
         "The MONITOR is ON."},
    };
    for (const Case& c : cases) {
        SessionRun session;
        if (!c.file.empty()) session.host.files.put("D.SYS", c.file);
        std::vector<std::string> script = c.script;
        script.push_back("MONITOR OFF");
        std::string shown = session.transcript(script);
        if (!c.line.empty()) {
            EXPECT_NE(shown.find(c.line), std::string::npos) << c.what << "\n" << shown;
        }
        // The session goes on to the next command and ends; its status says
        // whether standard error was told of an error.
        EXPECT_TRUE(shows(shown, "The MONITOR is OFF.")) << c.what << "\n" << shown;
        EXPECT_EQ(session.status, session.host.console.errors().empty() ? 0 : 1) << c.what;
    }
}

// A file cut anywhere reads as far as its last whole case: in the header it
// is damaged, in the data the cases before the cut are the data.
TEST(BadInput, FilesCutAtEveryByte) {
    std::vector<std::vector<double>> rows;
    for (int i = 0; i < 12; ++i) rows.push_back({static_cast<double>(i * i % 7), 1.0 * i});
    const std::string whole = file_bytes({"A", "B"}, rows);
    const std::string header_only = file_bytes({"A", "B"}, {});
    const std::size_t data_start = header_only.size() - 1;  // before the end marker
    const std::size_t case_size = 2 + 16;                   // a block of two 8-byte values
    ASSERT_EQ(whole.size(), data_start + rows.size() * case_size + 1);
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SessionRun session;
        session.host.files.put("D.SYS", whole.substr(0, cut));
        std::string shown = session.transcript({"USE D", "PAIRED A B"});
        if (cut < data_start) {
            EXPECT_TRUE(shows(shown, damaged)) << "cut at " << cut << "\n" << shown;
            continue;
        }
        const std::size_t cases = (cut - data_start) / case_size;
        if (cases == 0) {
            EXPECT_TRUE(shows(shown, "Data set empty or all cases contain missing values."))
                << "cut at " << cut << "\n"
                << shown;
        } else {
            const std::string count = std::to_string(cases);
            EXPECT_NE(shown.find("sample size   " + std::string(6 - count.size(), ' ') + count),
                      std::string::npos)
                << "cut at " << cut << ", " << cases << " cases\n"
                << shown;
        }
    }
}

// Values that are no numbers (NaN, infinite, in 64-bit or 32-bit files)
// are missing values: the reports are those of the file without them.
TEST(BadInput, ValuesThatAreNoNumbersAreMissing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> clean = {{1, 2}, {2, 3}, {4, 3},  {5, 7},
                                                    {7, 8}, {8, 8}, {9, 12}, {11, 12}};
    std::vector<std::vector<double>> odd = clean;
    odd.insert(odd.begin() + 2, {nan, -inf});
    odd.insert(odd.begin() + 5, {inf, nan});
    odd.push_back({nan, nan});
    const std::vector<std::string> script = {"USE D", "OUTPUT R", "NORMAL", "LOWESS A B",
                                             "REGRESS A B"};
    for (int value_bytes : {8, 4}) {
        SessionRun plain, with_odd;
        plain.host.files.put("D.SYS", file_bytes({"A", "B"}, clean, value_bytes));
        with_odd.host.files.put("D.SYS", file_bytes({"A", "B"}, odd, value_bytes));
        plain.run(script);
        with_odd.run(script);
        const std::string report = plain.host.files.get("R.DAT");
        EXPECT_NE(report.find("Robust fit"), std::string::npos) << report;
        EXPECT_EQ(with_odd.host.files.get("R.DAT"), report) << value_bytes;
    }
}

TEST(BadInput, InputThatEndsAtTheWrongMoment) {
    struct Case {
        const char* what;
        std::vector<std::string> script;
        std::string last_line;  // the last line the screen shows
    };
    const Case cases[] = {
        {"in a continued command", {"MONITOR ON", "NORMAL X,"}, ">NORMAL X,"},
        {"at the HELP pause",
         {"HELP"},
         "2PHASE     <Y-var> [*] <X-var>  two-phase regression of Y on X"},
        {"at the overwrite question", {"OUTPUT OLD"}, "Do you want to write over it?  (Y or N):"},
    };
    for (const Case& c : cases) {
        SessionRun session;
        session.host.files.put("OLD.DAT", "old");
        std::string shown = session.transcript(c.script);
        EXPECT_EQ(session.status, 0) << c.what;
        // A script that ends at the question gave it no answer: the file is
        // replaced, as from a command file.
        EXPECT_EQ(session.host.files.get("OLD.DAT") == "old", c.script[0] != "OUTPUT OLD")
            << c.what;
        EXPECT_NE(shown.find(c.last_line), std::string::npos) << c.what << "\n" << shown;
    }
}

TEST(CommandFileChains, AFileThatComesBackBeforeAnyCommandIsStopped) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string typed;
        std::string line;
    };
    const Case cases[] = {
        {"a file that submits itself",
         {{"SELF.CMD", "SUBMIT SELF\n"}},
         "SUBMIT SELF",
         "SELF.CMD is submitted again before any command has run."},
        {"blank lines do not count",
         {{"SELF.CMD", "\n   \nSUBMIT SELF\n"}},
         "SUBMIT SELF",
         "SELF.CMD is submitted again before any command has run."},
        {"two files that submit each other",
         {{"A.CMD", "SUBMIT B\n"}, {"B.CMD", "SUBMIT A\n"}},
         "SUBMIT A",
         "A.CMD is submitted again before any command has run."},
    };
    for (const Case& c : cases) {
        SessionRun session;
        for (const auto& [name, text] : c.files) session.host.files.put(name, text);
        std::string shown = session.transcript({c.typed, "MONITOR ON"});
        // One line, then the keyboard again.
        EXPECT_NE(shown.find(c.line + "\n>MONITOR ON\nThe MONITOR is ON."), std::string::npos)
            << c.what << "\n"
            << shown;
        // The script met an error.
        EXPECT_EQ(session.status, 1);
    }
}

// A loop that runs a command on each round is the user's own: it is not
// stopped (Ctrl-C does that).
TEST(CommandFileChains, ALoopThatRunsCommandsGoesOn) {
    Typing typing;
    typing.host.files.put("A.CMD", "SUBMIT B\n");
    typing.host.files.put("B.CMD", "MONITOR ON\nSUBMIT A\n");
    typing.type("SUBMIT A");
    for (int step = 0; step < 9; ++step) typing.step();  // three rounds
    EXPECT_TRUE(typing.session.command_file_active());
    EXPECT_EQ(typing.host.console.screen().find("submitted again"), std::string::npos);
}

TEST(ReportFile, AWriteThatFailsClosesItAndTheReportGoesOn) {
    SessionRun session;
    session.put_data("D.SYS", {"X"}, {{1}, {4}, {2}, {8}, {5}, {7}});
    session.host.files.set_write_limit("R.DAT", 100);
    std::string shown =
        session.transcript({"USE D", "OUTPUT R", "NORMAL X", "DIP X", "MONITOR ON"});
    const std::string message = "The report file could not be written and has been closed.";
    EXPECT_NE(shown.find(message), std::string::npos) << shown;
    EXPECT_EQ(shown.find(message), shown.rfind(message));  // said once
    // NORMAL's report and DIP's after it are still on the screen.
    EXPECT_NE(shown.find("D'Agostino-Pearson"), std::string::npos);
    EXPECT_NE(shown.find("       X     Sample size =   6"), std::string::npos) << shown;
    EXPECT_TRUE(shows(shown, "The MONITOR is ON."));
    // The file holds whole lines only: the line that did not fit is gone.
    const std::string kept = session.host.files.get("R.DAT");
    ASSERT_GE(kept.size(), 2u);
    EXPECT_LE(kept.size(), 100u);
    EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n");
    // A piped script whose report could not be written ends with status 1.
    EXPECT_EQ(session.status, 1);
}

// Run from the command line, a file whose report or results could not be
// written ends with status 1, though every command ran.
TEST(ReportFile, AFailedWriteFailsTheCommandFileRun) {
    struct Case {
        const char* what;
        const char* limited;
    };
    for (const Case& c : {Case{"the report file", "R.DAT"}, Case{"the results file", "S.SYS"}}) {
        SessionRun session;
        session.put_data("D.SYS", {"POST", "PRE"}, {{1, 2}, {4, 3}, {2, 2}, {8, 5}, {5, 6}});
        session.host.files.set_write_limit(c.limited, 20);
        const std::string script = "USE D\nOUTPUT R\nSAVE S\nREGRESS POST PRE\nMONITOR ON\n";
        Platform p = session.host.platform();
        const int status =
            run_session(p, std::make_unique<StringByteFile>(std::string_view(script)));
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_NE(session.host.console.screen().find("The MONITOR is ON."), std::string::npos)
            << c.what;
    }
}

// Things only a real file system has: a directory or a FIFO where a file
// should be.
// "/" and "," in a typed name are separators, which the reader turns into
// blanks: the name is cut into words, and no file is opened or made under
// the blanked name, even when one of that name exists.
TEST(BadInput, FileNamesTypedWithSeparators) {
    SessionRun session;
    session.put_data("A B.SYS", {"X"}, {{1.0}, {2.0}});
    session.host.files.put("A B.CMD", "NAMES\n");
    const std::string shown =
        session.transcript({"USE A/B", "SUBMIT A,B", "SAVE A/B", "USE A B", "NAMES"});
    EXPECT_EQ(shown,
              ">USE A/B\nNo such file.\n>SUBMIT A,B\nNo such file.\n>SAVE A/B\n"
              "Problem with output system file name.\n>USE A B\nNo such file.\n>NAMES\n"
              "There is no active file.\n>\n");
}

TEST(BadInput, DirectoriesAndPipesWhereFilesShouldBe) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.path("D.SYS").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.path("C.CMD").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.path("R.DAT").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.path("P.SYS").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(dir.path("Q.CMD").c_str(), 0644), 0);
    // A pipe where the report file should be: opened for writing, it would
    // wait for a reader for ever.
    ASSERT_EQ(mkfifo(dir.path("F.DAT").c_str(), 0644), 0);
    char* old_dir = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.dir().c_str()), 0);
    MemoryConsole console;
    for (const char* line : {"USE D", "USE P", "SUBMIT C", "SUBMIT Q", "OUTPUT R", "Y", "SAVE D",
                             "Y", "SAVE NONE\\X", "OUTPUT F", "Y", "MONITOR ON"}) {
        console.add_input(line);
    }
    std::unique_ptr<FileSystem> files = make_posix_file_system();
    FixedClock clock;
    NoGraphicsDisplay display;
    Platform platform{console, *files, clock, display};
    const int status = run_session(platform);
    EXPECT_EQ(chdir(old_dir), 0);
    std::free(old_dir);
    const std::string shown = console.screen();
    // Each is there, but no file to read: the line after the message says so.
    char* real_dir = realpath(dir.dir().c_str(), nullptr);
    const std::string folder = real_dir != nullptr ? real_dir : dir.dir();
    std::free(real_dir);
    const std::string unreadable = " in " + folder + " cannot be read.\n";
    EXPECT_NE(
        shown.find(">USE D\nNo such file.\nD.SYS" + unreadable + ">USE P\nNo such file.\nP.SYS" +
                   unreadable + ">SUBMIT C\nNo such file.\nC.CMD" + unreadable +
                   ">SUBMIT Q\nNo such file.\nQ.CMD" + unreadable),
        std::string::npos)
        << shown;
    EXPECT_NE(shown.find("(Y or N):  Y\nProblem with output filename.\n"), std::string::npos)
        << shown;
    // A folder where the results file should be, and a folder that is not there.
    EXPECT_NE(shown.find("(Y or N):  Y\nProblem with output system file name.\n>SAVE NONE\\X\n"
                         "Problem with output system file name.\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find(">OUTPUT F\nFile already exists.\nDo you want to write over it?  (Y or "
                         "N):  Y\nProblem with output filename.\n"),
              std::string::npos)
        << shown;
    EXPECT_TRUE(shows(shown, "The MONITOR is ON."));
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace tavrin::testing
