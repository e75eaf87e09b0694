// The compile-time state of the open definition beyond its word record: the
// flags of the defining-word construction `build>` ... `allot` ... `does>`,
// and the local-frame flag. `:` clears it, `;` checks and ends it, quit
// empties it with everything else the compiler keeps.
#pragma once
#include <cstdint>

namespace kalvo {

struct DefinitionFlags {
    uint8_t build_seen;    // build> (or create) compiled
    uint8_t allot_seen;    // allot, wallot or ballot compiled
    uint8_t does_seen;     // does> compiled
    uint32_t local_frame;  // n of the 1loc ... 4loc compiled, 0 for none
};
extern DefinitionFlags definition_flags;

// Between build> and does>: the build part runs from the defining word's
// call and ends inside rt_does>, which neither leaves a local frame nor
// lands where an exit jumps. A frame or an exit there is refused (error 41).
void refuse_in_build_part();

void reset_definition_flags();

// quit: the definition flags, the automatic-word table and the sites that
// held blocks, the exit list, the structure stack and every thread's loop
// and case depths.
void reset_compiler_state();

}  // namespace kalvo
