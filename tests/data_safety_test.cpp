// The active file as it is on disk now, and SAVE that never destroys data.
// The stale-read cases run on the real file system: what they guard against
// is a read buffer or an unlinked file kept from one command to the next.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "data/string_file.h"
#include "data/system_file.h"
#include "platform/memory_platform.h"
#include "platform/posix_platform.h"
#include "session/commands.h"
#include "session_harness.h"
#include "sysfile_harness.h"

namespace tavrin::testing {
namespace {

// The bytes of a system file of one variable X with `cases` cases drawn
// from `seed`, or of two variables POST and PRE.
std::string data_file(int cases, unsigned seed, std::vector<std::string> names = {"X"}) {
    std::vector<std::string> stored;
    for (const std::string& n : names) stored.push_back(stored_name(n));
    std::string bytes;
    SystemFileWriter writer(std::make_unique<StringByteFile>(&bytes), stored, {8, {"$"}});
    unsigned state = seed;
    for (int i = 0; i < cases; ++i) {
        CaseValues row;
        for (std::size_t j = 0; j < names.size(); ++j) {
            state = state * 1103515245u + 12345u;
            row.values.push_back(static_cast<double>((state >> 8) % 10000) / 100.0);
        }
        writer.write_case(row);
    }
    writer.close();
    return bytes;
}

// A session on the real file system, run from inside a scratch directory,
// whose commands are typed one at a time.
class DiskSession {
public:
    explicit DiskSession(const ScratchDir& dir) : old_dir_(getcwd(nullptr, 0)) {
        EXPECT_EQ(chdir(dir.dir().c_str()), 0);
    }
    ~DiskSession() {
        if (old_dir_ != nullptr && chdir(old_dir_) != 0) ADD_FAILURE() << "cannot go back";
        std::free(old_dir_);
    }
    DiskSession(const DiskSession&) = delete;
    DiskSession& operator=(const DiskSession&) = delete;

