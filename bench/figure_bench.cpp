// The plot file's figure of n points, from 10,000 to a million: a normal
// cloud and a fitted curve through n vertices, as LOWESS saves it. The cost
// grows linearly in n, with a fixed part for the page's spots.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "plots/svg_figure.h"

namespace tavrin {
namespace {

PlotDescription cloud(int n) {
    std::mt19937_64 random(1);
    std::normal_distribution<double> normal;
    PlotDescription d;
    d.name = "LOWESS fit";
    d.x_title = "X";
    d.y_title = "Y";
    d.x.resize(n);
    d.y.resize(n);
    for (double& x : d.x) x = normal(random);
    std::sort(d.x.begin(), d.x.end());
    for (int i = 0; i < n; ++i) d.y[i] = 0.6 * d.x[i] + 0.8 * normal(random);
    PlotLine fit;
    fit.role = "fit";
    fit.x = d.x;
    for (double x : d.x) fit.y.push_back(0.6 * x + 0.3 * std::sin(2 * x));
    d.lines.push_back(fit);
    d.x_range = {d.x.front(), d.x.back()};
    d.y_range = {*std::min_element(d.y.begin(), d.y.end()),
                 *std::max_element(d.y.begin(), d.y.end())};
    return d;
}

void figure(benchmark::State& state) {
    const PlotDescription d = cloud(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto document = svg_figure(d);
        bytes = document->size();
        benchmark::DoNotOptimize(document);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(figure)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin
