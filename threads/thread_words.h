// The thread words: NbThreads, ActiveThread, Yield (kernel/thread_switch.h),
// EndThread, KillThread, NewThread and rt_NewThread. Bodies and code
// generators for the table of built-in words.
#pragma once

namespace kalvo {

class SystemAsm;

void gen_nb_threads(SystemAsm& a);     // NbThreads ( -- n )
void gen_active_thread(SystemAsm& a);  // ActiveThread ( -- t )
void word_end_thread();                // EndThread ( -- ): nothing in thread 0
void word_kill_thread();               // KillThread ( t -- )
void word_new_thread();                // NewThread name: compile state only
void word_rt_new_thread();             // rt_NewThread ( p1 .. pn n -- p1 .. pn t ), a cell follows the call

}  // namespace kalvo
