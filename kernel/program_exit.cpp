/*
 * Ends the program: a registered callback takes out the keyboard driver if its flag is set, the
 * flag is cleared, and the host exits with the given status.
 */
#include "kernel/program_exit.h"

#include "kernel/system_vars.h"
#include "platform/process/host_exit.h"

namespace kalvo {
namespace {

void (*keyboard_remover)() = nullptr;

}  // namespace

void set_keyboard_remover(void (*remover)()) { keyboard_remover = remover; }

int normal_exit_status() { return platform::normal_end_status(); }

void leave_program(int status) {
    if (sys.KeyboardInstalled && keyboard_remover) keyboard_remover();
    sys.KeyboardInstalled = 0;
    platform::host_exit(status);
}

}  // namespace kalvo
