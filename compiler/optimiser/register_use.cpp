#include "compiler/optimiser/register_use.h"

#include "compiler/buffer/code_buffer.h"
#include "kernel/data_records.h"

namespace kalvo::optimiser {
namespace {

constexpr uint8_t ecx_number = 1, edx_number = 2, ebx_number = 3, esi_number = 6, edi_number = 7;

// What a stretch must keep: the registers of `mask` (bit n: register n)
// and, when `esi` is followed, ESI moved only by the forms that step it by
// a constant, whose sum it keeps.
struct Track {
    uint8_t mask;
    bool follow_esi;
    int32_t esi = 0;

    // A stack cell watched (its offset from ESI at the stretch's start):
    // no write to memory may reach it, nor any write whose address is not
    // known to miss the stack.
    bool watch_cell = false;
    int32_t cell = 0;

    // Whether a write of register r is allowed.
    bool may_write(uint8_t r) const { return !(mask & (1u << r)) && !(follow_esi && r == esi_number); }
};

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


// Whether a write of at most 4 bytes to the memory operand of `m` (its
// ModRM byte at `at`) keeps the watched cell: a write at ESI that misses
// it, into the data directory at EDI, or at an absolute address (the
// system's variables).
bool write_keeps_cell(const ModRM& m, uint32_t at, const Track& t) {
    if (!t.watch_cell || m.mod == 3) return true;
    if (m.mod == 0 && m.rm == 5) return true;
    if (m.rm == edi_number) return true;
    if (m.rm != esi_number) return false;
    int32_t disp = m.mod == 1 ? int8_t(code_byte(at + 1)) : m.mod == 2 ? int32_t(code_dword(at + 1)) : 0;
    int32_t cell = t.cell - t.esi;
    return disp + 4 <= cell || disp >= cell + 4;
}

// The length of the instruction at `at`, or 0 when it is not known here or
// may change what `t` keeps; `jump_to` receives the target of a short jump.
uint32_t safe_length(uint32_t at, uint32_t& jump_to, Track& t) {
    uint8_t op = code_byte(at);
    jump_to = 0;
    auto writes_rm = [&](const ModRM& m) { return m.mod == 3 && !t.may_write(m.rm); };
    switch (op) {
        case 0x90: case 0xCE:  // nop into
            return 1;
        case 0x99:  // cdq
            return t.may_write(edx_number) ? 1 : 0;
        case 0xAD:  // lodsd
            t.esi += 4;
            return 1;
        case 0x66: {  // mov r/m16, r16
            if (code_byte(at + 1) != 0x89) return 0;
            ModRM m = decode_modrm(at + 2);
            return writes_rm(m) || !write_keeps_cell(m, at + 2, t) ? 0 : 2 + m.length;
        }
        case 0x0F: {
            uint8_t op2 = code_byte(at + 1);
            // A near conditional jump changes nothing on the way on. One
            // forward inside the stretch is followed as a short one is; one
            // back or out of it (if's, while's, until's) leads to a branch
            // target, where nothing is trusted, or to a loop's start.
            if (op2 >= 0x80 && op2 <= 0x8F) {
                uint32_t target = at + 6 + code_dword(at + 2);
                if (target > at + 6) jump_to = target;
                return 6;
            }
            if (op2 != 0xB6 && op2 != 0xB7) return 0;  // movzx
            ModRM m = decode_modrm(at + 2);
            return t.may_write(m.reg) ? 2 + m.length : 0;
        }
        case 0xB8: case 0xBA: case 0xBB:  // mov r32, imm32 (not ECX)
            return t.may_write(op & 7) ? 5 : 0;
        case 0x3D:  // cmp eax, imm32
            return 5;
        case 0x83:  // add / sub esi, imm8: followed
            if (t.follow_esi && (code_byte(at + 1) == 0xC6 || code_byte(at + 1) == 0xEE)) {
                int32_t value = int8_t(code_byte(at + 2));
                t.esi += code_byte(at + 1) == 0xC6 ? value : -value;
                return 3;
            }
            break;
        case 0x8D:  // lea esi, [esi + disp8]: followed
            if (t.follow_esi && code_byte(at + 1) == 0x76) {
                t.esi += int8_t(code_byte(at + 2));
                return 3;
            }
            break;
        default: break;
    }
    if (op >= 0x40 && op <= 0x4F) return t.may_write(op & 7) ? 1 : 0;  // inc, dec r32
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
        else if (!t.may_write(edx_number)) return 0;  // mul, imul, div, idiv change EDX:EAX
    }
    if (op == 0xFF) {
        if (m.reg > 1) return 0;  // call, jmp, push
        to_rm = true;
    }
    // A byte register names AL..BL by 0..3 and AH..BH by 4..7.
    if (op == 0x88 && m.mod == 3) {
        if (!t.may_write(m.rm & 3)) return 0;
    } else if (to_rm && writes_rm(m)) {
        return 0;
    }
    if (to_reg && !t.may_write(m.reg)) return 0;
    if (to_rm && !write_keeps_cell(m, at + 1, t)) return 0;
    return 1 + m.length + (imm8 ? 1 : 0) + (imm32 ? 4 : 0);
}

constexpr int32_t max_cell_reach = 124;

// A register that copied code may write: EAX, EDX, EBX.
bool scratch(uint8_t r) { return r == 0 || r == 2 || r == 3; }

// Follows ESI's offset from its entry value through copied code.
struct Copyable {
    int32_t offset = 0;  // ESI now less ESI at the start
    bool ok = true;

