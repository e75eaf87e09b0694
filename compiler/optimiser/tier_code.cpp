/*
 * Builds 32-bit x86 instructions one byte at a time, in the order the processor decodes them:
 * opcode, ModRM, then a scaled-index byte, displacement or immediate where the form has one. The
 * public functions choose the opcode and hand the operand bytes to a few local helpers, or write
 * them directly for the scaled and absolute forms. Nothing is remembered between calls, so the
 * order of calls is the order of the instructions.
 */
#include "compiler/optimiser/tier_code.h"

#include "compiler/buffer/code_buffer.h"

namespace kalvo::optimiser {
namespace {

uint8_t num(x86::Reg r) { return uint8_t(r); }
// Packs the 2-3-3 bit fields without masking, so reg and rm must stay below 8: modrm(3, 3, 0)
// gives 0xD8, the second byte of neg eax.
uint8_t modrm(uint8_t mod, uint8_t reg, uint8_t rm) { return uint8_t(mod << 6 | reg << 3 | rm); }

constexpr uint8_t rm_sib = 4;
constexpr uint8_t rm_absolute = 5;

// reg field `reg` with the memory operand [base + disp] (base never ESP
// here: the tier addresses the parameter stack and the loop frames only).
void memory_operand(uint8_t reg, x86::Reg base, int32_t disp) {
    // With mod 0, EBP's number means an absolute address, so [ebp] has to take the byte form with
    // a displacement of 0.
    if (disp == 0 && base != x86::Reg::ebp) {
        emit_byte(modrm(0, reg, num(base)));
    } else if (x86::fits_byte(disp)) {
        emit_byte(modrm(1, reg, num(base)));
        emit_byte(uint8_t(disp));
    } else {
        emit_byte(modrm(2, reg, num(base)));
        emit_dword(uint32_t(disp));
    }
}

void register_operand(uint8_t opcode, uint8_t reg, x86::Reg rm) {
    emit_byte(opcode);
    emit_byte(modrm(3, reg, num(rm)));
}

void shift(uint8_t ext, x86::Reg r, uint8_t count) {
    if (count == 1) {
        register_operand(0xD1, ext, r);
    } else {
        register_operand(0xC1, ext, r);
        emit_byte(count);
    }
}

}  // namespace

void cmp_with_address(x86::Reg r, uint32_t address) {
    emit_byte(0x3B);
    emit_byte(modrm(0, num(r), rm_absolute));
    emit_dword(address);
}

void lea(x86::Reg dst, x86::Reg base, int32_t disp) {
    emit_byte(0x8D);
    memory_operand(num(dst), base, disp);
}

void lea_indexed(x86::Reg dst, x86::Reg base, x86::Reg index, int32_t disp) {
    emit_byte(0x8D);
    emit_byte(modrm(2, num(dst), rm_sib));
    emit_byte(modrm(0, num(index), num(base)));
    emit_dword(uint32_t(disp));
}

void mov_scaled(x86::Reg dst, x86::Reg index, uint32_t table) {
    emit_byte(0x8B);
    emit_byte(modrm(0, num(dst), rm_sib));
    // The scaled-index byte has ModRM's layout, so modrm() builds it too: 2 in the top field
    // scales the index by 4.
    emit_byte(modrm(2, num(index), rm_absolute));
    emit_dword(table);
}

void store_scaled(x86::Reg index, uint32_t table, x86::Reg src) {
    emit_byte(0x89);
    emit_byte(modrm(0, num(src), rm_sib));
    emit_byte(modrm(2, num(index), rm_absolute));
    emit_dword(table);
}

void test_reg(x86::Reg a, x86::Reg b) { register_operand(0x85, num(b), a); }

void cmp_scaled(x86::Reg r, x86::Reg index, uint32_t table) {
    emit_byte(0x3B);
    emit_byte(modrm(0, num(r), rm_sib));
    emit_byte(modrm(2, num(index), rm_absolute));  // scale 4, no base
    emit_dword(table);
}

void cmp_load(x86::Reg r, x86::Reg base, int32_t disp) {
    emit_byte(0x3B);
    memory_operand(num(r), base, disp);
}

void shl_reg(x86::Reg r, uint8_t count) { shift(4, r, count); }
void sar_reg(x86::Reg r, uint8_t count) { shift(7, r, count); }
void shr_reg(x86::Reg r, uint8_t count) { shift(5, r, count); }

void inc_reg(x86::Reg r) { emit_byte(uint8_t(0x40 + num(r))); }
void neg_reg(x86::Reg r) { register_operand(0xF7, 3, r); }

void test_imm(x86::Reg r, int32_t value) {
    register_operand(0xF7, 0, r);
    emit_dword(uint32_t(value));
}

void add_load(x86::Reg dst, x86::Reg base, int32_t disp) {
    emit_byte(0x03);
    memory_operand(num(dst), base, disp);
}

void sub_load(x86::Reg dst, x86::Reg base, int32_t disp) {
    emit_byte(0x2B);
    memory_operand(num(dst), base, disp);
}

void call_reg(x86::Reg r) { register_operand(0xFF, 2, r); }

// The processor sign-extends the distance, so `bytes` must not exceed 127; 0x80 would jump
// backwards.
void jmp_over(uint8_t bytes) {
    emit_byte(0xEB);
    emit_byte(bytes);
}

}  // namespace kalvo::optimiser
