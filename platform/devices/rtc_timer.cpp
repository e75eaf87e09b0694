#include "platform/devices/rtc_timer.h"

#include <atomic>
#include <ctime>

namespace kalvo::platform {
namespace {

uint64_t clock_us() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000u + uint64_t(t.tv_nsec) / 1000u;
}

// The program's start, taken when the program is loaded.
const uint64_t start_us = clock_us();

std::atomic<RtcTickHandler> tick_handler{nullptr};

}  // namespace

uint64_t monotonic_us() { return clock_us() - start_us; }

uint32_t rtc_tick_count() {
    if (RtcTickHandler handler = tick_handler.load()) handler();
    uint64_t us = monotonic_us();
    // Seconds and the rest apart, so the product never overflows.
    uint64_t ticks = (us / 1000000u) * rtc_ticks_per_second +
                     (us % 1000000u) * rtc_ticks_per_second / 1000000u;
    return uint32_t(ticks);
}

void rtc_set_tick_handler(RtcTickHandler handler) { tick_handler.store(handler); }

}  // namespace kalvo::platform
