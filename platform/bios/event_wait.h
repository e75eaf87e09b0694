// The BIOS event wait (int 15h AH=83h) and its data-area fields: the count
// that a PC's BIOS runs down on the real-time clock's periodic interrupt,
// here taken from the monotonic clock (devices/rtc_timer.h).
//
// The count is computed from the clock when read, so it never stops (a PC's
// event wait ends the periodic interrupt after its interval, at most
// 0xFFFFFFFF us = 71.6 minutes; here the count goes on for as long as the
// program runs).
#pragma once
#include <cstdint>

namespace kalvo::platform {

// Arms the wait: the count (0040:009C) starts at interval_us and goes down
// by the elapsed microseconds; flag_pointer (segment:offset as stored at
// 0040:0098) names the byte whose bit 7 is set when the count runs out.
// False, changing nothing, when a wait is already armed.
bool event_wait_start(uint32_t interval_us, uint32_t flag_pointer);
void event_wait_cancel();
bool event_wait_armed();  // bit 0 of 0040:00A0
void event_wait_set_armed(bool armed);

// 0040:009C: live, counting down by elapsed microseconds, and on past 0
// (it wraps as a 32-bit count), so any wait for "<= 0" ends.
uint32_t event_wait_count();
void event_wait_set_count(uint32_t value);

// 0040:0098: the completion flag pointer, offset in the low word.
uint32_t event_wait_flag_pointer();
void event_wait_set_flag_pointer(uint32_t seg_off);

// Sets the completion flag when an armed wait's count has run out. Runs on
// every access to the data area, on int 15h and on rtc_tick_count.
void event_wait_check();

}  // namespace kalvo::platform
