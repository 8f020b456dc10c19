// The tick marks of a printed plot's axis: values at "nice" numbers, steps
// of 1, 2, 2.5 or 5 times a power of ten, 4 to 8 of them over an axis that
// ends at ticks and covers the data, each labelled with the fewest digits
// that give its value exactly.
#pragma once

#include <string>
#include <vector>

namespace tavrin {

struct AxisTicks {
    double low = 0.0;   // the axis runs from low to high, each a tick value
    double high = 0.0;  // (or a data end where the next tick is beyond the reals)
    std::vector<double> values;
    std::vector<std::string> labels;
};

// The ticks for data from low to high (low < high, both finite). Labels are
// plain decimals ("-0.25", "1000050") while those take at most 7 characters
// besides the sign, otherwise scientific ("1E-8", "2.5E12") where that is
// shorter. Zero is "0", never "-0".
AxisTicks axis_ticks(double low, double high);

// A value to 6 significant digits in the labels' style ("0.25", "-2.5E12",
// "1E-8"), for values that are no ticks: a change point, a mean.
std::string short_value(double v);

}  // namespace tavrin
