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
// The same for ECX and EDX both.
bool code_keeps_ecx_edx(uint32_t from, uint32_t to);
// True when the code from `from` to `to` is such straight-line code that
// keeps EBX and the stack cell at `cell` bytes above ESI's value at `from`
// (no write to memory that may reach it), moving ESI as below: `esi`
// receives the sum of the moves.
bool code_keeps_cell(uint32_t from, uint32_t to, int32_t cell, int32_t& esi);
// True when the code from `from` to `to` is such straight-line code that
// moves ESI only by lodsd, add or sub esi,imm8 and lea esi,[esi+disp8]
// (none of them between a forward jump and its target); `esi` receives
// the sum of the moves.
bool code_moves_esi_by(uint32_t from, uint32_t to, int32_t& esi);

// The length of the routine at `from` up to its return, when its code can
// be copied into a definition and run there with the same effect and with
// no way to fail: straight-line code (short forward jumps inside it) that
// keeps ECX, EDI, EBP and ESP, moves ESI only by lodsd and add or sub of a
// byte, reads memory only at ESI or in the data directory at EDI and writes
// it only at ESI, never
// below the ESI it started with (no push that a full stack would fault),
// and has no trap, bound check, division or call. 0 when it is not so or
// is longer than `limit` bytes.
uint32_t copyable_routine_length(uint32_t from, uint32_t limit);

}  // namespace kalvo::optimiser
