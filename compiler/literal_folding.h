// The literal folder of the dual-mode primitives: while ?optimize is on, a
// primitive takes the literal pushes that it immediately follows as operands
// known at compile time and removes them from the code.
#pragma once
#include <cstdint>

namespace kalvo {

// Takes up to `wanted` (1 or 2) literal pushes that end exactly at HERE, the
// newest first: values[0] is the top operand, values[1] the one beneath it.
// A push qualifies when its first byte lies inside the definition being
// compiled and at or after OptBarrier (a branch target must keep the code
// before it). HERE moves back to the start of the last push taken. Returns
// how many were taken: always 0 while ?optimize is off or emission is
// redirected.
int take_literal_operands(int wanted, int32_t values[2]);

// A result computed at compile time: its literal push, then the overflow
// check while ?safe is on.
void compile_folded_literal(int32_t value);

}  // namespace kalvo
