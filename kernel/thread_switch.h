// The thread switch: machine code that saves the running thread's state in
// its slot (kernel/thread_slots.h), chooses the next live slot (from the one
// after the running slot upward, wrapping from 31 to 0) and continues that
// thread where it stopped. A thread stops either in generated code (Yield)
// or inside C++ (key and delay wait there): then its C++ position on its own
// system stack is kept too, and it continues in C++.
//
// The switch routines sit among the transitions (kernel/system_code.h), so a
// break never strikes half-way through a switch; a break that waits when the
// next thread continues in generated code is taken there.
//
// Idle waiting: a thread that waits (for a key, for a tick) says so when it
// yields. Once every live thread has yielded in a wait without any other
// switch in between, nobody can run, and the process sleeps until a key
// comes, the soonest tick that a thread waits for, or a signal.
#pragma once
#include <cstdint>

namespace kalvo {

class SystemAsm;

// Emitted among the transitions, after the pending-break routine.
void emit_thread_switch_routines(SystemAsm& a, uint32_t pending_break);

// The word Yield.
void gen_yield(SystemAsm& a);

// Called from C++ on the running thread's system stack: switch to the next
// live thread; returns when this thread is scheduled again.
void yield_from_cxx();

// The same from a wait: for a key (key_waiter) or until ticks_left ticks
// have passed. Sleeps first when every thread waits. With a single thread it
// only sleeps. A break that came meanwhile is raised when the wait returns.
void yield_waiting_for_key();
void yield_waiting_for_ticks(uint32_t ticks_left);

// Continues the next live thread after thread, whose slot is free already;
// nothing of the running thread is kept. Called from C++.
[[noreturn]] void continue_after_ended_thread(uint32_t thread);

// Forgets the waits counted so far: a thread started, ended or was killed.
void forget_idle_waits();

}  // namespace kalvo
