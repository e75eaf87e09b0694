#include "kernel/errors.h"

#include "kernel/bios_output.h"
#include "kernel/quit.h"
#include "kernel/system_code.h"
#include "kernel/system_vars.h"
#include "platform/exceptions.h"
#include "platform/host_exit.h"

namespace kalvo {
namespace {

const char* message_of(int number) {
    switch (number) {
        case err_stack_underflow: return "Stack -> underflow";
        case err_stack_overflow: return "Stack -> overflow";
        default: return "";
    }
}

}  // namespace

void raise_error(int number) {
    platform::note_error_reported();
    bios_print("\r\nError ");
    bios_print_decimal(number);
    bios_print(" : ");
    bios_print(message_of(number));
    bios_print("\r\n");
    sys.ShutdownFlag = 0;
    restart_on_system_stack(&quit);
}

void on_processor_exception() {
    uint32_t number = platform::last_fault().number;
    platform::exceptions_fault_taken();
    // Exceptions 0 to 15 are errors 2 to 17.
    raise_error(int(number & 15) + 2);
}

}  // namespace kalvo
