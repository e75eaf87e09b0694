// The date and time words over the DOS clock, the tick counter of the
// real-time clock (1024 per second), delay and the random numbers. Bodies
// and code generators for the table of built-in words.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

void word_get_time();       // GetTime ( -- hundredths seconds minutes hours )
void word_get_date();       // GetDate ( -- year month day weekday )
void word_time_and_date();  // Time&Date ( -- hours minutes seconds day month year )
void gen_get_ticks(SystemAsm& a);  // GetTicks ( -- ticks )
void word_delay();          // delay ( n -- ): yields while it waits, at least once
void gen_rnd(SystemAsm& a);        // rnd ( low high -- n )

// The generator's state: 1 at start-up, and no word sets it, so every run
// draws the same sequence.
extern uint32_t random_seed;
constexpr uint32_t random_multiplier = 22695477;  // 0x015A4E35

}  // namespace kalvo
