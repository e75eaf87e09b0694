// The dual-mode arithmetic words.
#include "compiler/compiled_checks.h"
#include "compiler/dual_mode.h"
#include "compiler/literal_folding.h"
#include "compiler/primitives.h"
#include "compiler/x86_asm.h"
#include "kernel/system_asm.h"

namespace kalvo {
namespace {

// Interactive arithmetic always ends with the overflow trap: error 6.
void execute_star(SystemAsm& a) {
    using namespace Xbyak::util;
    emit_param_check(a, 2);
    a.lodsd();
    a.imul(dword[a.psp]);
    a.mov(dword[a.psp], eax);
    a.into();
    a.ret();
}

// The top cell times a factor known at compile time. The shift by two sets
// no defined overflow flag, so while the trap is compiled 4 takes the
// multiply, whose flag is exact.
void multiply_top_by(int32_t factor) {
    using namespace x86;
    if (factor == 2) {
        shl(dword_at(psp), 1);
    } else if (factor == 4 && !switch_on(var_iarithoverflow)) {
        shl(dword_at(psp), 2);
    } else {
        mov(eax, dword_at(psp));
        imul(eax, eax, factor);
        mov(dword_at(psp), eax);
    }
}

}  // namespace

void gen_star(SystemAsm& a) { emit_dual_mode_routine(a, execute_star, compile_star); }

void compile_star() {
    using namespace x86;
    int32_t literal[2];
    switch (take_literal_operands(2, literal)) {
        case 2:
            // Wraps to 32 bits, with no trap, as the folded form always does.
            compile_folded_literal(int32_t(uint32_t(literal[1]) * uint32_t(literal[0])));
            return;
        case 1:
            compile_safe_prefix(1);
            multiply_top_by(literal[0]);
            break;
        default:
            compile_safe_prefix(2);
            lodsd();
            imul(dword_at(psp));
            mov(dword_at(psp), eax);
            break;
    }
    compile_overflow_trap();
}

}  // namespace kalvo
