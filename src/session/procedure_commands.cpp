// Commands that run a procedure on variables of the active file: the
// checks, name resolution and case gathering that come before each.
#include <optional>
#include <string_view>
#include <vector>

#include "procedures/ace/ace.h"
#include "procedures/ace/estimation.h"
#include "procedures/compare.h"
#include "procedures/dip.h"
#include "procedures/isotone.h"
#include "procedures/johnson_neyman.h"
#include "procedures/lowess.h"
#include "procedures/normal.h"
#include "procedures/paired.h"
#include "procedures/pearson.h"
#include "procedures/regress.h"
#include "procedures/structure.h"
#include "procedures/two_phase.h"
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

// The command's names found in the active file. An unknown name has its
// message written; it does not end a command file, but counts as an error
// of one run from the command line.
bool resolve(Session& s, const std::vector<std::string>& words, std::vector<int>& positions) {
    if (resolve_names(words, s.active_file.header, s.screen, positions)) return true;
    if (s.command_file_active()) s.command_file_failed = true;
    s.command_failed = true;
    return false;
}

struct ListRule {
    int min_words;
    int max_words;
    // PEARSON and ACE keep the two-phase result flag when a name is unknown.
    bool keep_flag_on_unknown_name = false;
};

// The command word and the variables the command takes.
ListRule rule_of(int command, bool keep_flag_on_unknown_name = false) {
    const ListCommand* list = list_command(command);
    return {list->min_variables + 1, list->max_variables + 1, keep_flag_on_unknown_name};
}

