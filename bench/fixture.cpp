/*
 * Builds the benchmark data sets from fixed-seed generators and writes them out as CSV files. Each
 * set is made lazily through once<>, which keeps it in a function-local static, so every benchmark
 * and the CSV writer see identical values. Values pass through recorded(), so the text in the
 * files reads back as exactly the numbers held in memory. Run copies the first n cases of a set
 * into a WorkArea, turning NaN into missing_value. restart() repeats that copy and resets the
 * in-memory screen and report file before each timed call.
 */
#include "fixture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "data/system_file.h"

namespace tavrin::bench {

namespace {

// A NaN marks a missing value in a DataSet: write_csv_files writes it as an empty field and
// Run::restart turns it into missing_value.
constexpr double missing = std::numeric_limits<double>::quiet_NaN();

DataSet make(std::string name, std::vector<std::string> variables, int n) {
    DataSet d{std::move(name), std::move(variables), {}};
    // One column per variable, each of n zeros; cases() reads the length of column 0, so all
    // columns must stay equal in length.
    d.columns.assign(d.variables.size(), std::vector<double>(static_cast<std::size_t>(n)));
    return d;
}

// Values of a few decimals, as measurements are recorded: the CSV files stay
// short and both programs read exactly the same numbers.
double recorded(double v, double scale = 1000.0) {
    // Rounds half away from zero to 1/scale: with v = 3.14159 and scale 1000, 3141.59 rounds to
    // 3142, giving 3.142.
    return std::round(v * scale) / scale;
}

DataSet make_normal() {
    DataSet d = make("NORMAL", {"V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9", "V10"}, 763);
    std::mt19937 random(1);
    std::normal_distribution<double> normal(10, 3);
    std::uniform_real_distribution<double> uniform(0, 20);
    for (std::size_t j = 0; j < d.columns.size(); ++j) {
        for (double& v : d.columns[j]) {
            // Normal, skewed and flat variables, so that the tests' P values vary.
            double z = normal(random);
            // j % 3 chooses the kind: V1, V4, V7 and V10 are normal, V2, V5 and V8 are exp(z/6),
            // and V3, V6 and V9 are uniform on 0..20. z is drawn in every case, so the normal
            // stream advances even for the flat columns.
            v = recorded(j % 3 == 0 ? z : j % 3 == 1 ? std::exp(z / 6) : uniform(random));
        }
    }
    return d;
}

DataSet make_dip() {
    DataSet d = make("DIP", {"X"}, 1680);
    std::mt19937 random(2);
    std::normal_distribution<double> normal(10, 3);
    int i = 0;
    // Even cases get 12 added, so the cloud has two modes, near 22 and near 10.
    for (double& v : d.columns[0]) v = recorded(normal(random) + (i++ % 2 == 0 ? 12 : 0));
    return d;
}

// A noisy curve over x in random order, with a few gross outliers.
void fill_curve(std::vector<double>& y, std::vector<double>& x, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> across(0, 100);
    std::normal_distribution<double> noise(0, 2);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = recorded(across(random));
        // Cases 0, 97, 194 and so on get 40 added: 18 outliers among LOWESS's 1680 cases and 15
        // among ISOTONE's 1400. Without noise the curve runs from 10 at x = 0 to 30 at x = 100.
        y[i] = recorded(10 + 0.002 * x[i] * x[i] + noise(random) + (i % 97 == 0 ? 40 : 0));
    }
}

DataSet make_lowess() {
    DataSet d = make("LOWESS", {"Y", "X"}, 1680);
    fill_curve(d.columns[0], d.columns[1], 3);
    return d;
}

DataSet make_isotone() {
    DataSet d = make("ISOTONE", {"Y", "X", "W"}, 1400);
    fill_curve(d.columns[0], d.columns[1], 5);
    std::mt19937 random(4);
    std::uniform_int_distribution<int> weight(1, 5);
    // Integer weights from 1 to 5, stored as doubles.
    for (double& w : d.columns[2]) w = weight(random);
    return d;
}

// A noisy broken line in random order.
DataSet make_two_phase() {
    DataSet d = make("TWOPHASE", {"Y", "X"}, 4200);
    std::mt19937 random(13);
    std::uniform_real_distribution<double> position(0, 100);
    std::normal_distribution<double> noise(0, 2);
    for (std::size_t i = 0; i < d.columns[0].size(); ++i) {
        double x = recorded(position(random));
        d.columns[1][i] = x;
        // Both pieces give 20 at x = 40, so the line bends without a jump, then falls to 8 at x =
        // 100.
        d.columns[0][i] = recorded((x < 40 ? 0.5 * x : 20 - 0.2 * (x - 40)) + noise(random));
    }
    return d;
}

// Two measurements of one quantity, each with its own error.
DataSet make_methods() {
    DataSet d = make("METHODS", {"NEW", "OLD"}, 2100);
    std::mt19937 random(1);
    std::normal_distribution<double> truth(100, 15);
    std::normal_distribution<double> error(0, 4);
    for (std::size_t i = 0; i < d.columns[0].size(); ++i) {
        double t = truth(random);
        // Scale 100 keeps two decimals; OLD is a biased linear function of the same true value,
        // with independent error.
        d.columns[0][i] = recorded(t + error(random), 100);
        d.columns[1][i] = recorded(0.9 * t + 12 + error(random), 100);
    }
    return d;
}

DataSet make_pearson() {
    DataSet d = make("PEARSON", {"V1", "V2", "V3", "V4"}, 2100);
    std::mt19937 random(3);
    std::normal_distribution<double> normal(0, 1);
    for (std::size_t i = 0; i < d.columns[0].size(); ++i) {
        double common = normal(random);
        for (std::size_t j = 0; j < 4; ++j) {
            // Every column shares `common` with a loading of 0.3 (j + 1), from 0.3 for V1 to 1.2
            // for V4, so the later pairs correlate more strongly.
            d.columns[j][i] =
                recorded(50 + 10 * (0.3 * static_cast<double>(j + 1) * common + normal(random)));
        }
    }
    return d;
}

// Every seventh case lacks X and every tenth lacks Y.
DataSet make_paired() {
    DataSet d = make("PAIRED", {"X", "Y"}, 4200);
    std::mt19937 random(4);
    std::normal_distribution<double> normal(50, 10);
    for (std::size_t i = 0; i < d.columns[0].size(); ++i) {
        double x = recorded(normal(random));
        double y = recorded(0.6 * x + 0.8 * normal(random));
        // y is computed before x is blanked, so the relation holds wherever both are present. Of
        // the 4200 cases, 600 lack X, 420 lack Y, and the 60 with i % 70 == 45 lack both.
        d.columns[0][i] = i % 7 == 3 ? missing : x;
        d.columns[1][i] = i % 10 == 5 ? missing : y;
    }
    return d;
}

DataSet make_regress() {
    DataSet d = make("REGRESS", {"POST", "PRE"}, 4200);
    std::mt19937 random(3);
    std::normal_distribution<double> normal(100, 15);
    for (std::size_t i = 0; i < d.columns[0].size(); ++i) {
        double pre = recorded(normal(random));
        d.columns[1][i] = pre;
        // With PRE's mean of 100, POST averages 0.6·100 + 0.4·100 + 2 = 102.
        d.columns[0][i] = recorded(0.6 * pre + 0.4 * normal(random) + 2);
    }
    return d;
}

// Two groups whose lines cross inside the range of the carrier.
DataSet make_jn() {
    DataSet d = make("JN", {"SCORE", "HOURS", "METHOD"}, 2800);
    std::mt19937 random(5);
    std::normal_distribution<double> normal(0, 1);
    for (std::size_t i = 0; i < d.columns[0].size(); ++i) {
        // The group comes from one raw engine output, which also advances the stream used by
        // `normal`.
        double g = random() % 2 ? 1.0 : 2.0;
        double x = recorded(5 + 2 * normal(random));
        d.columns[2][i] = g;
        d.columns[1][i] = x;
        // 10 + 1.9x equals 17 + 0.9x at x = 7, one standard deviation above HOURS's mean of 5, so
        // the lines cross inside the data.
        d.columns[0][i] = recorded((g == 1.0 ? 10 + 1.9 * x : 17 + 0.9 * x) + 2 * normal(random));
    }
    return d;
}

// Y, all positive, from smooth functions of the predictors and noise.
DataSet make_ace(int p, int n) {
    std::vector<std::string> names{"Y"};
    for (int i = 1; i <= p; ++i) names.push_back("X" + std::to_string(i));
    DataSet d = make(p == 1 ? "ACE1" : "ACE" + std::to_string(p), names, n);
    // The seed is p, so ACE1 and ACE10 come from different streams. Column i holds Xi and column 0
    // holds Y, which is kept to four decimals.
    std::mt19937 random(static_cast<unsigned>(p));
    std::uniform_real_distribution<double> unit(0.5, 3.0);
    std::normal_distribution<double> noise(0.0, 0.2);
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
        double sum = 0.0;
        for (int i = 1; i <= p; ++i) {
            double x = recorded(unit(random));
            d.columns[static_cast<std::size_t>(i)][j] = x;
            sum += std::sin(i * x);
        }
        d.columns[0][j] = recorded(std::exp(sum / p + noise(random)), 10000);
    }
    return d;
}

