// The opcode table of the assembler of compiled code, and the layout of the
// ModRM byte: private to compiler/asm/, where every encoding lives.
#pragma once
#include <cstdint>

namespace kalvo::x86::opcode {

enum : uint8_t {
    alu_store = 0x01,       // + alu * 8: op r/m32, r32
    alu_load = 0x03,        // + alu * 8: op r32, r/m32
    two_byte = 0x0F,        // escape to the second opcode byte
    jcc_near = 0x80,        // after 0F, + condition: jcc rel32
    movzx_byte = 0xB6,      // after 0F
    movzx_word = 0xB7,      // after 0F
    cmp_eax_imm32 = 0x3D,
    dec_reg = 0x48,         // + register number
    bound = 0x62,
    operand_size = 0x66,    // prefix: the next instruction works on 16 bits
    imul_imm32 = 0x69,
    imul_imm8 = 0x6B,
    jcc_short = 0x70,       // + condition: jcc rel8
    group1_imm32 = 0x81,    // alu r/m32, imm32
    group1_imm8 = 0x83,     // alu r/m32, imm8 (sign-extended)
    xchg = 0x87,
    mov_store8 = 0x88,
    mov_store = 0x89,
    mov_load = 0x8B,
    nop = 0x90,
    cdq = 0x99,
    lodsd = 0xAD,
    mov_imm_reg = 0xB8,     // + register number
    shift_imm8 = 0xC1,
    ret = 0xC3,
    mov_imm_rm = 0xC7,
    enter = 0xC8,
    leave = 0xC9,
    into = 0xCE,
    shift_one = 0xD1,
    call = 0xE8,
    jmp = 0xE9,
    jmp_short = 0xEB,
    group3 = 0xF7,
    group5 = 0xFF,
};

// The ModRM reg field that selects the operation within a group (group1's
// are the Alu values).
enum : uint8_t {
    ext_mov = 0,   // C7
    ext_shl = 4,   // C1, D1
    ext_not = 2,   // F7
    ext_neg = 3,   // F7
    ext_imul = 5,  // F7
    ext_idiv = 7,  // F7
    ext_inc = 0,   // FF
    ext_dec = 1,   // FF
};

// ModRM: mod (2 bits), reg (3 bits), rm (3 bits).
enum : uint8_t { mod_none = 0, mod_disp8 = 1, mod_disp32 = 2, mod_register = 3 };
constexpr uint8_t rm_sib = 4;       // esp's number: a SIB byte follows
constexpr uint8_t rm_absolute = 5;  // with mod 0: [disp32], no base
constexpr uint8_t sib_esp_alone = 0x24;  // scale 1, no index, base esp

constexpr uint8_t modrm(uint8_t mod, uint8_t reg, uint8_t rm) { return uint8_t(mod << 6 | reg << 3 | rm); }

}  // namespace kalvo::x86::opcode
