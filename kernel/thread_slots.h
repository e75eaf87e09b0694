// The state that a thread switch saves and loads: one record per thread
// slot. While a thread runs, its state is in the processor (ESP, ESI, EBP)
// and in the globals of thread_cached_globals; while it waits, it is in its
// slot's record. Everything else a thread owns is kept per slot all the time
// (its stacks' tops, its second-stack pointer, its loop frames) and indexed
// by ActiveThreadNo, so a switch does not touch it.
//
// Per-thread state that is cached in a global while the thread runs gets one
// line in thread_cached_globals: the switch (kernel/thread_switch.cpp)
// copies every listed global out to the leaving thread's record and in from
// the next thread's, and a new thread starts with the listed fresh value.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kernel/machine.h"
#include "kernel/system_vars.h"

namespace kalvo {

// A global that holds the running thread's own value. fresh gives a new
// thread's value (null: 0).
struct ThreadCachedGlobal {
    uint32_t* global;
    uint32_t (*fresh)(uint32_t thread);
};

// The Forth registers that a stub leaves in the system variables: they are
// the thread's own while it is switched inside C++ (key, delay).
inline constexpr ThreadCachedGlobal thread_cached_globals[] = {
    {&sys.ForthParamSp, [](uint32_t t) { return sys.ParamStackTop[t]; }},
    {&sys.ForthReturnSp, [](uint32_t t) { return sys.ReturnStackTop[t]; }},
};
constexpr int thread_cached_count = int(sizeof thread_cached_globals / sizeof thread_cached_globals[0]);

struct ThreadSlot {
    uint32_t ReturnSp;  // ESP as it is after the return from the switch
    uint32_t ParamSp;   // ESI
    uint32_t FramePtr;  // EBP: the frame of a definition with local cells
    uint32_t Resume;    // where the thread continues
    uint32_t SystemSp;  // the C++ position of a thread switched inside C++
    uint32_t Cached[thread_cached_count];
};

namespace thread_slot_layout {
constexpr uint32_t return_sp = offsetof(ThreadSlot, ReturnSp);
constexpr uint32_t param_sp = offsetof(ThreadSlot, ParamSp);
constexpr uint32_t frame_ptr = offsetof(ThreadSlot, FramePtr);
constexpr uint32_t resume = offsetof(ThreadSlot, Resume);
constexpr uint32_t system_sp = offsetof(ThreadSlot, SystemSp);
constexpr uint32_t cached = offsetof(ThreadSlot, Cached);
}  // namespace thread_slot_layout

// At a fixed address: the switch reaches it directly.
extern ThreadSlot thread_slots[max_threads];

}  // namespace kalvo
