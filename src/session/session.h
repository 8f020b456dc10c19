// The session: one record of settings and flags that lives from start-up
// to QUIT, and the command loop that works on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/active_file.h"
#include "data/variables.h"
#include "output/output_unit.h"
#include "output/plot_files.h"
#include "output/report_writer.h"
#include "output/screen.h"
#include "platform/platform.h"
#include "plots/graphics.h"
#include "procedures/two_phase.h"
#include "session/command_file.h"
#include "session/command_reader.h"

namespace tavrin {

// The two names of a two- or three-variable command and the plot symbol;
// procedures take axis labels and headings from it.
struct NamesBlock {
    std::string second_name = std::string(12, ' ');
    std::string first_name = std::string(12, ' ');
    char plot_symbol = 'O';
};

struct Session {
    explicit Session(Platform& host, std::int64_t work_area_cells = default_work_area_cells)
        : platform(host),
          screen(host.console),
          report(screen, output_unit),
          work(work_area_cells),
          plot_files(host.files, screen) {
        output_unit.report_failures_to(&screen);
        screen.set_clock(&host.clock);
    }

    Platform& platform;
    Screen screen;
    OutputUnit output_unit;
    ReportWriter report;
    std::unique_ptr<CommandFile> command_file;  // the command input unit when set
    ActiveFile active_file;
    SaveTarget save_target;  // the pending output system file

    bool two_phase_result = false;
    bool monitor = false;
    bool logging = false;
    double variance_ratio = 1.0;
    double fraction = 0.5;
    int robustness_steps = 2;
    char transform_mode = 'U';
    bool graphics_available = false;
    GraphicsResolution resolution = GraphicsResolution::hires;
    double significance = 0.05;
    // The variable list of the last accepted ACE command, as 12-character
    // tokens: the response, then its predictors. ESTIMATE reads it again
    // from the active file.
    bool ace_entered = false;
    std::vector<std::string> ace_variables;
    NamesBlock names;
    WorkArea work;
    // 2PHASE and ZERO: the sorted cases, totals and names of the last
    // successful 2PHASE, which ZERO refits while the two-phase result flag
    // stays set (other commands may reuse the work area meanwhile).
    TwoPhaseData two_phase;
    static constexpr int max_ace_independents = 10;

    // An error was reported while a command file ran (an unknown name
    // included, which does not end the file): a file run from the command
    // line then ends the program with status 1.
    bool command_file_failed = false;
    // The command now running failed without a message of the error list
    // (a variable the active file lacks, a report file that could not be
    // opened): the command file goes on, but a batch run reports it.
    bool command_failed = false;
    // A results file of REGRESS could not be written (a full disk, say).
    bool results_write_failed = false;
    // The command files submitted one after another with no other command
    // run in between: a file that comes round again would loop for ever.
    std::vector<std::string> submit_chain;

    // REGRESS: the SUM, DIFF and ADJDIFF columns of its results file,
    // working space for its cases (the work area holds POST and PRE), taken
    // when REGRESS writes a results file.
    std::vector<double> regress_derived;

    // The plots' SVG copies beside the report file: its name as OUTPUT took
    // it and the number of the last plot file.
    PlotFiles plot_files;

    bool command_file_active() const { return command_file != nullptr; }
};

// Start-up: the adapter probe, the banner (not when `quiet`: nor the
// adapter lines), the greeting.
void start_session(Session& s, bool quiet = false);
// After a failed command whose message does not say what was wrong (" Error
// in command line.", " No such file."), one line that does, where the
// command shows it clearly.
void explain_failure(Session& s, const Command& command);
// Runs one command and applies the rules for the two-phase result flag and
// the command file to its outcome.
Outcome execute(Session& s, const Command& command);

struct RunOptions {
    std::string command_file_name;  // as given on the command line
    bool quiet = false;             // no banner, no adapter lines
    // The size of the work area in values (--work-area).
    std::int64_t work_area_cells = default_work_area_cells;
};

// Runs a whole session on the given host: start-up, banner, the command
// loop until QUIT or the end of the input. Returns the exit status. Given a
// command file, the session runs it as SUBMIT would and ends with it.
// Errors met in a command file or a piped script also go to standard error,
// and the status is then 1 (also when a report or results file could not
// be written), else 0.
int run_session(Platform& host, std::unique_ptr<ByteFile> command_file = nullptr,
                const RunOptions& options = {});

}  // namespace tavrin
