// Every procedure on data sets where numbers cannot be computed: one case,
// two cases, equal values, one huge value among ordinary ones, variables
// that are multiples of one another. This program is built with the layout
// engine that stops at any number no report may show (a value that is not
// finite, a P value outside [0, 1]); here each report must simply finish.
#include <gtest/gtest.h>

#include <regex>

#include "session_harness.h"

namespace tavrin::testing {
namespace {

struct DataSet {
    const char* what;
    std::vector<std::vector<double>> rows;  // A, B, C, D, G
};

std::vector<DataSet> data_sets() {
    std::vector<DataSet> sets;
    sets.push_back({"one case", {{1, 2, 3, 4, 1}}});
    sets.push_back({"two cases", {{1, 2, 3, 4, 1}, {2, 3, 1, 5, 2}}});
    DataSet equal{"all values equal", {}};
    for (int i = 0; i < 12; ++i) equal.rows.push_back({0.1, 0.1, 0.1, 0.1, 1.0 + i % 2});
    sets.push_back(equal);
    DataSet huge{"one value 1E300 among ordinary ones", {}};
    for (int i = 0; i < 12; ++i) {
        const double v = i * 1.5 - 3;
        huge.rows.push_back(
            {i == 5 ? 1e300 : v, v * v, 7.0 - i, i % 3 == 0 ? 1e300 : 1.0 * i, 1.0 + i % 2});
    }
    sets.push_back(huge);
    DataSet multiples{"variables that are multiples of one another", {}};
    for (int i = 0; i < 12; ++i) {
        const double a = 0.1 * (i + 1);
        multiples.rows.push_back({a, 2 * a, 3 * a, a + 1, 1.0 + i % 2});
    }
    sets.push_back(multiples);
    // Squares and products of these overflow, or vanish.
    for (double scale : {1e200, 1e-200}) {
        DataSet extreme{scale > 1 ? "values near 1E200" : "values near 1E-200", {}};
        for (int i = 0; i < 12; ++i) {
            const double a = scale * (i + 1 + (i % 3) * 0.5);
            extreme.rows.push_back({a, scale * (i % 5 + 1), -a * 3, scale * (12 - i), 1.0 + i % 2});
        }
        sets.push_back(extreme);
    }
    // Near the ends of the double range: sums and squares overflow or
    // underflow unless the procedure works in scaled units; a set that
    // mixes both ends spans more than the range itself.
    for (double scale : {1.3e308, -1.3e308, 4e-318}) {
        DataSet edge{scale > 1   ? "values near 1.3E308"
                     : scale < 0 ? "values near -1.3E308"
                                 : "subnormal values",
                     {}};
        for (int i = 0; i < 12; ++i) {
            const double u = (i % 5 + 1) / 5.0, v = ((i * 7) % 11 + 1) / 11.0;
            edge.rows.push_back(
                {scale * u, scale * v, scale * (1 - u * v), scale * (i % 2 ? u : v), 1.0 + i % 2});
        }
        sets.push_back(edge);
    }
    DataSet mixed{"values near 1E-310 and 1.5E308 together", {}};
    for (int i = 0; i < 12; ++i) {
        const double big = 1.5e308 * ((i % 4) + 1) / 4, tiny = 1e-310 * (i % 3 + 1);
        mixed.rows.push_back(
            {i % 2 ? big : tiny, i % 3 ? tiny : big, -big / 2, tiny * (i + 1), 1.0 + i % 2});
    }
    sets.push_back(mixed);
    DataSet constant_groups{"groups whose carrier is constant", {}};
    for (int i = 0; i < 12; ++i) {
        constant_groups.rows.push_back({1.0 * i, 5.0, 1.0 * (i % 4), -1.0 * i, 1.0 + i % 2});
    }
    sets.push_back(constant_groups);
    return sets;
}

const std::vector<std::string> commands = {
    "NORMAL",          "DIP",         "LOWESS A B",    "NSTEPS 0",      "LOWESS B A",
    "NSTEPS 2",        "ISOTONE A B", "ISOTONE A B C", "2PHASE A B",    "ZERO L",
    "ZERO R",          "2PHASE B C",  "ZERO R",        "STRUCTURE A B", "VARRATIO 1E-6",
    "STRUCTURE B A",   "VARRATIO 1",  "COMPARE A B",   "COMPARE A C",   "PEARSON A B C",
    "PEARSON A B C D", "PAIRED A B",  "PAIRED C D",    "REGRESS A B",   "REGRESS B A",
    "JN A B G",        "JN D C G",    "SIZE 0.99",     "JN A B G",      "SIZE 0.95",
    "ACE A B",         "ACE A B C D", "TRANSFORM M",   "ESTIMATE",      "TRANSFORM Y",
    "ESTIMATE",
};

// The commands typed one by one, each followed by empty lines for the
// pauses of reports on the screen (an empty line at the prompt is nothing).
std::vector<std::string> script(bool to_file) {
    std::vector<std::string> lines = {"USE D", "MONITOR ON"};
    if (to_file) lines.push_back("OUTPUT R");
    for (bool logged : {false, true}) {
        lines.push_back(logged ? "LN ON" : "LN OFF");
        for (const std::string& command : commands) {
            lines.push_back(command);
            if (!to_file) lines.insert(lines.end(), 6, "");
        }
    }
    lines.push_back("MONITOR OFF");
    return lines;
}

TEST(DegenerateData, EveryReportShowsOnlyNumbersThatCanBeShown) {
    const std::regex not_a_number("(^|[^A-Za-z])(nan|inf)([^A-Za-z]|$)", std::regex::icase);
    for (const DataSet& set : data_sets()) {
        for (bool to_file : {true, false}) {
            SessionRun session;
            session.put_data("D.SYS", {"A", "B", "C", "D", "G"}, set.rows);
            const std::string shown = session.transcript(script(to_file));
            const std::string report = session.host.files.get("R.DAT");
            EXPECT_NE(shown.find("The MONITOR is OFF."), std::string::npos) << set.what << "\n"
                                                                            << shown;
            EXPECT_FALSE(std::regex_search(shown, not_a_number)) << set.what << "\n" << shown;
            EXPECT_FALSE(std::regex_search(report, not_a_number)) << set.what << "\n" << report;
            // Procedures that end without their result are told on standard
            // error, and the piped session's status says so.
            EXPECT_EQ(session.status, session.host.console.errors().empty() ? 0 : 1) << set.what;
        }
    }
}

}  // namespace
}  // namespace tavrin::testing
