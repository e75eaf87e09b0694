#include "compiler/optimiser/register_use.h"

#include "compiler/buffer/code_buffer.h"

namespace kalvo::optimiser {
namespace {

constexpr uint8_t ecx_number = 1;

struct ModRM {
    uint8_t mod, reg, rm;
    uint32_t length;  // the ModRM byte, its SIB and displacement
};

ModRM decode_modrm(uint32_t at) {
    uint8_t b = code_byte(at);
    ModRM m{uint8_t(b >> 6), uint8_t((b >> 3) & 7), uint8_t(b & 7), 1};
    if (m.mod == 3) return m;
    if (m.rm == 4) {
        uint8_t sib = code_byte(at + 1);
        ++m.length;
        if (m.mod == 0 && (sib & 7) == 5) m.length += 4;
    } else if (m.mod == 0 && m.rm == 5) {
        m.length += 4;
    }
    if (m.mod == 1) m.length += 1;
    if (m.mod == 2) m.length += 4;
    return m;
}

bool writes_ecx_rm(const ModRM& m) { return m.mod == 3 && m.rm == ecx_number; }

// The length of the instruction at `at`, or 0 when it is not known here or
// may change ECX; `jump_to` receives the target of a short jump.
uint32_t safe_length(uint32_t at, uint32_t& jump_to) {
    uint8_t op = code_byte(at);
    jump_to = 0;
    switch (op) {
        case 0x90: case 0x99: case 0xAD: case 0xCE:  // nop cdq lodsd into
            return 1;
        case 0x66: {  // mov r/m16, r16
            if (code_byte(at + 1) != 0x89) return 0;
            ModRM m = decode_modrm(at + 2);
            return writes_ecx_rm(m) ? 0 : 2 + m.length;
        }
        case 0x0F: {
            uint8_t op2 = code_byte(at + 1);
            if (op2 != 0xB6 && op2 != 0xB7) return 0;  // movzx
            ModRM m = decode_modrm(at + 2);
            return m.reg == ecx_number ? 0 : 2 + m.length;
        }
        case 0xB8: case 0xBA: case 0xBB:  // mov r32, imm32 (not ECX)
            return 5;
        case 0x3D:  // cmp eax, imm32
            return 5;
        default: break;
    }
    if (op >= 0x40 && op <= 0x4F) return (op & 7) == ecx_number ? 0 : 1;  // inc, dec r32
    if (op >= 0x70 && op <= 0x7F) {  // jcc rel8
        int8_t rel = int8_t(code_byte(at + 1));
        if (rel < 0) return 0;
        jump_to = at + 2 + uint32_t(rel);
        return 2;
    }
    bool to_rm = false, to_reg = false, imm8 = false, imm32 = false;
    switch (op) {
        case 0x01: case 0x09: case 0x21: case 0x29: case 0x31: case 0x88: case 0x89:
            to_rm = true;
            break;
        case 0x39: case 0x85: case 0x62:  // cmp, test, bound: no write
            break;
        case 0x03: case 0x0B: case 0x23: case 0x2B: case 0x33: case 0x8B: case 0x8D:
            to_reg = true;
            break;
        case 0x3B:
            break;
        case 0x87:
            to_rm = to_reg = true;
            break;
        case 0x69: to_reg = imm32 = true; break;
        case 0x6B: to_reg = imm8 = true; break;
        case 0x83: case 0xC1: imm8 = true; to_rm = true; break;
        case 0x81: case 0xC7: imm32 = true; to_rm = true; break;
        case 0xD1: to_rm = true; break;
        case 0xF7: case 0xFF: break;
        default: return 0;
    }
    ModRM m = decode_modrm(at + 1);
    if (op == 0x83 || op == 0x81) to_rm = m.reg != 7;  // cmp writes nothing
    if (op == 0xF7) {
        if (m.reg == 0) imm32 = true;       // test r/m, imm32
        else if (m.reg == 2 || m.reg == 3) to_rm = true;  // not, neg
        else if (m.reg < 4) return 0;
        // mul, imul, div, idiv change EDX:EAX only
    }
    if (op == 0xFF) {
        if (m.reg > 1) return 0;  // call, jmp, push
        to_rm = true;
    }
    if (to_rm && writes_ecx_rm(m)) return 0;
    if (to_reg && m.reg == ecx_number) return 0;
    return 1 + m.length + (imm8 ? 1 : 0) + (imm32 ? 4 : 0);
}

}  // namespace

bool code_keeps_ecx(uint32_t from, uint32_t to) {
    uint32_t at = from;
    while (at < to) {
        uint32_t jump_to;
        uint32_t length = safe_length(at, jump_to);
        if (length == 0 || at + length > to) return false;
        if (jump_to && jump_to > to) return false;
        at += length;
    }
    return at == to;
}

}  // namespace kalvo::optimiser
