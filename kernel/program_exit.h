// Ending the program: the one way out that every end takes (the keyboard
// driver is removed first when it is installed).
#pragma once

namespace kalvo {

[[noreturn]] void leave_program(int status);

// The status with which a normal end leaves: the front end's rule
// (platform/process/host_exit.h).
int normal_exit_status();

// Removes the keyboard driver; set by the driver when it installs itself.
void set_keyboard_remover(void (*remover)());

}  // namespace kalvo
