// ACE at full capacity: one predictor (442 cases) and ten predictors (200
// cases), the estimation and the whole report into a report file in memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_platform.h"
#include "procedures/ace/ace.h"

namespace {

using namespace tavrin;

struct ToReportFile {
    ToReportFile() { unit.use_file(files.open_write("R.DAT")); }
    MemoryConsole console;
    MemoryFileSystem files;
    Screen screen{console};
    OutputUnit unit;
    ReportWriter report{screen, unit};
};

// Y = sum of smooth functions of the predictors times noise, all positive.
void fill(WorkArea& work, int p, int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.5, 3.0);
    std::normal_distribution<double> noise(0.0, 0.2);
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 1; i <= p; ++i) {
            double x = unit(random);
            work.column(1 + i)[j] = x;
            sum += std::sin(i * x);
        }
        work.column(1)[j] = std::exp(sum / p + noise(random));
    }
}

void run_ace(benchmark::State& state, int p) {
    WorkArea work;
    work.set_columns_per_case(ace_columns_per_case(p));
    const int n = work.capacity();
    std::vector<std::string> names{"       Y    "};
    for (int i = 1; i <= p; ++i) names.push_back("      X" + std::to_string(i % 10) + "    ");
    NoGraphicsDisplay display;
    AceSettings settings;
    settings.from_keyboard = false;
    CommandLineSource no_lines = [](std::string&) { return false; };
    for (auto _ : state) {
        state.PauseTiming();
        ToReportFile out;
        fill(work, p, n, 1);
        state.ResumeTiming();
        ace_procedure(out.report, display, settings, no_lines, work, p, n, names);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_AceOnePredictor(benchmark::State& state) {
    run_ace(state, 1);  // 442 cases
}
BENCHMARK(BM_AceOnePredictor)->Unit(benchmark::kMillisecond);

void BM_AceTenPredictors(benchmark::State& state) {
    run_ace(state, 10);  // 200 cases
}
BENCHMARK(BM_AceTenPredictors)->Unit(benchmark::kMillisecond);

}  // namespace
