// Diminishing-increment insertion sort (Shell 1959) with Knuth's gaps
// h = 3h + 1 (Knuth, The Art of Computer Programming, vol. 3, 5.2.1).
#include "numeric/sort.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tavrin {
namespace {

constexpr int shell_gaps[11] = {1, 4, 13, 40, 121, 364, 1093, 3280, 9841, 29524, 88573};

enum class Order { ascending, descending };

// One routine for the four sorts: the companions are carried as a pack, so
// each saved element lives in a local and nothing is allocated.
template <Order order, typename... Companions>
void shell_sort(double* key, int n, Companions*... companions) {
    if (n <= 1) return;
    // shell_gaps[k] is the first gap that reaches n (k = 11 beyond the table); the
    // passes use every smaller gap, largest first, and end with h = 1.
    int k = 1;
    while (k <= 10 && shell_gaps[k] < n) ++k;
    for (int p = 1; p <= k; ++p) {
        const int h = shell_gaps[k - p];
        for (int j = h; j < n; ++j) {
            const double t = key[j];
            const auto saved = std::make_tuple(companions[j]...);
            int i = j - h;
            while (i >= 0 && (order == Order::ascending ? key[i] > t : key[i] < t)) {
                key[i + h] = key[i];
                ((companions[i + h] = companions[i]), ...);
                i -= h;
            }
            key[i + h] = t;
            std::apply([&](auto... values) { ((companions[i + h] = values), ...); }, saved);
        }
    }
}

}  // namespace

void sort_pairs(double* key, double* companion, int n) {
    shell_sort<Order::ascending>(key, n, companion);
}

void sort_triples(double* key, double* first, double* second, int n) {
    shell_sort<Order::ascending>(key, n, first, second);
}

void sort_pairs_descending(double* key, double* companion, int n) {
    shell_sort<Order::descending>(key, n, companion);
}

void sort_by_key(double* key, int n) {
    // Without companions, equal keys are indistinguishable unless they are
    // zeros of both signs; without those (and NaN, which orders nothing), any
    // sort gives exactly the Shell sort's result, and introsort gives it in a
    // fraction of the time.
    const bool plain = std::none_of(key, key + std::max(n, 0), [](double v) {
        return std::isnan(v) || (v == 0.0 && std::signbit(v));
    });
    if (plain) {
        std::sort(key, key + std::max(n, 0));
    } else {
        shell_sort<Order::ascending>(key, n);
    }
}

}  // namespace tavrin
