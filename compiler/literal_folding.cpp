/*
 * Matches literal pushes backwards from HERE, cuts them off the code, and compiles the primitive's
 * result in their place.
 */
#include "compiler/literal_folding.h"

#include "compiler/asm/emitted_code.h"
#include "compiler/codegen.h"
#include "compiler/compiled_checks.h"
#include "kernel/system_vars.h"

namespace kalvo {

int take_literal_operands(int wanted, int32_t values[2]) {
    // Redirected emission patches old code: HERE there is not the end of
    // anything just compiled.
    if (!switch_on(var_optimize) || sys.EmitRedirect) return 0;
    uint32_t floor = definition_code_start();
    if (floor == 0) return 0;
    // OptBarrier is an offset from CodeBase, so it becomes an address before the comparison.
    uint32_t barrier = sys.CodeBase + sys.OptBarrier;
    if (barrier > floor) floor = barrier;
    uint32_t end = code_here_address();
    int taken = 0;
    // The room test runs first, so nothing below floor is decoded; with room for one push and two
    // wanted, 1 is returned.
    while (taken < wanted && end >= floor + x86::literal_push_size &&
           x86::is_literal_push(end - x86::literal_push_size, values[taken])) {
        end -= x86::literal_push_size;
        ++taken;
    }
    if (taken) retract_code_to(end);
    return taken;
}

void compile_folded_literal(int32_t value) {
    compile_literal(value);
    compile_overflow_check();
}

}  // namespace kalvo
