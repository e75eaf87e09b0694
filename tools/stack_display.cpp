#include "tools/stack_display.h"

#include "console/console_output.h"
#include "kernel/forth_stack.h"
#include "kernel/machine.h"

namespace kalvo {

void print_stack(uint32_t psp, uint32_t top) {
    // Never read outside the block: its 16 cells are all a stack can hold.
    if (psp < top - param_stack_size) psp = top - param_stack_size;
    if (psp >= top) {
        console_message("Stack: empty");
        return;
    }
    console_message("Stack: ");
    for (uint32_t p = top - cell_size; p >= psp; p -= cell_size) {
        console_print_number(*reinterpret_cast<const int32_t*>(uintptr_t(p)));
        console_emit(' ');
    }
}

void word_dot_s() { print_stack(sys.ForthParamSp, param_stack_top()); }

}  // namespace kalvo
