// Variable lists and the gathering of cases: the names on a command are
// found in the active file, and one pass over the file fills the work area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/active_file.h"
#include "output/screen.h"

namespace tavrin {

// The work area of a session started without --work-area, in values.
inline constexpr std::int64_t default_work_area_cells = 8400;
// The largest work area a session may ask for: case capacities and case
// counts stay 32-bit integers (16 GB of values).
inline constexpr std::int64_t max_work_area_cells = 2'000'000'000;

// The session's work area of `cells` values, used column by column: with W
// columns per case the case capacity is C = cells / W, and column j holds
// the values of one variable (or a procedure's scratch) case by case. The
// room is taken only when a command has gathered its cases, for those cases
// alone (W columns of n values), so a session that runs no procedure, or
// runs it on a small file, holds little whatever the size asked for.
// The size of a work area as --work-area gives it: a whole number of
// values, optionally followed by K (thousands) or M (millions), from the
// default 8400 up to the largest. False, with nothing stored, otherwise.
bool parse_work_area_size(std::string_view text, std::int64_t& cells);

class WorkArea {
public:
    explicit WorkArea(std::int64_t cells = default_work_area_cells) : cells_(cells) {}

    std::int64_t cells() const { return cells_; }
    // A command's layout: its columns per case and so its case capacity.
    void set_columns_per_case(int columns);
    int columns_per_case() const { return columns_; }
    int capacity() const { return capacity_; }
    // Room for `rows` cases (at most the capacity) in every column; the
    // values held before are not kept. False when the host cannot give the
    // memory: the work area then holds nothing.
    bool take_rows(int rows);
    // More room: `rows` cases in every column, the first `kept_rows` values
    // of the first `kept_columns` columns kept. False, with the work area
    // as it was, when the host cannot give the memory.
    bool grow_rows(int rows, int kept_columns, int kept_rows);
    // The number of values in each column: a column's stride.
    int rows() const { return rows_; }
    double* column(int j) { return held_.get() + static_cast<std::size_t>(j - 1) * rows_; }

private:
    std::int64_t cells_;
    // The room taken, its values unset until a command writes them; kept
    // from one command to the next.
    std::unique_ptr<double[]> held_;
    std::size_t held_cells_ = 0;
    int columns_ = 0;
    int capacity_ = 0;
    int rows_ = 0;
};

// Positions (0-based) of the names in the active file; false after writing
// (' The name ', A12, ' does not appear in the list of variables.').
bool resolve_names(const std::vector<std::string>& words, const SystemFileHeader& header,
                   Screen& screen, std::vector<int>& positions);

// Every numeric variable in file order; false after writing the message
// for more than 256 or for none.
bool all_numeric_variables(const SystemFileHeader& header, Screen& screen,
                           std::vector<int>& positions);

enum class MissingRule {
    listwise,           // drop a case with a missing value in any listed variable
    keep,               // NORMAL, DIP, PAIRED: keep every case
    isotone_weighted,   // listwise, and drop a case whose weight (third) is 0 or below
    isotone_unweighted  // listwise, with 1.0 as every case's weight in column 3
};

// One pass over the active file into columns 1, 2, ... of the work area,
// whose capacity has been set. False after writing the failure message.
bool gather_cases(ActiveFile& active, const std::vector<int>& positions, MissingRule rule,
                  WorkArea& work, int& n, Screen& screen);

}  // namespace tavrin
