#include "console/number_words.h"

#include "console/console_output.h"
#include "kernel/forth_stack.h"

namespace kalvo {

void word_dot() {
    check_params(1);
    console_print_number(pop_param());
}

}  // namespace kalvo
