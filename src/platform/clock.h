// The wall clock, read at start-up for the banner variant and the greeting,
// and a clock of elapsed time for how often a progress line is redrawn.
#pragma once

#include <cstdint>

namespace tavrin {

struct ClockReading {
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockReading now() = 0;
    // Milliseconds on a clock that only moves forward, from any origin.
    virtual std::int64_t elapsed_ms() = 0;
};

}  // namespace tavrin
