// Diminishing-increment insertion sort (Shell 1959) with Knuth's gaps
// h = 3h + 1 (Knuth, The Art of Computer Programming, vol. 3, 5.2.1), for
// as many values as its table of gaps covers; beyond it, where its passes
// grow faster than n log n, a radix sort with ties in the order given.
#include "numeric/sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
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
// R's order() leaves them), found in O(n).
constexpr int largest_shell_sort = shell_gaps[10];

// A key as an unsigned integer in the same order: equal numbers (zeros of
// either sign) alike, NaN after every number; descending by the bits
// turned over.
template <Order order>
std::uint64_t ordered_bits(double v) {
    if (std::isnan(v)) return ~std::uint64_t{0};
    const auto u = std::bit_cast<std::uint64_t>(v == 0.0 ? 0.0 : v);
    const std::uint64_t up = u >> 63 != 0 ? ~u : u | std::uint64_t{1} << 63;
    return order == Order::ascending ? up : ~up;
}

// Below this many keys a comparison sort is as fast as the radix sort.
constexpr int fewest_for_radix = 65536;

// A stable sort of records by their `bits`, least significant digit first
// (Knuth, vol. 3, 5.2.5): four passes of 16 bits, a pass skipped where
// every record has the same digit.
template <typename Record>
void radix_sort(std::vector<Record>& records) {
    constexpr int digit_bits = 16, digits = 4, values = 1 << digit_bits;
    const std::size_t n = records.size();
    if (n == 0) return;
    std::vector<std::size_t> counts(static_cast<std::size_t>(digits) * values, 0);
    auto digit = [](const Record& r, int d) {
        return static_cast<std::size_t>(r.bits >> (d * digit_bits)) & (values - 1);
    };
    for (const Record& r : records) {
        for (int d = 0; d < digits; ++d)
            ++counts[static_cast<std::size_t>(d) * values + digit(r, d)];
    }
    // Room the passes write over before they read it: left unset.
    std::unique_ptr<Record[]> room(new Record[n]);
    Record* from = records.data();
    Record* to = room.get();
    for (int d = 0; d < digits; ++d) {
        std::size_t* count = counts.data() + static_cast<std::size_t>(d) * values;
        if (count[digit(from[0], d)] == n) continue;
        std::size_t start = 0;
        for (int v = 0; v < values; ++v) start += std::exchange(count[v], start);
        for (std::size_t i = 0; i < n; ++i) to[count[digit(from[i], d)]++] = from[i];
        std::swap(from, to);
    }
    if (from != records.data()) std::copy(from, from + n, records.data());
}

// The places of the keys in order, ties in the order given.
template <Order order>
std::vector<int> order_of(const double* key, int n) {
    struct Record {
        std::uint64_t bits;
        int place;
    };
    std::vector<Record> records(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        records[static_cast<std::size_t>(i)] = {ordered_bits<order>(key[i]), i};
    if (n < fewest_for_radix) {
        std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
            return a.bits != b.bits ? a.bits < b.bits : a.place < b.place;
        });
    } else {
        radix_sort(records);
    }
    std::vector<int> places(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) places[i] = records[i].place;
    return places;
}

// Keys in order with ties in the order given, the companions put in the
// same order.
template <Order order, typename... Companions>
void sort_keeping_ties(double* key, int n, Companions*... companions) {
    const std::vector<int> places = order_of<order>(key, n);
    std::vector<double> moved(static_cast<std::size_t>(n));
    auto rearrange = [&](double* values) {
        for (int i = 0; i < n; ++i) {
            moved[static_cast<std::size_t>(i)] = values[places[static_cast<std::size_t>(i)]];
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

std::vector<int> ascending_order(const double* key, int n) {
    return order_of<Order::ascending>(key, n);
}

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
    // sort gives exactly the Shell sort's result, and introsort, or for many
    // keys a radix sort, gives it in a fraction of the time.
    const bool plain = std::none_of(key, key + std::max(n, 0), [](double v) {
        return std::isnan(v) || (v == 0.0 && std::signbit(v));
    });
    if (!plain) {
        sort_with_companions<Order::ascending>(key, n);
    } else if (n < fewest_for_radix) {
        std::sort(key, key + std::max(n, 0));
    } else {
        // Many keys: by their bits, which give the numbers back exactly.
        struct Record {
            std::uint64_t bits;
        };
        std::vector<Record> records(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            records[static_cast<std::size_t>(i)] = {ordered_bits<Order::ascending>(key[i])};
        }
        radix_sort(records);
        for (int i = 0; i < n; ++i) {
            const std::uint64_t up = records[static_cast<std::size_t>(i)].bits;
            key[i] = std::bit_cast<double>(up >> 63 != 0 ? up & ~(std::uint64_t{1} << 63) : ~up);
        }
    }
}

}  // namespace tavrin