    // The screen text of one typed line.
    std::string type(const std::string& line) {
        console_.clear_screen();
        console_.add_input(line);
        CommandReader reader(session_.screen, session_.command_file);
        if (std::optional<Command> command = reader.read()) execute(session_, *command);
        return console_.screen();
    }

private:
    char* old_dir_;
    MemoryConsole console_;
    std::unique_ptr<FileSystem> files_ = make_posix_file_system();
    FixedClock clock_;
    NoGraphicsDisplay display_;
    Platform platform_{console_, *files_, clock_, display_};
    Session session_{platform_};
};

// What a session that has just opened `bytes` as A.SYS shows for `command`.
std::string fresh_report(const std::string& bytes, const std::string& command) {
    ScratchDir dir;
    write_file(dir.path("A.SYS"), bytes);
    DiskSession session(dir);
    session.type("USE A");
    return session.type(command);
}

TEST(ActiveFileOnDisk, EveryCommandReadsTheFileAsItIsNow) {
    enum class Change { in_place, by_rename };
    struct Case {
        const char* what;
        int before;
        int after;
        Change change;
    };
    // 600 cases make a file larger than a stream's read buffer, 50 a
    // smaller one (about 500 bytes), whose bytes one read used to hold whole.
    const Case cases[] = {
        {"same size, in place", 600, 600, Change::in_place},
        {"larger, in place", 600, 900, Change::in_place},
        {"smaller, in place", 600, 50, Change::in_place},
        {"under 4 KB, in place", 50, 50, Change::in_place},
        {"replaced by rename", 400, 900, Change::by_rename},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string old_bytes = data_file(c.before, 1);
        const std::string new_bytes = data_file(c.after, 2);
        write_file(dir.path("A.SYS"), old_bytes);
        const std::string expected = fresh_report(new_bytes, "NORMAL X");
        ASSERT_NE(expected.find(" X  "), std::string::npos) << expected;

        DiskSession session(dir);
        session.type("USE A");
        ASSERT_EQ(session.type("NORMAL X"), fresh_report(old_bytes, "NORMAL X")) << c.what;
        if (c.change == Change::in_place) {
            write_file(dir.path("A.SYS"), new_bytes);  // truncates and rewrites the same inode
        } else {
            write_file(dir.path("new.tmp"), new_bytes);
            ASSERT_EQ(std::rename(dir.path("new.tmp").c_str(), dir.path("A.SYS").c_str()), 0);
        }
        EXPECT_EQ(session.type("NORMAL X"), expected) << c.what;
    }
}

TEST(ActiveFileOnDisk, AFileEmptiedRemovedOrDamagedFailsOnlyWhileItIs) {
    const std::string good = data_file(50, 1);
    const std::string damaged_header = "K" + std::string(40, '\x05');
    struct Case {
        const char* what;
        const char* message;
        bool remove;
        std::string bytes;
    };
    const Case cases[] = {
        {"emptied", "The file is empty or damaged.", false, ""},
        {"header damaged", "The file is empty or damaged.", false, damaged_header},
        {"removed", "No such file.", true, ""},
    };
    const std::string expected = fresh_report(good, "NORMAL X");
    for (const Case& c : cases) {
        ScratchDir dir;
        write_file(dir.path("A.SYS"), good);
        DiskSession session(dir);
        session.type("USE A");
        session.type("NORMAL X");
        if (c.remove) {
            std::remove(dir.path("A.SYS").c_str());
        } else {
            write_file(dir.path("A.SYS"), c.bytes);
        }
        // Line breaks come before a line: the message ends the screen text.
        EXPECT_EQ(session.type("NORMAL X"), "\n>NORMAL X\n" + std::string(c.message)) << c.what;
        // The file is still the active file: put back, it is read again.
        write_file(dir.path("A.SYS"), good);
        EXPECT_EQ(session.type("NORMAL X"), expected) << c.what;
    }
}

// A file rewritten with other variables: every command finds its names in
// the file as it is now, as a fresh USE would.
TEST(ActiveFileOnDisk, NamesAreFoundInTheFileAsItIsNow) {
    const std::string moved = data_file(20, 4, {"Y", "X"});
    const std::string expected = fresh_report(moved, "NORMAL X");
    Typing typing;
    typing.host.files.put("A.SYS", data_file(20, 1, {"X", "Y"}));
    typing.type("USE A");
    typing.host.files.rewrite("A.SYS", moved);
    // The first line of results, X's, as a fresh session shows it.
    const std::size_t x_line = expected.find("\n       X      20 ");
    ASSERT_NE(x_line, std::string::npos) << expected;
    const std::string line = expected.substr(x_line, expected.find('\n', x_line + 1) - x_line);
    EXPECT_NE(typing.type("NORMAL X").find(line), std::string::npos);
    typing.host.files.rewrite("A.SYS", data_file(20, 1, {"Y", "Z"}));
    EXPECT_EQ(typing.type("NORMAL X"),
              "The name        X     does not appear in the list of variables.");
}

// SAVE naming the active file, then REGRESS: the results file replaces it,
// and the next command reads the new file's variables.
TEST(ActiveFileOnDisk, ResultsWrittenOverTheActiveFileAreReadNext) {
    SessionRun session;
    session.host.files.put("SCORES.SYS", data_file(30, 3, {"ID", "POST", "PRE"}));
    session.host.files.put("B.CMD", "SAVE SCORES\nREGRESS POST PRE\nNORMAL DIFF\nNAMES\n");
    std::string shown = session.transcript({"USE SCORES", "SUBMIT B"});
    EXPECT_EQ(shown.find("damaged"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n    DIFF      30      ."), std::string::npos) << shown;
    // NAMES lists the variables of the results file, not those USE saw.
    const std::size_t names = shown.find("contains the variables");
    ASSERT_NE(names, std::string::npos) << shown;
    EXPECT_NE(shown.find("     SUM    ", names), std::string::npos) << shown;
    EXPECT_EQ(shown.find("      ID    ", names), std::string::npos) << shown;
}

// A name longer than a line shows: every pass opens the file USE opened,
// not another whose name is the first 80 characters of it.
TEST(ActiveFileOnDisk, ALongNameIsTheNameEveryPassOpens) {
    const std::string name = std::string(80, 'A') + "LONG";
    MemoryHost host;
    Screen screen(host.console);
    host.files.put(name + ".SYS", data_file(12, 7));
    host.files.put(name.substr(0, 80) + ".SYS", data_file(12, 8, {"Y"}));
    ActiveFile active;
    ASSERT_EQ(use_file(name, active, host.files, screen), UseResult::opened);
    SystemFileHeader header;
    ASSERT_NE(open_pass(active, header, screen), nullptr);
    EXPECT_EQ(header.names, std::vector<std::string>{stored_name("X")});
}

// On the real file system: OUTPUT opening a report takes away the plot
// files of the report it replaces (those with TAVRIN's mark, in any case of
// the name) and never a file of the user's; nothing is left beside them.
TEST(PlotFilesOnDisk, OnlyTavrinsOwnPlotFilesAreReplaced) {
    ScratchDir dir;
    write_file(dir.path("A.SYS"), data_file(10, 5, {"Y", "X"}));
    write_file(dir.path("RUN-1.SVG"), "<svg>mine</svg>");
    const std::string old_plot =
        "<svg>\n<metadata id=\"tavrin-plot\">Plot file written by TAVRIN</metadata></svg>";
    write_file(dir.path("run-3.svg"), old_plot);
    DiskSession session(dir);
    session.type("USE A");
    session.type("OUTPUT RUN");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"A.SYS", "RUN-1.SVG", "RUN.DAT"}));
    EXPECT_NE(session.type("LOWESS Y X")
                  .find("Plot saved as RUN-2.SVG: RUN-1.SVG was there already and is kept."),
              std::string::npos);
    EXPECT_EQ(read_file(dir.path("RUN-1.SVG")), "<svg>mine</svg>");
    EXPECT_EQ(dir.files(),
              (std::vector<std::string>{"A.SYS", "RUN-1.SVG", "RUN-2.SVG", "RUN.DAT"}));
}

TEST(Save, NamesTheTargetAndCreatesOrReplacesNothing) {
    const std::string scores = data_file(30, 3, {"POST", "PRE"});
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        std::string command_file;
    };
    const Case cases[] = {
        {"the active file, from a command file",
         {"USE SCORES", "SUBMIT B"},
         "SAVE SCORES\nNORMAL POST\n"},
        {"the active file, at the keyboard", {"USE SCORES", "SAVE SCORES", "Y", "NORMAL POST"}, ""},
        {"another file, then the end", {"USE SCORES", "SAVE NEW", "QUIT"}, ""},
    };
    for (const Case& c : cases) {
        SessionRun session;
        session.host.files.put("SCORES.SYS", scores);
        session.host.files.put("B.CMD", c.command_file);
        std::string shown = session.transcript(c.typed);
        EXPECT_EQ(session.host.files.get("SCORES.SYS"), scores) << c.what;
        EXPECT_FALSE(session.host.files.has("NEW.SYS")) << c.what;
        EXPECT_EQ(shown.find("empty or damaged"), std::string::npos) << c.what << "\n" << shown;
    }
}

