// The parameter stack as the whole-definition compiler sees it while it
// emits a stretch of straight-line code: the cells in memory from
// [esi + top_offset] up, and above them the cells pushed since and not yet
// stored, each a register, a literal or a memory operand (an outer loop's
// index in its frame, a block's address in its data record), which stay
// the same until the next store, call or loop step. Where anything can see
// the stack (a call, a branch or its target, a loop's step, a store, a
// check's failure) the compiler flushes it: the pushed cells are stored
// where the default code keeps them, and ESI set as it would be.
#pragma once
#include <cstdint>

#include "compiler/optimiser/register_forms.h"

namespace kalvo::optimiser {

using forms::Operand;

constexpr uint32_t max_virtual_cells = 32;

struct VirtualStack {
    Operand cells[max_virtual_cells];  // the bottom first; none at ESI
    // Whether a cell's place in memory holds its value as well.
    bool written[max_virtual_cells] = {};
    uint32_t count = 0;
    int32_t top_offset = 0;    // the memory's top cell is at [esi + top_offset]
    int32_t esi_moved = 0;     // the sum of ESI's moves, to follow the room
    bool loop_registers = false;  // ECX and EDX hold a do loop's frame and index
    // Inside a do loop EDX is taken last, for a value of its own, when no
    // cell is the index; the index is then loaded again from its frame
    // where it is next needed.
    mutable bool index_taken = false;
    // Set by the compiler at each op: EDX was taken before and not loaded
    // with the index since, so a cell in it may be changed in place.
    bool edx_value = false;

    // Whether r may hold a pushed cell (not the loop's frame); whether a
    // cell in r may be changed in place (not the loop's index either).
    bool allocatable(x86::Reg r) const;
    bool writable(x86::Reg r) const;
    uint32_t uses(x86::Reg r) const;
    // A register that no cell uses and that is not in `busy` (bit per
    // register); when none is free, the cells are flushed first (the
    // operands in flight, `a` and `b`, moved with ESI).
    x86::Reg take_register(uint32_t busy, Operand* a = nullptr, Operand* b = nullptr);
    // The bottom cell stored to its place in memory (false for a memory
    // operand, which needs a register to pass through).
    bool spill_bottom();
    // The same without flushing: false when none is free.
    bool free_register(uint32_t busy, x86::Reg& r) const;

    void push(const Operand& c);
    // The top cell: a pushed one, or the memory's top cell as an operand at
    // ESI (the memory then starts one cell higher).
    Operand pop();
    // The cell `depth` below the top (0: the top), as an operand that
    // stays valid while nothing is stored: memory cells are loaded.
    Operand peek(uint32_t depth, uint32_t busy);
    // The canonical ESI's offset from the present one.
    int32_t canonical_offset() const { return top_offset - int32_t(4 * count); }

    // Stores the pushed cells and sets ESI; the operands in flight are
    // moved with ESI, their registers kept.
    void flush(uint32_t busy = 0, Operand* a = nullptr, Operand* b = nullptr);
    // The stores and the move of a flush, its record unchanged (the slow
    // path of a check, after which the code never returns).
    void emit_flush_copy(uint32_t busy = 0) const;
    // After such a copy, with every cell a register: the registers loaded
    // again from their cells and ESI moved back.
    void emit_reload_copy() const;

    // The layout where control meets (a loop's start, a branch's target):
    // the top `k` cells (0 to 2) in EAX (the top) and EBX, the rest in
    // memory from [esi] up. normalize() brings the record there, with moves
    // that keep the flags; set_layout() makes the record say so.
    void normalize(uint32_t k);
    void set_layout(uint32_t k);

    // Every cell's value written to its place in memory, the record kept
    // (what a fetch from the stack's memory may read); the operand in
    // flight `a` kept. Where a cell in memory has no register free to
    // pass through, the cells are flushed instead.
    void write_through(Operand& a);
    // The same stores out of the way, the record unchanged (a fetch's path
    // for an address among the threads' stacks), with `scratch` for the
    // memory operands; scratch_for() finds one that neither a cell nor
    // `busy` holds, false when the cells need one and none is free (the
    // copy then parks a register in use: `park`).
    bool scratch_for(uint32_t busy, x86::Reg& scratch) const;
    void emit_write_through_copy(x86::Reg scratch, bool park) const;
    bool all_written() const;
};

uint32_t bit(x86::Reg r);
uint32_t busy_of(const Operand& a);
// A do loop's index in EDX that no other cell holds, with no other
// register free: EDX is taken for the value made from it (the index loaded
// again from its frame where next needed) rather than a cell stored to
// free another register.
bool index_in_place(VirtualStack& s, const Operand& a, uint32_t busy);
// A register holding the operand: its own where it is a register that no
// cell uses and that may be written (when `writable`), else a new one.
x86::Reg into_register(VirtualStack& s, Operand& a, bool writable, uint32_t busy, Operand* other = nullptr);

}  // namespace kalvo::optimiser
