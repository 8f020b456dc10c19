#include "data/variables.h"

#include <cmath>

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

bool gather_cases(ActiveFile& active, const std::vector<int>& positions, MissingRule rule,
                  WorkArea& work, int& n, Screen& screen) {
    static const Layout too_large("(' Data set too large.')");
    static const Layout empty("(' Data set empty or all cases contain missing values.')");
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
    CaseValues values;
    while (reader->read_case(header, values)) {
        // A value that is not a number (NaN, infinite) cannot be data: it is
        // taken as a missing value, as tavrin-data writes it out.
        for (int p : positions) {
            double& v = values.values[static_cast<std::size_t>(p)];
            if (!std::isfinite(v)) v = missing_value;
        }
        bool keep = true;
        if (rule != MissingRule::keep) {
            for (int p : positions) {
                if (values.values[static_cast<std::size_t>(p)] == missing_value) keep = false;
            }
        }
        if (keep && rule == MissingRule::isotone_weighted && k >= 3 &&
            values.values[static_cast<std::size_t>(positions[2])] <= 0.0) {
            keep = false;
        }
        if (!keep) continue;
        if (++n > capacity) {
            screen.write(too_large);
            n = 0;
            return false;
        }
        for (std::size_t j = 0; j < k; ++j) {
            work.column(static_cast<int>(j) + 1)[n - 1] =
                values.values[static_cast<std::size_t>(positions[j])];
        }
        if (rule == MissingRule::isotone_unweighted) work.column(3)[n - 1] = 1.0;
    }
    if (n == 0) {
        screen.write(empty);
        return false;
    }
    return true;
}

}  // namespace tavrin
