// Tab completion at the command prompt: what the word under the cursor can
// become, from the command words, the active file's variables and the files
// of a folder. No readline here: the console hands in the line and the
// cursor and lists folders through the function it gives.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// What a command takes after its command word, as far as Tab is concerned.
enum class CompletionArgument { none, variables, file, choice };

struct CompletionCommand {
    std::string word;  // in full and in upper case: "LOWESS"
    CompletionArgument argument = CompletionArgument::none;
    std::string extension;             // file: the extension the command appends (".SYS")
    std::vector<std::string> choices;  // choice: the words it takes ("ON", "OFF")
};

struct CompletionWords {
    // A command is recognised by the first two letters of its word, as the
    // command reader does.
    std::vector<CompletionCommand> commands;
    std::vector<std::string> variables;  // as typed: "AGE", "X(10)"
};

struct FolderEntry {
    std::string name;
    bool is_folder = false;
};

// The entries of a host folder: "" is the current folder, otherwise a host
// path ending in "/" ("data/", "/", "../x/"). Empty when it cannot be read.
using FolderLister = std::function<std::vector<FolderEntry>(const std::string& folder)>;

// The characters that end a word on a command line: the blank, the tab and
// the separators the command reader turns into blanks.
inline constexpr char completion_separators[] = " \t,*/=+";

struct Completion {
    std::size_t start = 0;                // where the word being completed begins
    std::vector<std::string> candidates;  // sorted whole words; none: nothing fits
};

// The words that can stand for the word that ends at `cursor`:
//  - the first word of the line: the command words that start with it;
//  - after a command that takes variables: the variables that start with it,
//    less those already named on the line;
//  - the first word after USE, SAVE, SUBMIT or OUTPUT: the files of the
//    typed folder whose names end in the command's extension, without it,
//    and the folders, each followed by "\" (the separator of typed names);
//    the typed folders are looked up without regard to case;
//  - the first word after an option command: its choices.
// Letters come out in lower case when the typed word has lower-case letters
// and no upper-case ones, else in upper case (the reader upper-cases every
// line, so either reads the same). Names starting with "." are offered only
// when the typed word starts with ".".
Completion complete_line(std::string_view line, std::size_t cursor, const CompletionWords& words,
                         const FolderLister& list_folder);

// The longest start that all the candidates share.
std::string common_start(const std::vector<std::string>& candidates);

}  // namespace tavrin
