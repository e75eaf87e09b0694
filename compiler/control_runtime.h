// The pieces of machine code that the run-time control words and i ... m
// are made of. The loop words reach the innermost loop frame of the
// running thread through its copy in running_thread.loop_frame (one load;
// kernel/running_thread.h), which they keep current with the depth when
// they open or close a frame; a field of that frame is [EDX + field]. The
// case words reach the thread's block of loop and case state
// (compiler/loop_frames.h) with ECX = ActiveThreadNo * 128.
//
// A run-time word is called by compiled code with its inline offset at the
// return address. It leaves by popping that address and jumping (past the
// offset, or by it) instead of returning through a changed return address:
// the processor predicts the jump from its history, where a return to an
// address other than the one after the call would be mispredicted on every
// pass of a loop. EAX, ECX and EDX are scratch, as in any compiled sequence.
#pragma once
#include "compiler/routine_checks.h"
#include <cstdint>

#include "compiler/loop_frames.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo::control_runtime {

using namespace Xbyak::util;
namespace layout = thread_control_layout;

inline uint32_t table() { return thread_control_address(); }

// ECX = the running thread's block, relative to the table.
inline void thread_block(SystemAsm& a) {
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.shl(ecx, layout::stride_shift);
}

inline Xbyak::Address loop_depth() { return dword[ecx + table() + layout::loop_depth]; }
inline Xbyak::Address case_depth() { return dword[ecx + table() + layout::case_depth]; }

// The running thread's copy of its innermost frame's address.
inline Xbyak::Address loop_frame() { return dword[running_loop_frame_address()]; }

// EDX = the innermost frame.
inline void innermost_frame(SystemAsm& a) { a.mov(edx, loop_frame()); }

// A field of the frame `outer` places outside the innermost (0 for it),
// with the innermost frame's address in `frame` (EDX as innermost_frame
// leaves it).
inline Xbyak::Address frame_field(uint32_t field, uint32_t outer = 0, const Xbyak::Reg32& frame = edx) {
    return dword[frame + (int32_t(field) - int32_t(outer << layout::frame_shift))];
}

// `block` = the start of the thread's block that the frame address in
// `frame` lies in (where its loop depth is): the blocks are aligned to their
// size, so it is the address with the low bits cleared.
inline void block_of_frame(SystemAsm& a, const Xbyak::Reg32& frame, const Xbyak::Reg32& block) {
    a.mov(block, frame);
    a.and_(block, -(1 << layout::stride_shift));
}

// The innermost frame moved by `frames` (+1 opens one, -1 closes one), and
// the loop depth with it; EDX the new frame as innermost_frame leaves it.
// Uses ECX. Opening checks the room beforehand.
inline void move_frame(SystemAsm& a, int frames) {
    a.mov(edx, loop_frame());
    a.add(edx, frames << layout::frame_shift);
    a.mov(loop_frame(), edx);
    block_of_frame(a, edx, ecx);
    a.add(dword[ecx + layout::loop_depth], frames);
}

inline void open_frame(SystemAsm& a) { move_frame(a, 1); }
inline void close_frame(SystemAsm& a) { move_frame(a, -1); }

// Jumps to too_many when the thread already runs five loops: the frame
// address's low bits are the depth times the frame size. Uses EDX.
inline void check_loop_room(SystemAsm& a, Xbyak::Label& too_many) {
    a.mov(edx, loop_frame());
    a.and_(edx, (1 << layout::stride_shift) - 1);
    a.cmp(edx, max_loop_depth << layout::frame_shift);
    a.jae(too_many, SystemAsm::T_NEAR);
}

// Leaves past the inline offset.
inline void continue_past_offset(SystemAsm& a) {
    a.pop(eax);
    a.add(eax, 4);
    a.jmp(eax);
}

// Leaves by the inline offset.
inline void branch_by_offset(SystemAsm& a) {
    a.pop(eax);
    a.add(eax, dword[eax]);
    a.jmp(eax);
}

// The error exit at `at`: the return address into the compiled code stays
// on top, so the report names the word whose loop failed.
inline void raise_at(SystemAsm& a, Xbyak::Label& at, int error) { emit_raise_at(a, at, error); }

// ?Stack<cells>Param in line, without the call: jumps to underflow unless
// the running thread's stack holds `cells` cells (its depth in bytes, signed,
// against 4 * cells). Uses EDX. The caller raises error 97 there, with its
// return address on top as the shared check leaves it.
inline void check_params(SystemAsm& a, uint32_t cells, Xbyak::Label& underflow) {
    a.mov(edx, a.var(running_param_top_address()));
    a.sub(edx, a.psp);
    a.cmp(edx, int(4 * cells));
    a.jl(underflow, SystemAsm::T_NEAR);
}

}  // namespace kalvo::control_runtime
