// Every procedure on random data and on the same data moved: shifted by up to
// 2^45, scaled by powers of two from 2^-600 to 2^600, and with the cases in
// another order. The data lie on a binary grid (multiples of 2^-4 below 2^8),
// so each moved data set holds exactly the moved values. A statistic that does
// not depend on the origin or the unit (t, P, r, W, F, U, R², dip, ...) must
// then print the same to one unit in its last printed place, a mean must move
// with the data and an SD scale with them, and every message, branch and word
// of the report must be the same.
//
// TAVRIN_INVARIANCE_SETS=N runs N data sets per procedure instead of the
// default; TAVRIN_INVARIANCE_SEED changes the first seed;
// TAVRIN_INVARIANCE_SHOW=N shows N disagreeing runs per procedure in full;
// TAVRIN_INVARIANCE_DUMP=1 prints each procedure's first report;
// TAVRIN_INVARIANCE_EXTREME=1 adds scalings to the ends of the double range.
// One test per procedure: --gtest_filter='*Invariance*PAIRED*'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "report_fields.h"
#include "session_harness.h"

namespace tavrin::testing {
namespace {

constexpr double M = missing_value;

// ---------------------------------------------------------------------------
// Transformations

// What a transformed run did to the data. Variables have roles: 'y' and 'x'
// move by their own shift and power of two, 'w' (weights) by a power of two
// only, and 'g' (grouping codes) never.
struct Transform {
    std::string name;
    double bx = 0, by = 0;
    int kx = 0, ky = 0, kw = 0;
    bool reorder = false;
    std::uint64_t order_seed = 0;

    bool shifts() const { return bx != 0 || by != 0; }
    bool scales() const { return kx != 0 || ky != 0 || kw != 0; }
};

double move(double v, char role, const Transform& t) {
    if (v == M) return v;
    switch (role) {
        case 'x':
            return std::ldexp(v, t.kx) + t.bx;
        case 'y':
            return std::ldexp(v, t.ky) + t.by;
        case 'w':
            return std::ldexp(v, t.kw);
        default:
            return v;
    }
}

// How a printed field follows the data.
enum class Field {
    same,       // does not depend on origin or unit (t, P, r, counts, ...)
    loc_x,      // a location on the x scale: moves with x's shift and scale
    loc_y,      // a location on the y scale
    scale_x,    // a spread of x: scales with x, ignores shifts
    scale_y,    // a spread of y
    square_y,   // a sum of squares or variance of y
    slope,      // y units per x unit
    inv_slope,  // x units per y unit
    icept_y,    // an intercept a in y = a + b x (checked only when x is not shifted)
    icept_x,    // an intercept a in x = a + b y (checked only when y is not shifted)
    icept,      // an intercept between two variables of one unit (not checked
                // under a shift, which moves it by B (1 - b))
    origin_y,   // depends on y's origin; a square of y's unit when y is only scaled
    origin_x,   // the same for x
    weight,     // a weight: scales with the weights
    units,      // mixes units in its formula: the same under shifts and case
                // order, not compared under a scaling
};

struct Expected {
    double value;
    double factor;  // how a unit of the original field grows
};

std::optional<Expected> expected(Field f, double v, const Transform& t) {
    auto scaled = [&](int k, double b) -> std::optional<Expected> {
        return Expected{std::ldexp(v, k) + b, std::ldexp(1.0, k)};
    };
    switch (f) {
        case Field::same:
            return Expected{v, 1};
        case Field::loc_x:
            return scaled(t.kx, t.bx);
        case Field::loc_y:
            return scaled(t.ky, t.by);
        case Field::scale_x:
            return scaled(t.kx, 0);
        case Field::scale_y:
            return scaled(t.ky, 0);
        case Field::square_y:
            return scaled(2 * t.ky, 0);
        case Field::slope:
            return scaled(t.ky - t.kx, 0);
        case Field::inv_slope:
            return scaled(t.kx - t.ky, 0);
        case Field::icept_x:
            if (t.by != 0) return std::nullopt;
            return scaled(t.kx, t.bx);
        case Field::icept:
            if (t.shifts()) return std::nullopt;
            return scaled(t.ky, 0);
        case Field::icept_y:
            if (t.bx != 0) return std::nullopt;
            return scaled(t.ky, t.by);
        case Field::origin_y:
            if (t.by != 0) return std::nullopt;
            return scaled(2 * t.ky, 0);
        case Field::origin_x:
            if (t.bx != 0) return std::nullopt;
            return scaled(2 * t.kx, 0);
        case Field::weight:
            return scaled(t.kw, 0);
        case Field::units:
            if (t.scales()) return std::nullopt;
            return Expected{v, 1};
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Per-procedure description of the report

// The numbers of a line containing `key` (within `section`, the last line
// seen that contains one of the procedure's section markers; empty matches
// any; the key "#" stands for a line of as many numbers as `fields` and
// nothing else) follow `fields` in order; numbers beyond the list, and the
// numbers of lines no rule matches, must be the same in both reports.
struct Rule {
    std::string section;
    std::string key;
    std::vector<Field> fields;
    // When > 0, the line's first field prints this many decimals and the
    // next field may run into it (a full F18.4 after an F4.1).
    int first_decimals = 0;
};

// Cuts the first number of a line after its d-th decimal when the next field
// ran into it.
std::vector<ReportToken> cut_first_number(std::vector<ReportToken> tokens, int d) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].number) continue;
        if (tokens[i].stars) break;
        std::size_t point = tokens[i].text.find('.');
        if (point == std::string::npos || tokens[i].text.size() <= point + 1 + d) break;
        std::string head = tokens[i].text.substr(0, point + 1 + d);
        std::string rest = std::string(head.size(), ' ') + tokens[i].text.substr(head.size());
        if (i + 1 < tokens.size() && tokens[i + 1].begin == tokens[i].end) {
            // The tokeniser cut the run-in field at its point: join it again.
            rest += tokens[i + 1].text;
            tokens.erase(tokens.begin() + i + 1);
        }
        std::vector<ReportToken> first = report_tokens(head), second = report_tokens(rest);
        for (ReportToken& t : second) {
            t.begin += tokens[i].begin;
            t.end += tokens[i].begin;
        }
        tokens.erase(tokens.begin() + i);
        tokens.insert(tokens.begin() + i, second.begin(), second.end());
        tokens.insert(tokens.begin() + i, first.begin(), first.end());
        break;
    }
    return tokens;
}

