// Time on the hosted PC, from the host's monotonic clock: the real-time
// clock's periodic interrupt count (IRQ 8 at 1024 per second) and the BIOS
// event wait that a PC counts down on that interrupt.
//
// No timer signal runs: each value is computed from the clock when read, so
// it never stops (a PC's event wait ends the periodic interrupt after its
// interval, at most 0xFFFFFFFF us = 71.6 minutes; here the ticks and the
// count go on for as long as the program runs).
#pragma once
#include <cstdint>

#include "platform/process/register_image.h"

namespace kalvo::platform {

constexpr uint32_t rtc_ticks_per_second = 1024;

// Microseconds of the monotonic clock since the program started.
uint64_t monotonic_us();

// The IRQ 8 count: 1024 per second since the program started, wrapping at
// 2^32 (after 48.5 days) as the 32-bit counter does.
uint32_t rtc_tick_count();

// ---- The BIOS event wait (int 15h AH=83h) and its data-area fields --------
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

// ---- System BIOS, interrupt 15h (system_bios.cpp) --------------------------
// AH=83h event wait (AL=0 arm with CX:DX us and the flag at ES:BX, AL=1
// cancel); AH=86h wait CX:DX us. Anything else: carry set, AH=86h
// (function not supported), as a PC BIOS answers.
void bios_int15(RegImage& r);

}  // namespace kalvo::platform
