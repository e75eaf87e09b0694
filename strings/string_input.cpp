#include "strings/string_input.h"

#include "console/console_output.h"
#include "console/keyboard_driver.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/system_vars.h"
#include "strings/string_store.h"

namespace kalvo {
namespace {

constexpr uint16_t key_enter = 0x0D;
constexpr uint16_t key_backspace = 0x08;

}  // namespace

// The string is whole after every key (its NUL and length follow each
// change), so that a break in the middle of the line leaves a sound string.
void word_string_input() {
    check_params(2);
    int32_t max = param(0);
    uint32_t s = string_param(1);
    StringHeader& h = header_of(s);
    if (max < 0 || uint32_t(max) > h.max_length) raise_error(err_string_overflow);
    sys.ForthParamSp += 8;
    char* text = text_of(s);
    uint32_t n = 0;
    text[0] = 0;
    h.length = 0;
    for (uint16_t code; (code = key_wait()) != key_enter;) {
        if (code == key_backspace) {
            if (n == 0) continue;
            console_emit(0x08);
            console_emit(' ');
            console_emit(0x08);
            --n;
        } else if (code < 0x20 || code >= 0x100 || n >= uint32_t(max)) {
            continue;
        } else {
            console_emit(uint8_t(code));
            text[n++] = char(code);
        }
        text[n] = 0;
        h.length = n;
    }
}

}  // namespace kalvo
