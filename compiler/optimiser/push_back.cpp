// A push taken back, while ?safe is off: dup, over, above and i ... m end
// with the push of EAX (sub esi,4; mov [esi],eax). When the general form of
// + - * and or xor follows at once, its pop would take the same value back
// into EAX; the tier removes both, and the form works with EAX as it is.
// (The push into the guard page of a full stack is then not made, as for
// a dup that a fused test consumes: docs/optimiser.md.)
#include <cstdint>

#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/optimiser/cell_cache.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

constexpr uint8_t push_of_eax[] = {0x83, 0xEE, 0x04, 0x89, 0x06};
constexpr uint32_t push_size = sizeof push_of_eax;

// Where the newest push of EAX that the tier knows of ends; 0 for none.
uint32_t push_end = 0;

}  // namespace

void pushes_reset() { push_end = 0; }

void push_made() { push_end = unchecked() ? code_here_address() : 0; }

bool pushed_top_in_eax() { return last_code_is(push_end, push_of_eax, push_size); }

bool take_back_push() {
    uint32_t here = code_here_address();
    if (!tier_active() || !unchecked() || sys.HexMode || !pushed_top_in_eax()) return false;
    bool known = frame_known(), index = index_known(), room = room_followed();
    int32_t cell;
    bool cached = cell_cached(cell);
    retract_code_to(here - push_size);
    frame_kept(known);
    push_taken_back(room, index);
    // A cell beneath the push is 4 bytes nearer ESI now; the pushed one is
    // not in memory.
    if (cached && cell >= 4) cell_kept(cell - 4);
    push_end = 0;
    comparisons_reset();  // a dup noted for a fused test is gone
    return true;
}

}  // namespace kalvo::optimiser