// How a character-plot grid may differ between the two reports.
enum class Grid {
    exact,      // cell for cell
    curve,      // the fitted curve's symbol may move to a neighbouring row
    occupancy,  // only which rows hold points
    unchecked,
};

struct Procedure {
    std::string name;
    std::vector<std::string> variables;  // names in the data file
    std::string roles;                   // one role per variable
    std::vector<std::string> script;     // after USE D and OUTPUT R
    std::string compare_from;            // when set, the screen before this command is not compared
    std::string report_file = "R.DAT";   // the report file compared after the screen
    std::function<std::vector<std::vector<double>>(std::mt19937_64&)> data;
    std::vector<std::string> sections;
    std::vector<Rule> rules;
    // The transformations this procedure's results are invariant to.
    // x and y may be shifted (scaled) each on its own; otherwise both move
    // together, as when the statistic compares them in one unit.
    bool shift_separate = false, scale_separate = false, scale_w = false;
    bool scale_x = true;           // false: x keeps its unit (y alone is scaled)
    int max_power = 600;           // the largest power of two the data are scaled by
    bool positive_shifts = false;  // shifts keep the data positive
    std::function<Grid(const Transform&, int plot)> grid = [](const Transform&, int) {
        return Grid::exact;
    };
    // The axis values printed beside a plot's rows (plots counted from 0 in
    // each of the screen and the report file).
    std::function<Field(int plot)> grid_label = [](int) { return Field::same; };
};

// ---------------------------------------------------------------------------
// Running a session

const std::string report_file_mark = "=== report file ===";

struct Report {
    std::vector<std::string> lines;  // the screen, then the report file
};

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        out.push_back(line);
    }
    return out;
}

Report run_procedure(const Procedure& p, const std::vector<std::vector<double>>& rows) {
    SessionRun session;
    session.put_data("D.SYS", p.variables, rows);
    std::vector<std::string> script{"USE D", "OUTPUT R"};
    script.insert(script.end(), p.script.begin(), p.script.end());
    script.push_back("OUTPUT *");
    Report r;
    r.lines = split_lines(session.transcript(script));
    if (!p.compare_from.empty()) {
        auto from = std::find(r.lines.begin(), r.lines.end(), ">" + p.compare_from);
        if (from != r.lines.end()) r.lines.erase(r.lines.begin(), from);
    }
    r.lines.push_back(report_file_mark);
    for (const std::string& l : split_lines(session.host.files.get(p.report_file)))
        r.lines.push_back(l);
    return r;
}

std::vector<std::vector<double>> transformed(const Procedure& p,
                                             std::vector<std::vector<double>> rows,
                                             const Transform& t) {
    for (auto& row : rows)
        for (std::size_t j = 0; j < row.size(); ++j) row[j] = move(row[j], p.roles[j], t);
    if (t.reorder) {
        std::mt19937_64 g(t.order_seed);
        std::shuffle(rows.begin(), rows.end(), g);
    }
    return rows;
}

// ---------------------------------------------------------------------------
// Comparing two reports

// A plot row: a label part, then a grid framed by two bars at least 50 cells
// apart at the end of the line.
bool is_grid_row(const std::string& line, std::size_t& bar) {
    if (line.empty() || line.back() != '|') return false;
    bar = line.find('|');
    return bar + 51 <= line.size() - 1;
}

// The first row (counted from the top) where two plot grids disagree beyond
// what the mode allows, if any.
std::optional<std::size_t> grid_difference(const std::vector<std::string>& a,
                                           const std::vector<std::string>& b, Grid mode) {
    if (mode == Grid::unchecked || a == b) return std::nullopt;
    auto first_row = [&]() -> std::optional<std::size_t> {
        for (std::size_t r = 0; r < a.size(); ++r)
            if (a[r] != b[r]) return r;
        return std::nullopt;
    };
    if (mode == Grid::exact) return first_row();
    if (mode == Grid::occupancy) {
        for (std::size_t r = 0; r < a.size(); ++r) {
            bool ha = a[r].find_first_not_of(" |") != std::string::npos;
            bool hb = b[r].find_first_not_of(" |") != std::string::npos;
            if (ha != hb) return r;
        }
        return std::nullopt;
    }
    // Curve: a column may differ only where both hold the curve symbol within
    // one row of each other. A fitted value is itself a rounded number; at an
    // offset B its rounding is ulp(B), which can carry it over a row boundary.
    std::size_t width = std::min(a[0].size(), b[0].size());
    for (std::size_t c = 0; c < width; ++c) {
        std::string ca, cb;
        for (const auto& row : a) ca += c < row.size() ? row[c] : ' ';
        for (const auto& row : b) cb += c < row.size() ? row[c] : ' ';
        if (ca == cb) continue;
        std::size_t oa = ca.find('O'), ob = cb.find('O');
        if (oa == std::string::npos || ob == std::string::npos ||
            std::max(oa, ob) - std::min(oa, ob) > 1) {
            for (std::size_t r = 0; r < ca.size(); ++r)
                if (ca[r] != cb[r]) return r;
        }
    }
    return std::nullopt;
}

