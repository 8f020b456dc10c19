#include "data/variables.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

namespace tavrin {

bool resolve_names(const std::vector<std::string>& words, const SystemFileHeader& header,
                   Screen& screen, std::vector<int>& positions) {
    static const Layout not_found(
        "(' The name ', A12, ' does not appear in the list of variables.')");
    positions.clear();
    for (const std::string& word : words) {
        int found = -1;
        for (std::size_t i = 0; i < header.names.size(); ++i) {
            if (header.names[i] == word) {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found < 0) {
            screen.write(not_found, {word});
            return false;
        }
        positions.push_back(found);
    }
    return true;
}

bool all_numeric_variables(const SystemFileHeader& header, Screen& screen,
                           std::vector<int>& positions) {
    static const Layout too_many("(' Too many variables.  There is a limit of', I3)");
    static const Layout none("(' There are no numerical variables in the active file.')");
    positions.clear();
    for (std::size_t i = 0; i < header.names.size(); ++i) {
        if (!is_text_name(header.names[i])) positions.push_back(static_cast<int>(i));
    }
    if (positions.size() > static_cast<std::size_t>(max_variables)) {
        screen.write(too_many, {max_variables});
        return false;
    }
    if (positions.empty()) {
        screen.write(none);
        return false;
    }
    return true;
}

bool parse_work_area_size(std::string_view text, std::int64_t& cells) {
    std::int64_t unit = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) unit = 1'000;
    if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) unit = 1'000'000;
    if (unit != 1) text.remove_suffix(1);
    if (text.empty() || text.size() > 10) return false;
    std::int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    const std::int64_t size = number * unit;
    if (size < default_work_area_cells || size > max_work_area_cells) return false;
    cells = size;
    return true;
}

void WorkArea::set_columns_per_case(int columns) {
    columns_ = columns;
    capacity_ = static_cast<int>(std::min<std::int64_t>(cells_ / columns, max_work_area_cells));
    rows_ = 0;
}

bool WorkArea::take_rows(int rows) {
    const std::size_t needed = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows);
    if (held_cells_ < needed) {
        // What an earlier command held goes back first: the two are never
        // held at once.
        held_.reset();
        held_cells_ = 0;
        held_.reset(new (std::nothrow) double[needed]);
        if (!held_) {
            rows_ = 0;
            return false;
        }
        held_cells_ = needed;
    }
    rows_ = rows;
    return true;
}

bool WorkArea::grow_rows(int rows, int kept_columns, int kept_rows) {
    const std::size_t needed = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows);
    std::unique_ptr<double[]> more(new (std::nothrow) double[needed]);
    if (!more) return false;
    for (int j = 0; j < kept_columns; ++j) {
        std::copy_n(column(j + 1), kept_rows, more.get() + static_cast<std::size_t>(j) * rows);
    }
    held_ = std::move(more);
    held_cells_ = needed;
    rows_ = rows;
    return true;
}

namespace {

// A work area of `cells` values as the option that asks for it is written:
// whole millions (M) or thousands (K), rounded up.
std::string work_area_option(std::int64_t cells) {
    if (cells >= 1'000'000) return std::to_string((cells + 999'999) / 1'000'000) + "M";
    return std::to_string((cells + 999) / 1'000) + "K";
}

// The line after " Data set too large.": the work area the command needs
// for the cases of this file, and how to start TAVRIN with it.
void write_needed_work_area(Screen& screen, std::int64_t cases, int columns_per_case) {
    static const Layout needed(
        "(' It needs a work area of ', A, ' values: start TAVRIN with', "
        "' --work-area ', A, '.')");
    static const Layout beyond(
        "(' It needs a work area of ', A, ' values, more than TAVRIN', "
        "' can take (', A, ').')");
    const std::int64_t cells = cases * columns_per_case;
    if (cells > max_work_area_cells) {
        screen.write_hint(beyond, {std::to_string(cells), work_area_option(max_work_area_cells)});
    } else {
        screen.write_hint(needed, {std::to_string(cells), work_area_option(cells)});
    }
}

}  // namespace

bool gather_cases(ActiveFile& active, const std::vector<int>& positions, MissingRule rule,
                  WorkArea& work, int& n, Screen& screen) {
    static const Layout too_large("(' Data set too large.')");
    static const Layout empty("(' Data set empty or all cases contain missing values.')");
    static const Layout no_memory(
        "(' There is not enough memory for a work area of ', A, ' values.')");
    n = 0;
    if (!active.is_open()) {
        write_no_active_file(screen);
        return false;
    }
    // Every pass reads the file as it now stands on disk.
    SystemFileHeader header;
    std::unique_ptr<SystemFileReader> reader = open_pass(active, header, screen);
    if (!reader) return false;
    // The names were found in the header USE read; a file rewritten since
    // with other variables in those places cannot be read for them.
    for (int p : positions) {
        if (p >= header.variables || header.names[static_cast<std::size_t>(p)] !=
                                         active.header.names[static_cast<std::size_t>(p)]) {
            write_damaged_file(screen);
            return false;
        }
    }
    const int capacity = work.capacity();
    const auto k = positions.size();
    // The work area is taken for as many cases as the file can hold (or the
    // capacity, if less), and grows should the file hold more after all (one
    // written to while it is read). Past the capacity the cases are only
    // counted, for the size the message names.
    const std::int64_t most = reader->most_cases(header);
    int rows = static_cast<int>(std::min<std::int64_t>(capacity, most > 0 ? most : 1024));
    rows = std::max(rows, 1);
    auto no_room = [&](std::int64_t cases) {
        const std::int64_t cells = static_cast<std::int64_t>(work.columns_per_case()) * cases;
        screen.write(no_memory, {std::to_string(cells)});
        n = 0;
        return false;
    };
    if (!work.take_rows(rows)) return no_room(rows);
    std::int64_t count = 0;
    std::vector<double> values(k);
    while (reader->read_numbers(header, positions, values.data())) {
        // A value that is not a number (NaN, infinite) cannot be data: it is
        // taken as a missing value, as tavrin-data writes it out.
        for (double& v : values) {
            if (!std::isfinite(v)) v = missing_value;
        }
        bool keep = true;
        if (rule != MissingRule::keep) {
            for (double v : values) {
                if (v == missing_value) keep = false;
            }
        }
        if (keep && rule == MissingRule::isotone_weighted && k >= 3 && values[2] <= 0.0) {
            keep = false;
        }
        if (!keep) continue;
        if (++count > capacity) continue;
        if (count > work.rows()) {
            const int more = static_cast<int>(std::min<std::int64_t>(capacity, 2 * count));
            if (!work.grow_rows(more, static_cast<int>(k), static_cast<int>(count - 1))) {
                return no_room(more);
            }
        }
        for (std::size_t j = 0; j < k; ++j) {
            work.column(static_cast<int>(j) + 1)[count - 1] = values[j];
        }
    }
    if (count > capacity) {
        screen.write(too_large);
        write_needed_work_area(screen, count, work.columns_per_case());
        return false;
    }
    if (count == 0) {
        screen.write(empty);
        return false;
    }
    n = static_cast<int>(count);
    if (rule == MissingRule::isotone_unweighted) std::fill_n(work.column(3), n, 1.0);
    return true;
}

}  // namespace tavrin
