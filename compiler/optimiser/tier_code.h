// The encodings that only the optimising tier emits, on top of the
// assembler of compiled code (compiler/asm/): scaled-index and register
// forms the default forms never need. Each writes its bytes at HERE.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::optimiser {

// cmp r32, [disp32]
void cmp_with_address(x86::Reg r, uint32_t address);
// lea dst, [base + disp]; lea dst, [base + index + disp32]
void lea(x86::Reg dst, x86::Reg base, int32_t disp);
void lea_indexed(x86::Reg dst, x86::Reg base, x86::Reg index, int32_t disp);
// mov r32, [index * 4 + disp32] and back
void mov_scaled(x86::Reg dst, x86::Reg index, uint32_t table);
void store_scaled(x86::Reg index, uint32_t table, x86::Reg src);
void test_reg(x86::Reg a, x86::Reg b);  // test a, b
// cmp r32, [index * 4 + disp32]; cmp r32, [base + disp]
void cmp_scaled(x86::Reg r, x86::Reg index, uint32_t table);
void cmp_load(x86::Reg r, x86::Reg base, int32_t disp);
// shl / sar / shr r32, count (count 1..31)
void shl_reg(x86::Reg r, uint8_t count);
void sar_reg(x86::Reg r, uint8_t count);
void shr_reg(x86::Reg r, uint8_t count);
// inc r32; neg r32
void inc_reg(x86::Reg r);
void neg_reg(x86::Reg r);
// test r32, imm32
void test_imm(x86::Reg r, int32_t value);
// add r32, [base + disp]; sub r32, [base + disp]
void add_load(x86::Reg dst, x86::Reg base, int32_t disp);
void sub_load(x86::Reg dst, x86::Reg base, int32_t disp);
// call r32
void call_reg(x86::Reg r);
// jmp over the next `bytes` bytes (rel8)
void jmp_over(uint8_t bytes);

}  // namespace kalvo::optimiser
