// Tab completion at the prompt: the candidates for a line and a cursor, from
// the command words, a file's variables and folders listed from a map; and
// the words the session hands the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/line_completion.h"
#include "session/command_table.h"
#include "session/completion_words.h"
#include "session_harness.h"

namespace tavrin {
namespace {

using Names = std::vector<std::string>;

// A host folder tree: folder path as the lister is asked for it, then its
// entries (a trailing "/" marks a folder).
const std::map<std::string, Names> folders{
    {"",
     {".", "..", "weights.sys", "WAGES.SYS", "notes.txt", "run.cmd", "Report.Dat", "old.data.sys",
      "my data.sys", ".hidden.sys", ".sys", "Data/", ".git/", "plain.sys/"}},
    {"Data/", {"iris.sys", "sub/", "iris.cmd"}},
    {"../", {"up.sys"}},
    {"/", {"tmp/"}},
};

struct Lister {
    std::vector<std::string> asked;
    std::vector<FolderEntry> operator()(const std::string& folder) {
        asked.push_back(folder);
        std::vector<FolderEntry> entries;
        auto it = folders.find(folder);
        if (it == folders.end()) return entries;
        for (const std::string& e : it->second) {
            if (!e.empty() && e.back() == '/') {
                entries.push_back({e.substr(0, e.size() - 1), true});
            } else {
                entries.push_back({e, false});
            }
        }
        return entries;
    }
};

CompletionWords words_with_variables() {
    CompletionWords words;
    words.commands = completion_commands();
    words.variables = {"WEIGHT", "AGE", "HEIGHT", "X(10)", "W"};
    return words;
}

struct Case {
    const char* line;  // "|" marks the cursor
    std::size_t start;
    Names candidates;
};

void check(const std::vector<Case>& cases) {
    const CompletionWords words = words_with_variables();
    for (const Case& c : cases) {
        std::string line = c.line;
        const std::size_t cursor = line.find('|');
        ASSERT_NE(cursor, std::string::npos) << c.line;
        line.erase(cursor, 1);
        Lister lister;
        const Completion got =
            complete_line(line, cursor, words, [&](const std::string& f) { return lister(f); });
        EXPECT_EQ(got.candidates, c.candidates) << c.line;
        EXPECT_EQ(got.start, c.start) << c.line;
    }
}

TEST(Completion, CommandWordsAtTheStartOfALine) {
    check({
        {"LOW|", 0, {"LOWESS"}},
        {"low|", 0, {"lowess"}},
        {"Low|", 0, {"LOWESS"}},
        {"N|", 0, {"NAMES", "NORMAL", "NSTEPS"}},
        {"  pe|", 2, {"pearson"}},
        {"2|", 0, {"2PHASE"}},
        {"VA|", 0, {"VARRATIO"}},
        {"XY|", 0, {}},
        {"LOWESSX|", 0, {}},
        // The cursor inside the word: what stands before it counts.
        {"LO|WESS Y X", 0, {"LOWESS"}},
    });
}

TEST(Completion, EveryCommandWordFromAnEmptyLine) {
    const Completion got = complete_line("", 0, words_with_variables(), Lister());
    EXPECT_EQ(got.candidates.size(), 30u);
}

TEST(Completion, VariablesAfterACommandThatTakesThem) {
    check({
        {"LOWESS |", 7, {"AGE", "HEIGHT", "W", "WEIGHT", "X(10)"}},
        {"LOWESS H|", 7, {"HEIGHT"}},
        {"lowess w|", 7, {"w", "weight"}},
        // Any word that starts with the command's two letters selects it.
        {"LOX H|", 4, {"HEIGHT"}},
        {"NORMAL X|", 7, {"X(10)"}},
        // Names already on the line are left out, before or after the cursor,
        // whatever separates them.
        {"LOWESS HEIGHT * |", 16, {"AGE", "W", "WEIGHT", "X(10)"}},
        {"PEARSON AGE,HEIGHT/W|", 19, {"W", "WEIGHT"}},
        {"STRUCTURE | * AGE", 10, {"HEIGHT", "W", "WEIGHT", "X(10)"}},
        {"isotone y * x /we|", 15, {"weight"}},
        {"PAIRED AGE AGE|", 11, {}},
        {"JN Q|", 3, {}},
    });
}

TEST(Completion, NothingAfterCommandsWithoutNamesOrChoices) {
    check({
        {"HELP |", 5, {}},
        {"QUIT A|", 5, {}},
        {"FRACTION |", 9, {}},
        {"SYMBOL |", 7, {}},
        {"QQ |", 3, {}},
        {"L |", 2, {}},  // one letter selects no command
    });
}

TEST(Completion, ChoicesOfOptionCommands) {
    check({
        {"MONITOR O|", 8, {"OFF", "ON"}},
        {"ln of|", 3, {"off"}},
        {"ZERO |", 5, {"LEFT", "RIGHT"}},
        {"TRANSFORM M|", 10, {"MONOTONE"}},
        {"GRAPHICS |", 9, {"CGA", "HIRES"}},
        {"MONITOR ON |", 11, {}},  // only the first word is read
    });
}

TEST(Completion, FileNamesWithTheCommandsExtension) {
    check({
        // Only names that can be typed and take the extension once: not
        // "old.data", "my data", the hidden ".hidden" or the bare ".sys";
        // the folder "plain.sys" is a folder.
        {"USE |", 4, {"DATA\\", "PLAIN.SYS\\", "WAGES", "WEIGHTS"}},
        {"use w|", 4, {"wages", "weights"}},
        {"USE WE|", 4, {"WEIGHTS"}},
        {"SAVE W|", 5, {"WAGES", "WEIGHTS"}},
        {"SUBMIT |", 7, {"DATA\\", "PLAIN.SYS\\", "RUN"}},
        {"OUTPUT R|", 7, {"REPORT"}},
        {"USE X|", 4, {}},
        {"USE WEIGHTS |", 12, {}},  // the second word names no file
        // Hidden folders when asked for.
        {"USE .|", 4, {".GIT\\"}},
    });
}

TEST(Completion, FileNamesInFolders) {
    check({
        // The typed folder is found without regard to case and kept as typed.
        {"USE DATA\\|", 4, {"DATA\\IRIS", "DATA\\SUB\\"}},
        {"use data\\i|", 4, {"data\\iris"}},
        {"SUBMIT Data\\|", 7, {"Data\\IRIS", "Data\\SUB\\"}},
        {"USE ..\\|", 4, {"..\\UP"}},
        {"USE \\|", 4, {"\\TMP\\"}},
        {"USE NOPE\\|", 4, {}},
        {"USE DATA\\\\|", 4, {}},
        {"USE RUN.CMD\\|", 4, {}},  // a file is no folder
    });
}

TEST(Completion, TypedFoldersAreLookedUpOnTheHost) {
    Lister lister;
    complete_line("USE data\\sub\\x", 14, words_with_variables(),
                  [&](const std::string& f) { return lister(f); });
    EXPECT_EQ(lister.asked, (Names{"", "Data/", "Data/sub/"}));
}

TEST(Completion, CommonStart) {
    EXPECT_EQ(common_start({"WAGES", "WEIGHTS"}), "W");
    EXPECT_EQ(common_start({"DATA\\IRIS", "DATA\\SUB\\"}), "DATA\\");
    EXPECT_EQ(common_start({"X(10)"}), "X(10)");
    EXPECT_EQ(common_start({"A", "B"}), "");
    EXPECT_EQ(common_start({}), "");
}

// The command words select the slots of the command table by their first
// two letters, as typed commands do, and say what each command takes.
TEST(Completion, CommandWordsAgreeWithTheCommandTable) {
    std::set<std::string> reached;
    for (const CompletionCommand& command : completion_commands()) {
        const std::string code = command.word.substr(0, 2);
        auto slot = std::find_if(command_table.begin(), command_table.end(),
                                 [&](const CommandSlot& s) { return s.code == code; });
        ASSERT_NE(slot, command_table.end()) << command.word;
        reached.insert(code);
        const bool takes_names = slot->kind == ArgumentKind::variable_list;
        EXPECT_EQ(command.argument == CompletionArgument::variables, takes_names) << command.word;
        if (command.argument == CompletionArgument::file ||
            command.argument == CompletionArgument::choice) {
            EXPECT_EQ(slot->kind, ArgumentKind::word) << command.word;
        }
    }
    // Every command but the variance ratio's second code (VARRATIO stands
    // for it) has its word.
    for (const CommandSlot& slot : command_table) {
        if (slot.run == nullptr || slot.code == "RA") continue;
        EXPECT_TRUE(reached.count(std::string(slot.code))) << slot.code;
    }
    const std::map<std::string, std::string> extensions{
        {"USE", ".SYS"}, {"SAVE", ".SYS"}, {"SUBMIT", ".CMD"}, {"OUTPUT", ".DAT"}};
    for (const CompletionCommand& command : completion_commands()) {
        auto it = extensions.find(command.word);
        EXPECT_EQ(command.extension, it == extensions.end() ? "" : it->second) << command.word;
    }
}

// The session hands the console the variables of the active file, as typed
// and without text variables, before each command.
TEST(Completion, SessionGivesTheActiveFilesVariables) {
    testing::SessionRun run;
    run.put_data("T.SYS", {"AGE", "CITY$", "X(10)", "LONGNAME"}, {});
    run.run({});
    EXPECT_TRUE(run.host.console.completion().variables.empty());
    EXPECT_EQ(run.host.console.completion().commands.size(), 30u);

    testing::SessionRun used;
    used.put_data("T.SYS", {"AGE", "CITY$", "X(10)", "LONGNAME"}, {});
    used.run({"USE T"});
    EXPECT_EQ(used.host.console.completion().variables, (Names{"AGE", "X(10)", "LONGNAME"}));

    // A USE that fails leaves no active file and nothing to offer.
    testing::SessionRun failed;
    failed.put_data("T.SYS", {"AGE"}, {});
    failed.run({"USE T", "USE NONE"});
    EXPECT_TRUE(failed.host.console.completion().variables.empty());
}

}  // namespace
}  // namespace tavrin
