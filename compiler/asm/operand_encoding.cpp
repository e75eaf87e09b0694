/*
 * Turns an operand into its bytes in the order the processor reads them: ModRM, SIB, displacement.
 * The shortest displacement that holds the value is chosen, so the length of an instruction
 * depends on its operand.
 */
#include "compiler/asm/operand_encoding.h"

#include "compiler/asm/opcodes.h"
#include "compiler/buffer/code_buffer.h"

namespace kalvo::x86::encode {

using namespace opcode;

void memory_operand(uint8_t reg, Address m) {
    if (!m.has_base) {
        emit_byte(modrm(mod_none, reg, rm_absolute));
        emit_dword(uint32_t(m.disp));
        return;
    }
    // [ebp] has no form without a displacement: mod 0 with rm 5 is absolute.
    uint8_t mod = m.disp == 0 && m.base != Reg::ebp ? mod_none : fits_byte(m.disp) ? mod_disp8 : mod_disp32;
    // With reg 0, [esi+8] becomes 46 08, and [esi] just 06.
    emit_byte(modrm(mod, reg, number(m.base)));
    // An rm of 4 announces a SIB byte, so a base of esp needs one even without an index.
    if (number(m.base) == rm_sib) emit_byte(sib_esp_alone);
    if (mod == mod_disp8) emit_byte(uint8_t(m.disp));
    if (mod == mod_disp32) emit_dword(uint32_t(m.disp));
}

void register_operand(uint8_t reg, Reg rm) { emit_byte(modrm(mod_register, reg, number(rm))); }

void memory_form(uint8_t opcode, uint8_t reg, Address m) {
    emit_byte(opcode);
    memory_operand(reg, m);
}

void register_form(uint8_t opcode, uint8_t reg, Reg rm) {
    emit_byte(opcode);
    register_operand(reg, rm);
}

void immediate(int32_t value, bool as_byte) {
    // The caller must have checked the range: 200 cut to C8 would be sign-extended to -56.
    if (as_byte) emit_byte(uint8_t(value));
    else emit_dword(uint32_t(value));
}

}  // namespace kalvo::x86::encode
