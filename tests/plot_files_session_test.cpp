// The plots saved as SVG files beside the report file, from the commands:
// which commands write them, their names and numbering for each OUTPUT, a
// failed write, and the report file left exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plots/plot_test_support.h"
#include "session_harness.h"
#include "sysfile_harness.h"

namespace tavrin::testing {
namespace {

using fakes::lines_of;

// The screen lines about plot files, in order.
std::vector<std::string> plot_messages(const std::string& screen) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(screen)) {
        if (line.find("Plot ") == 0) found.push_back(line);
    }
    return found;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The texts of a figure's part (its group id), in order.
std::vector<std::string> texts_of(const std::string& svg, const std::string& part) {
    std::vector<std::string> found;
    const std::size_t start = svg.find("<g id=\"" + part + "\"");
    if (start == std::string::npos) return found;
    const std::size_t end = std::min(svg.find("<g id=", start + 1), svg.find("</svg>", start));
    for (std::size_t at = svg.find("<text", start); at < end; at = svg.find("<text", at + 1)) {
        const std::size_t from = svg.find('>', at) + 1;
        found.push_back(svg.substr(from, svg.find("</text>", from) - from));
    }
    return found;
}

// Twelve cases of a curved relation.
void put_curve(SessionRun& session) {
    std::vector<std::vector<double>> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back({double(i), 0.1 * i * i + (i % 3) * 0.7});
    session.put_data("XY.SYS", {"X", "Y"}, rows);
}

// The acceptance session on the example iris file: each plotting command's
// graphics plots as files, in order, while the report file is byte for byte
// the one the program wrote before it saved plots (tests/fixtures, made by
// the same commands).
TEST(PlotFilesSession, EveryPlotOfTheReportIsSavedAndTheReportIsUnchanged) {
    const std::string iris = read_file(TAVRIN_SOURCE_DIR "/examples/IRIS.SYS");
    const std::string before = read_file(TAVRIN_SOURCE_DIR "/tests/fixtures/iris_plots_report.dat");
    ASSERT_FALSE(iris.empty());
    ASSERT_FALSE(before.empty());
    SessionRun session;
    session.host.files.put("IRIS.SYS", iris);
    const std::vector<std::string> script = {"OUTPUT RUN",
                                             "USE IRIS",
                                             "LOWESS PETALLEN SEPALLEN",
                                             "ISOTONE PETALLEN SEPALLEN",
                                             "2PHASE PETALLEN SEPALLEN",
                                             "ZERO R",
                                             "STRUCTURE PETALLEN SEPALLEN",
                                             "COMPARE PETALLEN SEPALLEN"};
    const std::string screen = session.transcript(script);

    EXPECT_TRUE(session.host.files.get("RUN.DAT") == before) << "the report file has changed";
    // LOWESS, ISOTONE, 2PHASE, ZERO; STRUCTURE's scatter and residual
    // plots; COMPARE's two plots.
    std::vector<std::string> saved;
    for (int k = 1; k <= 8; ++k) {
        const std::string name = "RUN-" + std::to_string(k) + ".SVG";
        EXPECT_TRUE(session.host.files.has(name)) << name;
        saved.push_back("Plot saved as " + name);
    }
    EXPECT_FALSE(session.host.files.has("RUN-9.SVG"));
    EXPECT_EQ(plot_messages(screen), saved);
    // Each after its own command's report.
    for (auto [command, k] :
         {std::pair{"ISOTONE", 1}, {"2PHASE", 2}, {"ZERO", 3}, {"STRUCTURE", 4}, {"COMPARE", 6}}) {
        EXPECT_LT(screen.find(saved[static_cast<std::size_t>(k - 1)]),
                  screen.find(std::string(">") + command))
            << command;
    }
    // 150 flowers: a circle for each of the 123 different pairs of sepal and
    // petal length (tied flowers share one spot of the figure) and a curve
    // through the fitted values at the 35 different sepal lengths (tied
    // lengths share a fitted value); the
    // axes run over whole steps of 1 beyond the data (sepal lengths 4.3 to
    // 7.9 cm, petal lengths and their fit 1 to 6.9 cm), each axis titled
    // with its variable; the heading naming the fit, and the window's
    // title line of the names as words.
    const std::string lowess = session.host.files.get("RUN-1.SVG");
    EXPECT_EQ(count(lowess, "<circle "), 123);
    EXPECT_EQ(count(lowess, "<polyline "), 1);
    const std::size_t points = lowess.find("points=\"");
    EXPECT_EQ(count(lowess.substr(points, lowess.find("\"/>", points) - points), ","), 35);
    EXPECT_EQ(texts_of(lowess, "x-axis"),
              (std::vector<std::string>{"4", "5", "6", "7", "8", "SEPALLEN"}));
    EXPECT_EQ(texts_of(lowess, "y-axis"),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "PETALLEN"}));
    EXPECT_EQ(texts_of(lowess, "title"),
              (std::vector<std::string>{"LOWESS, robust fit (2 iterations), f = 0.5",
                                        "Y: PETALLEN vs X: SEPALLEN"}));
    // ISOTONE, 2PHASE and ZERO R told apart by their headings.
    EXPECT_EQ(texts_of(session.host.files.get("RUN-2.SVG"), "title").front(),
              "ISOTONE: isotonic regression");
    EXPECT_EQ(texts_of(session.host.files.get("RUN-3.SVG"), "title").front().substr(0, 30),
              "2PHASE: two lines meeting at t");
    EXPECT_EQ(texts_of(session.host.files.get("RUN-4.SVG"), "title").front().substr(0, 25),
              "ZERO R: slope 0 right of ");
    // COMPARE's differences, PETALLEN minus SEPALLEN, with the limits of
    // agreement.
    const std::string differences = session.host.files.get("RUN-8.SVG");
    EXPECT_EQ(texts_of(differences, "y-axis").back(), "Difference PETALLEN - SEPALLEN");
    EXPECT_EQ(texts_of(differences, "title").front(),
              "COMPARE: PETALLEN - SEPALLEN, limits of agreement");
    EXPECT_EQ(texts_of(differences, "x-axis").back(), "Mean of PETALLEN and SEPALLEN");
    EXPECT_EQ(count(differences, "limit of agreement\" stroke-width=\"1\" stroke-dasharray"), 2);
    // STRUCTURE's scatter: the flowers and the structural line, one polyline.
    const std::string scatter = session.host.files.get("RUN-5.SVG");
    EXPECT_EQ(count(scatter, "<circle "), 123);
    EXPECT_EQ(count(scatter, "<polyline "), 1);
    EXPECT_EQ(count(scatter, "class=\"structural\""), 1);
    // No window, no pause: only the commands were read.
    EXPECT_EQ(session.host.console.reads(), static_cast<int>(script.size()) + 1);
}

