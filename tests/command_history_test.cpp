// The history of typed commands kept between sessions: where its file lives,
// what is kept, its bound, and that a place that cannot be written only
// means no history.
#include "platform/command_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/posix_platform.h"
#include "sysfile_harness.h"

namespace tavrin {
namespace {

using Lines = std::vector<std::string>;

Lines file_lines(const std::string& path) {
    Lines lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Lines numbered(int first, int last) {
    Lines lines;
    for (int i = first; i <= last; ++i) lines.push_back("NSTEPS " + std::to_string(i));
    return lines;
}

TEST(CommandHistory, WhereTheFileLives) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string path;
    };
    const Case cases[] = {
        {"/state", "/home/u", "/state/tavrin/history"},
        {nullptr, "/home/u", "/home/u/.local/state/tavrin/history"},
        {"", "/home/u", "/home/u/.local/state/tavrin/history"},
        // A relative XDG_STATE_HOME is to be ignored.
        {"state", "/home/u", "/home/u/.local/state/tavrin/history"},
        {"/state", nullptr, "/state/tavrin/history"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(history_file_path(c.xdg, c.home), c.path)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(CommandHistory, KeptForTheNextSessionInPrivateFolders) {
    testing::ScratchDir dir;
    const std::string path = dir.path("state/tavrin/history");
    {
        CommandHistory history(path);
        EXPECT_TRUE(history.load().empty());
        EXPECT_TRUE(history.add("USE WEIGHTS"));
        EXPECT_TRUE(history.add("LOWESS Y * X"));
        EXPECT_FALSE(history.add("LOWESS Y * X"));  // the line just before
        EXPECT_FALSE(history.add("   "));
        EXPECT_FALSE(history.add(""));
        EXPECT_TRUE(history.add("USE WEIGHTS"));
    }
    const Lines typed{"USE WEIGHTS", "LOWESS Y * X", "USE WEIGHTS"};
    EXPECT_EQ(file_lines(path), typed);
    CommandHistory next(path);
    EXPECT_EQ(next.load(), typed);
    // The last line of the earlier session counts as the line just before.
    EXPECT_FALSE(next.add("USE WEIGHTS"));

    struct stat st {};
    ASSERT_EQ(stat(dir.path("state/tavrin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(CommandHistory, BoundedToItsLastLines) {
    testing::ScratchDir dir;
    const std::string path = dir.path("history");
    {
        CommandHistory history(path, 5);
        history.load();
        for (const std::string& line : numbered(1, 12)) history.add(line);
    }
    EXPECT_EQ(file_lines(path), numbered(8, 12));
    EXPECT_EQ(CommandHistory(path, 5).load(), numbered(8, 12));

    // A file longer than the bound (from another session, or a larger
    // bound before): the load gives its last lines, the next line cuts it.
    {
        std::ofstream out(path);
        for (const std::string& line : numbered(1, 9)) out << line << "\n";
    }
    CommandHistory history(path, 5);
    EXPECT_EQ(history.load(), numbered(5, 9));
    history.add("NSTEPS 10");
    EXPECT_EQ(file_lines(path), numbered(6, 10));
    EXPECT_EQ(dir.files(), Lines{"history"});  // no temporary file left
}

TEST(CommandHistory, DefaultBoundIsAThousandLines) {
    testing::ScratchDir dir;
    const std::string path = dir.path("history");
    CommandHistory history(path);
    history.load();
    for (const std::string& line : numbered(1, 1001)) history.add(line);
    EXPECT_EQ(file_lines(path), numbered(2, 1001));
}

TEST(CommandHistory, NoPlaceToWriteMeansNoHistory) {
    testing::ScratchDir dir;
    { std::ofstream(dir.path("file")) << "not a folder\n"; }
    ::mkdir(dir.path("history_folder").c_str(), 0700);
    // Root may write anywhere: the places below fail for every user.
    const std::string places[] = {
        dir.path("file/tavrin/history"),  // a file stands where a folder should
        dir.path("history_folder"),       // a folder stands where the file should
        "",                               // no place at all
    };
    for (const std::string& place : places) {
        CommandHistory history(place);
        EXPECT_TRUE(history.load().empty()) << place;
        // The line still counts for this session's own history.
        EXPECT_TRUE(history.add("USE WEIGHTS")) << place;
        EXPECT_FALSE(history.add("USE WEIGHTS")) << place;
    }
    EXPECT_EQ(dir.files(), (Lines{"file", "history_folder"}));
}

// An environment variable set for one test, as it was afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Commands read from a pipe, as from a script: the real console keeps no
// history of them, and makes no folder for one.
TEST(CommandHistory, NoneKeptWhenStandardInputIsNoTerminal) {
    testing::ScratchDir dir;
    ScopedEnv state("XDG_STATE_HOME", dir.path("state"));
    ScopedEnv home("HOME", dir.path("home"));
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const std::string script = "NAMES\nMONITOR ON\n";
    ASSERT_EQ(::write(pipe_ends[1], script.data(), script.size()),
              static_cast<ssize_t>(script.size()));
    ::close(pipe_ends[1]);
    const int saved_input = ::dup(STDIN_FILENO);
    ASSERT_GE(saved_input, 0);
    ::dup2(pipe_ends[0], STDIN_FILENO);
    ::close(pipe_ends[0]);
    Lines read;
    {
        auto console = make_posix_console();
        for (std::string line; console->read_line(line, ">", true);) read.push_back(line);
    }
    ::dup2(saved_input, STDIN_FILENO);
    ::close(saved_input);
    EXPECT_EQ(read, (Lines{"NAMES", "MONITOR ON"}));
    EXPECT_TRUE(dir.files().empty());
}

}  // namespace
}  // namespace tavrin
