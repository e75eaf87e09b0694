#include "compiler/optimiser/cell_cache.h"

#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/register_use.h"
#include "kernel/system_vars.h"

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
        // mov ebx,[esi] is two bytes.
        rewrite_code_byte(load, 0x90);
        rewrite_code_byte(load + 1, 0x90);
        return;
    }
    if (cell_cached(offset) && offset == 0) return;
    bool known = frame_known(), index = index_known(), room = room_followed();
    x86::mov(cell_reg, x86::dword_at(x86::psp));
    frame_kept(known);
    index_kept(index);
    room_kept(room);
    cell_set(0);
}

bool combine_in_cell(x86::Alu op) {
    using namespace x86;
    int32_t offset;
    if (!tier_active() || !unchecked() || sys.HexMode || !cell_cached(offset) || offset != 4) return false;
    cell_used();
    if (!take_back_push()) lodsd();
    bool known = frame_known(), index = index_known(), room = room_followed();
    alu(op, cell_reg, eax);
    mov(dword_at(psp), cell_reg);
    frame_kept(known);
    index_kept(index);
    room_kept(room);
    cell_set(0);
    return true;
}

}  // namespace kalvo::optimiser