// A host with a graphics screen: a report file still gets the character
// plots and the plot files, and the screen shows no graphics and no pause.
TEST(PlotFilesSession, NoWindowAndNoPauseOnAHostWithGraphics) {
    SessionRun session;
    put_curve(session);
    fakes::RecordingDisplay display;
    Platform host{session.host.console, session.host.files, session.host.clock, display};
    const std::vector<std::string> script = {"USE XY",     "OUTPUT RUN",    "LOWESS Y X",
                                             "2PHASE Y X", "STRUCTURE Y X", "COMPARE Y X"};
    for (const std::string& line : script) session.host.console.add_input(line);
    EXPECT_EQ(run_session(host), 0);
    EXPECT_EQ(display.shows, 0);
    EXPECT_EQ(session.host.console.reads(), static_cast<int>(script.size()) + 1);
    EXPECT_EQ(plot_messages(session.host.console.screen()).size(), 6u);
    EXPECT_TRUE(session.host.files.has("RUN-6.SVG"));
}

TEST(PlotFilesSession, NumberedFromOneBesideEachReportFile) {
    SessionRun session;
    put_curve(session);
    session.host.files.set_has_printer(true);
    const std::string screen = session.transcript({
        "USE XY",
        "OUTPUT B",
        "LOWESS Y X",
        "OUTPUT C",
        "LOWESS Y X",
        "ISOTONE Y X",
        "OUTPUT *",
        "LOWESS Y X",
        "OUTPUT @",
        "LOWESS Y X",
        "OUTPUT C.TXT",
        "LOWESS Y X",
        "OUTPUT DATA\\D",
        "LOWESS Y X",
        "FRACTION .8",
        "OUTPUT C",
        "Y",
        "LOWESS Y X",
    });
    EXPECT_EQ(plot_messages(screen),
              (std::vector<std::string>{"Plot saved as B-1.SVG", "Plot saved as C-1.SVG",
                                        "Plot saved as C-2.SVG", "Plot saved as DATA\\D-1.SVG",
                                        "Plot saved as C-1.SVG"}));
    EXPECT_TRUE(session.host.files.has("B-1.SVG"));
    EXPECT_FALSE(session.host.files.has("B-2.SVG"));
    EXPECT_TRUE(session.host.files.has("DATA\\D-1.SVG"));
    // Neither the screen nor the printer nor a refused name has plot files.
    for (const char* stem : {"", "@", "C.TXT", "*"})
        EXPECT_FALSE(session.host.files.has(std::string(stem) + "-1.SVG")) << stem;
    // The second OUTPUT C replaced the first one's report and its plots.
    EXPECT_NE(session.host.files.get("C-1.SVG").find("f = 0.8<"), std::string::npos);
    EXPECT_FALSE(session.host.files.has("C-2.SVG"));
}

