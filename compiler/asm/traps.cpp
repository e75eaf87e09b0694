/*
 * Emits the two trapping instructions; the bounds operand is the address of the pair, not the
 * values.
 */
#include "compiler/asm/traps.h"

#include "compiler/asm/opcodes.h"
#include "compiler/asm/operand_encoding.h"
#include "compiler/buffer/code_buffer.h"

namespace kalvo::x86 {

void bound(Reg r, Mem64 bounds) { encode::memory_form(opcode::bound, encode::number(r), bounds.where); }

void into() { emit_byte(opcode::into); }

}  // namespace kalvo::x86
