#include "compiler/local_frame.h"

#include "compiler/asm/arithmetic.h"
#include "compiler/asm/moves.h"
#include "compiler/definition_state.h"
#include "kernel/errors.h"
#include "kernel/state_checks.h"

namespace kalvo {
namespace {

void open_frame(uint32_t cells) {
    require_compile_state();
    if (definition_flags.local_frame) raise_error(err_loc_twice);
    refuse_in_build_part();
    x86::enter(uint16_t(4 * cells));
    definition_flags.local_frame = cells;
}

// Cell k of the open definition's frame. A cell beyond the frame would be
// a dword below the machine stack's top, which the next call overwrites:
// it is refused as a missing frame, as loop0 ... loop3 refuse it.
x86::Mem32 local_cell(uint32_t k) {
    require_compile_state();
    if (definition_flags.local_frame <= k) raise_error(err_loc_missing);
    return x86::dword_at(x86::frame, -4 - 4 * int32_t(k));
}

void fetch_local(uint32_t k) {
    x86::Mem32 cell = local_cell(k);
    x86::mov(x86::eax, cell);
    x86::sub(x86::psp, 4);
    x86::mov(x86::dword_at(x86::psp), x86::eax);
}

void store_local(uint32_t k) {
    x86::Mem32 cell = local_cell(k);
    x86::lodsd();
    x86::mov(cell, x86::eax);
}

void plus_store_local(uint32_t k) {
    x86::Mem32 cell = local_cell(k);
    x86::lodsd();
    x86::alu(x86::Alu::add, cell, x86::eax);
}

}  // namespace

void word_1loc() { open_frame(1); }
void word_2loc() { open_frame(2); }
void word_3loc() { open_frame(3); }
void word_4loc() { open_frame(4); }

void word_fetch_local0() { fetch_local(0); }
void word_fetch_local1() { fetch_local(1); }
void word_fetch_local2() { fetch_local(2); }
void word_fetch_local3() { fetch_local(3); }
void word_store_local0() { store_local(0); }
void word_store_local1() { store_local(1); }
void word_store_local2() { store_local(2); }
void word_store_local3() { store_local(3); }
void word_plus_store_local0() { plus_store_local(0); }
void word_plus_store_local1() { plus_store_local(1); }
void word_plus_store_local2() { plus_store_local(2); }
void word_plus_store_local3() { plus_store_local(3); }

}  // namespace kalvo
