// The instructions of compiled code that check by trapping: the processor
// raises the exception, which the error routine reports.
#pragma once
#include "compiler/asm/operands.h"

namespace kalvo::x86 {

void into();  // exception 4 when OF is set

}  // namespace kalvo::x86
