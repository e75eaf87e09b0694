// The instructions of compiled code that check by trapping: the processor
// raises the exception, which the error routine reports.
#pragma once
#include "compiler/asm/operands.h"

namespace kalvo::x86 {

// bound r32, m32&32: exception 5 unless lower <= r <= upper, the pair of
// dwords at bounds.
void bound(Reg r, Mem64 bounds);
void into();  // exception 4 when OF is set

}  // namespace kalvo::x86
