// The "Calls: " line of the error report: the chain of calls read from the
// failing thread's return stack.
#pragma once
#include <cstdint>

namespace kalvo {

// rsp is the failing code's return-stack pointer. Each cell from there up
// to the return stack's top is named by the word whose code contains it
// (when it lies in the Code Dict Area) or printed as 8 hexadecimal digits,
// each followed by a blank. On the interpreter's thread the trace stops
// before the interpreter's own call, which is named "interpret". Nothing is
// printed when rsp is not on the thread's return stack, or when its top cell
// is no code address.
void print_call_trace(uint32_t thread, uint32_t rsp);

}  // namespace kalvo
