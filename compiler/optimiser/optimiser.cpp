#include "compiler/optimiser/optimiser.h"

#include "compiler/codegen.h"
#include "compiler/compiled_checks.h"
#include "compiler/optimiser/frame_cache.h"
#include "compiler/optimiser/optimiser_parts.h"
#include "compiler/tier_hooks.h"
#include "kernel/builtin_variables.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

bool installed = false;

void definition_opened() {
    optimiser::forget_frame();
    optimiser::loops_reset();
    optimiser::comparisons_reset();
    optimiser::child_calls_reset();
    optimiser::swaps_reset();
}

}  // namespace

namespace optimiser {

bool tier_active() {
    return installed && sys.EmitRedirect == 0 && sys.DefWord != 0 && definition_code_start() != 0;
}

bool unchecked() { return !switch_on(var_safe); }

}  // namespace optimiser

void optimiser_install(bool on) {
    installed = on;
    definition_opened();
    if (!on) {
        tier::hooks = {};
        return;
    }
    optimiser::loops_install();
    tier::hooks.definition_opened = definition_opened;
    tier::hooks.branch_target = optimiser::forget_frame;
    tier::hooks.hex_code_closed = optimiser::forget_frame;
    tier::hooks.swap = optimiser::compile_swap;
    tier::hooks.slash = optimiser::compile_slash;
    tier::hooks.comparison = optimiser::comparison_emitted;
    tier::hooks.dup = optimiser::dup_emitted;
    tier::hooks.flag_test = optimiser::fuse_flag_test;
    tier::hooks.loop_entered = optimiser::loop_entered;
    tier::hooks.loop_closed = optimiser::loop_closed;
    tier::hooks.call = optimiser::call_in_line;
    tier::hooks.definition_closing = optimiser::child_call_at_end;
}

bool optimiser_on() { return installed; }

}  // namespace kalvo
