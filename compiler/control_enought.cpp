// n ?enought: a definition declares that it needs n cells on the stack.
// With ?safe on the declaration is checked when it runs (rt_?enought); with
// ?safe off it costs nothing: the push of n that precedes it is removed.
#include "compiler/asm/emitted_code.h"
#include "compiler/codegen.h"
#include "compiler/compiled_checks.h"
#include "compiler/control.h"
#include "compiler/control_runtime.h"
#include "compiler/control_support.h"
#include "kernel/error_numbers.h"
#include "kernel/errors.h"
#include "kernel/state_checks.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

// The literal push that ends at HERE, when it lies inside the definition
// and at or after OptBarrier: removing a push before a branch target would
// move the target's code.
bool ends_with_literal_push() {
    if (sys.EmitRedirect) return false;
    uint32_t floor = definition_code_start();
    if (floor == 0) return false;
    uint32_t barrier = sys.CodeBase + sys.OptBarrier;
    if (barrier > floor) floor = barrier;
    uint32_t end = code_here_address();
    int32_t value;
    return end >= floor + x86::literal_push_size && x86::is_literal_push(end - x86::literal_push_size, value);
}

}  // namespace

void word_enought() {
    require_compile_state();
    if (switch_on(var_safe)) {
        compile_call(run_time_word("rt_?enought"));
        return;
    }
    if (!ends_with_literal_push()) raise_error(err_enought_constant);
    retract_code_to(code_here_address() - x86::literal_push_size);
}

// ( n -- ): error 97 unless n cells remain beneath n. The report shows the
// stack with n still on it.
void gen_rt_enought(SystemAsm& a) {
    using namespace control_runtime;
    Xbyak::Label short_of, underflow;
    check_params(a, 1, underflow);
    a.lodsd();
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(edx, dword[ecx * 4 + KALVO_SYSVAR_ADDR(ParamStackTop)]);
    a.sub(edx, a.psp);
    a.sar(edx, 2);
    a.cmp(edx, eax);
    a.jl(short_of, SystemAsm::T_NEAR);
    a.ret();
    a.L(short_of);
    a.sub(a.psp, 4);
    raise_at(a, underflow, err_stack_underflow);
}

}  // namespace kalvo
