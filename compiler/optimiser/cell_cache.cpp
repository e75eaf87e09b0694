#include "compiler/optimiser/cell_cache.h"

#include "compiler/asm/branches.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/register_use.h"
#include "compiler/optimiser/tier_code.h"
#include "kernel/system_vars.h"
#include "platform/process/stack_arena.h"

namespace kalvo::optimiser {
namespace {

// The HERE at which EBX was last known to hold the cell at `cell_offset`
// from ESI; 0 for none.
uint32_t cell_at = 0;
int32_t cell_offset = 0;
// The loop head's load that EBX's value comes from unchanged, 0 for none;
// the heads whose value a body used.
uint32_t cell_origin = 0;
// The heads whose value a body used, while their loops are open (their
// number is bound by the nesting of the control structures); should the
// list ever be full, every head keeps its load and its reload.
constexpr uint32_t max_used = 64;
uint32_t used[max_used];
uint32_t used_count = 0;
bool used_overflow = false;

void note_use() {
    if (cell_origin == 0) return;
    for (uint32_t n = 0; n < used_count; ++n)
        if (used[n] == cell_origin) return;
    if (used_count == max_used) used_overflow = true;
    else used[used_count++] = cell_origin;
}

// Whether the body of the head that loaded at `load` used its value; the
// head leaves the list.
bool take_use(uint32_t load) {
    for (uint32_t n = 0; n < used_count; ++n) {
        if (used[n] != load) continue;
        used[n] = used[--used_count];
        return true;
    }
    return used_overflow;
}

// The begin loops of the open definition whose start follows a load of
// EBX: the start and the load.
struct BeginHead {
    uint32_t start, load;
};
constexpr uint32_t max_begins = 64;
BeginHead begins[max_begins];
uint32_t begin_count = 0;
uint32_t pending_start = 0, pending_load = 0;

// A store through EDX whose cell the tier keeps: its offset after the
// store, or -1.
int32_t store_cell = -1;

}  // namespace

bool cell_cached(int32_t& offset) {
    uint32_t here = code_here_address();
    int32_t moved = 0;
    if (cell_at == 0 || here < cell_at || (here != cell_at && !code_keeps_cell(cell_at, here, cell_offset, moved)) ||
        cell_offset - moved < 0) {
        cell_at = 0;
        return false;
    }
    cell_at = here;
    cell_offset -= moved;
    offset = cell_offset;
    return true;
}

void cell_set(int32_t offset) {
    cell_at = code_here_address();
    cell_offset = offset;
    cell_origin = 0;
}

void cell_used() { note_use(); }

void cell_kept(int32_t offset) {
    cell_at = code_here_address();
    cell_offset = offset;
}

void cells_reset() {
    forget_cell();
    used_count = 0;
    used_overflow = false;
    begin_count = 0;
    pending_start = 0;
    store_cell = -1;
}

void forget_cell() {
    cell_at = 0;
    cell_origin = 0;
}

uint32_t load_cell_at_loop_head() {
    uint32_t load = code_here_address();
    x86::mov(cell_reg, x86::dword_at(x86::psp));
    cell_set(0);
    cell_origin = load;
    return load;
}

void cell_at_loop_end(uint32_t load) {
    int32_t offset;
    if (!take_use(load)) {
        // mov ebx,[esi] is two bytes. EBX holds nothing known then.
        rewrite_code_byte(load, 0x90);
        rewrite_code_byte(load + 1, 0x90);
        forget_cell();
        return;
    }
    if (cell_cached(offset) && offset == 0) return;
    HeldRegisters held = registers_held();
    x86::mov(cell_reg, x86::dword_at(x86::psp));
    registers_kept(held);
    cell_set(0);
}


void begin_opened() {
    pending_start = 0;
    if (!tier_active() || !unchecked() || sys.HexMode || begin_count == max_begins) return;
    // The start's code is new code: the load may lie before it, on the
    // path from above only.
    pending_load = load_cell_at_loop_head();
    pending_start = code_here_address();
}

void begin_reached() {
    if (pending_start == 0 || pending_start != code_here_address()) return;
    begins[begin_count++] = {pending_start, pending_load};
    cell_set(0);
    cell_origin = pending_load;
    pending_start = 0;
}

void jumping_back(uint32_t target) {
    // The control words give positions in the code area.
    target += sys.CodeBase;
    for (uint32_t n = begin_count; n-- > 0;) {
        if (begins[n].start != target) continue;
        uint32_t load = begins[n].load;
        begins[n] = begins[--begin_count];
        if (tier_active()) cell_at_loop_end(load);
        return;
    }
}

x86::Reg store_address(uint32_t bytes) {
    store_cell = -1;
    int32_t offset;
    // The address in EAX now, the value at ESI: after the store's lodsd the
    // cell lies 4 bytes nearer ESI (the value itself is not kept).
    if (!tier_active() || !unchecked() || sys.HexMode || bytes == 0 || !cell_cached(offset) || offset < 4)
        return x86::ebx;
    store_cell = offset - 4;
    return x86::edx;
}

void stored() {
    using namespace x86;
    int32_t cell = store_cell;
    store_cell = -1;
    if (cell < 0) return;
    // A store among the stacks (which no word's address reaches, but a
    // computed one could) may have changed the cell: loaded again then.
    bool known = frame_known();
    alu(Alu::sub, edx, int32_t(platform::stack_arena_base));
    alu(Alu::cmp, edx, int32_t(platform::stack_arena_size));
    Patch skip = jcc_forward(Cond::ae, Width::rel8);
    mov(cell_reg, dword_at(psp, cell));
    patch(skip, code_here_address());
    frame_kept(known);
    cell_kept(cell);
}

bool combine_in_cell(x86::Alu op) {
    using namespace x86;
    int32_t offset;
    if (!tier_active() || !unchecked() || sys.HexMode || !cell_cached(offset) || offset != 4) return false;
    cell_used();
    if (!take_back_push()) lodsd();
    HeldRegisters held = registers_held();
    alu(op, cell_reg, eax);
    mov(dword_at(psp), cell_reg);
    registers_kept(held);
    cell_set(0);
    return true;
}

}  // namespace kalvo::optimiser
