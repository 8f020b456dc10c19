// The 32 slots of the command table: a two-character code, an argument kind
// and the command's handler each. Commands are recognised by the first two
// characters of their first word.
#pragma once

#include <array>
#include <string_view>

namespace tavrin {

struct Session;
struct Command;

enum class ArgumentKind { none_slot = 0, variable_list = 1, no_argument = 2, word = 3, number = 4 };

// How a command ended, for the two-phase result flag and the command file.
enum class Outcome {
    keep_flag,   // the two-phase result flag survives
    clear_flag,  // the flag is cleared
    error,       // a message of the error list was written: flag cleared, command file ended
    quit,        // QUIT
};

using CommandHandler = Outcome (*)(Session&, const Command&);

struct CommandSlot {
    std::string_view code;
    ArgumentKind kind;
    CommandHandler run;
};

inline constexpr int command_slots = 32;
inline constexpr int maximum_words = 256;
inline constexpr int token_width = 12;

// In slot order; a command's index is its slot number (1..31).
extern const std::array<CommandSlot, command_slots> command_table;

// A command that takes a list of a fixed range of variables: its name and
// how many variables it takes (the command word not counted).
struct ListCommand {
    int index;
    std::string_view name;
    int min_variables;
    int max_variables;
};
// The list command of this index; null for the others (NORMAL and DIP take
// any number).
const ListCommand* list_command(int index);

enum CommandIndex {
    cmd_unknown = 0,
    cmd_quit,
    cmd_lowess,
    cmd_isotone,
    cmd_output,
    cmd_help,
    cmd_use,
    cmd_dip,
    cmd_normal,
    cmd_symbol,
    cmd_names,
    cmd_two_phase,
    cmd_zero,
    cmd_submit,
    cmd_transform,
    cmd_fraction,
    cmd_monitor,
    cmd_structure,
    cmd_variance_ratio,
    cmd_ln,
    cmd_compare,
    cmd_pearson,
    cmd_graphics,
    cmd_nsteps,
    cmd_ace,
    cmd_estimate,
    cmd_size,
    cmd_jn,
    cmd_paired,
    cmd_regress,
    cmd_save,
    cmd_varratio,  // VARRATIO, the name HELP gives the variance-ratio command
};

}  // namespace tavrin
