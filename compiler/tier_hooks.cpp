#include "compiler/tier_hooks.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"

namespace kalvo::tier {

Hooks hooks;

void pop_to_eax() {
    if (!hooks.push_taken_back || !hooks.push_taken_back()) x86::lodsd();
}

void load_top() {
    if (!hooks.top_loaded || !hooks.top_loaded()) x86::mov(x86::eax, x86::dword_at(x86::psp));
}

void combine_top_two(x86::Alu op) {
    if (hooks.top_two_combined && hooks.top_two_combined(op)) return;
    pop_to_eax();
    x86::alu(op, x86::dword_at(x86::psp), x86::eax);
}

}  // namespace kalvo::tier