TEST(Save, AsksAtTheKeyboardAndNotInACommandFile) {
    SessionRun session;
    session.host.files.put("RES.SYS", "old");
    session.host.files.put("B.CMD", "SAVE RES2\nSAVE RES\n");
    session.host.files.put("RES2.SYS", "old too");
    std::string shown = session.transcript({"SAVE RES", "N", "SAVE A.B", "SUBMIT B"});
    EXPECT_NE(shown.find(">SAVE RES\nFile already exists.\nDo you want to write over it?  "
                         "(Y or N):  N\n>SAVE A.B\nProblem with output system file name.\n"
                         ">SUBMIT B\n>\n"),
              std::string::npos)
        << shown;
    // Named, not yet replaced: only a complete results file replaces them.
    EXPECT_EQ(session.host.files.get("RES.SYS"), "old");
    EXPECT_EQ(session.host.files.get("RES2.SYS"), "old too");
}

// A name no file can take now is told at SAVE, although nothing is written.
TEST(Save, ANameNoFileCanTakeIsToldAtOnce) {
    MemoryHost host;
    host.files.set_refuse_replace(true);
    Screen screen(host.console);
    SaveTarget target;
    save_file("RES", true, target, host.files, screen);
    EXPECT_FALSE(target.pending());
    EXPECT_EQ(host.console.screen(), "Problem with output system file name.");
}

// On the real file system: a name longer than a file name may be is told
// at SAVE; the longest names the folder takes are written by REGRESS.
TEST(Save, ANameLongerThanTheHostAllowsIsToldAtOnce) {
    ScratchDir dir;
    write_file(dir.path("A.SYS"), data_file(10, 5, {"POST", "PRE"}));
    DiskSession session(dir);
    session.type("USE A");
    auto files = make_posix_file_system();
    MemoryConsole console;
    Screen screen(console);
    SaveTarget target;
    save_file(std::string(300, 'R'), true, target, *files, screen);
    EXPECT_FALSE(target.pending());
    EXPECT_EQ(console.screen(), "Problem with output system file name.");
    const std::string longest(255 - 4, 'R');  // with ".SYS", the longest file name
    save_file(longest, true, target, *files, screen);
    ASSERT_TRUE(target.pending());
    console.clear_screen();
    ASSERT_TRUE(write_results_file(target, *files, screen, {stored_name("X")},
                                   {std::vector<double>{1.0}.data()}, 1));
    EXPECT_EQ(console.screen(), "");
    EXPECT_EQ(dir.files(), (std::vector<std::string>{"A.SYS", longest + ".SYS"}));
}

TEST(Save, TheResultsFileIsWholeOrNotWrittenAtAll) {
    const double post[] = {1.5, 2.5, -1.0e36};
    const double pre[] = {1.0, 2.0, 3.0};
    const std::vector<std::string> names = {stored_name("POST"), stored_name("PRE")};
    for (bool refuse : {false, true}) {
        MemoryHost host;
        host.files.put("RES.SYS", "old");
        Screen screen(host.console);
        SaveTarget target;
        save_file("RES", true, target, host.files, screen);
        ASSERT_TRUE(target.pending());
        host.files.set_refuse_replace(refuse);  // the disk fills after SAVE
        EXPECT_EQ(write_results_file(target, host.files, screen, names, {post, pre}, 3), !refuse);
        EXPECT_FALSE(target.pending());
        if (refuse) {
            EXPECT_EQ(host.files.get("RES.SYS"), "old");
            EXPECT_EQ(host.console.screen(), "The output system file could not be written.");
            continue;
        }
        SystemFileReader reader(host.files.open_read("RES.SYS"));
        SystemFileHeader header;
        ASSERT_EQ(reader.read_header(header), HeaderStatus::ok);
        EXPECT_EQ(header.names, names);
        EXPECT_EQ(header.value_type, 2);
        CaseValues row;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(reader.read_case(header, row));
            EXPECT_EQ(row.values, (std::vector<double>{post[i], pre[i]}));
        }
        EXPECT_FALSE(reader.read_case(header, row));
        EXPECT_FALSE(reader.data_damaged());
    }
}

}  // namespace
}  // namespace tavrin::testing
