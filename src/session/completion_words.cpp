/*
 * Supplies Tab completion with every command word as HELP lists it, plus the typable variable
 * names of the open file. The command list is built once and copied into each result, and
 * variables are added only while a file is open.
 */
#include "session/completion_words.h"

namespace tavrin {

const std::vector<CompletionCommand>& completion_commands() {
    using A = CompletionArgument;
    // VARRATIO appears in place of the RA code. Choice commands carry the exact words offered
    // after them, and file commands carry their assumed extension.
    static const std::vector<CompletionCommand> commands{
        {"NAMES", A::none, "", {}},
        {"HELP", A::none, "", {}},
        {"QUIT", A::none, "", {}},
        {"USE", A::file, ".SYS", {}},
        {"SUBMIT", A::file, ".CMD", {}},
        {"SAVE", A::file, ".SYS", {}},
        {"OUTPUT", A::file, ".DAT", {}},
        {"NORMAL", A::variables, "", {}},
        {"DIP", A::variables, "", {}},
        {"PEARSON", A::variables, "", {}},
        {"PAIRED", A::variables, "", {}},
        {"LOWESS", A::variables, "", {}},
        {"FRACTION", A::none, "", {}},
        {"NSTEPS", A::none, "", {}},
        {"SYMBOL", A::none, "", {}},
        {"GRAPHICS", A::choice, "", {"CGA", "HIRES"}},
        {"ACE", A::variables, "", {}},
        {"TRANSFORM", A::choice, "", {"UNCONSTRAINED", "MONOTONE", "YMONOTONE", "INDIVIDUAL"}},
        {"ESTIMATE", A::none, "", {}},
        {"2PHASE", A::variables, "", {}},
        {"ZERO", A::choice, "", {"LEFT", "RIGHT"}},
        {"ISOTONE", A::variables, "", {}},
        {"REGRESS", A::variables, "", {}},
        {"STRUCTURE", A::variables, "", {}},
        {"COMPARE", A::variables, "", {}},
        {"VARRATIO", A::none, "", {}},
        {"MONITOR", A::choice, "", {"ON", "OFF"}},
        {"LN", A::choice, "", {"ON", "OFF"}},
        {"JN", A::variables, "", {}},
        {"SIZE", A::none, "", {}},
    };
    return commands;
}

CompletionWords completion_words(const ActiveFile& active) {
    CompletionWords words;
    // A copy, so callers may change the result without touching the shared list.
    words.commands = completion_commands();
    if (!active.is_open()) return words;
    for (const std::string& name : active.header.names) {
        if (is_text_name(name)) continue;
        const std::size_t first = name.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        // Trims the stored blanks on both sides: "  AGE  " becomes "AGE".
        std::string typed = name.substr(first, name.find_last_not_of(' ') - first + 1);
        // A name with an inner blank cannot be typed as one word, so it is not offered.
        if (typed.find(' ') == std::string::npos) words.variables.push_back(std::move(typed));
    }
    return words;
}

}  // namespace tavrin
