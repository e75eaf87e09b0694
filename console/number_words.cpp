#include "console/number_words.h"

#include "console/number_conversion.h"
#include "kernel/builtin_variables.h"
#include "kernel/forth_stack.h"

namespace kalvo {

void word_number() {
    check_params(1);
    const char* text = reinterpret_cast<const char*>(uintptr_t(uint32_t(param(0))));
    int32_t value;
    if (!convert_number(text, uint32_t(variable_cell(var_base)), value)) {
        param(0) = 0;
        return;
    }
    param(0) = value;
    push_param(-1);
    check_overflow();
}

// Immediate: inside a definition they switch the base for the rest of its
// source and compile nothing.
void word_decimal() { variable_cell(var_base) = 10; }
void word_hex() { variable_cell(var_base) = 16; }

}  // namespace kalvo
