#include "kernel/errors.h"

#include "kernel/error_table.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_vars.h"
#include "platform/process/exceptions.h"
#include "platform/process/host_exit.h"
#include "platform/process/stack_arena.h"

namespace kalvo {
namespace {

ErrorRoutine error_routine = nullptr;

FailingPosition forth_position() { return {sys.ForthParamSp, sys.ForthReturnSp}; }

[[noreturn]] void raise(int number, const char* text, uint32_t line, bool user, FailingPosition at) {
    if (error_routine) error_routine(ErrorRequest{edition_error_number(number), text, line, user}, at);
    platform::host_exit(1);
}

// Generated code that faulted left its registers in the fault record; a
// fault in C++ leaves the Forth registers where its stub saved them.
FailingPosition fault_position(const volatile platform::FaultRecord& f) {
    bool in_generated_code = f.eip >= sys.CodeBase && f.eip < sys.CodeBase + sys.CodeHere;
    if (!in_generated_code) return forth_position();
    return {f.esi, f.esp};
}

// The error of a push or pop past a stack's end; 0 for an address outside
// the guards. The machine stack's overrun is the processor's stack error.
int stack_overrun_error(platform::GuardHit hit) {
    using platform::GuardSide;
    using platform::StackKind;
    if (hit.side == GuardSide::none) return 0;
    switch (hit.kind) {
        case StackKind::parameter: return hit.side == GuardSide::below ? err_stack_overflow : err_stack_underflow;
        case StackKind::second: return hit.side == GuardSide::below ? err_second_overflow : err_second_underflow;
        case StackKind::machine: return err_stack_fault;
    }
    return 0;
}

// Exceptions past 15, named as the table names the others.
const char* exception_name(uint32_t number) {
    switch (number) {
        case 16: return "Interrupt 10 (arith coprocessor error)";
        case 17: return "Interrupt 11 (alignment check)";
        case 18: return "Interrupt 12 (machine check)";
        case 19: return "Interrupt 13 (SIMD arithmetic exception)";
    }
    static char other[] = "Interrupt XX";
    other[10] = "0123456789ABCDEF"[(number >> 4) & 15];
    other[11] = "0123456789ABCDEF"[number & 15];
    return other;
}

}  // namespace

void set_error_routine(ErrorRoutine routine) { error_routine = routine; }

void raise_error(int number) { raise(number, nullptr, 0, false, forth_position()); }

void raise_error_text(int number, const char* text) { raise(number, text, 0, false, forth_position()); }

void raise_error_line(int number, const char* text, uint32_t line) {
    raise(number, text, line, false, forth_position());
}

void raise_user_error(const char* text) { raise(0xFF, text ? text : "", 0, true, forth_position()); }

void on_processor_exception() {
    const volatile platform::FaultRecord& f = platform::last_fault();
    uint32_t number = f.number;
    FailingPosition at = fault_position(f);
    // A page fault in a guard page is a stack overrun that the guard stopped.
    constexpr uint32_t page_fault = 14;
    if (number == page_fault)
        if (int error = stack_overrun_error(platform::stack_guard_hit(f.address)))
            raise(error, nullptr, 0, false, at);
    // Exceptions 0 to 15 are errors 2 to 17. The others have no number of
    // their own: the report names them in its message line.
    constexpr uint32_t last_routed = 15;
    if (number <= last_routed) raise(int(number) + err_division, nullptr, 0, false, at);
    raise(0xFF, exception_name(number), 0, true, at);
}

void word_quote_error() {
    check_params(1);
    // The message is printed by the error routine: a wild address must be
    // refused here, not fault in the middle of the report.
    check_string_address(uint32_t(param(0)));
    const char* text = reinterpret_cast<const char*>(uintptr_t(pop_param()));
    raise_user_error(text);
}

}  // namespace kalvo
