// QUIT, OUTPUT, HELP, USE, NAMES, SUBMIT and SAVE.
#include "session/commands.h"
#include "session/session.h"

namespace tavrin {

// The only handler that returns Outcome::quit.
Outcome run_quit(Session&, const Command&) {
    return Outcome::quit;
}

Outcome run_output(Session& s, const Command& c) {
    // A failed route is recorded in command_failed without turning the outcome into an error.
    if (!route_output(c.argument, s.command_file_active(), s.output_unit, s.screen,
                      s.platform.files)) {
        s.command_failed = true;
    }
    // The plots are numbered from 1 again beside each report file.
    s.plot_files.restart(s.output_unit.is_file() ? std::string_view(c.argument) : "");
    return Outcome::keep_flag;
}

Outcome run_help(Session& s, const Command&) {
    static const Layout block1(
        "(' TAVRIN commands are:', /, /, '   NAMES', 18X, 'display name of active file and "
        "variables', /, '   HELP', 19X, 'display this screen', /, '   QUIT', 19X, 'end this "
        "session', /, /, '   USE', 4X, '<filename>', 6X, 'select active file  (qualifier .SYS "
        "assumed)', /, '   SUBMIT <filename>', 6X, 'execute batch file  (qualifier .CMD "
        "assumed)', /, '   SAVE   <filename>', 6X, 'save system file    (qualifier .SYS "
        "assumed)', /, '   OUTPUT <filename|*|@>  send output to <file|screen|printer>', /, /, "
        "26X, '<Press  Enter  to continue>')");
    static const Layout block2(
        "(/, '   NORMAL', 4X, '[<variable list>]', 6X, 'tests of normality', /, '   DIP', 7X, "
        "'[<variable list>]', 6X, 'dip test of unimodality', /, '   PEARSON', 4X, '<variable "
        "list>', 7X, 'equality of dependent correlations', /, '   PAIRED', 5X, '<1-st var> <2-nd "
        "var> incomplete paired data', /, '   LOWESS', 5X, '<Y-var> [*] <X-var>   locally "
        "weighted scatterplot smoother', /, 5X, 'FRACTION <#>', 9X, 'fraction of points to be "
        "used in LOWESS smoother', /, 5X, 'NSTEPS   <#>', 9X, 'iterations for robust LOWESS "
        "smoother (default 2)')");
    static const Layout block3(
        "(5X, 'SYMBOL   <symbol>', 4X, 'symbol for LOWESS curve (not + or *)', /, 5X, "
        "'GRAPHICS <CGA|HIRES> specify resolution of LOWESS display', /, '   ACE', 8X, '<Y-var> "
        "<X-vars>', 5X, 'optimal transformations for additive models', /, 5X, 'TRANSFORM  "
        "<U|M|Y|I>   unconstrained, monotone, y monotone, individual', /, 5X, 'ESTIMATE', 15X, "
        "'estimate optimal transformations', /, '   2PHASE', 5X, '<Y-var> [*] <X-var>  "
        "two-phase regression of Y on X')");
    static const Layout block4(
        "(5X, 'ZERO', 5X, '<L|R>', 7X, 'set slope to 0 and refit two-phase regression', /, '   "
        "ISOTONE <Y-var> [*] <X-var> [/<weight var>]   isotone regression of Y on X', /, '   "
        "REGRESS', 6X, '<POST-var> [*] <PRE-var>', 9X, 'assess regression effect', /, '   "
        "STRUCTURE', 4X, '<1-st var> [*] <2-nd var>', 8X, 'structural relation', /, '   "
        "COMPARE', 6X, '<1-st var> [*] <2-nd var>', 8X, 'agreement', /, 5X, 'VARRATIO <#>', 9X, "
        "'variance ratio, (1-st var) / (2-nd var)', /, 5X, 'MONITOR  <ON|OFF>', 4X, 'toggle "
        "monitor for 2PHASE, LOWESS, ISOTONE, COMPARE', /, 5X, 'LN', 7X, '<ON|OFF>', 4X, 'log "
        "data before STRUCTURE, COMPARE, ACE', /, '   JN  <response,carrier,grouping>  "
        "Johnson-Neyman analysis', /, 5X, 'SIZE', 5X, '<#>', 19X, 'size of region of "
        "nonsignificance (0,1)')");
    // The first block ends with its own press-Enter line, and the pause below waits for it.
    s.screen.write(block1);
    // The pause reads the keyboard, also while a command file runs.
    std::string ignored;
    s.screen.read_line(ignored);
    s.screen.write(block2);
    s.screen.write(block3);
    s.screen.write(block4);
    return Outcome::keep_flag;
}

Outcome run_use(Session& s, const Command& c) {
    UseResult result = use_file(c.argument, s.active_file, s.platform.files, s.screen);
    // Only a successfully opened file clears the two-phase flag.
    return result == UseResult::opened ? Outcome::clear_flag : Outcome::error;
}

Outcome run_names(Session& s, const Command&) {
    static const Layout file_line("(' SYSTAT file ', A66)");
    static const Layout contains("('+   contains the variables . . .', /)");
    if (!s.active_file.is_open()) {
        write_no_active_file(s.screen);
        return Outcome::error;
    }
    // The header is reread so the listing matches the file as it is now.
    if (!refresh_header(s.active_file, s.screen)) return Outcome::error;
    std::string name = s.active_file.name;
    // Padded to fill the A66 field of the layout.
    name.resize(66, ' ');
    s.report.line(file_line, {name}, 0, 1);
    s.screen.write(contains);
    list_variables(s.screen, s.active_file.header.names);
    return Outcome::keep_flag;
}

Outcome run_submit(Session& s, const Command& c) {
    static const Layout no_such_file("(' No such file.')");
    static const Layout loop("(' ', A, ' is submitted again before any command has run.')");
    const std::string name = c.argument + ".CMD";
    // Typed at the keyboard, SUBMIT starts a chain of its own.
    if (!s.command_file_active()) s.submit_chain.clear();
    // A name repeated in the chain means a file would submit itself again. The chain is cleared so
    // the next SUBMIT starts afresh.
    for (const std::string& earlier : s.submit_chain) {
        if (earlier == name) {
            s.submit_chain.clear();
            s.screen.write(loop, {name});
            return Outcome::error;  // ends the command file: back to the keyboard
        }
    }
    s.submit_chain.push_back(name);
    // The running file is ended before opening, so a failed open leaves no file running; the name
    // stays in the chain.
    s.command_file.reset();
    auto file = s.platform.files.open_read(name);
    if (!file) {
        s.screen.write(no_such_file);
        return Outcome::error;
    }
    s.command_file = std::make_unique<CommandFile>(std::move(file), name);
    return Outcome::keep_flag;
}

Outcome run_save(Session& s, const Command& c) {
    // The result of save_file is not checked, so SAVE never ends a command file.
    save_file(c.argument, s.command_file_active(), s.save_target, s.platform.files, s.screen);
    return Outcome::keep_flag;
}

}  // namespace tavrin
