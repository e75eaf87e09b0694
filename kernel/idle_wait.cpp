#include "kernel/idle_wait.h"

#include <cstdint>

#include "kernel/ctrl_break.h"
#include "platform/devices/rtc_timer.h"
#include "platform/frontends/console_frontend.h"
#include "platform/frontends/host_keyboard.h"
#include "platform/process/idle.h"

namespace kalvo {
namespace {

constexpr uint64_t no_wake = UINT64_MAX;
constexpr uint64_t us_per_second = 1000000;

bool key_waiter = false;
uint64_t soonest_wake_us = no_wake;  // on the monotonic clock

}  // namespace

void note_wait_for_key() { key_waiter = true; }

void note_wait_for_ticks(uint32_t ticks_left) {
    // Rounded up: waking a little late costs nothing, early a second round.
    uint64_t us = (uint64_t(ticks_left) * us_per_second + platform::rtc_ticks_per_second - 1) /
                  platform::rtc_ticks_per_second;
    uint64_t wake = platform::monotonic_us() + us;
    if (wake < soonest_wake_us) soonest_wake_us = wake;
}

void forget_noted_waits() {
    key_waiter = false;
    soonest_wake_us = no_wake;
}

void sleep_until_woken() {
    platform::console_flush();
    uint64_t now = platform::monotonic_us();
    int64_t timeout_ms = -1;
    if (soonest_wake_us != no_wake) timeout_ms = soonest_wake_us <= now ? 0 : int64_t((soonest_wake_us - now + 999) / 1000);
    // The host's poll takes an int of milliseconds: longer waits go round again.
    constexpr int64_t longest_ms = 1 << 30;
    if (timeout_ms > longest_ms) timeout_ms = longest_ms;
    bool keys = key_waiter;
    forget_noted_waits();
    if (timeout_ms == 0 || (!keys && timeout_ms < 0)) return;
    ctrl_break_off();
    if (keys && timeout_ms < 0)
        platform::kbd_wait_input(-1);  // every thread waits for a key: the end of input ends the program
    else if (keys)
        platform::kbd_wait_input_no_end(int(timeout_ms));
    else
        platform::cpu_sleep_ms(uint32_t(timeout_ms));
    ctrl_break_restore();
}

}  // namespace kalvo
