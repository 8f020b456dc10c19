#include "numeric/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace tavrin {
namespace {

// Companion values written as letters, so that the expected orders read as in
// the worked examples.
std::vector<double> letters(const std::string& text) {
    return {text.begin(), text.end()};
}

struct SortCase {
    const char* name;
    std::vector<double> keys;
    std::string companions;
    int n;
    std::vector<double> sorted_keys;
    std::string sorted_companions;
};

// Ascending sorts; the tie orders are those of the gap sequence and the strict
// comparison (n = 5: a gap-4 pass, then gap 1).
const SortCase ascending_cases[] = {
    {"ties", {2, 1, 2, 1, 2}, "abcde", 5, {1, 1, 2, 2, 2}, "bdace"},
    {"gap 4 exchanges equal keys", {2, 2, 2, 2, 1}, "abcde", 5, {1, 2, 2, 2, 2}, "ebcda"},
    {"n = 4 is a plain insertion", {2, 2, 2, 1}, "abcd", 4, {1, 2, 2, 2}, "dabc"},
    {"n = 3", {3, 1, 2}, "abc", 3, {1, 2, 3}, "bca"},
    {"n = 2", {2, 1}, "ab", 2, {1, 2}, "ba"},
    {"in order with ties", {1, 1, 2, 2, 3}, "abcde", 5, {1, 1, 2, 2, 3}, "abcde"},
    {"only the first n", {3, 2, 1}, "abc", 2, {2, 3, 1}, "bac"},
    {"negative and fractional keys",
     {0.5, -1.5, 0.25, -1.5e300},
     "abcd",
     4,
     {-1.5e300, -1.5, 0.25, 0.5},
     "dbca"},
    {"n = 1", {2, 1}, "ab", 1, {2, 1}, "ab"},
    {"n = 0", {2, 1}, "ab", 0, {2, 1}, "ab"},
    {"negative n", {2, 1}, "ab", -3, {2, 1}, "ab"},
};

const SortCase descending_cases[] = {
    {"three keys", {1, 3, 2}, "abc", 3, {3, 2, 1}, "bca"},
    {"gap 4 exchanges equal keys", {1, 1, 1, 1, 2}, "abcde", 5, {2, 1, 1, 1, 1}, "ebcda"},
    {"in order with ties", {3, 3, 2, 1, 1}, "abcde", 5, {3, 3, 2, 1, 1}, "abcde"},
    {"n = 1", {1, 2}, "ab", 1, {1, 2}, "ab"},
    {"negative n", {1, 2}, "ab", -1, {1, 2}, "ab"},
};

TEST(SortTest, AscendingSortsGiveTheListedOrders) {
    for (const SortCase& c : ascending_cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> key = c.keys;
        std::vector<double> companion = letters(c.companions);
        sort_pairs(key.data(), companion.data(), c.n);
        EXPECT_EQ(key, c.sorted_keys);
        EXPECT_EQ(companion, letters(c.sorted_companions));

        // Both companions of a triple travel with the key.
        key = c.keys;
        std::vector<double> first = letters(c.companions);
        std::vector<double> second(first.size());
        std::transform(first.begin(), first.end(), second.begin(), [](double v) { return -v; });
        sort_triples(key.data(), first.data(), second.data(), c.n);
        EXPECT_EQ(key, c.sorted_keys);
        EXPECT_EQ(first, letters(c.sorted_companions));
        for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i], -first[i]);

        key = c.keys;
        sort_by_key(key.data(), c.n);
        EXPECT_EQ(key, c.sorted_keys);
    }
}

TEST(SortTest, DescendingSortGivesTheListedOrders) {
    for (const SortCase& c : descending_cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> key = c.keys;
        std::vector<double> companion = letters(c.companions);
        sort_pairs_descending(key.data(), companion.data(), c.n);
        EXPECT_EQ(key, c.sorted_keys);
        EXPECT_EQ(companion, letters(c.sorted_companions));
    }
}

