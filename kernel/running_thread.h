// What machine code needs of the running thread on every loop pass and
// every stack check, each one load away instead of an index through
// ActiveThreadNo: the parameter-stack top and the innermost loop frame.
//
// These are copies: the per-thread tables (ActiveThreadNo, ParamStackTop,
// the loop depth in the thread's block of loop state) stay what they are,
// and the copies are made again from them on every way into Forth code
// from C++ (enter_forth, the return of every stub into C++), so that C++
// code may change any of those tables, switch threads or empty the loop
// depths and the copies follow. Machine code that changes a loop depth
// changes both the depth and the frame address. Machine code that switches
// threads without passing through C++ calls the reload routine (see
// SystemRoutines::reload_running_thread) after the switch.
#pragma once
#include <cstdint>

#include "kernel/system_asm.h"

namespace kalvo {

struct alignas(64) RunningThread {
    uint32_t param_top;   // sys.ParamStackTop[ActiveThreadNo]
    // The running thread's block of loop state + its loop depth shifted by
    // the frame shift: the innermost frame while the depth is not 0. The
    // blocks are aligned to their size, so the low bits of the address are
    // the depth times the frame size.
    uint32_t loop_frame;
};

extern RunningThread running_thread;

// The blocks of loop state of the thread slots, one after the other: the
// first dword of each is the thread's loop depth; frame d - 1 lies at
// (d << frame_shift) from the block's start.
struct LoopBlocks {
    uint32_t table;         // thread 0's block
    uint32_t stride_shift;  // block size = 1 << stride_shift
    uint32_t frame_shift;   // frame size = 1 << frame_shift
};

// Set once, before the system's code is generated.
void set_loop_blocks(const LoopBlocks& blocks);

// Makes the copies again from the tables (C++).
void reload_running_thread();

// The same in machine code, with two scratch registers.
void emit_reload_running_thread(SystemAsm& a, const Xbyak::Reg32& scratch1, const Xbyak::Reg32& scratch2);

// Addresses of the copies, for machine code.
uint32_t running_param_top_address();
uint32_t running_loop_frame_address();

}  // namespace kalvo
