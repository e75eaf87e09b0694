#include "compiler/dual_mode.h"

#include "kernel/system_asm.h"
#include "kernel/system_code.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

constexpr uint8_t compile_state = 0xFF;

// The compile side runs on the thread's system stack, as every C++ body
// does: the Forth registers wait in the system variables meanwhile, and on
// the way back a break that came while it ran is taken, if nothing holds it
// off.
void emit_compile_side_call(SystemAsm& a, CompileSide compile) {
    a.mov(a.var(KALVO_SYSVAR_ADDR(ForthParamSp)), a.psp);
    a.mov(a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)), a.rsp);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(a.rsp, dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.and_(a.rsp, -16);
    a.call_cxx(reinterpret_cast<const void*>(compile));
    a.mov(a.psp, a.var(KALVO_SYSVAR_ADDR(ForthParamSp)));
    a.mov(a.rsp, a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    a.cmp(byte[KALVO_SYSVAR_ADDR(BreakPending)], 0);
    a.jne(reinterpret_cast<const void*>(uintptr_t(system_routines().pending_break)));
    a.ret();
}

}  // namespace

void emit_dual_mode_routine(SystemAsm& a, ExecuteGen execute, CompileSide compile) {
    Xbyak::Label compiling;
    a.cmp(byte[KALVO_SYSVAR_ADDR(State)], compile_state);
    a.je(compiling, SystemAsm::T_NEAR);
    execute(a);
    a.L(compiling);
    emit_compile_side_call(a, compile);
}

void emit_param_check(SystemAsm& a, uint32_t cells) { a.call_routine(system_routines().stack_params[cells]); }

}  // namespace kalvo
