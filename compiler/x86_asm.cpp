/*
 * Turns typed operands into 386 machine code: an instruction function emits its opcode byte, then
 * the ModRM part through emit_operand or emit_register_operand where it has one, and an immediate
 * last. Branch displacements count from the end of the instruction, so they are worked out from
 * the address just past their dword. The functions from patch_displacement on read or write code
 * already laid down, by address and not through the emitters, and rely on being given the exact
 * start of an instruction or of a displacement.
 */
#include "compiler/x86_asm.h"

#include <cstring>

#include "compiler/code_buffer.h"

namespace kalvo::x86 {
namespace {

// Opcodes and the ModRM fields that select an operation within a group.
enum : uint8_t {
    op_group1_imm8 = 0x83,   // add/sub ... r/m32, imm8 (sign-extended)
    op_group1_imm32 = 0x81,  // add/sub ... r/m32, imm32
    op_mov_store = 0x89,
    op_mov_load = 0x8B,
    op_mov_imm_rm = 0xC7,
    op_mov_imm_reg = 0xB8,   // + register number
    op_imul_imm8 = 0x6B,
    op_imul_imm32 = 0x69,
    op_group3 = 0xF7,        // imul r/m32 is /5
    op_shift_one = 0xD1,     // shl r/m32, 1 is /4
    op_shift_imm8 = 0xC1,    // shl r/m32, imm8 is /4
    op_lodsd = 0xAD,
    op_call = 0xE8,
    op_jmp = 0xE9,
    op_jmp_short = 0xEB,
    op_ret = 0xC3,
    op_leave = 0xC9,
    op_into = 0xCE,
    op_nop = 0x90,
};
enum : uint8_t { ext_add = 0, ext_mov = 0, ext_shl = 4, ext_sub = 5, ext_imul = 5 };

// ModRM: mod (2 bits), reg (3 bits), rm (3 bits).
constexpr uint8_t mod_none = 0, mod_disp8 = 1, mod_disp32 = 2, mod_register = 3;
// rm 4 announces a SIB byte in every memory form; rm 5 means a bare address only under mod 0.
constexpr uint8_t rm_sib = 4, rm_absolute = 5;
constexpr uint8_t sib_esp_alone = 0x24;  // scale 1, no index, base esp

constexpr uint8_t number(Reg r) { return uint8_t(r); }
constexpr uint8_t modrm(uint8_t mod, uint8_t reg, uint8_t rm) { return uint8_t(mod << 6 | reg << 3 | rm); }

void emit_modrm(uint8_t mod, uint8_t reg, uint8_t rm) { emit_byte(modrm(mod, reg, rm)); }

bool fits_byte(int32_t v) { return v >= -128 && v <= 127; }

// The ModRM (and SIB and displacement) of a memory operand.
void emit_operand(uint8_t reg, Mem m) {
    if (!m.has_base) {
        emit_modrm(mod_none, reg, rm_absolute);
        emit_dword(uint32_t(m.disp));
        return;
    }
    // [ebp] has no form without a displacement: mod 0 with rm 5 is absolute.
    uint8_t mod = m.disp == 0 && m.base != Reg::ebp ? mod_none : fits_byte(m.disp) ? mod_disp8 : mod_disp32;
    // rm 4 (esp's number) announces a SIB byte.
    emit_modrm(mod, reg, number(m.base));
    if (number(m.base) == rm_sib) emit_byte(sib_esp_alone);
    // [esi] has no displacement, [esi+4] takes one byte and [esi+200] a dword; [ebp] lands here
    // with a zero byte.
    if (mod == mod_disp8) emit_byte(uint8_t(m.disp));
    if (mod == mod_disp32) emit_dword(uint32_t(m.disp));
}

void emit_register_operand(uint8_t reg, Reg rm) { emit_modrm(mod_register, reg, number(rm)); }

// The length depends on the value: 3 bytes for 127, 6 for 128.
void group1(uint8_t ext, Reg dst, int32_t value) {
    if (fits_byte(value)) {
        emit_byte(op_group1_imm8);
        emit_register_operand(ext, dst);
        emit_byte(uint8_t(value));
    } else {
        emit_byte(op_group1_imm32);
        emit_register_operand(ext, dst);
        emit_dword(uint32_t(value));
    }
}

void relative(uint8_t opcode, uint32_t target) {
    emit_byte(opcode);
    // With the opcode out, HERE is the displacement's own address and the instruction ends 4 bytes
    // on: a jump at 1000h to 1010h stores 1010h - 1005h = 0Bh. A backward target wraps to a
    // negative displacement.
    emit_dword(target - (code_here_address() + 4));
}

uint8_t* bytes_at(uint32_t address) { return reinterpret_cast<uint8_t*>(uintptr_t(address)); }

// Copied with memcpy because a dword inside code can lie at an odd address.
uint32_t dword_at_code(uint32_t address) {
    uint32_t v;
    std::memcpy(&v, bytes_at(address), 4);
    return v;
}

void store_dword(uint32_t address, uint32_t v) { std::memcpy(bytes_at(address), &v, 4); }

}  // namespace

void mov(Reg dst, Mem src) {
    emit_byte(op_mov_load);
    emit_operand(number(dst), src);
}

// memory_form in x86_alu.cpp overwrites the first byte emitted here with its own opcode, so the
// opcode must stay a single byte with the operand right behind it.
void mov(Mem dst, Reg src) {
    emit_byte(op_mov_store);
    emit_operand(number(src), dst);
}

void mov(Mem dst, int32_t value) {
    emit_byte(op_mov_imm_rm);
    emit_operand(ext_mov, dst);
    emit_dword(uint32_t(value));
}

void mov(Reg dst, int32_t value) {
    emit_byte(uint8_t(op_mov_imm_reg + number(dst)));
    emit_dword(uint32_t(value));
}

void lodsd() { emit_byte(op_lodsd); }

void add(Reg dst, int32_t value) { group1(ext_add, dst, value); }
void sub(Reg dst, int32_t value) { group1(ext_sub, dst, value); }

void imul(Mem src) {
    emit_byte(op_group3);
    emit_operand(ext_imul, src);
}

void imul(Reg dst, Reg src, int32_t value) {
    bool short_form = fits_byte(value);
    emit_byte(short_form ? op_imul_imm8 : op_imul_imm32);
    // Here the destination goes in the reg field and the source in rm; in group1 rm is the
    // destination.
    emit_register_operand(number(dst), src);
    if (short_form) emit_byte(uint8_t(value));
    else emit_dword(uint32_t(value));
}

void shl(Mem dst, uint8_t count) {
    emit_byte(count == 1 ? op_shift_one : op_shift_imm8);
    emit_operand(ext_shl, dst);
    // The D1 form implies its count, so a count byte after it would be run as the next
    // instruction.
    if (count != 1) emit_byte(count);
}

void call(uint32_t target) { relative(op_call, target); }
void jmp(uint32_t target) { relative(op_jmp, target); }

uint32_t jmp_forward() {
    emit_byte(op_jmp);
    // Taken between the opcode and the dword, which gives the address that patch_displacement and
    // shorten_jump expect.
    uint32_t displacement = code_here_address();
    emit_dword(0);
    return displacement;
}

void ret() { emit_byte(op_ret); }
void leave() { emit_byte(op_leave); }
void into() { emit_byte(op_into); }
void nop() { emit_byte(op_nop); }

void patch_displacement(uint32_t displacement_address, uint32_t target) {
    store_dword(displacement_address, target - (displacement_address + 4));
}

bool short_jump_reaches(uint32_t displacement_address, uint32_t target) {
    // The short jump ends one byte after its opcode, at displacement_address + 1.
    return fits_byte(int32_t(target - (displacement_address + 1)));
}

void shorten_jump(uint32_t displacement_address, uint32_t target) {
    uint8_t* p = bytes_at(displacement_address - 1);
    p[0] = op_jmp_short;
    // Only the low byte is kept: a distance of 200 would become C8h, a jump back by 56, hence the
    // need for short_jump_reaches beforehand.
    p[1] = uint8_t(target - (displacement_address + 1));
    p[2] = p[3] = p[4] = op_nop;
}

bool is_near_call(uint32_t address, uint32_t& target) {
    // Tests the opcode byte alone, so address must be the start of an instruction; target is left
    // untouched on false.
    if (*bytes_at(address) != op_call) return false;
    target = address + near_call_size + dword_at_code(address + 1);
    return true;
}

// E8 and E9 both take a dword counted from the end of five bytes, so the displacement stays valid
// as it is.
void call_to_jump(uint32_t address) { *bytes_at(address) = op_jmp; }

bool is_literal_push(uint32_t address, int32_t& value) {
    // These bytes, 83 EE 04 C7 06, must match what sub(psp, 4) and the immediate store to [psp]
    // emit; a change to either encoding has to be made here too.
    static constexpr uint8_t head[] = {op_group1_imm8, modrm(mod_register, ext_sub, number(psp)), 4,
                                       op_mov_imm_rm, modrm(mod_none, ext_mov, number(psp))};
    static_assert(sizeof head + 4 == literal_push_size);
    if (std::memcmp(bytes_at(address), head, sizeof head) != 0) return false;
    value = int32_t(dword_at_code(address + sizeof head));
    return true;
}

}  // namespace kalvo::x86
