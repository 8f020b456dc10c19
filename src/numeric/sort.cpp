// Diminishing-increment insertion sort (Shell 1959) with Knuth's gaps
// h = 3h + 1 (Knuth, The Art of Computer Programming, vol. 3, 5.2.1), for
// as many values as its table of gaps covers; beyond it, where its passes
// grow faster than n log n, a comparison sort with ties in the order given.
#include "numeric/sort.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <vector>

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

// The largest count the Shell sort takes: its table's last gap. Up to it
// the tied keys of a sort with companions end up as its passes leave them,
// as they always have; beyond it they keep the order they were given in (as
// R's order() leaves them), found in O(n log n).
constexpr int largest_shell_sort = shell_gaps[10];

// Keys in order with ties in the order given: sorted as (key, place) pairs,
// which are all distinct, the companions then put in the same order. A NaN
// key, which orders nothing, goes after every number.
template <Order order, typename... Companions>
void sort_keeping_ties(double* key, int n, Companions*... companions) {
    struct Entry {
        double key;
        int place;
    };
    std::vector<Entry> entries(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) entries[static_cast<std::size_t>(i)] = {key[i], i};
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const bool a_nan = std::isnan(a.key), b_nan = std::isnan(b.key);
        if (a_nan || b_nan) return a_nan == b_nan ? a.place < b.place : b_nan;
        if (a.key != b.key) return order == Order::ascending ? a.key < b.key : a.key > b.key;
        return a.place < b.place;
    });
    std::vector<double> moved(static_cast<std::size_t>(n));
    auto rearrange = [&](double* values) {
        for (int i = 0; i < n; ++i) {
            moved[static_cast<std::size_t>(i)] = values[entries[static_cast<std::size_t>(i)].place];
        }
        std::copy(moved.begin(), moved.end(), values);
    };
    rearrange(key);
    (rearrange(companions), ...);
}

template <Order order, typename... Companions>
void sort_with_companions(double* key, int n, Companions*... companions) {
    if (n <= largest_shell_sort) {
        shell_sort<order>(key, n, companions...);
    } else {
        sort_keeping_ties<order>(key, n, companions...);
    }
}

}  // namespace

void sort_pairs(double* key, double* companion, int n) {
    sort_with_companions<Order::ascending>(key, n, companion);
}

void sort_triples(double* key, double* first, double* second, int n) {
    sort_with_companions<Order::ascending>(key, n, first, second);
}

void sort_pairs_descending(double* key, double* companion, int n) {
    sort_with_companions<Order::descending>(key, n, companion);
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
        sort_with_companions<Order::ascending>(key, n);
    }
}

}  // namespace tavrin
