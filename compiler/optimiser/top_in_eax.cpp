// The top cell in EAX as well. A multiplication or a fetch ends by storing
// EAX into the top cell, a push of EAX by storing it into the new top
// cell; a + - and or xor with a literal that follows at once works on EAX
// and stores it again, instead of changing the cell in memory just
// written (which the processor reads back only after the store). A form
// that begins by loading the top cell into EAX leaves the load out where
// EAX holds it already: after a push or a store of EAX, or from EBX where
// that holds the top cell (cell_cache.h). The
// flags are those of the default form's inc, dec, add or sub, so the
// overflow trap that may follow tests the same; the cell holds the same
// value whenever anything else can see it.
#include <cstdint>

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/optimiser/cell_cache.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {
namespace {

constexpr uint8_t store_of_eax[] = {0x89, 0x06};  // mov [esi],eax
constexpr uint32_t store_size = sizeof store_of_eax;

// Where the newest store of EAX into the top cell ends; 0 for none.
uint32_t stored_at = 0;

}  // namespace

void top_reset() { stored_at = 0; }

void top_stored() { stored_at = tier_active() && !sys.HexMode ? code_here_address() : 0; }

bool stored_top_in_eax() { return last_code_is(stored_at, store_of_eax, store_size); }

bool cell_loaded(int32_t offset) {
    using namespace x86;
    if (!tier_active() || sys.HexMode) return false;
    // The push or the store of EAX just compiled, with no branch target
    // since: EAX holds the top cell on every path here.
    if (offset == 0 && (pushed_top_in_eax() || stored_top_in_eax())) return true;
    int32_t cached;
    if (!cell_cached(cached) || cached != offset) return false;
    cell_used();
    mov(eax, cell_reg);
    return true;
}

namespace {

// op on the top cell, which EAX holds: the store of EAX into it (or the
// store that ends a push of EAX) taken back, `op` emitted on EAX, and EAX
// stored again. The registers the tier follows are kept.
template <typename Op>
bool on_top_in_eax(Op op) {
    using namespace x86;
    uint32_t here = code_here_address();
    // No branch target since the store or the push: every path here has
    // the top in EAX.
    if (!tier_active() || sys.HexMode || !(stored_top_in_eax() || pushed_top_in_eax())) return false;
    HeldRegisters held = registers_held();
    int32_t cell;
    bool cached = cell_cached(cell);
    retract_code_to(here - store_size);
    op();
    mov(dword_at(psp), eax);
    registers_kept(held);
    // (The top cell itself changes: EBX could not hold it after the store.)
    if (cached && cell > 0) cell_kept(cell);
    else forget_cell();
    stored_at = code_here_address();
    return true;
}

}  // namespace

bool top_added(int32_t value, bool subtract) {
    using namespace x86;
    // The default form's choice of instruction, on EAX: the flags that the
    // overflow trap tests are the same.
    return on_top_in_eax([&] {
        if (subtract ? value == -1 : value == 1) inc_reg(eax);
        else if (subtract ? value == 1 : value == -1) dec(eax);
        else alu(subtract ? Alu::sub : Alu::add, eax, value);
    });
}

bool top_logic(x86::Alu op, int32_t value) {
    if (op == x86::Alu::and_ && dup_is_last_code()) return false;
    return on_top_in_eax([&] { x86::alu(op, x86::eax, value); });
}

}  // namespace kalvo::optimiser
