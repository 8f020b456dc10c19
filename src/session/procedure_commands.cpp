// Commands that run a procedure on variables of the active file: the
// checks, name resolution and case gathering that come before each.
#include <optional>
#include <vector>

#include "procedures/ace/ace.h"
#include "procedures/ace/estimation.h"
#include "procedures/dip.h"
#include "procedures/normal.h"
#include "session/commands.h"
#include "session/session.h"

namespace tavrin {

namespace {

Outcome no_active_file(Session& s) {
    write_no_active_file(s.screen);
    return Outcome::error;
}

std::vector<std::string> variable_words(const Command& c) {
    return {c.tokens.begin() + 1, c.tokens.end()};
}

struct ListRule {
    int min_words;
    int max_words;
    // PEARSON and ACE keep the two-phase result flag when a name is unknown.
    bool keep_flag_on_unknown_name = false;
};

// The steps every list command takes before gathering: an active file, the
// number of words, the names resolved, and the names block for commands of
// two or three variables. Returns the outcome when the command ends here.
std::optional<Outcome> check_list(Session& s, const Command& c, const ListRule& rule,
                                  std::vector<int>& positions) {
    if (!s.active_file.is_open()) return no_active_file(s);
    if (c.words < rule.min_words || c.words > rule.max_words) return command_line_error(s);
    if (!resolve_names(variable_words(c), s.active_file.header, s.screen, positions)) {
        return rule.keep_flag_on_unknown_name ? Outcome::keep_flag : Outcome::clear_flag;
    }
    int variables = c.words - 1;
    if (variables == 2 || variables == 3) {
        s.names.first_name = c.tokens[1];
        s.names.second_name = c.tokens[2];
    }
    return std::nullopt;
}

bool gather(Session& s, const std::vector<int>& positions, int columns, MissingRule rule, int& n) {
    s.work.set_columns_per_case(columns);
    return gather_cases(s.active_file, positions, rule, s.work, n, s.screen);
}

// NORMAL and DIP: the named variables, or every numeric one.
std::optional<Outcome> select_variables(Session& s, const Command& c, std::vector<int>& positions) {
    if (!s.active_file.is_open()) return no_active_file(s);
    if (c.words == 1) {
        if (!all_numeric_variables(s.active_file.header, s.screen, positions)) {
            return Outcome::error;
        }
    } else if (!resolve_names(variable_words(c), s.active_file.header, s.screen, positions)) {
        return Outcome::clear_flag;
    }
    return std::nullopt;
}

std::vector<std::string> selected_names(const Session& s, const std::vector<int>& positions) {
    std::vector<std::string> names;
    for (int p : positions)
        names.push_back(s.active_file.header.names[static_cast<std::size_t>(p)]);
    return names;
}

using EachVariableProcedure = void (*)(ReportWriter&, WorkArea&, int, int,
                                       const std::vector<std::string>&);

// NORMAL and DIP: the selected variables, missing values kept, with
// `scratch_columns` columns of work space after them.
Outcome each_variable_command(Session& s, const Command& c, int scratch_columns,
                              EachVariableProcedure procedure) {
    std::vector<int> positions;
    if (auto done = select_variables(s, c, positions)) return *done;
    int k = static_cast<int>(positions.size());
    int n = 0;
    if (!gather(s, positions, k + scratch_columns, MissingRule::keep, n)) return Outcome::error;
    procedure(s.report, s.work, k, n, selected_names(s, positions));
    return Outcome::clear_flag;
}

// A command whose procedure has two variables in the usual columns.
Outcome two_variable_command(Session& s, const Command& c, int columns, MissingRule rule,
                             Outcome success) {
    std::vector<int> positions;
    if (auto done = check_list(s, c, {3, 3}, positions)) return *done;
    int n = 0;
    if (!gather(s, positions, columns, rule, n)) return Outcome::error;
    return success;
}

}  // namespace

Outcome run_lowess(Session& s, const Command& c) {
    return two_variable_command(s, c, 5, MissingRule::listwise, Outcome::clear_flag);
}

Outcome run_isotone(Session& s, const Command& c) {
    std::vector<int> positions;
    if (auto done = check_list(s, c, {3, 4}, positions)) return *done;
    bool weighted = c.words == 4;
    int n = 0;
    if (!gather(s, positions, 6,
                weighted ? MissingRule::isotone_weighted : MissingRule::isotone_unweighted, n)) {
        return Outcome::error;
    }
    return Outcome::keep_flag;
}

Outcome run_dip(Session& s, const Command& c) {
    return each_variable_command(s, c, 4, dip_test);
}

Outcome run_normal(Session& s, const Command& c) {
    return each_variable_command(s, c, 1, normality_tests);
}

Outcome run_two_phase(Session& s, const Command& c) {
    return two_variable_command(s, c, 2, MissingRule::listwise, Outcome::keep_flag);
}

Outcome run_zero(Session& s, const Command& c) {
    static const Layout not_after("(' ZERO valid only after successful 2PHASE.')");
    static const Layout side("(' Argument must be LEFT or RIGHT.')");
    if (!s.two_phase_result) {
        s.screen.write(not_after);
        return Outcome::error;
    }
    char first = c.argument[0];
    if (first != 'L' && first != 'R') {
        s.screen.write(side);
        // Typed at the keyboard, this one message leaves the session as it was.
        return s.command_file_active() ? Outcome::error : Outcome::keep_flag;
    }
    return Outcome::keep_flag;
}

Outcome run_structure(Session& s, const Command& c) {
    return two_variable_command(s, c, 4, MissingRule::listwise, Outcome::keep_flag);
}

Outcome run_compare(Session& s, const Command& c) {
    return two_variable_command(s, c, 4, MissingRule::listwise, Outcome::keep_flag);
}

Outcome run_pearson(Session& s, const Command& c) {
    std::vector<int> positions;
    ListRule rule{4, 5, true};
    if (auto done = check_list(s, c, rule, positions)) return *done;
    int k = c.words - 1;
    int n = 0;
    if (!gather(s, positions, k, MissingRule::listwise, n)) return Outcome::error;
    return Outcome::keep_flag;
}

Outcome run_ace(Session& s, const Command& c) {
    static_assert(Session::max_ace_independents == ace::max_predictors);
    static const Layout limited("(' ACE is limited to', I3, ' independent variables.')");
    s.ace_entered = false;
    if (!s.active_file.is_open()) return no_active_file(s);
    if (c.words < 3) return command_line_error(s);
    std::vector<int> positions;
    if (!resolve_names(variable_words(c), s.active_file.header, s.screen, positions)) {
        return Outcome::keep_flag;
    }
    if (c.words - 2 > Session::max_ace_independents) {
        s.screen.write(limited, {Session::max_ace_independents});
        return Outcome::error;
    }
    s.ace_variables = variable_words(c);
    s.ace_entered = true;
    return run_estimate(s, c);
}

Outcome run_estimate(Session& s, const Command&) {
    static const Layout not_entered("(' No ACE command has been entered.')");
    static const Layout invalid("(' Invalid transformation.')");
    if (!s.ace_entered) {
        s.screen.write(not_entered);
        return Outcome::error;
    }
    // The list is read again from the active file as it is now.
    if (!s.active_file.is_open()) return no_active_file(s);
    std::vector<int> positions;
    if (!resolve_names(s.ace_variables, s.active_file.header, s.screen, positions)) {
        return Outcome::keep_flag;
    }
    int p = static_cast<int>(positions.size()) - 1;
    int n = 0;
    if (!gather(s, positions, ace_columns_per_case(p), MissingRule::listwise, n)) {
        return Outcome::error;
    }
    AceSettings settings{s.transform_mode, s.logging, s.graphics_available, s.resolution,
                         !s.command_file_active()};
    CommandLineSource read_line = [&s](std::string& line) {
        return s.command_file ? s.command_file->read_line(line) : s.screen.read_line(line);
    };
    switch (ace_procedure(s.report, s.platform.display, settings, read_line, s.work, p, n,
                          s.ace_variables)) {
        case AceEnd::finished:
        case AceEnd::estimation_failed:
            return Outcome::keep_flag;
        case AceEnd::too_few_cases:
            return Outcome::error;
        case AceEnd::invalid_transformation:
            s.screen.write(invalid);
            return Outcome::error;
        case AceEnd::unreadable:
            break;
    }
    return command_line_error(s);
}

Outcome run_jn(Session& s, const Command& c) {
    std::vector<int> positions;
    if (auto done = check_list(s, c, {4, 4}, positions)) return *done;
    int n = 0;
    if (!gather(s, positions, 3, MissingRule::listwise, n)) return Outcome::error;
    return Outcome::keep_flag;
}

Outcome run_paired(Session& s, const Command& c) {
    return two_variable_command(s, c, 2, MissingRule::keep, Outcome::keep_flag);
}

Outcome run_regress(Session& s, const Command& c) {
    return two_variable_command(s, c, 2, MissingRule::listwise, Outcome::keep_flag);
}

}  // namespace tavrin
