// The benchmark program. With --write-data=DIR it writes the benchmarks'
// data sets as CSV files into DIR instead (bench/compare_r.sh gives them to
// R and, through tavrin-data, to TAVRIN).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "fixture.h"

int main(int argc, char** argv) {
    constexpr std::string_view write_data = "--write-data=";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.substr(0, write_data.size()) != write_data) continue;
        std::string error;
        if (tavrin::bench::write_csv_files(std::string(arg.substr(write_data.size())), error)) {
            return 0;
        }
        std::fputs((error + "\n").c_str(), stderr);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
