#include "compiler/asm/traps.h"

#include "compiler/asm/opcodes.h"
#include "compiler/code_buffer.h"

namespace kalvo::x86 {

void into() { emit_byte(opcode::into); }

}  // namespace kalvo::x86
