// The run-time state of the counted loops (times, do, make) and of the case
// selections, one block per thread slot: the loop depth with up to five
// loop frames, and the case depth with up to five values under test. The
// run-time control words and i ... m reach the block of the running thread
// (ActiveThreadNo) at a fixed address, so it is laid out for machine code:
//
//   offset   0  loop depth (0..5)
//            4  case depth (0..5)
//            8  unused
//           16  frame 0  (the loop that made the depth 1)
//           32  frame 1
//           ...
//           80  frame 4
//           96  case value 0 (the outermost case)
//          ...
//          112  case value 4
//          128  next thread's block
//
// Frame d lies at 16 * (d + 1), so the innermost frame is at 16 * depth,
// and case value d at 96 + 4 * d, the newest at 92 + 4 * depth: one shift
// and one add find either from the depth. The 128-byte stride is one shift
// from the thread number.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kernel/machine.h"
#include "kernel/running_thread.h"

namespace kalvo {

// "Too many nested loops control structures" (error 77) beyond this, and
// i ... m name exactly these five frames.
constexpr uint32_t max_loop_depth = 5;
// "Too many nested cases control structures" (error 83) beyond this.
constexpr uint32_t max_case_depth = 5;

struct LoopFrame {
    int32_t start;  // the initial index: written by do and make, never read
    int32_t limit;  // the do/make limit, or the times count
    int32_t index;  // what i ... m read
    int32_t step;   // the +make step (1 for make); unused by the other loops
};

struct alignas(128) ThreadControl {
    uint32_t loop_depth;
    uint32_t case_depth;
    uint32_t unused[2];
    LoopFrame frames[max_loop_depth];
    int32_t case_values[max_case_depth];
};

namespace thread_control_layout {
constexpr uint32_t stride_shift = 7;  // 128 bytes per thread
constexpr uint32_t loop_depth = 0;
constexpr uint32_t case_depth = 4;
constexpr uint32_t frame_shift = 4;  // 16 bytes per frame
// Field offsets of the innermost frame from the thread's block plus
// 16 * loop depth.
constexpr uint32_t start = 0;
constexpr uint32_t limit = 4;
constexpr uint32_t index = 8;
constexpr uint32_t step = 12;
// The newest case value from the thread's block plus 4 * case depth.
constexpr uint32_t newest_case = 92;
}  // namespace thread_control_layout

static_assert(sizeof(LoopFrame) == 1u << thread_control_layout::frame_shift);
static_assert(sizeof(ThreadControl) == 1u << thread_control_layout::stride_shift);
static_assert(offsetof(ThreadControl, loop_depth) == thread_control_layout::loop_depth);
static_assert(offsetof(ThreadControl, case_depth) == thread_control_layout::case_depth);
static_assert(offsetof(ThreadControl, frames) == sizeof(LoopFrame));
static_assert(offsetof(LoopFrame, start) == thread_control_layout::start);
static_assert(offsetof(LoopFrame, limit) == thread_control_layout::limit);
static_assert(offsetof(LoopFrame, index) == thread_control_layout::index);
static_assert(offsetof(LoopFrame, step) == thread_control_layout::step);
static_assert(offsetof(ThreadControl, case_values) == thread_control_layout::newest_case + 4);

extern ThreadControl thread_control[max_threads];

// The address of thread 0's block, for machine code.
inline uint32_t thread_control_address() { return uint32_t(uintptr_t(&thread_control[0])); }

// The blocks as the running thread's copy of its innermost frame sees them.
inline LoopBlocks thread_loop_blocks() {
    return {thread_control_address(), thread_control_layout::stride_shift, thread_control_layout::frame_shift};
}

// Both depths of one thread to 0 (the thread ended or was killed).
void reset_thread_control(uint32_t thread);
// Both depths of every thread to 0 (quit, after an error).
void reset_all_thread_control();

}  // namespace kalvo
