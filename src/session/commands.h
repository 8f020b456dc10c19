// The handlers of the command table, grouped by the files that hold them.
#pragma once

#include "session/command_reader.h"
#include "session/command_table.h"

namespace tavrin {

// Files, output and screens (files_and_screens.cpp).
Outcome run_quit(Session& s, const Command& c);
// Routes output by the argument; a failed route sets the session's command_failed but still keeps
// the two-phase flag.
Outcome run_output(Session& s, const Command& c);
Outcome run_help(Session& s, const Command& c);
// Clears the two-phase flag on success and reports an error otherwise.
Outcome run_use(Session& s, const Command& c);
// Errors when no file is active or its header cannot be reread.
Outcome run_names(Session& s, const Command& c);
// Refuses a name already in the submit chain and replaces any running command file with the new
// one.
Outcome run_submit(Session& s, const Command& c);
// Always keeps the two-phase flag, whatever the save does.
Outcome run_save(Session& s, const Command& c);

// Option commands (option_commands.cpp).
Outcome run_symbol(Session& s, const Command& c);
Outcome run_transform(Session& s, const Command& c);
Outcome run_fraction(Session& s, const Command& c);
Outcome run_monitor(Session& s, const Command& c);
// Reached from both the RA and VA slots.
Outcome run_variance_ratio(Session& s, const Command& c);
Outcome run_ln(Session& s, const Command& c);
Outcome run_graphics(Session& s, const Command& c);
Outcome run_nsteps(Session& s, const Command& c);
Outcome run_size(Session& s, const Command& c);

// Procedure commands (procedure_commands.cpp).
Outcome run_lowess(Session& s, const Command& c);
Outcome run_isotone(Session& s, const Command& c);
Outcome run_dip(Session& s, const Command& c);
Outcome run_normal(Session& s, const Command& c);
Outcome run_two_phase(Session& s, const Command& c);
Outcome run_zero(Session& s, const Command& c);
Outcome run_structure(Session& s, const Command& c);
Outcome run_compare(Session& s, const Command& c);
Outcome run_pearson(Session& s, const Command& c);
Outcome run_ace(Session& s, const Command& c);
Outcome run_estimate(Session& s, const Command& c);
Outcome run_jn(Session& s, const Command& c);
Outcome run_paired(Session& s, const Command& c);
Outcome run_regress(Session& s, const Command& c);

// Writes (' Error in command line.') and returns Outcome::error.
Outcome command_line_error(Session& s);

}  // namespace tavrin