DataSet make_ace_1() {
    return make_ace(1, 442);
}
DataSet make_ace_10() {
    return make_ace(10, 200);
}

// Each data set is made on first use and then kept.
template <DataSet (*make_data)()>
const DataSet& once() {
    // Each instantiation has its own static, built on first call and thread-safe under C++11, so
    // the returned reference stays valid for the whole program.
    static const DataSet d = make_data();
    return d;
}

}  // namespace

std::string DataSet::stored_name(int j) const {
    const std::string& v = variables[static_cast<std::size_t>(j)];
    // The name needs at most 8 characters, which every variable here keeps; "V10" gives 5 spaces,
    // then V10, then 4 spaces, 12 characters in all.
    return std::string(8 - v.size(), ' ') + v + "    ";
}

std::vector<std::string> DataSet::stored_names() const {
    std::vector<std::string> names;
    for (int j = 0; j < static_cast<int>(variables.size()); ++j) names.push_back(stored_name(j));
    return names;
}

const DataSet& normal_data() {
    return once<make_normal>();
}
const DataSet& dip_data() {
    return once<make_dip>();
}
const DataSet& lowess_data() {
    return once<make_lowess>();
}
const DataSet& isotone_data() {
    return once<make_isotone>();
}
const DataSet& two_phase_data() {
    return once<make_two_phase>();
}
const DataSet& methods_data() {
    return once<make_methods>();
}
const DataSet& pearson_data() {
    return once<make_pearson>();
}
const DataSet& paired_data() {
    return once<make_paired>();
}
const DataSet& regress_data() {
    return once<make_regress>();
}
const DataSet& jn_data() {
    return once<make_jn>();
}
const DataSet& ace1_data() {
    return once<make_ace_1>();
}
const DataSet& ace10_data() {
    return once<make_ace_10>();
}

