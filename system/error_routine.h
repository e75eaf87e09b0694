// The error routine: every raised error and processor fault ends here. It
// prints the report (live threads, the failing stack, the call trace, the
// load file's place, the message), removes an open definition, closes the
// load files, resets the stacks and restarts quit on a fresh system stack.
#pragma once

#include "kernel/errors.h"

namespace kalvo {

[[noreturn]] void error_routine(const ErrorRequest& request, FailingPosition at);

// Makes it the routine that raise_error* hands every error to.
void install_error_routine();

}  // namespace kalvo
