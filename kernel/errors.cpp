#include "kernel/errors.h"

#include "kernel/error_table.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"
#include "kernel/system_vars.h"
#include "platform/devices/irq.h"
#include "platform/process/exceptions.h"
#include "platform/process/host_exit.h"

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
    platform::exceptions_fault_taken();
    // Exceptions 0 to 15 are errors 2 to 17. No other exception is the
    // system's: one that reaches it anyway (a floating-point fault in C++)
    // is reported without a message.
    constexpr uint32_t last_routed = 15;
    raise(number <= last_routed ? int(number) + err_division : 0, nullptr, 0, false, at);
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
