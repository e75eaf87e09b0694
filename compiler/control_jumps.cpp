#include "compiler/control_jumps.h"

#include <cstring>

#include "compiler/code_buffer.h"
#include "compiler/x86_asm.h"
#include "kernel/system_vars.h"

namespace kalvo::control_asm {
namespace {

enum : uint8_t {
    op_lodsd = 0xAD,
    op_or_load = 0x0B,      // or r32, r/m32
    op_modrm_eax_eax = 0xC0,  // mod 3, reg eax, rm eax
    op_two_byte = 0x0F,     // 0F 80+cc: jcc rel32
    op_jcc_near = 0x80,
    op_jcc_short = 0x70,    // 70+cc: jcc rel8
    op_jmp_short = 0xEB,
    op_jmp_near = 0xE9,
    op_group5 = 0xFF,       // dec r/m32 is /1
    op_modrm_dec_ebp_disp8 = 0x4D,  // mod 1, /1, rm ebp
};

constexpr uint32_t short_size = 2;  // opcode, rel8

bool fits_byte(int32_t v) { return v >= -128 && v <= 127; }

uint32_t address(uint32_t position) { return sys.CodeBase + position; }

void store_dword(uint32_t at, uint32_t v) { std::memcpy(reinterpret_cast<void*>(uintptr_t(at)), &v, 4); }

// A backward branch: the short opcode with rel8 when the target reaches it,
// else the near opcode bytes with rel32.
void branch_back(uint8_t short_opcode, const uint8_t* near_opcode, uint32_t near_opcode_size, uint32_t target) {
    uint32_t at = code_here_address();
    int32_t short_rel = int32_t(target - (at + short_size));
    if (fits_byte(short_rel)) {
        emit_byte(short_opcode);
        emit_byte(uint8_t(short_rel));
        return;
    }
    for (uint32_t i = 0; i < near_opcode_size; ++i) emit_byte(near_opcode[i]);
    emit_dword(target - (code_here_address() + 4));
}

}  // namespace

uint32_t here() { return code_here_address() - sys.CodeBase; }

void pop_flag() {
    emit_byte(op_lodsd);
    emit_byte(op_or_load);
    emit_byte(op_modrm_eax_eax);
}

uint32_t jcc_forward(Cond c) {
    emit_byte(op_two_byte);
    emit_byte(uint8_t(op_jcc_near + uint8_t(c)));
    uint32_t position = here();
    emit_dword(0);
    return position;
}

uint32_t jmp_forward() { return x86::jmp_forward() - sys.CodeBase; }

void jcc_back(Cond c, uint32_t target) {
    const uint8_t near_opcode[] = {op_two_byte, uint8_t(op_jcc_near + uint8_t(c))};
    branch_back(uint8_t(op_jcc_short + uint8_t(c)), near_opcode, sizeof near_opcode, address(target));
}

void jmp_back(uint32_t target) {
    const uint8_t near_opcode[] = {op_jmp_near};
    branch_back(op_jmp_short, near_opcode, sizeof near_opcode, address(target));
}

void jmp_near(uint32_t target) { x86::jmp(address(target)); }

void dec_local(uint32_t k) {
    emit_byte(op_group5);
    emit_byte(op_modrm_dec_ebp_disp8);
    emit_byte(uint8_t(-4 - 4 * int32_t(k)));
}

void patch_jump(uint32_t position, uint32_t target) { x86::patch_displacement(address(position), address(target)); }

bool shorten_forward_jump(uint32_t position, uint32_t target) {
    if (!x86::short_jump_reaches(address(position), address(target))) return false;
    x86::shorten_jump(address(position), address(target));
    return true;
}

uint32_t call_with_offset(uint32_t routine) {
    x86::call(routine);
    uint32_t position = here();
    emit_dword(0);
    return position;
}

void call_with_offset_to(uint32_t routine, uint32_t target) {
    x86::call(routine);
    emit_dword(target - here());
}

void patch_offset(uint32_t position, uint32_t target) { store_dword(address(position), target - position); }

}  // namespace kalvo::control_asm
