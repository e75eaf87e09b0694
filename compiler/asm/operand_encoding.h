// The operand bytes that follow an opcode: ModRM, SIB, displacement and
// immediate. Private to compiler/asm/, shared by its instruction files.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::x86::encode {

template <class R>
constexpr uint8_t number(R r) {
    return uint8_t(r);
}

// The ModRM (and SIB and displacement) of a memory operand; `reg` is the
// reg field: a register's number or an opcode extension.
void memory_operand(uint8_t reg, Address m);
// The ModRM of a register operand (mod 3).
void register_operand(uint8_t reg, Reg rm);
// An immediate: one byte when as_byte (the caller's short form), else four.
void immediate(int32_t value, bool as_byte);

// The last (or only) opcode byte, then its operand.
void memory_form(uint8_t opcode, uint8_t reg, Address m);
void register_form(uint8_t opcode, uint8_t reg, Reg rm);

}  // namespace kalvo::x86::encode
