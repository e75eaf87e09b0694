/*
 * Waits by a single nanosleep, which is not resumed after a signal.
 */
#include "platform/process/idle.h"

#include <time.h>

namespace kalvo::platform {

void cpu_idle() {
    timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
}

void cpu_sleep_ms(uint32_t ms) {
    // 1500 becomes 1 s and 500000000 ns.
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

}  // namespace kalvo::platform
