/*
 * Writes text, numbers and line ends to the console, all of it passing one character at a time
 * through console_emit, which holds Ctrl-Break off just around its BIOS call. Numbers are first
 * turned into digits in a local buffer.
 */
#include "console/console_output.h"

#include "console/number_conversion.h"
#include "kernel/bios_output.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"

namespace kalvo {

void console_emit(uint8_t ch) {
    ctrl_break_off();
    bios_teletype(ch);
    ctrl_break_restore();
}

// Each character is a BIOS call of its own: a break waits for one
// character, not for the whole text.
void console_type_n(const char* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) console_emit(uint8_t(text[i]));
}

void console_type(const char* text) {
    uint32_t n = 0;
    while (text[n]) ++n;
    console_type_n(text, n);
}

void console_cr() { console_type("\r\n"); }

void console_spaces(int32_t n) {
    for (; n > 0; --n) console_emit(' ');
}

void console_print_number(int32_t n) {
    char digits[40];
    uint32_t base = uint32_t(variable_cell(var_base));
    // The cast makes a negative base a huge one, so it also falls back to 10.
    if (base < 2 || base > 36) base = 10;
    console_type_n(digits, uint32_t(format_number(n, base, digits)));
}

void console_print_decimal(int32_t n) {
    char digits[40];
    console_type_n(digits, uint32_t(format_number(n, 10, digits)));
}

void console_print_hex8(uint32_t value) {
    char digits[8];
    // Fills from the right, lowest four bits first, so 1Fh comes out as 0000001F.
    for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789ABCDEF"[value & 15];
    console_type_n(digits, 8);
}

}  // namespace kalvo
