#include "kernel/system_code.h"

#include "dictionary/builtin_words.h"
#include "dictionary/dictionary_setup.h"
#include "kernel/builtin_variables.h"
#include "kernel/errors.h"
#include "kernel/system_asm.h"
#include "kernel/system_vars.h"

namespace kalvo {
namespace {

// The load image: where the system's code is written before start-up copies
// it to CodeBase. 256 KB leaves room for every built-in word's routine.
constexpr uint32_t image_capacity = 256 * 1024;
alignas(4096) uint8_t image[image_capacity];
uint32_t image_used = 0;
SystemRoutines routines;

// Entered with the error number in EAX, from generated code.
void raise_error_from_eax(int number) { raise_error(number); }

// Leaves the Forth registers in the system variables and moves to the
// active thread's system stack, aligned as the C++ calling convention wants.
void emit_enter_cxx(SystemAsm& a) {
    using namespace Xbyak::util;
    a.mov(a.var(KALVO_SYSVAR_ADDR(ForthParamSp)), a.psp);
    a.mov(a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)), a.rsp);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(esp, dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.and_(esp, -16);
}

// cdecl void enter_forth(uint32_t code). The C++ caller's position becomes
// the point from which stubs run C++ again, so C++ called from Forth nests
// below it; the previous position and return-stack pointer are kept on the
// system stack and put back on the way out.
void emit_enter_forth(SystemAsm& a) {
    using namespace Xbyak::util;
    a.push(ebp);
    a.push(ebx);
    a.push(esi);
    a.push(edi);
    a.mov(eax, dword[esp + 20]);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.push(dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.push(a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    a.mov(dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)], esp);
    a.mov(a.rsp, a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    a.mov(a.psp, a.var(KALVO_SYSVAR_ADDR(ForthParamSp)));
    a.mov(a.ddir, a.var(KALVO_SYSVAR_ADDR(DdirArea)));
    a.cld();
    a.call(eax);
    a.mov(a.var(KALVO_SYSVAR_ADDR(ForthParamSp)), a.psp);
    a.mov(ecx, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(esp, dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.pop(a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    a.pop(dword[ecx * 4 + KALVO_SYSVAR_ADDR(SystemSp)]);
    a.pop(edi);
    a.pop(esi);
    a.pop(ebx);
    a.pop(ebp);
    a.ret();
}

// cdecl [[noreturn]] void restart(void (*fn)()): fn on the top of thread 0's
// system stack.
void emit_restart(SystemAsm& a) {
    using namespace Xbyak::util;
    a.mov(eax, dword[esp + 4]);
    a.mov(esp, a.var(KALVO_SYSVAR_ADDR(SystemStackTop)));
    a.mov(a.var(KALVO_SYSVAR_ADDR(SystemSp)), esp);
    a.cld();
    a.call(eax);
    a.ud2();
}

void emit_exception_entry(SystemAsm& a) {
    using namespace Xbyak::util;
    a.mov(esp, a.var(KALVO_SYSVAR_ADDR(SystemStackTop)));
    a.mov(a.var(KALVO_SYSVAR_ADDR(SystemSp)), esp);
    a.cld();
    a.call_cxx(reinterpret_cast<const void*>(&on_processor_exception));
    a.ud2();
}

void emit_raise_error(SystemAsm& a) {
    a.mov(Xbyak::util::ebx, Xbyak::util::eax);
    emit_enter_cxx(a);
    a.sub(Xbyak::util::esp, 12);
    a.push(Xbyak::util::ebx);
    a.call_cxx(reinterpret_cast<const void*>(&raise_error_from_eax));
    a.ud2();
}

// ?StackOverflow: a depth of 16 cells is overflow, error 98.
void emit_stack_overflow(SystemAsm& a) {
    using namespace Xbyak::util;
    Xbyak::Label overflow;
    a.mov(eax, a.var(KALVO_SYSVAR_ADDR(ActiveThreadNo)));
    a.mov(eax, dword[eax * 4 + KALVO_SYSVAR_ADDR(ParamStackTop)]);
    a.sub(eax, param_stack_size);
    a.cmp(a.psp, eax);
    a.jbe(overflow);
    a.ret();
    a.L(overflow);
    a.mov(eax, int(err_stack_overflow));
    a.jmp_routine(routines.raise_error);
}

// A stub from generated code into a C++ word body.
void emit_cxx_stub(SystemAsm& a, CxxBody body) {
    emit_enter_cxx(a);
    a.call_cxx(reinterpret_cast<const void*>(body));
    a.mov(a.rsp, a.var(KALVO_SYSVAR_ADDR(ForthReturnSp)));
    a.mov(a.psp, a.var(KALVO_SYSVAR_ADDR(ForthParamSp)));
    a.ret();
}

void emit_variable(SystemAsm& a, int record, bool string) {
    using namespace Xbyak::util;
    a.mov(eax, a.variable_address(record));
    if (string) a.add(eax, 16);
    a.push_param(eax);
    a.jmp_routine(routines.stack_overflow);
}

void emit_constant(SystemAsm& a, int32_t value) {
    a.push_param(value);
    a.jmp_routine(routines.stack_overflow);
}

uint32_t stack_overflow_end = 0;

uint32_t emit_routine(SystemAsm& a, void (*gen)(SystemAsm&)) {
    a.align(4);
    uint32_t start = a.here();
    gen(a);
    return start;
}

}  // namespace

void generate_system_code() {
    SystemAsm a(image, image_capacity);
    routines.enter_forth = emit_routine(a, emit_enter_forth);
    routines.restart = emit_routine(a, emit_restart);
    routines.exception_entry = emit_routine(a, emit_exception_entry);
    routines.raise_error = emit_routine(a, emit_raise_error);
    routines.stack_overflow = emit_routine(a, emit_stack_overflow);
    stack_overflow_end = a.here() - 1;

    for (int i = 0; i < builtin_word_count; ++i) {
        const BuiltinWord& w = builtin_words[i];
        if (w.impl == Impl::routine) {
            set_builtin_template_code(i, routines.stack_overflow, stack_overflow_end);
            continue;
        }
        if (w.impl == Impl::synonym) {
            set_builtin_template_code(i, builtin_template_code(w.param), builtin_template_code_end(w.param));
            continue;
        }
        a.align(4);
        uint32_t start = a.here();
        switch (w.impl) {
            case Impl::machine: w.gen(a); break;
            case Impl::cxx: emit_cxx_stub(a, w.body); break;
            case Impl::variable:
                emit_variable(a, w.param, builtin_variable_info[w.param].string);
                break;
            case Impl::constant: emit_constant(a, w.param); break;
            case Impl::routine:
            case Impl::synonym: break;
        }
        set_builtin_template_code(i, start, a.here() - 1);
    }
    a.align(4);
    image_used = a.here() - uint32_t(uintptr_t(image));
}

uint32_t system_image_address() { return uint32_t(uintptr_t(image)); }
uint32_t system_image_size() { return image_used; }
const SystemRoutines& system_routines() { return routines; }

uint32_t relocated(uint32_t load_address) { return load_address + sys.RelocDelta; }

void run_forth(uint32_t code) {
    auto enter = reinterpret_cast<void (*)(uint32_t)>(uintptr_t(relocated(routines.enter_forth)));
    enter(code);
}

void restart_on_system_stack(void (*fn)()) {
    auto restart = reinterpret_cast<void (*)(void (*)())>(uintptr_t(relocated(routines.restart)));
    restart(fn);
    __builtin_unreachable();
}

}  // namespace kalvo