// True when two numbers of the line touch (no blank between them).
bool run_together(const std::vector<ReportToken>& tokens) {
    for (std::size_t i = 1; i < tokens.size(); ++i)
        if (tokens[i - 1].number && tokens[i].number && !tokens[i - 1].stars && !tokens[i].stars &&
            tokens[i - 1].end == tokens[i].begin)
            return true;
    return false;
}

bool numbers_only(const std::string& line, std::size_t count) {
    std::vector<ReportToken> tokens = report_tokens(line);
    return tokens.size() == count &&
           std::all_of(tokens.begin(), tokens.end(), [](const ReportToken& t) { return t.number; });
}

// Compares the numbers of one line pair; returns a reason when they disagree.
std::optional<std::string> compare_line(const std::vector<ReportToken>& ta,
                                        const std::vector<ReportToken>& tb,
                                        const std::vector<Field>& fields, const Transform& t) {
    std::vector<ReportToken> a = split_star_runs(ta, tb), b = split_star_runs(tb, ta);
    if (a.size() != b.size()) return "different tokens";
    std::size_t number = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].number != b[i].number) return "a number against a word";
        if (!a[i].number) {
            if (a[i].text != b[i].text) return "different words";
            continue;
        }
        Field f = number < fields.size() ? fields[number] : Field::same;
        ++number;
        if (t.reorder && !t.shifts() && !t.scales()) f = Field::same;
        std::optional<Expected> e = expected(f, a[i].value, t);
        if (!e) continue;
        if (f == Field::same) {
            if (a[i].stars || b[i].stars) {
                if (a[i].stars != b[i].stars) return "field overflows in one report only";
                continue;
            }
            // One unit of the last printed place; a field printing more digits
            // than a double carries (an F18.4 sum of squares of 1E11) is
            // allowed 1E-11 of its value.
            double tol =
                std::max(a[i].unit, b[i].unit) * (1 + 1e-9) + 1e-11 * std::fabs(a[i].value);
            if (std::fabs(a[i].value - b[i].value) > tol) return "value differs";
            continue;
        }
        // A moved field: skipped when either printing overflowed its field or
        // the moved value lies beyond what a double holds (its printing then
        // cannot be the true value).
        if (a[i].stars || b[i].stars) continue;
        double big = std::ldexp(1.0, 1000), small = std::ldexp(1.0, -1000);
        if (!std::isfinite(e->value) || std::fabs(e->value) > big || e->factor > big ||
            e->factor < small || (a[i].value != 0 && std::fabs(e->value) < small))
            continue;
        double u0 = e->factor * a[i].unit, u1 = b[i].unit;
        double tol = 0.5 * (u0 + u1) + std::max(u0, u1) + 1e-11 * std::fabs(e->value);
        if (std::fabs(b[i].value - e->value) > tol) {
            std::ostringstream why;
            why << "moved field " << number << ": expected " << e->value;
            return why.str();
        }
    }
    return std::nullopt;
}

