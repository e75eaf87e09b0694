/*
 * Raises an error in the wrong state; any State but 0xFF counts as executing.
 */
#include "kernel/state_checks.h"

#include "kernel/errors.h"

namespace kalvo {

void require_compile_state() {
    if (!compiling()) raise_error(err_not_compiling);
}

void require_execute_state() {
    if (compiling()) raise_error(err_not_executing);
}

}  // namespace kalvo