    // The memory operand of `m` at `at` (its ModRM byte), read or written.
    void memory(const ModRM& m, uint32_t at, bool written) {
        if (m.mod == 3) {
            if (written && !scratch(m.rm)) ok = false;
            return;
        }
        int32_t disp = 0;
        if (m.mod == 1) disp = int8_t(code_byte(at + 1));
        if (m.mod == 2) disp = int32_t(code_dword(at + 1));
        // The cells from ESI's start up, a few dozen of them: the stack's
        // page, which cannot fault.
        if (m.rm == esi_number) {
            if (offset + disp < 0 || offset + disp > max_cell_reach) ok = false;
            return;
        }
        // A read inside the data directory (a record), which cannot fault.
        if (m.rm == edi_number && !written && disp >= 0 && uint32_t(disp) + 4 <= ddir_area_size) return;
        ok = false;
    }
};

// The length of the instruction at `at` in copied code, 0 when it may not
// be copied; `end` is set at the return.
uint32_t copyable_length(uint32_t at, Copyable& c, bool& end, uint32_t& jump_to) {
    uint8_t op = code_byte(at);
    end = false;
    jump_to = 0;
    if (op == 0xC3) {
        end = true;
        return 1;
    }
    if (op == 0xAD) {
        c.offset += 4;
        return 1;
    }
    if (op == 0x99 || op == 0x90) return 1;
    if (op >= 0x40 && op <= 0x4F) return scratch(op & 7) ? 1 : 0;
    if (op == 0xB8 || op == 0xBA || op == 0xBB || op == 0x3D) return 5;
    if (op >= 0x70 && op <= 0x7F) {
        int8_t rel = int8_t(code_byte(at + 1));
        if (rel < 0) return 0;
        jump_to = at + 2 + uint32_t(rel);
        return 2;
    }
    if (op == 0x83 && (code_byte(at + 1) == 0xC6 || code_byte(at + 1) == 0xEE)) {  // add / sub esi, imm8
        int32_t value = int8_t(code_byte(at + 2));
        c.offset += code_byte(at + 1) == 0xC6 ? value : -value;
        return 3;
    }
    bool reads_only = false, to_reg = false, imm8 = false, imm32 = false;
    uint32_t prefix = 0;
    switch (op) {
        case 0x66:
            if (code_byte(at + 1) != 0x89) return 0;
            prefix = 1;
            break;
        case 0x0F:
            if (code_byte(at + 1) != 0xB6 && code_byte(at + 1) != 0xB7) return 0;
            prefix = 1;
            to_reg = true;
            break;
        case 0x01: case 0x09: case 0x21: case 0x29: case 0x31: case 0x89: case 0x88: case 0xD1:
            break;
        case 0x39: case 0x85: reads_only = true; break;
        case 0x03: case 0x0B: case 0x23: case 0x2B: case 0x33: case 0x8B: to_reg = true; break;
        case 0x3B: to_reg = reads_only = true; break;
        case 0x69: to_reg = imm32 = true; break;
        case 0x6B: to_reg = imm8 = true; break;
        case 0x83: case 0xC1: imm8 = true; break;
        case 0x81: case 0xC7: imm32 = true; break;
        case 0xF7: case 0xFF: break;
        default: return 0;
    }
    uint32_t modrm_at = at + 1 + prefix;
    ModRM m = decode_modrm(modrm_at);
    if (m.mod != 3 && m.rm == 4) return 0;  // no SIB forms
    if (op == 0x83 || op == 0x81) reads_only = m.reg == 7;
    if (op == 0xF7) {
        if (m.reg == 0) imm32 = reads_only = true;  // test
        else if (m.reg == 1 || m.reg >= 6) return 0;  // division
        else if (m.reg >= 4) reads_only = true;       // mul, imul: EDX:EAX
    }
    if ((op == 0xFF && m.reg > 1) || (op == 0xC7 && m.reg != 0)) return 0;
    // A byte store to a register names AH..BH by 4..7: only AL, DL, BL.
    if (op == 0x88 && m.mod == 3 && m.rm > 3) return 0;
    if (to_reg) {
        if (!scratch(m.reg)) return 0;
        c.memory(m, modrm_at, false);
    } else {
        c.memory(m, modrm_at, !reads_only);
    }
    if (!c.ok) return 0;
    return 1 + prefix + m.length + (imm8 ? 1 : 0) + (imm32 ? 4 : 0);
}

}  // namespace