std::vector<std::string> compare_reports(const Procedure& p, const Report& a, const Report& b,
                                         const Transform& t) {
    std::vector<std::string> problems;
    auto show = [](std::size_t i, const std::string& x, const std::string& y,
                   const std::string& why) {
        std::ostringstream s;
        s << "line " << i + 1 << " (" << why << ")\n    D: |" << x << "|\n    T: |" << y << "|";
        return s.str();
    };
    std::size_t n = std::min(a.lines.size(), b.lines.size());
    std::string section;
    int plot = -1;
    bool in_grid = false;
    std::vector<std::string> grid_a, grid_b;
    std::size_t grid_first = 0;
    auto end_grid = [&] {
        if (!in_grid) return;
        in_grid = false;
        if (auto row = grid_difference(grid_a, grid_b, p.grid(t, plot))) {
            std::size_t i = grid_first + *row;
            problems.push_back(show(i, a.lines[i], b.lines[i], "character plot differs"));
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& la = a.lines[i];
        const std::string& lb = b.lines[i];
        if (la.rfind(">", 0) == 0 || la == report_file_mark) {
            end_grid();
            section.clear();
            plot = -1;
        }
        for (const std::string& s : p.sections)
            if (la.find(s) != std::string::npos) section = s;
        std::size_t bar_a = 0, bar_b = 0;
        bool ga = is_grid_row(la, bar_a), gb = is_grid_row(lb, bar_b);
        if (ga != gb) {
            end_grid();
            problems.push_back(show(i, la, lb, "a plot row against another line"));
            break;
        }
        std::string text_a = la, text_b = lb;
        if (ga) {
            if (!in_grid) {
                in_grid = true;
                ++plot;
                grid_a.clear();
                grid_b.clear();
                grid_first = i;
            }
            grid_a.push_back(la.substr(bar_a));
            grid_b.push_back(lb.substr(bar_b));
            text_a = la.substr(0, bar_a);
            text_b = lb.substr(0, bar_b);
        } else {
            end_grid();
        }
        std::vector<Field> fields;
        int first_decimals = 0;
        if (ga)
            fields = {p.grid_label(plot)};
        else
            for (const Rule& r : p.rules) {
                bool match = r.key == "#" ? numbers_only(text_a, r.fields.size())
                                          : text_a.find(r.key) != std::string::npos;
                if ((r.section.empty() || r.section == section) && match) {
                    fields = r.fields;
                    first_decimals = r.first_decimals;
                    break;
                }
            }
        std::vector<ReportToken> tokens_a = report_tokens(text_a), tokens_b = report_tokens(text_b);
        // Values that filled their fields run together ("5.00000010129985287.500000");
        // the other report's numbers, apart, end where the fields end.
        if (run_together(tokens_a) != run_together(tokens_b)) {
            bool a_apart = !run_together(tokens_a);
            std::vector<std::size_t> breaks;
            for (const ReportToken& tk : a_apart ? tokens_a : tokens_b)
                if (tk.number && !tk.stars) breaks.push_back(tk.end);
            if (a_apart)
                tokens_b = report_tokens(text_b, breaks);
            else
                tokens_a = report_tokens(text_a, breaks);
        }
        if (first_decimals > 0) {
            tokens_a = cut_first_number(tokens_a, first_decimals);
            tokens_b = cut_first_number(tokens_b, first_decimals);
        }
        if (auto why = compare_line(tokens_a, tokens_b, fields, t)) {
            problems.push_back(show(i, la, lb, *why));
            if (*why == "different tokens" || *why == "a number against a word") {
                // Lines out of step: one report took another branch.
                break;
            }
        }
    }
    end_grid();
    if (problems.empty() && a.lines.size() != b.lines.size()) {
        std::size_t i = n;
        problems.push_back(show(i, i < a.lines.size() ? a.lines[i] : "(end)",
                                i < b.lines.size() ? b.lines[i] : "(end)",
                                "reports of different length"));
    }
    return problems;
}

// ---------------------------------------------------------------------------
// Data on the binary grid

// A value on the grid of 2^-4 steps with |v| < 2^8: 2^45 + v still holds every
// bit, and v · 2^k is exact for |k| <= 600.
double grid_value(std::mt19937_64& g, double centre, double spread) {
    std::normal_distribution<double> d(centre, spread);
    double v = std::round(d(g) * 16.0) / 16.0;
    return std::clamp(v, -255.0, 255.0);
}

int uniform(std::mt19937_64& g, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(g);
}

// n distinct x on the grid, in random order.
std::vector<double> distinct_x(std::mt19937_64& g, int n, int steps_per_unit) {
    std::vector<double> x;
    std::vector<int> pool;
    for (int i = 0; i < 4 * n + 8; ++i) pool.push_back(i);
    std::shuffle(pool.begin(), pool.end(), g);
    double step = 1.0 / steps_per_unit;
    for (int i = 0; i < n; ++i) x.push_back(pool[i] * step);
    return x;
}

// ---------------------------------------------------------------------------
// The procedures

using F = Field;

std::vector<Procedure> procedures() {
    std::vector<Procedure> all;

    {  // NORMAL: two variables, so that the second table has two lines.
        Procedure p;
        p.name = "NORMAL";
        p.variables = {"V", "W"};
        p.roles = "yy";
        p.script = {"NORMAL V W"};
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 3, 40);
            double spread = std::ldexp(1.0, uniform(g, -2, 5));
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < n; ++i)
                rows.push_back(
                    {grid_value(g, 3, spread),
                     std::min(255.0, std::round(std::exp(grid_value(g, 0, 1)) * 16) / 16)});
            return rows;
        };
        all.push_back(p);
    }
    {  // DIP
        Procedure p;
        p.name = "DIP";
        p.variables = {"V"};
        p.roles = "y";
        p.script = {"DIP V"};
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 3, 80);
            bool two = uniform(g, 0, 1) == 1;
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < n; ++i) rows.push_back({grid_value(g, two && i % 2 ? 20 : 0, 4)});
            return rows;
        };
        all.push_back(p);
    }
    // LOWESS and ISOTONE: distinct x, so that the sorted order (and hence the
    // listing) is the same whatever the case order.
    {
        Procedure p;
        p.name = "LOWESS";
        p.variables = {"Y", "X"};
        p.roles = "yx";
        p.script = {"MONITOR ON", "LOWESS Y X"};
        p.shift_separate = p.scale_separate = true;
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 4, 60);
            std::vector<double> x = distinct_x(g, n, 4);
            std::vector<std::vector<double>> rows;
            for (double xi : x) rows.push_back({grid_value(g, std::sin(xi / 8) * 10, 2), xi});
            return rows;
        };
        p.rules = {{"", "Non-robust fit", {F::loc_x, F::loc_x}},
                   {"", "Robust fit", {F::loc_x, F::same, F::loc_x}},
                   {"Smoothed", "#", {F::loc_x, F::loc_y, F::loc_y}}};
        p.sections = {"Smoothed"};
        p.grid = [](const Transform& t, int) { return t.shifts() ? Grid::curve : Grid::exact; };
        p.grid_label = [](int) { return F::loc_y; };
        all.push_back(p);
    }
    // ISOTONE with and without weights on distinct x, with the MONITOR
    // listing; and with tied x (pooled to one fitted value per run), where
    // the listing's order within a run follows the case order, so only the
    // plot is compared.
    for (int variant = 0; variant < 3; ++variant) {
        const bool weighted = variant > 0, ties = variant == 2;
        Procedure p;
        p.name = ties ? "ISOTONE/W/ties" : weighted ? "ISOTONE/W" : "ISOTONE";
        p.variables = {"Y", "X", "W"};
        p.roles = "yxw";
        p.script = {ties ? "MONITOR OFF" : "MONITOR ON",
                    weighted ? "ISOTONE Y X / W" : "ISOTONE Y X"};
        p.shift_separate = p.scale_separate = true;
        p.scale_w = weighted;
        p.data = [ties](std::mt19937_64& g) {
            int n = uniform(g, 2, 50);
            std::vector<double> x = distinct_x(g, n, 2);
            if (ties)
                for (double& xi : x) xi = std::floor(xi / 4);
            std::vector<std::vector<double>> rows;
            for (double xi : x)
                rows.push_back({grid_value(g, xi / 4, 3), xi, uniform(g, 1, 64) / 16.0});
            return rows;
        };
        p.sections = {"weight"};
        p.rules = {{"weight", "#", {F::loc_x, F::loc_y, F::loc_y, F::weight}}};
        p.grid = [](const Transform& t, int) { return t.shifts() ? Grid::curve : Grid::exact; };
        p.grid_label = [](int) { return F::loc_y; };
        all.push_back(p);
    }
    for (bool zero : {false, true}) {
        // 2PHASE; and on its own, both ZERO refits of the same data (the
        // 2PHASE before them is not compared again). x has ties.
        Procedure p;
        p.name = zero ? "ZERO L/R" : "2PHASE";
        p.variables = {"Y", "X"};
        p.roles = "yx";
        p.script = {"2PHASE Y X"};
        if (zero) {
            p.script = {"2PHASE Y X", "OUTPUT Z", "ZERO R", "ZERO L"};
            p.compare_from = "ZERO R";
            p.report_file = "Z.DAT";
        }
        // 2PHASE's standard error of the change value adds MS (y^2) times a
        // ratio of slopes to MS times d^2 b^2 / S (y^4 / x^2), so it moves
        // with neither unit; ZERO's is sqrt(MS / n2).
        p.rules = {{"", "* (X -", {F::loc_y, F::slope, F::loc_x, F::loc_x}},
                   {"", ",  X", {F::loc_y, F::loc_x}},
                   {"", "One straight line", {F::square_y, F::square_y}},
                   {"", "Residual SS", {F::square_y, F::same, F::square_y}},
                   {"", "Change value", {F::loc_y, zero ? F::scale_y : F::units}},
                   {"", "Slope", {F::slope, F::slope}},
                   {"", "Change point", {F::loc_x, F::scale_x}}};
        p.shift_separate = p.scale_separate = true;
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 4, 40);
            double c = uniform(g, 10, 30), b1 = uniform(g, -8, 8) / 4.0,
                   b2 = uniform(g, -8, 8) / 4.0;
            double noise = std::ldexp(1.0, uniform(g, -4, 2));
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < n; ++i) {
                double x = uniform(g, 0, 160) / 4.0;
                double y = (x < c ? b1 : b2) * (x - c) / 4 + grid_value(g, 0, noise);
                rows.push_back({std::clamp(std::round(y * 16) / 16, -255.0, 255.0), x});
            }
            return rows;
        };
        all.push_back(p);
    }
    {  // STRUCTURE: the variance ratio ties the two units together, so x and
       // y are scaled by one power of two; each may be shifted on its own.
        Procedure p;
        p.name = "STRUCTURE";
        p.variables = {"Y", "X"};
        p.roles = "yx";
        p.script = {"STRUCTURE Y X"};
        p.sections = {"Regression of        X", "Regression of        Y", "Structural relation"};
        const std::string xy = "Regression of        X", yx = "Regression of        Y",
                          st = "Structural relation";
        p.rules = {{xy, "[(", {F::slope, F::slope}},
                   {xy, "[", {F::icept_y, F::slope}},
                   {xy, "X    =", {F::icept_x, F::inv_slope}},
                   {xy, "95% CI", {F::same, F::inv_slope, F::inv_slope}},
                   {yx, "[(", {F::inv_slope, F::inv_slope}},
                   {yx, "[", {F::icept_x, F::inv_slope}},
                   {yx, "Y    =", {F::icept_y, F::slope}},
                   {yx, "95% CI", {F::same, F::slope, F::slope}},
                   {st, "[(", {F::inv_slope, F::inv_slope}},
                   {st, "[", {F::icept_x, F::inv_slope}},
                   {st, "Y    =", {F::icept_y, F::slope}},
                   {st, "95% CI", {F::same, F::slope, F::slope}}};
        // The residual plot's horizontal position is the distance from the
        // point (0, intercept), which depends on the origin: under a shift
        // only its rows (the residuals) are compared.
        p.grid = [](const Transform& t, int plot) {
            return plot == 1 && t.shifts() ? Grid::occupancy : Grid::exact;
        };
        p.shift_separate = true;
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 3, 60);
            double b = uniform(g, -8, 8) / 4.0, noise = std::ldexp(1.0, uniform(g, -4, 3));
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < n; ++i) {
                double x = grid_value(g, 0, 8);
                rows.push_back({std::clamp(std::round((b * x + grid_value(g, 0, noise)) * 16) / 16,
                                           -255.0, 255.0),
                                x});
            }
            return rows;
        };
        all.push_back(p);
    }
    {  // COMPARE: two measurements in one unit. When every difference is the
       // same, the histogram's widened interval is at least one unit wide
       // (in the data's unit), so the data always have two differences.
        Procedure p;
        p.name = "COMPARE";
        p.variables = {"A", "B"};
        p.roles = "yy";
        p.script = {"COMPARE A B"};
        p.sections = {"Regression of", "Structural relation"};
        p.rules = {{"", "#", {F::loc_y, F::loc_y}},  // the plots' horizontal axes
                   {"", "error variance ratio", {}},    {"", "[(", {F::same, F::same}},
                   {"", "[", {F::icept, F::same}},      {"", "    =", {F::icept, F::same}},
                   {"", "mean", {F::scale_y, F::same}}, {"", "SD", {F::scale_y, F::same}},
                   {"", "SEM", {F::scale_y, F::same}}};
        // A against B share one scale; the differences do not shift.
        p.grid_label = [](int plot) { return plot % 2 == 0 ? F::loc_y : F::scale_y; };
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 2, 60);
            double noise = std::ldexp(1.0, uniform(g, -4, 3)), bias = uniform(g, -4, 4) / 4.0;
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < n; ++i) {
                double a = grid_value(g, 10, 5);
                rows.push_back({a, std::clamp(a + bias + grid_value(g, 0, noise), -254.0, 254.0)});
            }
            if (rows[0][0] - rows[0][1] == rows[1][0] - rows[1][1]) rows[1][1] += 0.5;
            return rows;
        };
        all.push_back(p);
    }
    for (int k : {3, 4}) {  // PEARSON: each variable may move on its own.
        Procedure p;
        p.name = k == 3 ? "PEARSON" : "PEARSON/4";
        p.variables = {"VA", "VB", "XC", "XD"};
        p.roles = "yyxx";
        p.script = {k == 3 ? "PEARSON VA VB XC" : "PEARSON VA VB XC XD"};
        p.sections = {"Mean", "Correlation"};
        p.rules = {{"Mean", "VA", {F::loc_y, F::scale_y}},
                   {"Mean", "VB", {F::loc_y, F::scale_y}},
                   {"Mean", "XC", {F::loc_x, F::scale_x}},
                   {"Mean", "XD", {F::loc_x, F::scale_x}}};
        p.shift_separate = p.scale_separate = true;
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 3, 60);
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < n; ++i) {
                double z = grid_value(g, 0, 4);
                rows.push_back({z + grid_value(g, 0, 2), z / 2 + grid_value(g, 1, 3),
                                grid_value(g, 0, 4) - z, z + grid_value(g, 0, 8)});
            }
            return rows;
        };
        all.push_back(p);
    }
    // PAIRED: the four analyses, chosen by which values are missing.
    for (int branch = 0; branch < 4; ++branch) {
        static const char* names[] = {"PAIRED", "PAIRED/Morrison", "PAIRED/Ekbohm",
                                      "PAIRED/two-sample"};
        Procedure p;
        p.name = names[branch];
        p.variables = {"X", "Y"};
        p.roles = "yy";
        p.script = {"PAIRED X Y"};
        if (branch == 0)
            p.rules = {{"", "mean", {F::scale_y, F::same}},
                       {"", "SD", {F::scale_y, F::same}},
                       {"", "SEM", {F::scale_y, F::same}}};
        else
            p.rules = {{"", "mean =", {F::loc_y, F::same, F::same, F::same}},
                       {"", "mean", {F::loc_y, F::loc_y}},
                       {"", "SD", {F::scale_y, F::scale_y}},
                       {"", "SEM", {F::scale_y, F::scale_y}}};
        p.data = [branch](std::mt19937_64& g) {
            int n = uniform(g, branch == 0 ? 1 : 2, 50);
            double noise = std::ldexp(1.0, uniform(g, -4, 3)), d = uniform(g, -4, 4) / 4.0;
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < n; ++i) {
                double x = grid_value(g, 0, 6);
                rows.push_back({x, std::clamp(x - d + grid_value(g, 0, noise), -255.0, 255.0)});
            }
            int extra = uniform(g, 1, 6);
            if (branch == 1)
                for (int i = 0; i < extra; ++i) rows.push_back({grid_value(g, 0, 6), M});
            if (branch == 2)
                for (int i = 0; i < extra; ++i) {
                    rows.push_back({grid_value(g, 0, 6), M});
                    rows.push_back({M, grid_value(g, 0, 6)});
                }
            if (branch == 3)
                for (std::size_t i = 0; i < rows.size(); ++i) rows[i][i % 2] = M;
            return rows;
        };
        all.push_back(p);
    }
    {  // REGRESS: POST and PRE in one unit.
        Procedure p;
        p.name = "REGRESS";
        p.variables = {"POST", "PRE"};
        p.roles = "yy";
        p.script = {"REGRESS POST PRE"};
        p.rules = {{"", "Mean", {F::loc_y, F::loc_y}},
                   {"", "Variance", {F::square_y, F::square_y}},
                   {"", "Standard deviation", {F::scale_y, F::scale_y}}};
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 2, 50);
            double noise = std::ldexp(1.0, uniform(g, -4, 3)), d = uniform(g, -4, 4) / 4.0;
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < n; ++i) {
                double pre = grid_value(g, 0, 6);
                rows.push_back(
                    {std::clamp(pre / 2 + d + grid_value(g, 0, noise), -255.0, 255.0), pre});
            }
            return rows;
        };
        all.push_back(p);
    }
    {  // JN: the grouping codes stay as they are.
        Procedure p;
        p.name = "JN";
        p.variables = {"Y", "X", "G"};
        p.roles = "yxg";
        p.script = {"JN Y X G"};
        p.rules = {{"", "Test of equal slopes", {}},
                   {"", "Carrier mean", {F::loc_x, F::loc_x}},
                   {"", "intercept", {F::icept_y, F::icept_y}},
                   {"", "slope", {F::slope, F::slope}},
                   {"", "Confidence Region", {F::same, F::loc_x, F::loc_x}}};
        p.shift_separate = p.scale_separate = true;
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 4, 50);
            double b[] = {uniform(g, -8, 8) / 4.0, uniform(g, -8, 8) / 4.0};
            double noise = std::ldexp(1.0, uniform(g, -4, 3));
            std::vector<std::vector<double>> rows;
            for (int i = 0; i < n; ++i) {
                int grp = i % 2;
                double x = grid_value(g, 0, 8);
                rows.push_back(
                    {std::clamp(std::round((b[grp] * x + grid_value(g, 0, noise)) * 16) / 16,
                                -255.0, 255.0),
                     x, grp + 1.0});
            }
            return rows;
        };
        all.push_back(p);
    }
    for (int predictors : {1, 2}) {
        Procedure p;
        p.name = predictors == 1 ? "ACE" : "ACE/2";
        p.variables = {"Y", "X", "Z"};
        p.roles = "yxx";
        p.script = {predictors == 1 ? "ACE Y X" : "ACE Y X Z"};
        // The Box-Cox sums of squares compare powers of the values, which
        // depend on the origin: compared only when the variable is scaled.
        // With two predictors the initial scaling stops on a change of the
        // coefficients below 0.001 in the predictors' own units, so the
        // predictors are only shifted; with one it makes a single sweep.
        p.sections = {"Original        Y", "Original        X", "Original        Z"};
        p.rules = {{"Original        Y", "#", {F::same, F::origin_y}, 1},
                   {"Original        X", "#", {F::same, F::origin_x}, 1},
                   {"Original        Z", "#", {F::same, F::origin_x}, 1}};
        p.shift_separate = p.scale_separate = true;
        p.positive_shifts = true;
        p.scale_x = predictors == 1;
        // A value of 1E20 or more counts as missing in the estimation: the
        // data (below 2^8) are scaled up by 2^56 at most.
        p.max_power = 56;
        // Distinct values in every variable: the smoothers take tied values
        // in the order the sort leaves them, which follows the case order.
        p.data = [](std::mt19937_64& g) {
            int n = uniform(g, 10, 60);
            std::vector<double> x = distinct_x(g, n, 8), z = distinct_x(g, n, 8);
            std::vector<std::vector<double>> rows;
            std::vector<double> used;
            for (int i = 0; i < n; ++i) {
                double y =
                    std::round((std::sqrt(x[i]) * 4 + z[i] / 4 + grid_value(g, 0, 1)) * 16) / 16;
                y = std::clamp(y, 0.0625, 200.0);
                while (std::find(used.begin(), used.end(), y) != used.end()) y += 0.0625;
                used.push_back(y);
                rows.push_back({y, x[i] + 0.125, z[i] + 0.125});
            }
            return rows;
        };
        all.push_back(p);
    }
    return all;
}

