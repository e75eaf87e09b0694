/*
 * Lays down calls, jumps and returns at the current code address. Each displacement is the target
 * minus the address just past it, in wrapping unsigned arithmetic, so a backward distance comes
 * out in two's complement. Backward jumps know their distance and pick their size at once; forward
 * ones return a Patch, which patch() fills in and shorten() can turn into the short form.
 */
#include "compiler/asm/branches.h"

#include "compiler/asm/opcodes.h"
#include "compiler/buffer/code_buffer.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"

namespace kalvo::x86 {
namespace {

using namespace opcode;

constexpr uint32_t short_size = 2;  // opcode, rel8

uint8_t condition(Cond c) { return uint8_t(c); }

uint32_t end_of(Patch p) { return p.at + uint32_t(p.width); }

void relative(uint8_t opcode, uint32_t target) {
    emit_byte(opcode);
    // The opcode is already out, so 4 more bytes reach the end of the instruction: a call at
    // 0x2000 to 0x1000 gets 0x1000 - 0x2005 = 0xFFFFEFFB.
    emit_dword(target - (code_here_address() + 4));
}

Patch zero_displacement(Width w) {
    Patch p{code_here_address(), w};
    if (w == Width::rel8) emit_byte(0);
    else emit_dword(0);
    return p;
}

// The short opcode with rel8 when target reaches it, else the near opcode
// bytes with rel32.
void branch_back(uint8_t short_opcode, const uint8_t* near_opcode, uint32_t near_opcode_size, uint32_t target) {
    // Measured before anything is emitted, hence the whole short size: a target 126 bytes back
    // gives -128 and fits, 127 back gives -129 and takes the near form.
    int32_t short_rel = int32_t(target - (code_here_address() + short_size));
    if (fits_byte(short_rel)) {
        emit_byte(short_opcode);
        emit_byte(uint8_t(short_rel));
        return;
    }
    for (uint32_t i = 0; i < near_opcode_size; ++i) emit_byte(near_opcode[i]);
    emit_dword(target - (code_here_address() + 4));
}

}  // namespace

void call(uint32_t target) { relative(opcode::call, target); }
void jmp(uint32_t target) { relative(opcode::jmp, target); }

void jmp_back(uint32_t target) {
    const uint8_t near_opcode[] = {opcode::jmp};
    branch_back(jmp_short, near_opcode, sizeof near_opcode, target);
}

void jcc_back(Cond c, uint32_t target) {
    const uint8_t near_opcode[] = {two_byte, uint8_t(jcc_near + condition(c))};
    branch_back(uint8_t(opcode::jcc_short + condition(c)), near_opcode, sizeof near_opcode, target);
}

Patch jmp_forward() {
    emit_byte(opcode::jmp);
    return zero_displacement(Width::rel32);
}

Patch jcc_forward(Cond c, Width w) {
    if (w == Width::rel8) {
        emit_byte(uint8_t(opcode::jcc_short + condition(c)));
    } else {
        emit_byte(two_byte);
        emit_byte(uint8_t(jcc_near + condition(c)));
    }
    return zero_displacement(w);
}

void ret() { emit_byte(opcode::ret); }
void nop() { emit_byte(opcode::nop); }

bool reaches(Patch p, uint32_t target) {
    return p.width == Width::rel32 || fits_byte(int32_t(target - end_of(p)));
}

void patch(Patch p, uint32_t target) {
    if (!reaches(p, target)) raise_error(err_too_many_structures);
    uint32_t displacement = target - end_of(p);
    if (p.width == Width::rel8) rewrite_code_byte(p.at, uint8_t(displacement));
    else rewrite_code_dword(p.at, displacement);
}

bool shorten(Patch near_jump, uint32_t target) {
    Patch rel8 = short_form(near_jump);
    // Tested before any rewrite, so on false the near jump is untouched.
    if (!reaches(rel8, target)) return false;
    rewrite_code_byte(near_jump.at - 1, jmp_short);
    patch(rel8, target);
    // The rel8 took the first byte of the rel32; its other three would otherwise be decoded as
    // instructions by code that lands behind the jump.
    for (uint32_t i = 1; i < uint32_t(Width::rel32); ++i) rewrite_code_byte(near_jump.at + i, opcode::nop);
    return true;
}

}  // namespace kalvo::x86
