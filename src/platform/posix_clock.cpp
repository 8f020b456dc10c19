/*
 * Reads the host clock: now() splits the wall time into local calendar fields, and elapsed_ms()
 * counts from a monotonic clock, so only differences between its readings mean anything.
 */
#include <sys/time.h>

#include <chrono>
#include <ctime>

#include "platform/posix_platform.h"

namespace tavrin {
namespace {

class SystemClock final : public Clock {
public:
    ClockReading now() override {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        std::tm parts{};
        localtime_r(&tv.tv_sec, &parts);
        ClockReading r;
        r.month = parts.tm_mon + 1;
        r.day = parts.tm_mday;
        r.hour = parts.tm_hour;
        r.minute = parts.tm_min;
        r.second = parts.tm_sec;
        // Microseconds divided by 10000 give hundredths: 987654 µs gives 98.
        r.hundredths = static_cast<int>(tv.tv_usec / 10000);
        return r;
    }
    std::int64_t elapsed_ms() override {
        // The steady clock does not jump when the wall time is set.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
    return std::make_unique<SystemClock>();
}

}  // namespace tavrin
