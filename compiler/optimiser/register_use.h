// Which registers a stretch of code just emitted may change: the tier's
// check that the default forms compiled between two of its own pieces
// left the frame register alone.
#pragma once
#include <cstdint>

namespace kalvo::optimiser {

// True when the code from `from` to `to` is straight-line code (short
// forward jumps that stay inside it allowed) of instructions this decoder
// knows, none of which writes ECX: no call, no jump out, no return. Any
// other byte makes it false.
bool code_keeps_ecx(uint32_t from, uint32_t to);

}  // namespace kalvo::optimiser