// The steps every list command takes before gathering: an active file, the
// number of words, the names resolved, and the names block for commands of
// two or three variables. Returns the outcome when the command ends here.
std::optional<Outcome> check_list(Session& s, const Command& c, const ListRule& rule,
                                  std::vector<int>& positions) {
    if (!s.active_file.is_open()) return no_active_file(s);
    if (c.words < rule.min_words || c.words > rule.max_words) return command_line_error(s);
    if (!refresh_header(s.active_file, s.screen)) return Outcome::error;
    if (!resolve(s, variable_words(c), positions)) {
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

// The checks of a list command, then its cases gathered with `columns`
// columns per case. Returns the outcome when the command ends here.
std::optional<Outcome> gather_list(Session& s, const Command& c, const ListRule& rule, int columns,
                                   MissingRule missing, int& n) {
    std::vector<int> positions;
    if (auto done = check_list(s, c, rule, positions)) return done;
    if (!gather(s, positions, columns, missing, n)) return Outcome::error;
    return std::nullopt;
}

// NORMAL and DIP: the named variables, or every numeric one.
std::optional<Outcome> select_variables(Session& s, const Command& c, std::vector<int>& positions) {
    if (!s.active_file.is_open()) return no_active_file(s);
    if (!refresh_header(s.active_file, s.screen)) return Outcome::error;
    if (c.words == 1) {
        if (!all_numeric_variables(s.active_file.header, s.screen, positions)) {
            return Outcome::error;
        }
    } else if (!resolve(s, variable_words(c), positions)) {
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

// False, after one line, once the graphics display found at start-up has
// gone (an X server that ended): plots are drawn as characters from then on.
bool graphics_still_available(Session& s) {
    static const Layout lost("(' Graphics are lost: plots are drawn as characters from now on.')");
    if (s.graphics_available && !s.platform.display.available()) {
        s.graphics_available = false;
        s.screen.write(lost);
    }
    return s.graphics_available;
}

// Where a command's plots go: the graphics screen, when one was found at
// start-up and is still there, and the plot files, while OUTPUT writes a
// report file. Made for one command.
class PlotContexts {
public:
    explicit PlotContexts(Session& s)
        : graphics_{s.platform.display, s.screen, s.resolution},
          files_{s.plot_files, s.resolution},
          has_graphics_(graphics_still_available(s)),
          has_files_(s.output_unit.is_file()) {}

    const GraphicsContext* graphics() const { return has_graphics_ ? &graphics_ : nullptr; }
    const PlotFileContext* files() const { return has_files_ ? &files_ : nullptr; }

private:
    GraphicsContext graphics_;
    PlotFileContext files_;
    bool has_graphics_;
    bool has_files_;
};

// LOWESS and ISOTONE: the report, the plots' destinations, the plot symbol,
// MONITOR and the two names of the names block.
FitDisplay fit_display(Session& s, const PlotContexts& plots) {
    return FitDisplay{s.report,     plots.graphics(),    s.names.plot_symbol,
                      s.monitor,    s.names.second_name, s.names.first_name,
                      plots.files()};
}

}  // namespace

Outcome run_lowess(Session& s, const Command& c) {
    int n = 0;
    if (auto done = gather_list(s, c, rule_of(cmd_lowess), 5, MissingRule::listwise, n)) {
        return *done;
    }
    const PlotContexts plots(s);
    WorkArea& w = s.work;
    run_lowess(fit_display(s, plots), w.column(2), w.column(1), w.column(3), w.column(4),
               w.column(5), n, s.fraction, s.robustness_steps);
    return Outcome::clear_flag;
}

Outcome run_isotone(Session& s, const Command& c) {
    bool weighted = c.words == 4;
    int n = 0;
    if (auto done = gather_list(
            s, c, rule_of(cmd_isotone), 6,
            weighted ? MissingRule::isotone_weighted : MissingRule::isotone_unweighted, n)) {
        return *done;
    }
    const PlotContexts plots(s);
    WorkArea& w = s.work;
    IsotoneColumns columns{w.column(1), w.column(2), w.column(3),
                           w.column(4), w.column(5), w.column(6)};
    static constexpr std::string_view no_weight = "            ";
    std::string_view weight_name = weighted ? std::string_view(c.tokens[3]) : no_weight;
    isotonic_regression(fit_display(s, plots), columns, n, weight_name);
    return Outcome::keep_flag;
}

Outcome run_dip(Session& s, const Command& c) {
    return each_variable_command(s, c, 4, dip_test);
}

Outcome run_normal(Session& s, const Command& c) {
    return each_variable_command(s, c, 1, normality_tests);
}

namespace {

// The session's report, MONITOR setting and the plot's destinations, for
// 2PHASE and ZERO.
TwoPhaseOutput two_phase_output(Session& s) {
    const PlotContexts plots(s);
    TwoPhaseOutput out{s.report, s.monitor, std::nullopt, std::nullopt};
    if (plots.graphics() != nullptr) out.graphics.emplace(*plots.graphics());
    if (plots.files() != nullptr) out.plot_files.emplace(*plots.files());
    return out;
}

}  // namespace

Outcome run_two_phase(Session& s, const Command& c) {
    int n = 0;
    if (auto done = gather_list(s, c, rule_of(cmd_two_phase), 2, MissingRule::listwise, n)) {
        return *done;
    }
    double* y = s.work.column(1);
    double* x = s.work.column(2);
    const TwoPhaseNames names{s.names.first_name, s.names.second_name};
    TwoPhaseTotals totals;
    if (!fit_two_phase(two_phase_output(s), x, y, n, names, totals)) return Outcome::clear_flag;
    s.two_phase.keep(x, y, n, totals, names);
    s.two_phase_result = true;
    return Outcome::keep_flag;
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
    // The data, totals and names of the last successful 2PHASE, whatever
    // has been gathered since.
    const TwoPhaseData& kept = s.two_phase;
    auto refit = first == 'L' ? refit_zero_left : refit_zero_right;
    refit(two_phase_output(s), kept.x.data(), kept.y.data(), kept.n, kept.names(), kept.totals);
    return Outcome::keep_flag;
}

// What STRUCTURE and COMPARE read from the session, and where their plots go.
StructureSettings structure_settings(const Session& s, const PlotContexts& plots) {
    StructureSettings settings;
    settings.logging = s.logging;
    settings.variance_ratio = s.variance_ratio;
    settings.first_name = s.names.first_name;
    settings.second_name = s.names.second_name;
    settings.file_name = s.active_file.name;
    settings.command_file_active = s.command_file_active();
    settings.graphics = plots.graphics();
    settings.plot_files = plots.files();
    return settings;
}

Outcome run_structure(Session& s, const Command& c) {
    int n = 0;
    if (auto done = gather_list(s, c, rule_of(cmd_structure), 4, MissingRule::listwise, n)) {
        return *done;
    }
    const PlotContexts plots(s);
    WorkArea& w = s.work;
    structural_relation(s.report, w.column(2), w.column(1), w.column(3), w.column(4), n,
                        structure_settings(s, plots), StructureMode::structure);
    return Outcome::keep_flag;
}

Outcome run_compare(Session& s, const Command& c) {
    int n = 0;
    if (auto done = gather_list(s, c, rule_of(cmd_compare), 4, MissingRule::listwise, n)) {
        return *done;
    }
    const PlotContexts plots(s);
    CompareSettings settings{s.monitor, structure_settings(s, plots)};
    WorkArea& w = s.work;
    compare_methods(s.report, w.column(1), w.column(2), w.column(3), w.column(4), n, settings);
    return Outcome::keep_flag;
}

Outcome run_pearson(Session& s, const Command& c) {
    const int k = c.words - 1;
    int n = 0;
    if (auto done = gather_list(s, c, rule_of(cmd_pearson, true), k, MissingRule::listwise, n)) {
        return *done;
    }
    dependent_correlations(s.report, s.work, n, k, variable_words(c));
    return Outcome::keep_flag;
}

Outcome run_ace(Session& s, const Command& c) {
    static_assert(Session::max_ace_independents == ace::max_predictors);
    static const Layout limited("(' ACE is limited to', I3, ' independent variables.')");
    s.ace_entered = false;
    if (!s.active_file.is_open()) return no_active_file(s);
    if (c.words < rule_of(cmd_ace).min_words) return command_line_error(s);
    if (!refresh_header(s.active_file, s.screen)) return Outcome::error;
    std::vector<int> positions;
    if (!resolve(s, variable_words(c), positions)) return Outcome::keep_flag;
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
    // The list is found again in the active file as it is now.
    if (!s.active_file.is_open()) return no_active_file(s);
    if (!refresh_header(s.active_file, s.screen)) return Outcome::error;
    std::vector<int> positions;
    if (!resolve(s, s.ace_variables, positions)) return Outcome::keep_flag;
    int p = static_cast<int>(positions.size()) - 1;
    int n = 0;
    if (!gather(s, positions, ace_columns_per_case(p), MissingRule::listwise, n)) {
        return Outcome::error;
    }
    const PlotContexts plots(s);
    AceSettings settings{s.transform_mode,         s.logging,    s.graphics_available, s.resolution,
                         !s.command_file_active(), plots.files()};
    // The specifications are asked in every run of mode I, so a script
    // always holds them: the line after the question is its answer, also in
    // a piped script and also when it reads like a command (MONOTONE).
    CommandLineSource read_line = [&s](std::string& line) {
        if (s.command_file) return s.command_file->read_line(line);
        const auto every_line = [](std::string_view) { return true; };
        return s.screen.read_answer(line, every_line) == Screen::Answer::given;
    };
    switch (ace_procedure(s.report, s.platform.display, settings, read_line, s.work, p, n,
                          s.ace_variables)) {
        // Data the estimation cannot use end the command only, as the
        // estimation's own error lines do.
        case AceEnd::finished:
        case AceEnd::estimation_failed:
        case AceEnd::too_few_cases:
        case AceEnd::interrupted:
            return Outcome::keep_flag;
        case AceEnd::invalid_transformation:
            s.screen.write(invalid);
            return Outcome::error;
        case AceEnd::unreadable:
            break;
    }
    return command_line_error(s);
}

Outcome run_jn(Session& s, const Command& c) {
    int n = 0;
    if (auto done = gather_list(s, c, rule_of(cmd_jn), 3, MissingRule::listwise, n)) return *done;
    johnson_neyman(s.report, s.work.column(1), s.work.column(2), s.work.column(3), n,
                   s.names.first_name, s.names.second_name, c.tokens[3], s.significance);
    return Outcome::keep_flag;
}

Outcome run_paired(Session& s, const Command& c) {
    int n = 0;
    if (auto done = gather_list(s, c, rule_of(cmd_paired), 2, MissingRule::keep, n)) return *done;
    // X is the first named variable; an exchange of X and Y stays in the
    // work area and the names block.
    paired(s.report, s.work.column(1), s.work.column(2), n, s.names.first_name,
           s.names.second_name);
    return Outcome::keep_flag;
}

Outcome run_regress(Session& s, const Command& c) {
    int n = 0;
    if (auto done = gather_list(s, c, rule_of(cmd_regress), 2, MissingRule::listwise, n)) {
        return *done;
    }
    const double* post = s.work.column(1);
    const double* pre = s.work.column(2);
    const RegressionEffect effect =
        regress(s.report, post, pre, n, s.names.first_name, s.names.second_name);
    // A degenerate data set leaves a pending output system file pending.
    if (effect.degenerate || !s.save_target.pending()) return Outcome::keep_flag;
    // Ctrl-C during the report: no file is written and SAVE stays pending.
    if (s.screen.interrupted()) return Outcome::keep_flag;
    // The cases are all read by now, so the target may be the active file itself.
    s.regress_derived.resize(3 * static_cast<std::size_t>(n));
    double* sum = s.regress_derived.data();
    double* diff = sum + n;
    double* adjdiff = diff + n;
    derived_variables(post, pre, n, effect, sum, diff, adjdiff);
    const std::vector<std::string> names = {s.names.first_name, s.names.second_name,
                                            std::string(sum_name), std::string(diff_name),
                                            std::string(adjdiff_name)};
    if (!write_results_file(s.save_target, s.platform.files, s.screen, names,
                            {post, pre, sum, diff, adjdiff}, n)) {
        s.results_write_failed = true;
    }
    return Outcome::keep_flag;
}

}  // namespace tavrin
