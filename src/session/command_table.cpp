/*
 * Defines the 32-slot command table, searched by two-character code in slot order, and the
 * variable-count ranges of the list commands. The hints on failed commands read those ranges.
 */
#include "session/command_table.h"

#include "session/commands.h"

namespace tavrin {

// Order must follow CommandIndex: slot n is index n, so inserting a slot renumbers every later
// command. The blank last slot is none_slot, which lookups skip.
const std::array<CommandSlot, command_slots> command_table{{
    {"QU", ArgumentKind::no_argument, run_quit},
    {"LO", ArgumentKind::variable_list, run_lowess},
    {"IS", ArgumentKind::variable_list, run_isotone},
    {"OU", ArgumentKind::word, run_output},
    {"HE", ArgumentKind::no_argument, run_help},
    {"US", ArgumentKind::word, run_use},
    {"DI", ArgumentKind::variable_list, run_dip},
    {"NO", ArgumentKind::variable_list, run_normal},
    {"SY", ArgumentKind::word, run_symbol},
    {"NA", ArgumentKind::no_argument, run_names},
    {"2P", ArgumentKind::variable_list, run_two_phase},
    {"ZE", ArgumentKind::word, run_zero},
    {"SU", ArgumentKind::word, run_submit},
    {"TR", ArgumentKind::word, run_transform},
    {"FR", ArgumentKind::number, run_fraction},
    {"MO", ArgumentKind::word, run_monitor},
    {"ST", ArgumentKind::variable_list, run_structure},
    {"RA", ArgumentKind::number, run_variance_ratio},
    {"LN", ArgumentKind::word, run_ln},
    {"CO", ArgumentKind::variable_list, run_compare},
    {"PE", ArgumentKind::variable_list, run_pearson},
    {"GR", ArgumentKind::word, run_graphics},
    {"NS", ArgumentKind::number, run_nsteps},
    {"AC", ArgumentKind::variable_list, run_ace},
    {"ES", ArgumentKind::no_argument, run_estimate},
    {"SI", ArgumentKind::number, run_size},
    {"JN", ArgumentKind::variable_list, run_jn},
    {"PA", ArgumentKind::variable_list, run_paired},
    {"RE", ArgumentKind::variable_list, run_regress},
    {"SA", ArgumentKind::word, run_save},
    // HELP shows the variance-ratio command as VARRATIO: its first two
    // letters select it too, from one of the two spare slots.
    {"VA", ArgumentKind::number, run_variance_ratio},
    {"  ", ArgumentKind::none_slot, nullptr},
}};

const ListCommand* list_command(int index) {
    // Counts exclude the command word, so ACE takes 2 to 11 variables after it and PEARSON takes 3
    // or 4.
    static constexpr ListCommand list_commands[] = {
        {cmd_lowess, "LOWESS", 2, 2},    {cmd_isotone, "ISOTONE", 2, 3},
        {cmd_two_phase, "2PHASE", 2, 2}, {cmd_structure, "STRUCTURE", 2, 2},
        {cmd_compare, "COMPARE", 2, 2},  {cmd_pearson, "PEARSON", 3, 4},
        {cmd_ace, "ACE", 2, 11},         {cmd_jn, "JN", 3, 3},
        {cmd_paired, "PAIRED", 2, 2},    {cmd_regress, "REGRESS", 2, 2},
    };
    for (const ListCommand& command : list_commands) {
        if (command.index == index) return &command;
    }
    // Every other index, NORMAL and DIP included, has no fixed range.
    return nullptr;
}

}  // namespace tavrin
