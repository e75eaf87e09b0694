// The process's sleep while every thread waits. The waits of one round of
// switches are noted (a thread waiting for a key, the soonest tick a thread
// waits for); the sleep lasts until one of them can be answered or a signal
// comes (the break key, a key at the terminal).
#pragma once
#include <cstdint>

namespace kalvo {

void note_wait_for_key();
void note_wait_for_ticks(uint32_t ticks_left);
void forget_noted_waits();

// Writes out what the console holds, sleeps as long as the noted waits
// allow, then forgets them. With Ctrl-Break held off around the sleep: a
// break that comes meanwhile is raised when it ends.
void sleep_until_woken();

}  // namespace kalvo
