#include "platform/bios/event_wait.h"

#include <atomic>

#include "platform/bios/bios_data.h"
#include "platform/devices/rtc_timer.h"
#include "platform/process/register_image.h"

namespace kalvo::platform {
namespace {

// The count is kept as the value last stored and the time it was stored;
// reading it subtracts the time since.
std::atomic<bool> armed{false};
uint32_t count_base = 0;
uint64_t count_base_us = 0;
uint32_t flag_pointer = 0;
constexpr uint8_t completion_bit = 0x80;

// Arming turns the clock's periodic interrupt on, as on a PC: from then on
// every read of the tick count checks the wait too.
void arm() {
    rtc_set_tick_handler(event_wait_check);
    armed.store(true);
}

}  // namespace

bool event_wait_start(uint32_t interval_us, uint32_t flag_seg_off) {
    if (armed.load()) return false;
    flag_pointer = flag_seg_off;
    event_wait_set_count(interval_us);
    arm();
    return true;
}

void event_wait_cancel() { armed.store(false); }
bool event_wait_armed() { return armed.load(); }
void event_wait_set_armed(bool on) {
    if (on)
        arm();
    else
        armed.store(false);
}

uint32_t event_wait_count() {
    return count_base - uint32_t(monotonic_us() - count_base_us);
}

void event_wait_set_count(uint32_t value) {
    count_base = value;
    count_base_us = monotonic_us();
}

uint32_t event_wait_flag_pointer() { return flag_pointer; }
void event_wait_set_flag_pointer(uint32_t seg_off) { flag_pointer = seg_off; }

void event_wait_check() {
    if (!armed.load()) return;
    // The count runs out once the time since it was stored reaches the
    // stored value, read as the unsigned interval the BIOS counts.
    if (monotonic_us() - count_base_us < count_base) return;
    if (!armed.exchange(false)) return;  // another caller completed it
    uint32_t flag = linear(uint16_t(flag_pointer >> 16), uint16_t(flag_pointer));
    linear_write(flag, linear_read(flag, 1) | completion_bit, 1);
}

}  // namespace kalvo::platform
