// The printers: a conversion through the pictured-output buffer, then the
// text through the console, with Ctrl-Break held off for the whole print.
#include "console/console_output.h"
#include "console/number_words.h"
#include "console/pictured_output.h"
#include "kernel/builtin_variables.h"
#include "kernel/ctrl_break.h"
#include "kernel/forth_stack.h"

namespace kalvo {
namespace {

const char* text_of(uint32_t body) { return reinterpret_cast<const char*>(uintptr_t(body)); }

uint32_t length_of(const char* text) {
    uint32_t n = 0;
    while (text[n]) ++n;
    return n;
}

void blanks(int32_t n) {
    for (; n > 0; --n) console_emit(' ');
}

const char* signed_text(int32_t n) {
    pictured_begin(n);
    pictured_digits(n);
    return text_of(pictured_end());
}

const char* unsigned_text(uint32_t u) {
    pictured_begin(int32_t(u));
    pictured_udigits(u);
    return text_of(pictured_end());
}

// The hexadecimal printers switch base to 16 for the conversion and put
// it back before the hold ends, where a waiting break is raised.
int32_t enter_hex_base() {
    int32_t saved = variable_cell(var_base);
    variable_cell(var_base) = 16;
    ctrl_break_off();
    return saved;
}

void leave_hex_base(int32_t saved) {
    variable_cell(var_base) = saved;
    ctrl_break_restore();
}

}  // namespace

void print_signed(int32_t n) {
    ctrl_break_off();
    console_type(signed_text(n));
    ctrl_break_restore();
}

void print_unsigned(uint32_t u) {
    ctrl_break_off();
    console_type(unsigned_text(u));
    ctrl_break_restore();
}

// As -type: the blanks first when the text is shorter than width.
void print_right(int32_t n, int32_t width) {
    ctrl_break_off();
    const char* text = signed_text(n);
    blanks(width - int32_t(length_of(text)));
    console_type(text);
    ctrl_break_restore();
}

// As type-: the blanks after the text.
void print_left(int32_t n, int32_t width) {
    ctrl_break_off();
    const char* text = signed_text(n);
    console_type(text);
    blanks(width - int32_t(length_of(text)));
    ctrl_break_restore();
}

void print_hex(uint32_t u) {
    int32_t saved = enter_hex_base();
    console_type(unsigned_text(u));
    leave_hex_base(saved);
}

void print_hex_digits(uint32_t u, int digits) {
    int32_t saved = enter_hex_base();
    pictured_begin(int32_t(u));
    for (int i = 0; i < digits; ++i) pictured_udigit(u);
    console_type(text_of(pictured_end()));
    leave_hex_base(saved);
}

void word_dot() {
    check_params(1);
    print_signed(pop_param());
}

void word_dot_r() {
    check_params(2);
    int32_t width = pop_param();
    print_right(pop_param(), width);
}

void word_dot_l() {
    check_params(2);
    int32_t width = pop_param();
    print_left(pop_param(), width);
}

void word_u_dot() {
    check_params(1);
    print_unsigned(uint32_t(pop_param()));
}

void word_h_dot() {
    check_params(1);
    print_hex(uint32_t(pop_param()));
}

void word_hex2_dot() {
    check_params(1);
    print_hex_digits(uint32_t(pop_param()), 2);
}

void word_hex4_dot() {
    check_params(1);
    print_hex_digits(uint32_t(pop_param()), 4);
}

void word_hex8_dot() {
    check_params(1);
    print_hex_digits(uint32_t(pop_param()), 8);
}

}  // namespace kalvo
