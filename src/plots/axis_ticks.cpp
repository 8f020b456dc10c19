#include "plots/axis_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tavrin {
namespace {

constexpr int most_ticks = 8;
// Tick indices are kept below this, so that index times the step's
// mantissa in tenths (at most 50) stays exact in 64 bits.
constexpr double largest_index = 1e17;
// Plain labels up to this many characters, the sign not counted.
constexpr std::size_t plain_width = 7;

// A step of mantissa / 10 times 10^exponent.
struct Step {
    int mantissa = 10;  // 10, 20, 25 or 50
    int exponent = 0;
    double value() const { return mantissa * std::pow(10.0, exponent - 1); }
};

Step next(Step s) {
    switch (s.mantissa) {
        case 10:
            return {20, s.exponent};
        case 20:
            return {25, s.exponent};
        case 25:
            return {50, s.exponent};
        default:
            return {10, s.exponent + 1};
    }
}

// The decimal digits of index x mantissa, and the power of ten of its last
// digit: the tick's value exactly, as the step's decimal multiple.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; "0" for zero
    int exponent = 0;    // value = digits x 10^exponent
};

Decimal decimal_of(long long index, const Step& s) {
    Decimal d;
    long long n = index * s.mantissa;
    d.negative = n < 0;
    d.digits = std::to_string(n < 0 ? -n : n);
    d.exponent = s.exponent - 1;
    if (n == 0) {
        d.negative = false;
        d.exponent = 0;
        return d;
    }
    // Trailing zeros say nothing: fold them into the exponent.
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    return d;
}

std::string plain(const Decimal& d) {
    std::string out = d.negative ? "-" : "";
    const int length = static_cast<int>(d.digits.size());
    if (d.exponent >= 0) {
        out += d.digits + std::string(static_cast<std::size_t>(d.exponent), '0');
    } else if (-d.exponent < length) {
        out += d.digits.substr(0, static_cast<std::size_t>(length + d.exponent)) + '.' +
               d.digits.substr(static_cast<std::size_t>(length + d.exponent));
    } else {
        out += "0." + std::string(static_cast<std::size_t>(-d.exponent - length), '0') + d.digits;
    }
    return out;
}

std::string scientific(const Decimal& d) {
    if (d.digits == "0") return "0";
    std::string out = d.negative ? "-" : "";
    out += d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += '.' + d.digits.substr(1);
    out += 'E' + std::to_string(d.exponent + static_cast<int>(d.digits.size()) - 1);
    return out;
}

std::size_t width_without_sign(const std::string& label) {
    return label.size() - (label.front() == '-' ? 1 : 0);
}

}  // namespace

AxisTicks axis_ticks(double low, double high) {
    AxisTicks ticks;
    ticks.low = low;
    ticks.high = high;
    // The first step of the sequence that leaves at most 8 ticks. Going from
    // one step to the next at most multiplies it by 2.5, so the step before
    // it, with 9 or more ticks over at most 2 steps beyond the data, spans
    // the data more than 6 times; this one then spans it more than 2.4
    // times: at least 4 ticks.
    // The logarithm of (high - low)/most_ticks. The difference of two
    // distinct doubles is never 0, even among subnormals, but it overflows
    // for data near the largest doubles: then it is formed from the halves.
    const double range = high - low;
    const double log_step = std::isfinite(range)
                                ? std::log10(range) + std::log10(1.0 / most_ticks)
                                : std::log10(high / 2 - low / 2) + std::log10(2.0 / most_ticks);
    Step s{10, static_cast<int>(std::floor(log_step))};
    double first = 0.0, last = 0.0;
    for (int tries = 0; tries < 12; ++tries, s = next(s)) {
        first = std::floor(low / s.value());
        last = std::ceil(high / s.value());
        if (last - first + 1 <= most_ticks) break;
    }
    if (!(std::fabs(first) < largest_index && std::fabs(last) < largest_index)) {
        // No decimal multiple to show exactly; the data ends, as printed.
        for (double v : {low, high}) {
            ticks.values.push_back(v);
            ticks.labels.push_back(short_value(v));
        }
        return ticks;
    }
    // Room for the ticks the search above settles on (at most 8; none is
    // taken ahead for the runaway count of a search that gave up).
    const std::size_t count =
        last - first + 1 <= most_ticks ? static_cast<std::size_t>(last - first + 1) : 0;
    std::vector<Decimal> decimals;
    std::vector<std::string> plains;
    decimals.reserve(count);
    plains.reserve(count);
    ticks.values.reserve(count);
    std::size_t plain_most = 0;
    for (auto i = static_cast<long long>(first); i <= static_cast<long long>(last); ++i) {
        // The double nearest the tick's exact decimal value.
        Decimal d = decimal_of(i, s);
        std::string text = plain(d);
        const double v = std::strtod(text.c_str(), nullptr);
        // An end tick beyond the reals: the axis ends at the data instead.
        if (!std::isfinite(v)) continue;
        ticks.values.push_back(v);
        plain_most = std::max(plain_most, width_without_sign(text));
        plains.push_back(std::move(text));
        decimals.push_back(std::move(d));
    }
    ticks.low = std::min(low, ticks.values.front());
    ticks.high = std::max(high, ticks.values.back());

    // Scientific labels where the plain ones are long and these shorter.
    if (plain_most > plain_width) {
        std::vector<std::string> sciences;
        std::size_t science_most = 0;
        for (const Decimal& d : decimals) {
            sciences.push_back(scientific(d));
            science_most = std::max(science_most, width_without_sign(sciences.back()));
        }
        if (science_most < plain_most) {
            ticks.labels = std::move(sciences);
            return ticks;
        }
    }
    ticks.labels = std::move(plains);
    return ticks;
}

std::string short_value(double v) {
    if (v == 0) return "0";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6G", v);
    std::string text = buffer;
    // "E+12" and "E-08" as the labels write them: "E12", "E-8".
    const std::size_t e = text.find('E');
    if (e == std::string::npos) return text;
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent.front() == '-';
    exponent.erase(0, exponent.find_first_not_of("+-0"));
    return text.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

}  // namespace tavrin