// Zeros of both signs compare equal, so the Shell sort's tie order shows in
// their signs even without companions (gap 4 moves the -1 first).
TEST(SortTest, SignedZerosKeepTheShellSortOrder) {
    std::vector<double> key = {0.0, -0.0, 0.0, -0.0, -1.0};
    sort_by_key(key.data(), 5);
    const bool negative[] = {true, true, false, true, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(std::signbit(key[i]), negative[i]) << i;
}

// Larger arrays with many ties: a work area's worth, and one beyond the last gap
// of the table. Each companion holds its element's original position, so the
// result must be ordered and a permutation that kept every key with its
// companions; beyond the table, tied keys keep the order they were given in.
TEST(SortTest, LargeArraysAreOrderedPermutations) {
    std::mt19937 random(4);
    std::uniform_int_distribution<int> value(0, 99);
    for (int n : {8400, 100000}) {
        SCOPED_TRACE(n);
        std::vector<double> original(n);
        for (double& v : original) v = value(random);
        std::vector<double> position(n);
        for (int i = 0; i < n; ++i) position[i] = i;

        auto check = [&](const std::vector<double>& key, const std::vector<double>& where,
                         bool descending) {
            if (descending) {
                EXPECT_TRUE(std::is_sorted(key.rbegin(), key.rend()));
            } else {
                EXPECT_TRUE(std::is_sorted(key.begin(), key.end()));
            }
            std::vector<bool> seen(n, false);
            for (int i = 0; i < n; ++i) {
                const int from = static_cast<int>(where[i]);
                ASSERT_FALSE(seen[from]);
                seen[from] = true;
                ASSERT_EQ(key[i], original[from]);
                if (n > 88573 && i > 0 && key[i] == key[i - 1]) {
                    ASSERT_LT(where[i - 1], where[i]);
                }
            }
        };

        std::vector<double> key = original;
        std::vector<double> companion = position;
        sort_pairs(key.data(), companion.data(), n);
        check(key, companion, false);

        key = original;
        companion = position;
        sort_pairs_descending(key.data(), companion.data(), n);
        check(key, companion, true);

        key = original;
        companion = position;
        std::vector<double> second = position;
        sort_triples(key.data(), companion.data(), second.data(), n);
        check(key, companion, false);
        EXPECT_EQ(second, companion);

        key = original;
        sort_by_key(key.data(), n);
        std::vector<double> expected = original;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(key, expected);
    }
}

// Beyond the gap table a NaN key, which no comparison orders, goes after
// every number (in the order given) instead of upsetting the sort.
TEST(SortTest, BeyondTheGapTableNaNKeysGoLast) {
    const int n = 100000;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> key(n), companion(n);
    for (int i = 0; i < n; ++i) {
        key[i] = i % 1000 == 7 ? nan : (i * 7919) % 1009;
        companion[i] = i;
    }
    sort_pairs(key.data(), companion.data(), n);
    const int numbers = n - n / 1000;
    EXPECT_TRUE(std::is_sorted(key.begin(), key.begin() + numbers));
    for (int i = numbers; i < n; ++i) {
        ASSERT_TRUE(std::isnan(key[i])) << i;
        if (i > numbers) {
            ASSERT_LT(companion[i - 1], companion[i]);
        }
    }
}

// Many keys of every kind a double holds (signs, fractions, subnormals,
// infinities) come out as the comparison sort puts them, and the order of
// places keeps equal keys, zeros of both signs among them, in the order
// given.
TEST(SortTest, ManyKeysInTheOrderOfTheirValues) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-1070, 1020), kind(0, 9);
    const int n = 100000;  // past where the radix sort takes over
    std::vector<double> key(n);
    for (double& v : key) {
        switch (kind(random)) {
            case 0:
                v = std::numeric_limits<double>::infinity() * (mantissa(random) < 0 ? -1 : 1);
                break;
            case 1:
                v = std::round(mantissa(random) * 3);  // ties, zeros of both signs
                if (v == 0.0 && mantissa(random) < 0) v = -0.0;
                break;
            default:
                v = std::ldexp(mantissa(random), exponent(random));
        }
    }
    std::vector<double> sorted = key;
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                                [](double v) { return v == 0.0 && std::signbit(v); }),
                 sorted.end());
    std::vector<double> expected = sorted;
    std::sort(expected.begin(), expected.end());
    sort_by_key(sorted.data(), static_cast<int>(sorted.size()));
    ASSERT_EQ(sorted, expected);

    const std::vector<int> places = ascending_order(key.data(), n);
    std::vector<int> stable(n);
    for (int i = 0; i < n; ++i) stable[i] = i;
    std::stable_sort(stable.begin(), stable.end(), [&](int a, int b) { return key[a] < key[b]; });
    EXPECT_EQ(places, stable);
}

}  // namespace
}  // namespace tavrin