// ---------------------------------------------------------------------------
// The driver

// A procedure's name as a test name: "PAIRED/two-sample" is PAIRED_two_sample.
std::string test_name(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::vector<Transform> transforms_for(const Procedure& p, int index, std::mt19937_64& g) {
    std::vector<Transform> out;
    auto shift = [&]() {
        // Integers from 2^10 to 2^45 (so that moved fields still fit their
        // fields in some runs), one set in four exactly 2^45; either sign
        // unless the data must stay positive.
        double b = index % 4 == 0 ? std::ldexp(1.0, 45)
                                  : std::ldexp(std::uniform_real_distribution<double>(1, 2)(g),
                                               uniform(g, 10, 44));
        b = std::floor(b);
        if (!p.positive_shifts && uniform(g, 0, 1) == 1) b = -b;
        return b;
    };
    // The powers of two: the four fixed ones with a sign that alternates
    // between data sets, one drawn from -600..600, and a small one under
    // which moved fields (means, SDs) still fit their fields.
    int sign = index % 2 == 0 ? 1 : -1;
    int small = uniform(g, 1, 24) * (uniform(g, 0, 1) == 1 ? 1 : -1);
    std::vector<int> powers{60 * sign,   -300 * sign,           600 * sign,
                            -600 * sign, uniform(g, -600, 600), small};
    // With TAVRIN_INVARIANCE_EXTREME set, also to the ends of the double
    // range: the largest value near 2^1020, and the smallest (2^-4) a
    // subnormal 2^-1070, still exact. Not run by default: a computed value
    // that is itself subnormal (a fitted value, a residual) keeps only a few
    // bits, so the plot cells drawn from such values may move.
    if (std::getenv("TAVRIN_INVARIANCE_EXTREME") != nullptr) {
        powers.push_back(1012);
        powers.push_back(-1066);
    }
    {
        Transform t;
        t.name = "cases in another order";
        t.reorder = true;
        t.order_seed = g();
        out.push_back(t);
    }
    const bool has_x = p.roles.find('x') != std::string::npos;
    if (has_x && p.shift_separate) {
        Transform t;
        t.by = shift();
        t.name = "y + " + std::to_string(static_cast<long long>(t.by));
        out.push_back(t);
        Transform u;
        u.bx = shift();
        u.name = "x + " + std::to_string(static_cast<long long>(u.bx));
        out.push_back(u);
    } else {
        Transform t;
        t.by = shift();
        if (has_x) t.bx = t.by;
        t.name = "data + " + std::to_string(static_cast<long long>(t.by));
        out.push_back(t);
    }
    // Below a procedure's largest power the powers shrink in proportion.
    auto limit = [&](int k) {
        return k > p.max_power ? std::min(p.max_power, k * p.max_power / 600) : k;
    };
    for (int k0 : powers) {
        int k = limit(k0);
        Transform t;
        t.ky = k;
        if (has_x && !p.scale_separate && p.scale_x) t.kx = k;
        bool all = (has_x && !p.scale_separate) || (!has_x && p.roles.size() > 1);
        t.name = (all ? "data * 2^" : "y * 2^") + std::to_string(k);
        out.push_back(t);
        if (has_x && p.scale_separate && p.scale_x) {
            Transform u;
            u.kx = limit(std::abs(k0) > 600 ? k0 : -k0);  // the ends of the range keep their side
            u.name = "x * 2^" + std::to_string(u.kx);
            out.push_back(u);
        }
        if (p.scale_w) {
            Transform w;
            w.kw = k;
            w.name = "w * 2^" + std::to_string(k);
            out.push_back(w);
        }
    }
    // x, y (and the weights) scaled together, so that their products move by
    // the square of the power.
    if (has_x && p.scale_separate && p.scale_x) {
        Transform t;
        t.kx = t.ky = limit(600 * sign);
        if (p.scale_w) t.kw = t.ky;
        t.name = "data * 2^" + std::to_string(t.ky);
        out.push_back(t);
    }
    return out;
}

// A seed of its own for every procedure and data set (FNV-1a of the name).
std::uint64_t data_seed(std::uint64_t first, const std::string& name, int index) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return first * 1000003 + h % 100000 * 1000 + static_cast<std::uint64_t>(index);
}

