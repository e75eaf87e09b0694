// The dual-mode stack words.
#include "compiler/compiled_checks.h"
#include "compiler/dual_mode.h"
#include "compiler/primitives.h"
#include "compiler/x86_asm.h"
#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

void execute_dup(SystemAsm& a) {
    using namespace Xbyak::util;
    emit_param_check(a, 1);
    a.mov(eax, dword[a.psp]);
    a.push_param(eax);
    a.call_routine(system_routines().stack_overflow);
    a.ret();
}

}  // namespace

void gen_dup(SystemAsm& a) { emit_dual_mode_routine(a, execute_dup, compile_dup); }

void compile_dup() {
    using namespace x86;
    compile_safe_prefix(1);
    mov(eax, dword_at(psp));
    sub(psp, 4);
    compile_overflow_check();
    mov(dword_at(psp), eax);
}

}  // namespace kalvo
