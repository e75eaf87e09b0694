/*
 * Offers each of three emission points to its installed hook first, and lays down the plain
 * instructions when the hook is null or returns false.
 */
#include "compiler/tier_hooks.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"

namespace kalvo::tier {

Hooks hooks;

void pop_to_eax() {
    if (!hooks.push_taken_back || !hooks.push_taken_back()) x86::lodsd();
}

void load_cell(int32_t offset) {
    if (!hooks.cell_loaded || !hooks.cell_loaded(offset)) x86::mov(x86::eax, x86::dword_at(x86::psp, offset));
}

void combine_top_two(x86::Alu op) {
    if (hooks.top_two_combined && hooks.top_two_combined(op)) return;
    pop_to_eax();
    // The pop has already moved psp up, so [psp] is now the cell beneath.
    x86::alu(op, x86::dword_at(x86::psp), x86::eax);
}

}  // namespace kalvo::tier