// The kind of a transformation, for the counts.
std::string kind_of(const Transform& t) {
    return t.reorder ? "case order" : t.shifts() ? "shift" : "scaling";
}

// Whether a shift brings a variable's spread to within four times the band
// in which values count as without spread: a standard deviation within ten
// units of rounding of their mean. Values 1/16 apart shifted by 2^45 lie
// eight units of their last place apart, and are rightly taken to be
// constant there; such a shift is not one the statistics are invariant to.
bool shift_meets_rounding(const Procedure& p, const std::vector<std::vector<double>>& rows,
                          const Transform& t) {
    for (std::size_t j = 0; j < p.roles.size(); ++j) {
        const double shift = p.roles[j] == 'x' ? t.bx : p.roles[j] == 'y' ? t.by : 0.0;
        if (shift == 0) continue;
        double sum = 0, squares = 0;
        int count = 0;
        for (const auto& row : rows) {
            if (row[j] == M) continue;
            sum += row[j];
            ++count;
        }
        if (count < 2) continue;
        const double mean = sum / count;
        for (const auto& row : rows) {
            if (row[j] != M) squares += (row[j] - mean) * (row[j] - mean);
        }
        const double sd = std::sqrt(squares / (count - 1));
        if (sd <= 4 * 10 * std::numeric_limits<double>::epsilon() * std::fabs(mean + shift)) {
            return true;
        }
    }
    // The same for a line: points count as on it when each residual is
    // within ten units of rounding of the point's value and the line's value
    // there, so a shift that brings every residual of one variable on
    // another (within each group) to four times that is passed over too.
    const std::size_t group = p.roles.find('g');
    auto shift_of = [&](std::size_t j) { return p.roles[j] == 'x' ? t.bx : t.by; };
    for (std::size_t a = 0; a < p.roles.size(); ++a) {
        for (std::size_t b = 0; b < p.roles.size(); ++b) {
            if (a == b || (p.roles[a] != 'x' && p.roles[a] != 'y') ||
                (p.roles[b] != 'x' && p.roles[b] != 'y') || shift_of(b) == 0)
                continue;
            std::map<double, std::vector<std::pair<long double, long double>>> groups;
            for (const auto& row : rows) {
                if (row[a] == M || row[b] == M || (group != std::string::npos && row[group] == M))
                    continue;
                groups[group == std::string::npos ? 0.0 : row[group]].emplace_back(row[a], row[b]);
            }
            bool all_near = !groups.empty();
            for (const auto& [code, points] : groups) {
                long double mx = 0, my = 0, sxx = 0, sxy = 0;
                for (const auto& [x, y] : points) mx += x, my += y;
                mx /= points.size();
                my /= points.size();
                for (const auto& [x, y] : points)
                    sxx += (x - mx) * (x - mx), sxy += (x - mx) * (y - my);
                const long double slope = sxx > 0 ? sxy / sxx : 0;
                for (const auto& [x, y] : points) {
                    const long double fit = my + slope * (x - mx);
                    const long double terms = std::fabs(static_cast<double>(y + shift_of(b))) +
                                              std::fabs(static_cast<double>(fit + shift_of(b)));
                    if (std::fabs(static_cast<double>(y - fit)) >
                        4 * 10 * std::numeric_limits<double>::epsilon() * terms)
                        all_near = false;
                }
            }
            if (all_near) return true;
        }
    }
    return false;
}

