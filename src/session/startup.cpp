// Start-up, the banner and the command loop.
#include <array>
#include <new>
#include <string>

#include "session/command_reader.h"
#include "session/commands.h"
#include "session/completion_words.h"
#include "session/session.h"

namespace tavrin {

namespace {

// TAVRIN in block letters. The fourth and fifth letters have four-character
// tops three columns apart, which the banner variant fills with a name.
constexpr std::array<std::string_view, 6> banner_rows{{
    "#######    ###    #     #  ####   ####  #    #",
    "   #      #   #   #     #  #   #   ##   ##   #",
    "   #     #     #  #     #  #   #   ##   # #  #",
    "   #     #######   #   #   ####    ##   #  # #",
    "   #     #     #    # #    #  #    ##   #   ##",
    "   #     #     #     #     #   #  ####  #    #",
}};
constexpr std::size_t fourth_letter_top = 27;
constexpr std::size_t fifth_letter_top = 34;

void write_banner(Screen& screen, bool variant) {
    static const Layout banner(
        "(/, /, /, /, 14X, 53('-'), 6(/, 16X, A), /,"
        " 14X, 53('-'), /, ' ', /,"
        " 16X, 'Specialised statistical techniques for the console.', /,"
        " 16X, 'Methods as published in Applied Statistics and', /,"
        " 16X, 'the Journal of the American Statistical Association.', /,"
        " 16X, 'Type HELP for the list of commands.', /)");
    Items rows(banner_rows.begin(), banner_rows.end());
    if (variant) {
        std::string top(banner_rows[0]);
        top.replace(fourth_letter_top, 4, "QUIL");
        top.replace(fifth_letter_top, 4, "LORN");
        rows[0] = Item(top);
    }
    screen.write(banner, rows);
}

}  // namespace

Outcome command_line_error(Session& s) {
    static const Layout message("(' Error in command line.')");
    s.screen.write(message);
    return Outcome::error;
}

void start_session(Session& s, bool quiet) {
    static const Layout no_graphics(
        "(' No high resolution plots available:', /,"
        " '           CGA, EGA, or VGA adapter not found.', /,"
        " '           If Hercules, MSHERC not loaded.', /)");
    static const Layout greeting("(/, ' Merry Christmas', /)");

    s.graphics_available = probe_graphics(s.platform.display);
    ClockReading time = s.platform.clock.now();
    if (!quiet) {
        write_banner(s.screen, time.second == 3 || time.second == 29 || time.second == 48);
        if (!s.graphics_available) s.screen.write(no_graphics);
    }
    if (time.month == 12 && time.day == 25) s.screen.write(greeting);
    s.two_phase_result = false;
}

Outcome execute(Session& s, const Command& command) {
    static const Layout interrupted("(' Command interrupted.')");
    static const Layout no_memory("(' There is not enough memory for this command.')");
    const bool from_file = s.command_file_active();
    if (command.index != cmd_submit) s.submit_chain.clear();
    s.command_failed = false;
    Outcome outcome = Outcome::error;
    try {
        outcome = command.index == cmd_unknown
                      ? command_line_error(s)
                      : command_table[static_cast<std::size_t>(command.index - 1)].run(s, command);
    } catch (const std::bad_alloc&) {
        // A data set of millions of cases on a machine without the memory
        // for it ends the command, not the session.
        s.screen.write(no_memory);
    }
    if (s.screen.stopped_by_interrupt()) {
        // Ctrl-C stopped the computation at a safe point. The line closes
        // the report in the report file too, which thus ends with whole
        // lines; the session stays as it was before the command. In a
        // command file the interrupt is still to be taken, and stops it.
        s.screen.write(interrupted);
        s.output_unit.write(interrupted);
        outcome = Outcome::keep_flag;
    }
    // The report file holds every line of a command that has ended.
    s.output_unit.flush();
    // A procedure that ended without its result.
    if (s.screen.command_failed()) s.command_failed = true;
    if (outcome == Outcome::error || s.command_failed) explain_failure(s, command);
    if (outcome == Outcome::error) {
        if (from_file) s.command_file_failed = true;
        s.command_file.reset();
        s.two_phase_result = false;
    } else if (outcome == Outcome::clear_flag) {
        s.two_phase_result = false;
    }
    return outcome;
}

int run_session(Platform& host, std::unique_ptr<ByteFile> command_file, const RunOptions& options) {
    Session s(host, options.work_area_cells);
    start_session(s, options.quiet);
    const bool file_only = command_file != nullptr;
    if (file_only) {
        s.command_file =
            std::make_unique<CommandFile>(std::move(command_file), options.command_file_name);
    }
    CommandReader reader(s.screen, s.command_file, file_only);
    for (;;) {
        // Tab at the prompt offers the variables as the last command saw them.
        host.console.set_completion(completion_words(s.active_file));
        std::optional<Command> command = reader.read();
        if (!command) break;  // the input has ended
        const Outcome outcome = execute(s, *command);
        if (outcome == Outcome::error || s.command_failed) reader.tell_error();
        if (outcome == Outcome::quit) break;
    }
    s.output_unit.close();
    s.screen.finish();
    // A report or results file that could not be written is a failure too:
    // whoever runs the file or the script must not take the run for a success.
    // At a terminal the user has seen every message.
    const bool write_failed = s.output_unit.ever_failed() || s.results_write_failed;
    const bool batch = file_only || !host.console.is_terminal();
    const bool failed =
        s.command_file_failed || reader.stopped_a_file() || reader.told_an_error() || write_failed;
    return batch && failed ? 1 : 0;
}

}  // namespace tavrin
