/*
 * Emits calls of the shared stack checks, or an inline overflow trap, each only if its switch is
 * on at that moment; with the switch off no code is added.
 */
#include "compiler/compiled_checks.h"

#include "compiler/asm/traps.h"
#include "compiler/codegen.h"
#include "kernel/system_code.h"

namespace kalvo {

uint32_t stack_overflow_routine() { return relocated(system_routines().stack_overflow); }

uint32_t stack_params_routine(uint32_t cells) { return relocated(system_routines().stack_params[cells]); }

void compile_safe_prefix(uint32_t cells) {
    if (switch_on(var_safe)) compile_call(stack_params_routine(cells));
}

void compile_overflow_check() {
    if (switch_on(var_safe)) compile_call(stack_overflow_routine());
}

void compile_overflow_trap() {
    if (switch_on(var_iarithoverflow)) x86::into();
}

}  // namespace kalvo
