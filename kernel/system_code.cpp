#include "kernel/system_code.h"

#include "kernel/ctrl_break.h"
#include "kernel/errors.h"
#include "kernel/running_thread.h"
#include "kernel/stack_checks.h"
#include "kernel/system_asm.h"
#include "kernel/system_vars.h"
#include "kernel/thread_switch.h"

namespace kalvo {
namespace {

using namespace Xbyak::util;

// The load image: where the system's code is written before start-up copies
// it to CodeBase. 256 KB leaves room for every built-in word's routine.
constexpr uint32_t image_capacity = 256 * 1024;
alignas(4096) uint8_t image[image_capacity];
uint32_t image_used = 0;
SystemRoutines routines;

// Code range (load addresses, end inclusive) of each shared routine that
// words of the table name.
struct Range {
    uint32_t start, end;
};
Range shared_ranges[shared_routine_count];

// See interpreter_entry_sp(). Written by enter_forth and restart.
uint32_t interpreter_entry = 0;
uint32_t interpreter_entry_address() { return uint32_t(uintptr_t(&interpreter_entry)); }

// Entered with the error number in EAX, from generated code.
void raise_error_from_eax(int number) { raise_error(number); }

// Leaves the Forth registers in the system variables and moves to the
// active thread's system stack, aligned as the C++ calling convention wants.
void emit_enter_cxx(SystemAsm& a) {
    a.cld();  // C++ expects the direction flag clear; generated code may have set it
    a.mov(a.var(KALVO_SYSVAR_ADDR(ForthParamSp)), a.psp);
    a.mov(a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)), a.rsp);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(esp, dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.and_(esp, -16);
}

// cdecl void enter_forth(uint32_t code). The C++ caller's position becomes
// the point from which stubs run C++ again, so C++ called from Forth nests
// below it; the previous position, return-stack pointer and interpreter
// entry are kept on the system stack and put back on the way out. The
// outermost entry of thread 0 is the interpreter's: its return-stack
// pointer is noted for the error routine's call trace.
void emit_enter_forth(SystemAsm& a) {
    Xbyak::Label nested;
    a.push(ebp);
    a.push(ebx);
    a.push(esi);
    a.push(edi);
    a.mov(eax, dword[esp + 20]);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.push(dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.push(a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    a.push(a.var(interpreter_entry_address()));
    a.mov(dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)], esp);
    a.mov(a.rsp, a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    a.mov(a.psp, a.var(KALVO_SYSVAR_ADDR(ForthParamSp)));
    a.mov(a.ddir, a.var(KALVO_SYSVAR_ADDR(DdirArea)));
    a.cmp(a.var(interpreter_entry_address()), 0);
    a.jne(nested);
    a.test(ecx, ecx);
    a.jnz(nested);
    a.mov(a.var(interpreter_entry_address()), a.rsp);
    a.L(nested);
    emit_reload_running_thread(a, ecx, edx);
    a.cld();
    a.call(eax);
    routines.forth_return = a.here();
    a.cld();
    a.mov(a.var(KALVO_SYSVAR_ADDR(ForthParamSp)), a.psp);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(esp, dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.pop(a.var(interpreter_entry_address()));
    a.pop(a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    a.pop(dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.pop(edi);
    a.pop(esi);
    a.pop(ebx);
    a.pop(ebp);
    a.ret();
}

// cdecl [[noreturn]] void restart(void (*fn)()): fn on the top of thread 0's
// system stack. Every Forth entry is abandoned with the frames.
void emit_restart(SystemAsm& a) {
    a.mov(eax, dword[esp + 4]);
    a.mov(esp, a.var(KALVO_SYSVAR_ADDR(SystemStackTop)));
    a.mov(a.var(KALVO_SYSVAR_ADDR(SystemSp)), esp);
    a.mov(a.var(interpreter_entry_address()), 0);
    a.cld();
    a.call(eax);
    a.ud2();
}

// The floating-point control state C++ runs with: every x87 and SSE
// exception masked, none pending.
const uint32_t default_mxcsr = 0x1F80;

// The fault's registers are in the fault record; the entry abandons the
// stack it struck on. Faulting code may have unmasked floating-point
// exceptions or left one pending, which the next floating-point instruction
// of the report would raise again: both units start afresh.
void emit_exception_entry(SystemAsm& a) {
    a.fninit();
    a.ldmxcsr(a.var(uint32_t(uintptr_t(&default_mxcsr))));
    a.mov(esp, a.var(KALVO_SYSVAR_ADDR(SystemStackTop)));
    a.mov(a.var(KALVO_SYSVAR_ADDR(SystemSp)), esp);
    a.cld();
    a.call_cxx(reinterpret_cast<const void*>(&on_processor_exception));
    a.ud2();
}

// The Forth registers at the jump are the failing position.
void emit_raise_error(SystemAsm& a) {
    a.mov(ebx, eax);
    emit_enter_cxx(a);
    a.sub(esp, 12);
    a.push(ebx);
    a.call_cxx(reinterpret_cast<const void*>(&raise_error_from_eax));
    a.ud2();
}


template <class Emit>
uint32_t emit_routine(SystemAsm& a, Emit emit) {
    a.align(4);
    uint32_t start = a.here();
    emit(a);
    return start;
}

// The checks' paths that pass are shorter than 32 bytes: aligned to 32,
// none of them straddles two cache lines.
template <class Emit>
uint32_t emit_shared(SystemAsm& a, SharedRoutine id, Emit emit) {
    a.align(32);
    uint32_t start = emit_routine(a, emit);
    shared_ranges[id] = {start, a.here() - 1};
    return start;
}

void emit_transitions(SystemAsm& a) {
    routines.enter_forth = emit_routine(a, emit_enter_forth);
    routines.restart = emit_routine(a, emit_restart);
    routines.exception_entry = emit_routine(a, emit_exception_entry);
    routines.raise_error = emit_routine(a, emit_raise_error);
    uint32_t raise = routines.raise_error;
    routines.break_entry = emit_routine(a, [=](SystemAsm& s) { emit_break_entry(s, raise); });
    routines.pending_break = emit_routine(a, [=](SystemAsm& s) { emit_pending_break(s, raise); });
    emit_thread_switch_routines(a, routines.pending_break);
    routines.transitions_end = a.here();
}

void emit_checks_and_hold_off(SystemAsm& a) {
    uint32_t raise = routines.raise_error;
    routines.stack_overflow =
        emit_shared(a, shared_stack_overflow, [=](SystemAsm& s) { emit_stack_overflow_check(s, raise); });
    routines.stack_params[0] = 0;
    for (int n = 1; n <= 8; ++n)
        routines.stack_params[n] = emit_shared(a, SharedRoutine(shared_stack_1_param + n - 1),
                                               [=](SystemAsm& s) { emit_stack_params_check(s, n, raise); });
    routines.ctrl_break_off = emit_shared(a, shared_ctrl_break_off, emit_ctrl_break_off);
    routines.ctrl_break_restore =
        emit_shared(a, shared_ctrl_break_restore, [=](SystemAsm& s) { emit_ctrl_break_restore(s, raise); });
    routines.reload_running_thread = emit_routine(a, [](SystemAsm& s) {
        s.push(ecx);
        s.push(edx);
        emit_reload_running_thread(s, ecx, edx);
        s.pop(edx);
        s.pop(ecx);
        s.ret();
    });
}

}  // namespace

// A stub from generated code into a C++ word body. On the way back a break
// that came while the body ran is taken, if nothing holds it off. The body
// may have switched threads or changed a loop depth: the running thread's
// copies are made again.
void emit_cxx_stub(SystemAsm& a, void (*body)()) {
    emit_enter_cxx(a);
    a.call_cxx(reinterpret_cast<const void*>(body));
    a.mov(a.psp, a.var(KALVO_SYSVAR_ADDR(ForthParamSp)));
    a.mov(a.rsp, a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    emit_reload_running_thread(a, ecx, edx);
    a.cmp(byte[KALVO_SYSVAR_ADDR(BreakPending)], 0);
    a.jne(reinterpret_cast<const void*>(uintptr_t(routines.pending_break)));
    a.ret();
}

void generate_system_image(void (*emit_words)(SystemAsm& a)) {
    SystemAsm a(image, image_capacity);
    emit_transitions(a);
    emit_checks_and_hold_off(a);
    emit_words(a);
    a.align(4);
    image_used = a.here() - uint32_t(uintptr_t(image));
}

uint32_t shared_routine_start(SharedRoutine id) { return shared_ranges[id].start; }
uint32_t shared_routine_end(SharedRoutine id) { return shared_ranges[id].end; }

// Variables and constants call the overflow check (a failing check
// discards its own return address, so a jump would lose the caller).
void emit_variable_routine(SystemAsm& a, int record, bool string) {
    a.mov(eax, a.variable_address(record));
    if (string) a.add(eax, 16);
    a.push_param(eax);
    a.call_routine(routines.stack_overflow);
    a.ret();
}

void emit_constant_routine(SystemAsm& a, int32_t value) {
    a.push_param(value);
    a.call_routine(routines.stack_overflow);
    a.ret();
}

uint32_t system_image_address() { return uint32_t(uintptr_t(image)); }
uint32_t system_image_size() { return image_used; }
const SystemRoutines& system_routines() { return routines; }

uint32_t relocated(uint32_t load_address) { return load_address + sys.RelocDelta; }

void run_forth(uint32_t code) {
    auto enter = reinterpret_cast<void (*)(uint32_t)>(uintptr_t(relocated(routines.enter_forth)));
    enter(code);
}

uint32_t interpreter_entry_sp() { return interpreter_entry; }

void restart_on_system_stack(void (*fn)()) {
    auto restart = reinterpret_cast<void (*)(void (*)())>(uintptr_t(relocated(routines.restart)));
    restart(fn);
    __builtin_unreachable();
}

}  // namespace kalvo
