// The loop-frame register of the optimising tier. Inside a do loop the
// tier keeps the address of the running thread's innermost loop frame in
// ECX, so that i ... m are single loads and the loop's end is in line. The
// register is a cache of what the loop words compute from ActiveThreadNo
// and the loop depth: the frame in memory stays the only state. The tier
// trusts ECX at HERE only while the code emitted since it last knew ECX is
// its own, which keeps ECX, or straight-line code that it can read and
// that does not write ECX (the default forms of most primitives): a call,
// hex code, anything it cannot read and any branch target make it load the
// address again where it next needs it.
#pragma once
#include <cstdint>

#include "compiler/asm/operands.h"

namespace kalvo::optimiser {

inline constexpr x86::Reg frame_reg = x86::ecx;

// Whether ECX holds the innermost frame's address at HERE.
bool frame_known();
// Emits the load of ECX (EAX used); known after.
void load_frame();
// ECX holds the frame at HERE when it did before the tier's code just
// emitted (which keeps ECX): call with what frame_known() said before it.
void frame_kept(bool was_known);
void forget_frame();

}  // namespace kalvo::optimiser
