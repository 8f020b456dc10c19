// The 32 slots of the command table: a two-character code and an argument
// kind each. Commands are recognised by the first two characters of their
// first word.
#pragma once

#include <array>
#include <string_view>

namespace tavrin {

enum class ArgumentKind { none_slot = 0, variable_list = 1, no_argument = 2, word = 3, number = 4 };

struct CommandSlot {
    std::string_view code;
    ArgumentKind kind;
};

inline constexpr int command_slots = 32;
inline constexpr int maximum_words = 256;
inline constexpr int token_width = 12;

// In table order; the index of a command is its slot number 1..30.
inline constexpr std::array<CommandSlot, command_slots> command_table{{
    {"QU", ArgumentKind::no_argument},   {"LO", ArgumentKind::variable_list},
    {"IS", ArgumentKind::variable_list}, {"OU", ArgumentKind::word},
    {"HE", ArgumentKind::no_argument},   {"US", ArgumentKind::word},
    {"DI", ArgumentKind::variable_list}, {"NO", ArgumentKind::variable_list},
    {"SY", ArgumentKind::word},          {"NA", ArgumentKind::no_argument},
    {"2P", ArgumentKind::variable_list}, {"ZE", ArgumentKind::word},
    {"SU", ArgumentKind::word},          {"TR", ArgumentKind::word},
    {"FR", ArgumentKind::number},        {"MO", ArgumentKind::word},
    {"ST", ArgumentKind::variable_list}, {"RA", ArgumentKind::number},
    {"LN", ArgumentKind::word},          {"CO", ArgumentKind::variable_list},
    {"PE", ArgumentKind::variable_list}, {"GR", ArgumentKind::word},
    {"NS", ArgumentKind::number},        {"AC", ArgumentKind::variable_list},
    {"ES", ArgumentKind::no_argument},   {"SI", ArgumentKind::number},
    {"JN", ArgumentKind::variable_list}, {"PA", ArgumentKind::variable_list},
    {"RE", ArgumentKind::variable_list}, {"SA", ArgumentKind::word},
    {"  ", ArgumentKind::none_slot},     {"  ", ArgumentKind::none_slot},
}};

// Command indices by name, for the dispatcher.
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
};

}  // namespace tavrin
