// In-place sorts of real arrays by one key array, with zero, one or two
// companion arrays permuted in step with the key: Shell sorts, which
// allocate nothing, for up to 88573 values, and radix sorts beyond.
#pragma once

#include <vector>

namespace tavrin {

// Each sorts the first n elements of key (ascending, or descending for
// sort_pairs_descending) and moves the companions' elements with their keys.
// n <= 1, including a negative count, leaves every array unchanged. Up to
// 88573 values the sorts are not stable: tied keys end up in the order that
// the gap sequence 1, 4, 13, 40, ... and the strict comparison give, and the
// reports show that order. Beyond, tied keys keep the order they were given
// in, and NaN keys go last.
void sort_pairs(double* key, double* companion, int n);
void sort_triples(double* key, double* first, double* second, int n);
void sort_pairs_descending(double* key, double* companion, int n);
void sort_by_key(double* key, int n);

// The places 0 .. n-1 of the keys in ascending order, equal keys (zeros of
// either sign among them) in the order given and NaN keys last, in time
// linear in n.
std::vector<int> ascending_order(const double* key, int n);

}  // namespace tavrin
