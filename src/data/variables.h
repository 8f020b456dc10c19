// Variable lists and the gathering of cases: the names on a command are
// found in the active file, and one pass over the file fills the work area.
#pragma once

#include <string>
#include <vector>

#include "data/active_file.h"
#include "output/screen.h"

namespace tavrin {

inline constexpr int work_area_cells = 8400;

// 8400 cells used column by column: with W columns per case the case
// capacity is C = 8400 / W, and column j holds cells (j-1)C .. jC-1.
// The cells are taken when a command first lays out its columns: a session
// that runs no procedure never holds them.
class WorkArea {
public:
    void set_columns_per_case(int columns) {
        if (cells_.empty()) cells_.assign(work_area_cells, 0.0);
        capacity_ = work_area_cells / columns;
    }
    int capacity() const { return capacity_; }
    double* column(int j) { return cells_.data() + static_cast<std::size_t>((j - 1) * capacity_); }

private:
    std::vector<double> cells_;
    int capacity_ = 0;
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
