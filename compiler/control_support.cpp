/*
 * Turns a built-in run-time word's name into its relocated address, and sets OptBarrier to HERE at
 * control-flow points; a branch target also notifies the tier hook.
 */
#include "compiler/control_support.h"

#include "compiler/control_jumps.h"
#include "compiler/tier_hooks.h"
#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "kernel/system_vars.h"

namespace kalvo {

uint32_t run_time_word(const char* name) { return builtin_template_code(builtin_index(name)) + sys.RelocDelta; }

void mark_branch_target() {
    sys.OptBarrier = control_jumps::here();
    tier::notify(tier::hooks.branch_target);
}

void mark_fall_through() { sys.OptBarrier = control_jumps::here(); }

}  // namespace kalvo