class Invariance : public ::testing::TestWithParam<std::string> {};

TEST_P(Invariance, ReportsFollowShiftsScalingsAndCaseOrder) {
    const int sets = env_int("TAVRIN_INVARIANCE_SETS", 40);
    const auto first_seed = static_cast<std::uint64_t>(env_int("TAVRIN_INVARIANCE_SEED", 20231));
    const bool dump = std::getenv("TAVRIN_INVARIANCE_DUMP") != nullptr;
    const int shown_cap = env_int("TAVRIN_INVARIANCE_SHOW", 6);
    std::vector<Procedure> all = procedures();
    auto it = std::find_if(all.begin(), all.end(),
                           [](const Procedure& p) { return test_name(p.name) == GetParam(); });
    ASSERT_NE(it, all.end());
    const Procedure& p = *it;

    int shown = 0, runs = 0, disagreeing = 0, passed_over = 0;
    std::map<std::string, std::pair<int, int>> by_kind;  // disagreeing, runs
    std::ostringstream detail;
    for (int index = 0; index < sets; ++index) {
        std::uint64_t seed = data_seed(first_seed, p.name, index);
        std::mt19937_64 g(seed);
        auto rows = p.data(g);
        Report base = run_procedure(p, rows);
        if (dump && index == 0)
            for (const auto& l : base.lines) std::cout << l << "\n";
        for (const Transform& t : transforms_for(p, index, g)) {
            if (t.shifts() && shift_meets_rounding(p, rows, t)) {
                ++passed_over;
                continue;
            }
            ++runs;
            ++by_kind[kind_of(t)].second;
            std::vector<std::string> problems =
                compare_reports(p, base, run_procedure(p, transformed(p, rows, t)), t);
            if (problems.empty()) continue;
            ++disagreeing;
            ++by_kind[kind_of(t)].first;
            if (shown++ < shown_cap) {
                detail << p.name << ", data set " << index << " (seed " << seed
                       << ", n = " << rows.size() << "), " << t.name << ":\n  " << problems.front()
                       << "\n";
                if (problems.size() > 1) detail << "  " << problems[1] << "\n";
                if (problems.size() > 2)
                    detail << "  and " << problems.size() - 2 << " more lines\n";
            }
        }
    }
    std::ostringstream summary;
    summary << p.name << ": " << sets << " data sets, " << runs << " transformed runs, "
            << disagreeing << " disagreeing (";
    const char* sep = "";
    for (const auto& [kind, counts] : by_kind) {
        summary << sep << kind << " " << counts.first << " of " << counts.second;
        sep = ", ";
    }
    summary << ")";
    if (passed_over > 0)
        summary << ", " << passed_over << " shifts to the rounding of the values passed over";
    summary << "\n";
    std::cout << summary.str();
    EXPECT_EQ(disagreeing, 0) << detail.str() << summary.str();
}

std::vector<std::string> procedure_names() {
    std::vector<std::string> names;
    for (const Procedure& p : procedures()) names.push_back(test_name(p.name));
    return names;
}

INSTANTIATE_TEST_SUITE_P(Procedures, Invariance, ::testing::ValuesIn(procedure_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
}  // namespace tavrin::testing