// A report written again replaces its plot files: a file with TAVRIN's mark
// under a plot name is the old report's, and goes or is written over; one
// without it is the user's, kept, its number passed over as the screen says.
TEST(PlotFilesSession, AReportWrittenAgainReplacesItsOwnPlotsOnly) {
    const std::string mark =
        "<svg>\n<metadata id=\"tavrin-plot\">Plot file written by TAVRIN</metadata>";
    struct Case {
        std::vector<std::pair<std::string, std::string>> there;  // name, bytes
        std::vector<std::string> messages;                       // of the second run
        std::vector<std::string> fresh, kept, gone;
    };
    const std::vector<Case> cases = {
        // Nothing there: the second run writes RUN-1 and RUN-2 again.
        {{},
         {"Plot saved as RUN-1.SVG", "Plot saved as RUN-2.SVG"},
         {"RUN-1.SVG", "RUN-2.SVG"},
         {},
         {"RUN-3.SVG"}},
        // A longer report's plots before: RUN-3 and RUN-9 go with it.
        {{{"RUN-3.SVG", mark}, {"RUN-9.SVG", mark}},
         {"Plot saved as RUN-1.SVG", "Plot saved as RUN-2.SVG"},
         {"RUN-1.SVG", "RUN-2.SVG"},
         {},
         {"RUN-3.SVG", "RUN-9.SVG"}},
        // The user's RUN-1.SVG, and one that only says TAVRIN elsewhere.
        {{{"RUN-1.SVG", "<svg>mine</svg>"}, {"RUN-3.SVG", "<svg><!-- TAVRIN --></svg>"}},
         {"Plot saved as RUN-2.SVG: RUN-1.SVG was there already and is kept.",
          "Plot saved as RUN-4.SVG: RUN-3.SVG was there already and is kept."},
         {"RUN-2.SVG", "RUN-4.SVG"},
         {"RUN-1.SVG", "RUN-3.SVG"},
         {"RUN-5.SVG"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SessionRun session;
        put_curve(session);
        for (const auto& [name, bytes] : c.there) session.host.files.put(name, bytes);
        const std::vector<std::string> run = {"OUTPUT RUN", "LOWESS Y X", "ISOTONE Y X"};
        std::vector<std::string> script = {"USE XY"};
        script.insert(script.end(), run.begin(), run.end());
        script.push_back("FRACTION .8");
        script.insert(script.end(), run.begin(), run.end());
        script.insert(script.begin() + 6, "Y");  // yes, replace RUN.DAT
        const std::string screen = session.transcript(script);
        std::vector<std::string> second = plot_messages(screen);
        second.erase(second.begin(), second.begin() + 2);
        EXPECT_EQ(second, c.messages) << i;
        for (const std::string& name : c.fresh) {
            const std::string svg = session.host.files.get(name);
            EXPECT_NE(svg.find(mark.substr(6)), std::string::npos) << i << name;
            // The second run's: LOWESS with f = 0.8, or ISOTONE.
            EXPECT_TRUE(svg.find("f = 0.8<") != std::string::npos ||
                        svg.find("ISOTONE") != std::string::npos)
                << i << name;
        }
        for (const auto& [name, bytes] : c.there) {
            if (std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end()) {
                EXPECT_EQ(session.host.files.get(name), bytes) << i << name;
            }
        }
        for (const std::string& name : c.gone)
            EXPECT_FALSE(session.host.files.has(name)) << i << name;
    }
}

// Files already in the folder under the plot names (the user's own, or an
// earlier report's) are never written over: the next free number is taken,
// and the screen says which names were passed over.
TEST(PlotFilesSession, NamesAlreadyTakenArePassedOver) {
    struct Case {
        std::vector<std::string> taken;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {{"NEWREP-1.SVG"},
         {"Plot saved as NEWREP-2.SVG: NEWREP-1.SVG was there already and is kept.",
          "Plot saved as NEWREP-3.SVG"}},
        {{"NEWREP-2.SVG"},
         {"Plot saved as NEWREP-1.SVG",
          "Plot saved as NEWREP-3.SVG: NEWREP-2.SVG was there already and is kept."}},
        {{"NEWREP-1.SVG", "NEWREP-2.SVG", "NEWREP-3.SVG"},
         {"Plot saved as NEWREP-4.SVG: NEWREP-1.SVG to NEWREP-3.SVG were there already and are "
          "kept.",
          "Plot saved as NEWREP-5.SVG"}},
    };
    for (const Case& c : cases) {
        SessionRun session;
        put_curve(session);
        for (const std::string& name : c.taken) session.host.files.put(name, "mine");
        const std::string screen =
            session.transcript({"USE XY", "OUTPUT NEWREP", "LOWESS Y X", "ISOTONE Y X"});
        EXPECT_EQ(plot_messages(screen), c.messages) << c.taken.size();
        for (const std::string& name : c.taken)
            EXPECT_EQ(session.host.files.get(name), "mine") << name;
    }
}

TEST(PlotFilesSession, FailedWritesAreToldAndTheReportGoesOn) {
    SessionRun session;
    put_curve(session);
    session.host.files.set_refuse_replace(true);
    const std::string screen =
        session.transcript({"USE XY", "OUTPUT RUN", "LOWESS Y X", "ISOTONE Y X", "2PHASE Y X"});
    EXPECT_EQ(plot_messages(screen), (std::vector<std::string>{
                                         "Plot could not be saved as RUN-1.SVG.",
                                         "Plot could not be saved as RUN-2.SVG.",
                                         "Plot could not be saved as RUN-3.SVG.",
                                     }));
    for (const char* name : {"RUN-1.SVG", "RUN-2.SVG", "RUN-3.SVG"})
        EXPECT_FALSE(session.host.files.has(name)) << name;
    const std::string report = session.host.files.get("RUN.DAT");
    // The LOWESS and ISOTONE character plots, and the 2PHASE report.
    EXPECT_EQ(count(report, " vs. X: "), 2);
    EXPECT_NE(report.find("Residual SS"), std::string::npos);
}

// Where the character plot finds nothing to scale, no file: a flat LOWESS
// fit, and COMPARE's differences when B is A plus 2 throughout (its
// equality plot is drawn and saved).
// ACE saves one plot per variable, the response first, each with its own
// title; a transformation that is constant has no plot and no file.
TEST(PlotFilesSession, AceSavesEachTransformationPlot) {
    SessionRun session;
    std::vector<std::vector<double>> rows;
    for (int i = 1; i <= 12; ++i) rows.push_back({double(i), 0.1 * i * i + (i % 3) * 0.7, 5.0});
    session.put_data("XY.SYS", {"X", "Y", "C"}, rows);
    const std::string screen = session.transcript({"USE XY", "OUTPUT RUN", "ACE Y X C"});
    EXPECT_EQ(plot_messages(screen),
              (std::vector<std::string>{"Plot saved as RUN-1.SVG", "Plot saved as RUN-2.SVG"}));
    // Headed with R² as the report's last iteration line gives it.
    const std::string report = session.host.files.get("RUN.DAT");
    const std::string said = "R**2  = 1 - E**2  =";
    const std::size_t at = report.rfind(said) + said.size();
    std::string r_squared = report.substr(at, report.find('\n', at) - at);
    r_squared.erase(0, r_squared.find_first_not_of(' '));
    r_squared.erase(r_squared.find_last_not_of(" \r") + 1);
    if (r_squared.front() == '.') r_squared.insert(0, "0");  // G12.4 writes no leading 0
    const std::string heading = "ACE: optimal transformation, R&#178; = " + r_squared;
    EXPECT_EQ(texts_of(session.host.files.get("RUN-1.SVG"), "title"),
              (std::vector<std::string>{heading, "Transformed Y vs Original Y"}));
    EXPECT_EQ(texts_of(session.host.files.get("RUN-2.SVG"), "title"),
              (std::vector<std::string>{heading, "Transformed X vs Original X"}));
    EXPECT_EQ(texts_of(session.host.files.get("RUN-2.SVG"), "x-axis").back(), "Original X");
    EXPECT_EQ(texts_of(session.host.files.get("RUN-2.SVG"), "y-axis").back(), "Transformed X");
    EXPECT_FALSE(session.host.files.has("RUN-3.SVG"));  // C is constant
}

TEST(PlotFilesSession, NoFileWhereTheCharacterPlotCannotBeScaled) {
    SessionRun session;
    session.host.console.set_output_terminal(true);  // where the stand-by line is shown
    session.put_data("FLAT.SYS", {"X", "Y", "Z"},
                     {{1, 5, 3}, {2, 5, 4}, {3, 5, 5}, {4, 5, 6}, {6, 5, 8}});
    const std::string screen =
        session.transcript({"USE FLAT", "OUTPUT RUN", "LOWESS Y X", "COMPARE Z X"});
    EXPECT_NE(screen.find(">LOWESS Y X\nPlease stand by . . .\n\nDegenerate data set.\n>"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Residuals are all      2.0000000"), std::string::npos) << screen;
    EXPECT_EQ(plot_messages(screen), (std::vector<std::string>{"Plot saved as RUN-1.SVG"}));
    EXPECT_EQ(texts_of(session.host.files.get("RUN-1.SVG"), "title"),
              (std::vector<std::string>{"COMPARE: the line of equality", "Y: Z vs X: X"}));
    EXPECT_FALSE(session.host.files.has("RUN-2.SVG"));
}

}  // namespace
}  // namespace tavrin::testing
