/*
 * Compares emitted bytes with the fixed encodings of a near call and a literal push; the output
 * argument is set only on a match. The address must be the start of an instruction, as bytes
 * inside one could match too.
 */
#include "compiler/asm/emitted_code.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/opcodes.h"
#include "compiler/asm/operands.h"
#include "compiler/buffer/code_buffer.h"

namespace kalvo::x86 {

using namespace opcode;

bool is_near_call(uint32_t address, uint32_t& target) {
    if (code_byte(address) != opcode::call) return false;
    target = address + near_call_size + code_dword(address + 1);
    return true;
}

// Both opcodes take a rel32 counted from the same end, so the displacement stays valid.
void call_to_jump(uint32_t address) { rewrite_code_byte(address, opcode::jmp); }

bool is_literal_push(uint32_t address, int32_t& value) {
    static constexpr uint8_t head[] = {group1_imm8, modrm(mod_register, uint8_t(Alu::sub), uint8_t(psp)), 4,
                                       mov_imm_rm, modrm(mod_none, ext_mov, uint8_t(psp))};
    static_assert(sizeof head + 4 == literal_push_size);
    for (uint32_t i = 0; i < sizeof head; ++i)
        if (code_byte(address + i) != head[i]) return false;
    value = int32_t(code_dword(address + sizeof head));
    return true;
}

}  // namespace kalvo::x86
