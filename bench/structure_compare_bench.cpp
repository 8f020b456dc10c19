// STRUCTURE and COMPARE at their capacity of 2100 cases, with the report
// going to a report file in memory (character plots, no pauses).
#include <benchmark/benchmark.h>

#include <random>

#include "data/variables.h"
#include "platform/memory_platform.h"
#include "procedures/compare.h"
#include "procedures/structure.h"

namespace {

using namespace tavrin;

struct ToFile {
    ToFile() { unit.use_file(files.open_write("REPORT.DAT")); }
    MemoryConsole console;
    MemoryFileSystem files;
    Screen screen{console};
    OutputUnit unit;
    ReportWriter report{screen, unit};
};

// Two measurements of one quantity, each with its own error.
void fill(WorkArea& work, int n, unsigned seed) {
    // A seeded generator, so each call with the same seed fills the same values.
    std::mt19937 random(seed);
    std::normal_distribution<double> truth(100, 15);
    std::normal_distribution<double> error(0, 4);
    for (int i = 0; i < n; ++i) {
        double t = truth(random);
        work.column(1)[i] = t + error(random);
        // The second measurement is 0.9t + 12 plus its own error, with the same spread of 4 as the
        // first.
        work.column(2)[i] = 0.9 * t + 12 + error(random);
    }
}

StructureSettings settings() {
    StructureSettings s;
    s.first_name = "     NEW    ";
    s.second_name = "     OLD    ";
    s.file_name = "METHODS";
    return s;
}

void BM_StructureAtCapacity(benchmark::State& state) {
    WorkArea work;
    work.set_columns_per_case(4);
    const int n = work.capacity();  // 2100
    const StructureSettings s = settings();
    for (auto _ : state) {
        state.PauseTiming();
        // A new ToFile and a refill with seed 1 for each iteration, outside the timing, so every
        // run sees identical data and a new report file.
        ToFile out;
        fill(work, n, 1);
        state.ResumeTiming();
        // Column 2 is passed before column 1.
        structural_relation(out.report, work.column(2), work.column(1), work.column(3),
                            work.column(4), n, s, StructureMode::structure);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StructureAtCapacity)->Unit(benchmark::kMicrosecond);

void BM_CompareAtCapacity(benchmark::State& state) {
    WorkArea work;
    work.set_columns_per_case(4);
    const int n = work.capacity();
    // The first member is the MONITOR flag.
    CompareSettings s{true, settings()};  // with the MONITOR listing of every case
    for (auto _ : state) {
        state.PauseTiming();
        ToFile out;
        fill(work, n, 2);
        state.ResumeTiming();
        compare_methods(out.report, work.column(1), work.column(2), work.column(3), work.column(4),
                        n, s);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CompareAtCapacity)->Unit(benchmark::kMicrosecond);

}  // namespace
