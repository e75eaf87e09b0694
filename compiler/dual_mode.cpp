/*
 * Emits one routine with two bodies, chosen by State when the word runs.
 */
#include "compiler/dual_mode.h"

#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

constexpr uint8_t compile_state = 0xFF;

}  // namespace

void emit_dual_mode_routine(SystemAsm& a, ExecuteGen execute, CompileSide compile) {
    Xbyak::Label compiling;
    a.cmp(byte[KALVO_SYSVAR_ADDR(State)], compile_state);
    a.je(compiling, SystemAsm::T_NEAR);
    // The execute part must leave by itself, or it would run on into the compile stub.
    execute(a);
    a.L(compiling);
    emit_cxx_stub(a, compile);
}

void emit_param_check(SystemAsm& a, uint32_t cells) { a.call_routine(system_routines().stack_params[cells]); }

}  // namespace kalvo
