// A stack cell kept in EBX as well, by the optimising tier: a write-through
// cache, so that the cell in memory always holds the value and a chain of
// additions into one cell (a sum kept on the stack across a do loop) runs
// through a register instead of through a store and its load on every
// pass. The tier trusts EBX at HERE only while the code emitted since it
// last knew it is its own or straight-line code that the decoder
// (register_use.h) finds keeps EBX and writes nothing that may reach the
// cell; any call, hex code or branch target ends the trust.
//
// A do loop's head loads EBX with the top cell after its frame loads (the
// cell at ESI, on the stack's page after rt_do's checks); a loop end whose
// body used that value loads it again before its jump back, unless EBX is
// known to hold the top cell there; one whose body did not turns the load
// into nops.
#pragma once
#include <cstdint>

#include "compiler/asm/arithmetic.h"

namespace kalvo::optimiser {

inline constexpr x86::Reg cell_reg = x86::ebx;

// Whether EBX holds a stack cell at HERE: `offset` receives its offset
// from ESI (0 for the top cell).
bool cell_cached(int32_t& offset);
// EBX holds the cell at `offset` from ESI at HERE.
void cell_set(int32_t offset);
// The code about to be emitted reads EBX as cell_cached() found it: a loop
// head whose load it comes from keeps the load.
void cell_used();
// EBX holds the cell at `offset` at HERE, as it did before the tier's code
// just emitted (which keeps EBX, or loads it again where it calls).
void cell_kept(int32_t offset);
// Forgets the cell (a branch target, hex code); and the loop heads (a new
// definition).
void forget_cell();
void cells_reset();

// A do loop's head: emits mov ebx,[esi] and returns where it lies.
uint32_t load_cell_at_loop_head();
// Whether the body since the head loaded at `load` used EBX as it came
// from there (else the load is turned into nops); then the loop's jump
// back finds EBX holding the top cell on every path.
void cell_at_loop_end(uint32_t load);

// A begin loop's start, as for a do loop's head: begin_opened emits the
// load before the start is marked, begin_reached (at the branch target)
// makes EBX known there; jumping_back before the jump back of again,
// until or repeat to the start `target` (a position in the code area, as
// the control words keep it).
void begin_opened();
void begin_reached();
void jumping_back(uint32_t target);

// !, C! and W! where EBX holds a cell: the address goes into EDX instead
// (the register to use is returned), and after the store, should its
// address lie among the threads' stacks, EBX is loaded again from the
// cell.
x86::Reg store_address(uint32_t bytes);
void stored();

// The general form of + - and or xor where EBX holds the second cell:
// the operation on EBX, stored into the cell (lodsd, op ebx,eax, mov
// [esi],ebx; without the lodsd when the push of EAX just compiled is taken
// back). The flags are the default form's, for the overflow trap.
bool combine_in_cell(x86::Alu op);

}  // namespace kalvo::optimiser
