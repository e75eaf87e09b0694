/*
 * Emits a word's in-line checks, its fallback call and the jumps that join both paths. A caller
 * constructs the object, adds checks with to_slow, calls slow_path after the last compare, emits
 * the body, then calls done, which patches the jump slow_path left open.
 */
#include "compiler/optimiser/checked_in_line.h"

#include "compiler/asm/moves.h"
#include "compiler/buffer/code_buffer.h"
#include "compiler/codegen.h"
#include "compiler/optimiser/cell_cache.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/optimiser/tier_code.h"
#include "kernel/running_thread.h"
#include "kernel/system_vars.h"

namespace kalvo::optimiser {

void check_room_for_push() {
    using namespace x86;
    // At ESI = top - 60 both sides are equal and Cond::a fails; at top - 56 it passes.
    lea(eax, psp, int32_t(param_stack_size - cell_size));
    cmp_with_address(eax, running_param_top_address());
}

CheckedInLine::CheckedInLine()
    : start(code_here_address()), known(frame_known()), index(index_known()), fast{0, x86::Width::rel8} {}

void CheckedInLine::to_slow(x86::Cond fails) { slow[slow_count++] = x86::jcc_forward(fails, x86::Width::rel8); }

void CheckedInLine::slow_path(x86::Cond passes, uint32_t called) { slow_path(passes, &called, 1); }

void CheckedInLine::slow_path(x86::Cond passes, const uint32_t* words, uint32_t count) {
    word = words[count - 1];
    fast = x86::jcc_forward(passes, x86::Width::rel8);
    for (uint32_t n = 0; n < slow_count; ++n) x86::patch(slow[n], code_here_address());
    for (uint32_t n = 0; n < count; ++n) x86::call(words[n]);
    // Both paths must meet with the same registers, so what was known before the checks is loaded
    // again after the calls.
    if (known) load_frame();
    if (known && index) load_index();
    if (cell_after >= 0) x86::mov(cell_reg, x86::dword_at(x86::psp, cell_after));
    skip = code_here_address();
    jmp_over(0);
    x86::patch(fast, code_here_address());
}

void CheckedInLine::done(bool body_calls, bool body_keeps_index) {
    // The distance counts from the jump's end: code ending at skip + 12 gives 10. It is one signed
    // byte, so the body may take at most 127 bytes.
    rewrite_code_byte(skip + 1, uint8_t(code_here_address() - (skip + 2)));
    frame_kept(known && !body_calls);
    index_kept(known && index && !body_calls && body_keeps_index);
    inline_call_made(start, word);
}

}  // namespace kalvo::optimiser