uint32_t copyable_routine_length(uint32_t from, uint32_t limit) {
    Copyable c;
    uint32_t at = from, furthest_jump = 0;
    while (at < from + limit) {
        bool end;
        uint32_t jump_to;
        uint32_t length = copyable_length(at, c, end, jump_to);
        if (length == 0) return 0;
        if (end) return furthest_jump <= at ? at - from : 0;
        if (jump_to > furthest_jump) furthest_jump = jump_to;
        at += length;
    }
    return 0;
}

namespace {

// A followed ESI must not move between a forward jump and its target: the
// paths would leave it apart.
bool stretch_keeps(uint32_t from, uint32_t to, Track& t) {
    uint32_t at = from, furthest_jump = 0;
    while (at < to) {
        uint32_t jump_to;
        int32_t esi_before = t.esi;
        uint32_t length = safe_length(at, jump_to, t);
        if (length == 0 || at + length > to) return false;
        // A near jump beyond the stretch leaves it (its target is another
        // path's concern); a short one may not.
        if (jump_to > to && code_byte(at) == 0x0F) jump_to = 0;
        if (jump_to && jump_to > to) return false;
        if (t.follow_esi && t.esi != esi_before && at < furthest_jump) return false;
        if (jump_to > furthest_jump) furthest_jump = jump_to;
        at += length;
    }
    return at == to;
}

}  // namespace

bool code_keeps_ecx(uint32_t from, uint32_t to) {
    Track t{uint8_t(1u << ecx_number), false};
    return stretch_keeps(from, to, t);
}

bool code_keeps_ecx_edx(uint32_t from, uint32_t to) {
    Track t{uint8_t(1u << ecx_number | 1u << edx_number), false};
    return stretch_keeps(from, to, t);
}

bool code_keeps_cell(uint32_t from, uint32_t to, int32_t cell, int32_t& esi) {
    Track t{uint8_t(1u << ebx_number), true};
    t.watch_cell = true;
    t.cell = cell;
    if (!stretch_keeps(from, to, t)) return false;
    esi = t.esi;
    return true;
}

bool code_moves_esi_by(uint32_t from, uint32_t to, int32_t& esi) {
    Track t{0, true};
    if (!stretch_keeps(from, to, t)) return false;
    esi = t.esi;
    return true;
}

}  // namespace kalvo::optimiser
