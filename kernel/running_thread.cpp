/*
 * Keeps ready copies of the active thread's stack top and loop frame address, computed from the
 * per-thread tables. The reload exists both in C++ and as emitted machine code, and the two must
 * compute the same.
 */
#include "kernel/running_thread.h"

#include "kernel/system_vars.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

LoopBlocks loop_blocks;

}  // namespace

RunningThread running_thread;

void set_loop_blocks(const LoopBlocks& blocks) { loop_blocks = blocks; }

void reload_running_thread() {
    uint32_t thread = sys.ActiveThreadNo;
    running_thread.param_top = sys.ParamStackTop[thread];
    uint32_t block = loop_blocks.table + (thread << loop_blocks.stride_shift);
    uint32_t depth = *reinterpret_cast<const uint32_t*>(uintptr_t(block));
    // With a frame shift of 4 and a depth of 2, this is the block's start plus 32.
    running_thread.loop_frame = block + (depth << loop_blocks.frame_shift);
}

void emit_reload_running_thread(SystemAsm& a, const Xbyak::Reg32& thread, const Xbyak::Reg32& value) {
    a.mov(thread, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(value, dword[thread * 4 + KALVO_SYSVAR_ADDR(ParamStackTop)]);
    a.mov(a.var(running_param_top_address()), value);
    // The shifts and the table address go into the code as constants when it is emitted, so
    // loop_blocks must be set by then.
    a.shl(thread, loop_blocks.stride_shift);
    a.add(thread, loop_blocks.table);
    a.mov(value, dword[thread]);
    a.shl(value, loop_blocks.frame_shift);
    a.add(value, thread);
    a.mov(a.var(running_loop_frame_address()), value);
}

uint32_t running_param_top_address() { return uint32_t(uintptr_t(&running_thread.param_top)); }
uint32_t running_loop_frame_address() { return uint32_t(uintptr_t(&running_thread.loop_frame)); }

}  // namespace kalvo
