// The wall clock, read at start-up for the banner variant and the greeting.
#pragma once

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
};

}  // namespace tavrin
