// The run-time part of a cell array's child in the optimising tier, while
// ?safe is off. A part that swaps the index above the block's address,
// scales it by a shift or a multiply without an overflow trap and adds
// the two ( i addr -- addr+i*n ), as `does> swap 4 * +` compiles, is
// compiled in line as the element's address made in EAX: the index scaled,
// the block's address added from its data record (read at each access, so
// that dust may move the block), the sum in the index's cell. Nothing in it
// can fail, and nothing is pushed beyond the index's cell, so there is no
// room to check (docs/optimiser.md). An index just pushed from EAX is taken
// from there, and the address pushed from EAX; else the index is loaded
// and the address stored over it, the top cell in EAX after either; a
// literal index is folded into the address.
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/literal_folding.h"
#include "compiler/optimiser/element_access.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"
#include "compiler/tier_hooks.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

bool bytes_at(uint32_t& at, const uint8_t* bytes, uint32_t size) {
    for (uint32_t n = 0; n < size; ++n)
        if (code_byte(at + n) != bytes[n]) return false;
    at += size;
    return true;
}

// swap as the tier compiles it (through EAX and EDX) or as the default
// form does (xchg with the second cell).
bool swap_at(uint32_t& at) {
    static constexpr uint8_t tier_swap[] = {0x8B, 0x06, 0x8B, 0x56, 0x04, 0x89, 0x46, 0x04, 0x89, 0x16};
    static constexpr uint8_t default_swap[] = {0x8B, 0x06, 0x87, 0x46, 0x04, 0x89, 0x06};
    return bytes_at(at, tier_swap, sizeof tier_swap) || bytes_at(at, default_swap, sizeof default_swap);
}

// shl [esi],1; shl [esi],n; the top cell through EAX times an immediate
// (imm8 or imm32); or no scaling at all.
ElementScale scale_at(uint32_t& at) {
    ElementScale s;
    if (code_byte(at) == 0xD1 && code_byte(at + 1) == 0x26) {
        s.amount = 1;
        at += 2;
    } else if (code_byte(at) == 0xC1 && code_byte(at + 1) == 0x26) {
        s.amount = code_byte(at + 2) & 31;
        at += 3;
    } else if (code_byte(at) == 0x8B && code_byte(at + 1) == 0x06 && code_byte(at + 3) == 0xC0 &&
               (code_byte(at + 2) == 0x6B || code_byte(at + 2) == 0x69)) {
        bool wide = code_byte(at + 2) == 0x69;
        uint32_t end = at + 4 + (wide ? 4 : 1);
        if (code_byte(end) != 0x89 || code_byte(end + 1) != 0x06) return s;
        s.multiply = true;
        s.amount = wide ? int32_t(code_dword(at + 4)) : int8_t(code_byte(at + 4));
        at = end + 2;
    } else {
        s.multiply = true;
        s.amount = 1;
    }
    return s;
}

}  // namespace

bool element_shape(uint32_t run_time, ElementScale& scale) {
    uint32_t at = run_time;
    if (!swap_at(at)) return false;
    scale = scale_at(at);
    static constexpr uint8_t add_and_return[] = {0xAD, 0x01, 0x06, 0xC3};  // lodsd; add [esi],eax; ret
    return bytes_at(at, add_and_return, sizeof add_and_return);
}

bool inline_element_access(uint32_t run_time, uint32_t addr_field) {
    using namespace x86;
    if (!tier_active() || !unchecked() || sys.HexMode) return false;
    ElementScale scale;
    if (!element_shape(run_time, scale)) return false;
    HeldRegisters held = registers_held();
    int32_t literal[2];
    bool pushed = false;
    if (take_literal_operands(1, literal) == 1) {
        // A literal index: the block's address plus its scaled value, pushed.
        uint32_t i = uint32_t(literal[0]);
        uint32_t offset = scale.multiply ? i * uint32_t(scale.amount) : i << scale.amount;
        mov(eax, dword_at(ddir, int32_t(addr_field)));
        if (offset) alu(Alu::add, eax, int32_t(offset));
        pushed = true;
    } else {
        pushed = take_back_push();
        if (!pushed) tier::load_top();
        if (!scale.multiply) shl_reg(eax, uint8_t(scale.amount));
        else if (scale.amount != 1) imul(eax, eax, scale.amount);
        add_load(eax, ddir, int32_t(addr_field));
    }
    if (pushed) sub(psp, 4);
    mov(dword_at(psp), eax);
    registers_kept(held);
    if (pushed) push_made();
    else top_stored();
    return true;
}

}  // namespace kalvo::optimiser
