#include "compiler/tier_hooks.h"

#include "compiler/asm/moves.h"

namespace kalvo::tier {

Hooks hooks;

void pop_to_eax() {
    if (!hooks.push_taken_back || !hooks.push_taken_back()) x86::lodsd();
}

}  // namespace kalvo::tier
