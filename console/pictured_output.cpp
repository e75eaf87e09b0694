#include "console/pictured_output.h"

#include "console/number_conversion.h"
#include "kernel/builtin_variables.h"
#include "kernel/data_records.h"
#include "kernel/errors.h"
#include "kernel/forth_stack.h"
#include "kernel/string_check.h"

namespace kalvo {
namespace {

// The buffer, the NUL after it, and one spare byte: #> gives its string a
// maximum one above its length, and a string word that fills it to that
// maximum writes its NUL there.
constexpr uint32_t last_position = pictured_buffer_size - 1;
constexpr uint32_t first_text_position = pictured_buffer_size - pictured_text_max;

struct PicturedState {
    char buffer[pictured_buffer_size + 2];
    uint32_t next;     // index of the next free position, left of the last character stored
    uint8_t nesting;   // <# minus #>, never below 0
    uint8_t negative;  // the sign flag of the last <#
};

PicturedState pictured = {{}, last_position, 0, 0};

void require_open() {
    if (pictured.nesting == 0) raise_error(err_hold_outside);
}

// The base of the digit steps; one outside 2..36 is repaired as <# does.
uint32_t conversion_base() {
    int32_t& base = variable_cell(var_base);
    if (uint32_t(base) < base_min || uint32_t(base) > base_max) base = 10;
    return uint32_t(base);
}

void store(char c) {
    if (pictured.next < first_text_position) raise_error(err_string_overflow);
    pictured.buffer[pictured.next--] = c;
}

}  // namespace

void pictured_begin(int32_t n) {
    pictured.next = last_position;
    pictured.negative = n < 0;
    conversion_base();
    if (pictured.nesting < 0xFF) ++pictured.nesting;
}

void pictured_digit(int32_t& n) {
    require_open();
    int32_t base = int32_t(conversion_base());
    int32_t r = n % base;  // truncated toward zero: r has the sign of n
    store(digit_char(uint32_t(r < 0 ? -r : r)));
    n /= base;
}

void pictured_udigit(uint32_t& u) {
    require_open();
    uint32_t base = conversion_base();
    store(digit_char(u % base));
    u /= base;
}

void pictured_hold(uint8_t c) {
    require_open();
    store(char(c));
}

// The characters from the string's end backward, so that they read in
// their own order; a NUL stops the copy.
void pictured_hold_string(uint32_t body) {
    require_open();
    check_string(body);
    const char* text = reinterpret_cast<const char*>(uintptr_t(body));
    uint32_t length = reinterpret_cast<const StringHeader*>(uintptr_t(body) - sizeof(StringHeader))->length;
    for (uint32_t i = length; i > 0 && text[i - 1]; --i) store(text[i - 1]);
}

void pictured_sign() {
    require_open();
    if (pictured.negative) store('-');
}

void pictured_digits(int32_t& n) {
    do pictured_digit(n);
    while (n != 0);
    pictured_sign();
}

void pictured_udigits(uint32_t& u) {
    do pictured_udigit(u);
    while (u != 0);
}

uint32_t pictured_end() {
    uint32_t first = pictured.next + 1;
    uint32_t length = pictured_buffer_size - first;
    auto* header = reinterpret_cast<StringHeader*>(&pictured.buffer[first] - sizeof(StringHeader));
    header->length = length;
    header->max_length = length + 1;
    header->owner = -1;
    header->growth_step = 0;  // a fixed string; the word-number field stays as it is
    pictured.buffer[pictured_buffer_size] = 0;
    if (pictured.nesting) --pictured.nesting;
    return uint32_t(uintptr_t(&pictured.buffer[first]));
}

void reset_pictured_output() { pictured.nesting = 0; }

void word_pictured_begin() {
    check_params(1);
    pictured_begin(param(0));
}

void word_pictured_digit() {
    check_params(1);
    pictured_digit(param(0));
}

void word_pictured_digit_or_pad() {
    check_params(2);
    require_open();
    int32_t c = pop_param();
    if (param(0) != 0) pictured_digit(param(0));
    else pictured_hold(uint8_t(c));
}

void word_pictured_udigit() {
    check_params(1);
    pictured_udigit(reinterpret_cast<uint32_t&>(param(0)));
}

void word_hold() {
    check_params(2);
    pictured_hold(uint8_t(param(0)));
    pop_param();
}

void word_hold_string() {
    check_params(2);
    pictured_hold_string(uint32_t(param(0)));
    pop_param();
}

void word_sign() {
    check_params(1);
    pictured_sign();
}

void word_pictured_digits() {
    check_params(1);
    pictured_digits(param(0));
}

void word_pictured_udigits() {
    check_params(1);
    pictured_udigits(reinterpret_cast<uint32_t&>(param(0)));
}

void word_pictured_end() {
    check_params(1);
    param(0) = int32_t(pictured_end());
}

void word_pictured_number() {
    check_params(1);
    pictured_begin(param(0));
    pictured_digits(param(0));
    param(0) = int32_t(pictured_end());
}

}  // namespace kalvo
