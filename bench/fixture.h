// What every benchmark shares: the data sets of the procedures at their
// case capacities, the work area filled as gathering fills it, and a report
// written into memory (the screen and a report file, as with OUTPUT to a
// file: character plots, no pauses, no terminal).
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "../tests/memory_report.h"
#include "data/variables.h"

namespace tavrin::bench {

// A data set as a CSV file holds it: named columns of equal length, NaN for
// a missing value.
struct DataSet {
    std::string name;  // the file name without extension, as USE takes it
    std::vector<std::string> variables;
    std::vector<std::vector<double>> columns;

    int cases() const { return columns.empty() ? 0 : static_cast<int>(columns[0].size()); }
    // Variable j (0-based) as a system file stores it: the name right-aligned
    // so that it ends in column 8 of 12.
    std::string stored_name(int j) const;
    std::vector<std::string> stored_names() const;
};

// The data sets, made once from fixed seeds. Capacities: NORMAL 10 x 763,
// DIP and LOWESS 1680, ISOTONE 1400 (weighted), 2PHASE 4200, STRUCTURE and
// COMPARE 2100, PEARSON 4 x 2100, PAIRED 4200 with both kinds of incomplete
// case, REGRESS 4200, JN 2800, ACE 442 cases of 1 predictor and 200 of 10.
const DataSet& normal_data();
const DataSet& dip_data();
const DataSet& lowess_data();
const DataSet& isotone_data();
const DataSet& two_phase_data();
const DataSet& methods_data();  // STRUCTURE and COMPARE
const DataSet& pearson_data();
const DataSet& paired_data();
const DataSet& regress_data();
const DataSet& jn_data();
const DataSet& ace1_data();   // 1 predictor
const DataSet& ace10_data();  // 10 predictors
std::vector<const DataSet*> all_data_sets();

// Writes every data set as <DIR>/<NAME>.csv (a header row of names, the
// shortest text that reads back as the same 64-bit real, empty for missing).
// False with `error` set when a file cannot be written.
bool write_csv_files(const std::string& directory, std::string& error);

// One benchmark's state: the work area with the command's columns per case,
// the report in memory, and the first n cases of a data set.
class Run {
public:
    Run(const DataSet& data, int columns_per_case, int n = 0);

    // Before each timed call: the screen and the report file emptied and
    // the data columns filled again, as the gathering of a command does.
    void restart();

    double* column(int j) { return work.column(j); }
    int cases() const { return n_; }
    const std::vector<std::string>& names() const { return names_; }
    const std::string& name(int j) const { return names_[static_cast<std::size_t>(j)]; }
    // Space beside the work area for three values per case (the derived
    // variables of REGRESS).
    double* results() { return results_.data(); }

    testing::MemoryReport out;
    WorkArea work;

private:
    const DataSet& data_;
    int columns_;
    int n_;
    std::vector<std::string> names_;
    std::vector<double> results_;
};

// Times `procedure(run)` on a fresh start of the data each time.
template <typename Procedure>
void time_procedure(benchmark::State& state, Run& run, Procedure procedure) {
    for (auto _ : state) {
        run.restart();
        procedure(run);
    }
    state.SetItemsProcessed(state.iterations() * run.cases());
    state.counters["n"] = run.cases();
}

}  // namespace tavrin::bench
