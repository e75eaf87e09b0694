/*
 * Converts between CodeBase-relative positions, which the control words store, and the absolute
 * addresses that the assembler functions take and return.
 */
#include "compiler/control_jumps.h"

#include "compiler/asm/branches.h"
#include "compiler/asm/inline_offsets.h"
#include "compiler/buffer/code_buffer.h"
#include "kernel/system_vars.h"

namespace kalvo::control_jumps {
namespace {

// With CodeBase 0x400000, position 0x120 is address 0x400120, and position() reverses it.
uint32_t address(uint32_t position) { return sys.CodeBase + position; }
uint32_t position(uint32_t address) { return address - sys.CodeBase; }

x86::Patch near_branch(uint32_t position) { return {address(position), x86::Width::rel32}; }

}  // namespace

uint32_t here() { return position(code_here_address()); }

uint32_t jcc_forward(x86::Cond c) { return position(x86::jcc_forward(c, x86::Width::rel32).at); }
uint32_t jmp_forward() { return position(x86::jmp_forward().at); }
void jcc_back(x86::Cond c, uint32_t target) { x86::jcc_back(c, address(target)); }
void jmp_back(uint32_t target) { x86::jmp_back(address(target)); }
void jmp_near(uint32_t target) { x86::jmp(address(target)); }

void patch_jump(uint32_t position, uint32_t target) { x86::patch(near_branch(position), address(target)); }

// On false the caller must still call patch_jump, as `then` does.
bool shorten_forward_jump(uint32_t position, uint32_t target) {
    return x86::shorten(near_branch(position), address(target));
}

uint32_t call_with_offset(uint32_t routine) { return position(x86::call_with_offset(routine)); }
void call_with_offset_to(uint32_t routine, uint32_t target) { x86::call_with_offset_to(routine, address(target)); }
// Unlike a rel32, which counts from its own end, this dword counts from its own start: at 5 with
// target 30 it holds 25, where a rel32 would hold 21.
void patch_offset(uint32_t position, uint32_t target) { x86::patch_offset(address(position), address(target)); }

}  // namespace kalvo::control_jumps
