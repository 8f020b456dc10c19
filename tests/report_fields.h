// Report lines taken apart into words and printed numbers, for tests that
// compare two reports field by field: each number keeps the unit of its last
// printed place, so that two printings of one quantity can be compared to a
// unit of the field they were printed in.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::testing {

struct ReportToken {
    bool number = false;
    bool stars = false;  // a numeric field too narrow for its value
    std::string text;
    double value = 0;                // as printed
    double unit = 1;                 // one unit in the last printed place
    std::size_t begin = 0, end = 0;  // columns [begin, end) of the line
};

namespace detail {

inline bool is_letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
inline bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Length of the printed number starting at s[i] (0 when none starts there),
// with its value and unit. A number is an I, F or G field: an optional minus,
// digits with an optional point, and for the exponent form either E, sign and
// digits, or (three-digit exponents) the sign and three digits with no E. A
// number never starts right after a digit (except with its minus sign or its
// point: a number holds one point, so a second one starts the next field), and
// right after a letter only when it has a point (a wide value filling its
// field up to the label before it): "B0" and "X2" are words. A number ends at
// `limit`, and starts afresh there (see report_tokens).
inline std::size_t number_at(const std::string& full, std::size_t i, double& value, double& unit,
                             std::size_t limit, bool fresh) {
    const std::string_view s(full.data(), std::min(limit, full.size()));
    if (i > 0 && is_digit(s[i - 1]) && !fresh && s[i] != '-' && s[i] != '.') return 0;
    const bool after_letter = i > 0 && is_letter(s[i - 1]) && !fresh;
    std::size_t j = i;
    if (j < s.size() && s[j] == '-') ++j;
    std::size_t int_start = j;
    while (j < s.size() && is_digit(s[j])) ++j;
    std::size_t int_digits = j - int_start;
    int decimals = 0;
    if (j < s.size() && s[j] == '.') {
        std::size_t k = j + 1;
        while (k < s.size() && is_digit(s[k])) ++k;
        decimals = static_cast<int>(k - j - 1);
        if (int_digits == 0 && decimals == 0) return 0;
        j = k;
    } else if (int_digits == 0 || after_letter) {
        return 0;  // after a letter only a number with a point: a field run into its label
    }
    std::string mantissa(s.substr(i, j - i));
    int exponent = 0;
    if (j + 2 < s.size() && s[j] == 'E' && (s[j + 1] == '+' || s[j + 1] == '-') &&
        is_digit(s[j + 2])) {
        std::size_t k = j + 2;
        while (k < s.size() && is_digit(s[k])) ++k;
        exponent = std::atoi(std::string(s.substr(j + 1, k - j - 1)).c_str());
        j = k;
    } else if (int_digits == 0 && j + 3 < s.size() && (s[j] == '+' || s[j] == '-') &&
               is_digit(s[j + 1]) && is_digit(s[j + 2]) && is_digit(s[j + 3]) &&
               (j + 4 == s.size() || (!is_digit(s[j + 4]) && s[j + 4] != '.'))) {
        exponent = std::atoi(std::string(s.substr(j, 4)).c_str());
        j += 4;
    }
    value = std::strtod((mantissa + "E" + std::to_string(exponent)).c_str(), nullptr);
    unit = std::pow(10.0, exponent - decimals);
    return j - i;
}

}  // namespace detail

// Splits a line into words (runs of other characters, blanks dropped) and
// numbers. A run of three or more asterisks is an
// overflowed numeric field ("R**2" stays a word).
//
// `breaks` (ascending columns) are the ends of fields known from another
// printing of the same layout: numeric fields are right aligned, so a column
// where a number ends there ends a field here too, which separates values that
// filled their fields and ran together ("5.00000010129985287.500000").
inline std::vector<ReportToken> report_tokens(const std::string& line,
                                              const std::vector<std::size_t>& breaks = {}) {
    std::vector<ReportToken> out;
    std::size_t i = 0;
    std::string word;
    std::size_t word_begin = 0;
    auto flush = [&] {
        if (!word.empty())
            out.push_back({false, false, word, 0, 1, word_begin, word_begin + word.size()});
        word.clear();
    };
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ') {
            flush();
            ++i;
            continue;
        }
        if (c == '*') {
            std::size_t j = i;
            while (j < line.size() && line[j] == '*') ++j;
            if (j - i >= 3) {
                flush();
                out.push_back({true, true, line.substr(i, j - i), 0, 1, i, j});
                i = j;
                continue;
            }
        }
        double value = 0, unit = 1;
        std::size_t limit = line.size();
        bool fresh = false;
        for (std::size_t b : breaks) {
            if (b == i) fresh = true;
            if (b > i) {
                limit = b;
                break;
            }
        }
        std::size_t length = detail::number_at(line, i, value, unit, limit, fresh);
        if (length > 0) {
            flush();
            out.push_back({true, false, line.substr(i, length), value, unit, i, i + length});
            i += length;
            continue;
        }
        if (word.empty()) word_begin = i;
        word += c;
        ++i;
    }
    flush();
    return out;
}

// Neighbouring fields that all overflowed print as one run of asterisks. The
// fields of a layout stand in fixed columns, so a run that lies over several
// numbers of the same line in another report is cut where those numbers end
// (a numeric field is right aligned: its last column is the field's last
// column, but for the four blanks after a G field's fixed-point form, which
// is why a run over a single number is left whole).
inline std::vector<ReportToken> split_star_runs(const std::vector<ReportToken>& tokens,
                                                const std::vector<ReportToken>& other) {
    std::vector<ReportToken> out;
    for (const ReportToken& t : tokens) {
        std::vector<std::size_t> cuts;  // ends of the other's numbers under this run, but the last
        if (t.stars) {
            for (const ReportToken& o : other)
                if (o.number && o.begin < t.end && o.end > t.begin) cuts.push_back(o.end);
            if (!cuts.empty()) cuts.pop_back();
        }
        std::size_t from = t.begin;
        for (std::size_t cut : cuts) {
            if (cut <= from || cut >= t.end) continue;
            ReportToken piece = t;
            piece.begin = from;
            piece.end = cut;
            piece.text.assign(cut - from, '*');
            out.push_back(piece);
            from = cut;
        }
        ReportToken last = t;
        last.begin = from;
        last.text = t.text.substr(from - t.begin);
        out.push_back(last);
    }
    return out;
}

}  // namespace tavrin::testing