std::vector<const DataSet*> all_data_sets() {
    // This order is the order in which write_csv_files writes the files.
    return {&normal_data(),    &dip_data(),     &lowess_data(),  &isotone_data(),
            &two_phase_data(), &methods_data(), &pearson_data(), &paired_data(),
            &regress_data(),   &jn_data(),      &ace1_data(),    &ace10_data()};
}

bool write_csv_files(const std::string& directory, std::string& error) {
    for (const DataSet* d : all_data_sets()) {
        const std::string path = directory + "/" + d->name + ".csv";
        // Binary mode keeps '\n' untranslated, so every platform writes the same bytes.
        std::ofstream file(path, std::ios::binary);
        std::string text;
        for (std::size_t j = 0; j < d->variables.size(); ++j) {
            text += (j > 0 ? "," : "") + d->variables[j];
        }
        text += '\n';
        for (int i = 0; i < d->cases(); ++i) {
            for (std::size_t j = 0; j < d->columns.size(); ++j) {
                if (j > 0) text += ',';
                double v = d->columns[j][static_cast<std::size_t>(i)];
                // The comma is already written, so a missing value leaves an empty field; a case
                // lacking only Y reads "61.2," for example.
                if (std::isnan(v)) continue;
                char buffer[32];
                // to_chars with no format gives the shortest text that reads back as the same
                // double, and 32 bytes hold any such text.
                auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
                text.append(buffer, end);
            }
            text += '\n';
        }
        // The whole file is built as text first, and one stream check covers both opening and
        // writing.
        file << text;
        if (!file.good()) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

Run::Run(const DataSet& data, int columns_per_case, int n)
    : out({}, true),
      data_(data),
      columns_(columns_per_case),
      n_(n > 0 ? n : data.cases()),
      names_(data.stored_names()) {
    work.set_columns_per_case(columns_per_case);
    // A data set larger than the work area's capacity for these columns per case is cut to its
    // first capacity cases.
    if (n_ > work.capacity()) n_ = work.capacity();
    work.take_rows(n_);
    results_.resize(3 * static_cast<std::size_t>(n_));
    // Filling here lets a benchmark use column() before timing, for a sort or an untimed fit.
    restart();
}

void Run::restart() {
    out.console.clear_screen();
    out.unit.use_file(out.files.open_write("REPORT.DAT"));
    // Only the columns the command has room for.
    const auto columns = std::min(data_.columns.size(), static_cast<std::size_t>(columns_));
    for (std::size_t j = 0; j < columns; ++j) {
        const double* from = data_.columns[j].data();
        double* to = work.column(static_cast<int>(j) + 1);
        for (int i = 0; i < n_; ++i) to[i] = std::isnan(from[i]) ? missing_value : from[i];
    }
}

}  // namespace tavrin::bench
