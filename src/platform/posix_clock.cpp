#include <sys/time.h>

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
        r.hundredths = static_cast<int>(tv.tv_usec / 10000);
        return r;
    }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() {
    return std::make_unique<SystemClock>();
}

}  // namespace tavrin
